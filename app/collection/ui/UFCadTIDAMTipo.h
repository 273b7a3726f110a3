#pragma once
// "Tipos de DAM": the DAM type table. The code is one digit, typed at insertion and never changed
// afterwards (the program relies on codes 1 to 6).

#include "UFCadTabelaCodigo.h"

class TFCadTIDAMTipo : public TFCadTabelaCodigo {
    Q_OBJECT
public:
    explicit TFCadTIDAMTipo(QWidget *AParent = nullptr);

    // A code that is not a single digit is refused before anything is stored.
    void FormToObject() override;
};
