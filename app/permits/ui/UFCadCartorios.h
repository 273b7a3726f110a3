#pragma once
// The real-estate registry offices: a number drawn from the sequence and a name. Also the lookup
// form of the ITBI form's registry office editor.

#include "Tarvik.UI.Base.Cadastro.h"

class QLineEdit;

class TFCadCartorios : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadCartorios(QWidget *AParent = nullptr);

    QLineEdit *ed_codigo = nullptr;
    QLineEdit *ed_nome = nullptr;
};
