#pragma once
// "Cadastro de Logradouros": the streets with their type and city.

#include "UFCadEnderecoMunicipio.h"

class TFCadLogradouros : public TFCadEnderecoMunicipio {
    Q_OBJECT
public:
    explicit TFCadLogradouros(QWidget *AParent = nullptr);

    QLineEdit *ed_codigo, *ed_descricao;
    Tarvik::TButtonEdit *ed_tipo;
    QLabel *lb_tipo;
};
