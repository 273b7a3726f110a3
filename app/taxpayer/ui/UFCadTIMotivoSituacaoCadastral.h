#pragma once
// Reasons of a registration situation: listed and picked only.

#include "UFCadTabelaInterna.h"

class TFCadTIMotivoSituacaoCadastral : public TFCadTabelaInterna {
    Q_OBJECT
public:
    explicit TFCadTIMotivoSituacaoCadastral(QWidget *AParent = nullptr);
};
