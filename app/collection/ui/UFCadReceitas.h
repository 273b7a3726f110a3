#pragma once
// "Receitas Tributárias": the revenue codes, how their amount is expressed (rate, amount or fiscal
// units), their optional ceiling and the agreement that collects them.

#include "Entidades.Klv.Base.h"
#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"

class TFCadReceitas : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadReceitas(QWidget *AParent = nullptr);

    void ObjectToForm() override;
    void AtualizarBotoes(bool ANovo, bool AEditar, bool ACancelar, bool ADeletar, bool ASalvar) override;
    // The rate's display by type; the ceiling enabled and mandatory only when the revenue has one,
    // otherwise cleared; the marks redrawn.
    void ed_tipoPropertiesChange();

    // The label of an agreement found by the lookup.
    static QString DescricaoConvenio(const TConvenio &AConvenio);

    QLineEdit *ed_codigo, *ed_descricao;
    Tarvik::TMaskEdit *ed_codigo_orcamento;
    QComboBox *ed_tipo, *ed_possui_teto;
    Tarvik::TCurrencyEdit *ed_aliquota, *ed_teto;
    Tarvik::TButtonEdit *ed_convenio;
    QLabel *lb_teto, *lb_convenio;

private:
    bool possuiTeto() const;
};
