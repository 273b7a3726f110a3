#pragma once
// "Cadastro de Isenções": the kinds of exemption of a property.

#include "UFCadDescricao.h"

class TFCadIsencao : public TFCadDescricao {
    Q_OBJECT
public:
    explicit TFCadIsencao(QWidget *AParent = nullptr);
};
