#pragma once
// "Tabela de Bairros": the districts of each city.

#include "UFCadEnderecoMunicipio.h"

class TFCadBairros : public TFCadEnderecoMunicipio {
    Q_OBJECT
public:
    explicit TFCadBairros(QWidget *AParent = nullptr);

    QLineEdit *ed_codigo, *ed_bairro;
};
