#pragma once
// "Cadastro de Cidades": the cities with their IBGE code; a code is never held by two cities.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"

class TFCadTICidade : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadTICidade(QWidget *AParent = nullptr);

    // The 27 federative units, as the UF list offers them.
    static const QStringList &UnidadesFederativas();

    // True when no other city (in an insertion: no city) holds the typed IBGE code; otherwise
    // the information box, the focus on the IBGE editor, and false.
    bool ValidarCodigoIbge();

    QLineEdit *ed_codigo, *ed_cidade, *ed_codigo_ibge, *ed_cep;
    QComboBox *ed_uf;

protected:
    void btSalvarClick() override;
};
