#pragma once
// "Cadastro de Fator de Localização": the location zones of the IPTU's location factor.

#include "UFCadDescricao.h"

class TFCadFatorLocalizacao : public TFCadDescricao {
    Q_OBJECT
public:
    explicit TFCadFatorLocalizacao(QWidget *AParent = nullptr);
};
