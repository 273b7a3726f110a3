#pragma once
// The CNAE classification: the subclass rows, listed and picked only.

#include "UFCadTabelaInterna.h"

class TFCadTICNAE : public TFCadTabelaInterna {
    Q_OBJECT
public:
    explicit TFCadTICNAE(QWidget *AParent = nullptr);
};
