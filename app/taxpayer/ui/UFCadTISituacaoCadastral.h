#pragma once
// Registration situations of a taxpayer: listed and picked only.

#include "UFCadTabelaInterna.h"

class TFCadTISituacaoCadastral : public TFCadTabelaInterna {
    Q_OBJECT
public:
    explicit TFCadTISituacaoCadastral(QWidget *AParent = nullptr);
};
