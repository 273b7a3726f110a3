#pragma once
// "Cadastro de Usuários": the desktop's accounts. The mapped editors are bound to TUsuario; what no
// column maps is the form's own: the group check list (GRUPOS, the ticked names joined by "|"),
// the phone as digits only, the password pair (a salted digest of the text as typed, kept when
// nothing is typed) and the row hash.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"

class TFCadUsuarios : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadUsuarios(QWidget *AParent = nullptr);

    void FormToObject() override;
    void ObjectToForm() override;
    void HabilitarCampos(bool AHabilitar) override;

    // The account rules checked before the base save; false stops the save.
    bool ValidarCampos();
    // Every group of TB_ACESSO_GRUPOS as an unticked item.
    void CarregarGrupos();
    // Ticks the items named in a GRUPOS text, nothing else.
    void MarcarGrupos(const QString &AGrupos);
    // The ticked items in list order joined by "|"; empty when none is ticked.
    QString GruposMarcados() const;

    // The warning shown when the logged user's own row is to be deleted.
    static QString MensagemExcluirUsuarioLogado(const QString &AUsuario);

    QLineEdit *ed_usuario, *ed_nome, *ed_senha1, *ed_senha2;
    Tarvik::TCheckListBox *ed_grupos;
    QComboBox *ed_situacao;
    Tarvik::TMaskEdit *edEmail, *edTelefone;
    QWidget *TabSheet2;
    QComboBox *ed_proximo_acesso, *ed_alterar_senha;

protected:
    void btNovoClick() override;
    void btEditarClick() override;
    void btSalvarClick() override;
    void btDeletarClick() override;
    void showEvent(QShowEvent *AEvent) override;

private:
    bool FGruposCarregados = false;
};
