#pragma once
// The takers of the services billed on stand-alone invoices: natural persons (CPF), legal persons
// (CNPJ) and foreigners (no number, a free-text address). A public body names its manager.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"
#include "UPaginaEndereco.h"

class QLabel;
class QStackedWidget;

// The foreign page of the address tab. A class of its own: the editor frame the base form draws
// on named widgets is a style rule by class, which would otherwise reach every editor on the page.
class TPaginaEnderecoEstrangeiro : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

class TFCadTomadores : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadTomadores(QWidget *AParent = nullptr);

    static const QString MsgCpfCnpjExistente;
    static inline const QStringList &Ufs = TPaginaEndereco::Ufs;

    void ObjectToForm() override;
    void HabilitarCampos(bool AHabilitar) override;

    // The type rule: the number's caption and mask, which address page shows and what is mandatory.
    void ed_tipoPropertiesChange();
    // The public-body rule: manager's name and position only (and then mandatory) for "S".
    void ed_orgao_publicoPropertiesChange();
    // The number test: not another taker's (the municipality's own CNPJ excepted), right check
    // digits. False after saying why, with the focus back on the number.
    bool ValidarCpfCnpj();

    QLineEdit *ed_codigo = nullptr;
    QComboBox *ed_tipo = nullptr;
    QLineEdit *ed_nome = nullptr;
    Tarvik::TMaskEdit *ed_cpf_cnpj = nullptr;
    QLabel *lb_cpf_cnpj = nullptr;
    QLineEdit *ed_email = nullptr;
    QComboBox *ed_orgao_publico = nullptr;
    QLineEdit *ed_gestor = nullptr;
    QLineEdit *ed_cargo = nullptr;
    QStackedWidget *PageControlEndereco = nullptr;
    TPaginaEndereco *ENDERECO_NACIONAL = nullptr;
    TPaginaEnderecoEstrangeiro *ENDERECO_ESTRANGEIRO = nullptr;
    QLineEdit *ed_endereco_estrangeiro = nullptr;

protected:
    void btNovoClick() override;
    void btEditarClick() override;
    void btSalvarClick() override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool editando() const;
    void repintar();
    QString tipo() const;
    int32_t idEditado() const;
    QString cnpjDoMunicipio() const;

    bool FValidando = false;
};
