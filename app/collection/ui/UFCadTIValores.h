#pragma once
// "Tabela de Valores": the FEBRABAN value types of the collection bar code.

#include "UFCadTabelaCodigo.h"

class TFCadTIValores : public TFCadTabelaCodigo {
    Q_OBJECT
public:
    explicit TFCadTIValores(QWidget *AParent = nullptr);
};
