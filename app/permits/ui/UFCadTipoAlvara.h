#pragma once
// The permit types: a code and a description. Also the lookup form of the permit form's type editor.

#include "Tarvik.UI.Base.Cadastro.h"

class QLineEdit;

class TFCadTipoAlvara : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadTipoAlvara(QWidget *AParent = nullptr);

    QLineEdit *ed_id_tipo_alvara = nullptr;
    QLineEdit *ed_descricao = nullptr;
};
