#pragma once
// "Cadastro de Grupos": the access groups; at most one of them administrative. The three editors
// are bound to TGrupo; the row hash is the form's own.

#include "Tarvik.UI.Base.Cadastro.h"

class TFCadGrupos : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadGrupos(QWidget *AParent = nullptr);

    void FormToObject() override;
    // False, with the warning, when the group is to be administrative and another one already is.
    bool ValidarCampos();

    QLineEdit *ed_grupo, *ed_nome;
    QComboBox *ed_administrativo;

protected:
    void btNovoClick() override;
    void btEditarClick() override;
    void btSalvarClick() override;
};
