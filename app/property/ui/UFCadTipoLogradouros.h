#pragma once
// "Cadastro de Tipo de Logradouros": the street types, written before the street's name.

#include "UFCadDescricao.h"

class TFCadTipoLogradouros : public TFCadDescricao {
    Q_OBJECT
public:
    explicit TFCadTipoLogradouros(QWidget *AParent = nullptr);
};
