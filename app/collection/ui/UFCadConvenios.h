#pragma once
// "Tabela de Convênios": the collection agreements, by the FEBRABAN collection bar code or by a
// bank's payment form ("BACEN"); each type has its page and its mandatory editors.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"

class QStackedWidget;

class TFCadConvenios : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadConvenios(QWidget *AParent = nullptr);

    void ObjectToForm() override;
    // The page of the type, the mandatory editors of the type, the marks redrawn.
    void ed_tipoPropertiesChange();

    QLineEdit *ed_codigo, *ed_banco_agencia, *ed_numero_convenio, *ed_febraban_empresa;
    Tarvik::TDateEdit *ed_data;
    Tarvik::TButtonEdit *ed_banco, *ed_febraban_segmento, *ed_febraban_valor;
    QLabel *lb_banco, *lb_febraban_segmento, *lb_febraban_valor;
    QComboBox *ed_tipo, *ed_pix, *ed_febraban_produto;
    QLineEdit *ed_bacen_agencia, *ed_bacen_agencia_dv, *ed_bacen_conta, *ed_bacen_conta_dv;
    QLineEdit *ed_bacen_cedente, *ed_bacen_cedente_dv, *ed_bacen_carteira;
    QStackedWidget *pc_tipo;
    QWidget *FEBRABAN, *BACEN;

protected:
    // A new agreement is a FEBRABAN one without Pix.
    void btNovoClick() override;
};
