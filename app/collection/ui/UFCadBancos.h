#pragma once
// "Tabela de Bancos": the banks by their FEBRABAN code, always four digits.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"

class TFCadBancos : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadBancos(QWidget *AParent = nullptr);

    // Leaving the code editor: the code padded with zeros on the left to four digits.
    void ed_codigoExit();

    QLineEdit *ed_id, *ed_codigo, *ed_descricao;
};
