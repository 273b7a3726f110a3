#pragma once
// The municipal services: ISS rate (capped by law at 5 %), INSS and IRRF base reductions, the fee
// flag, the general base reduction and the service's item of the LC 116/2003 list.

#include "Tarvik.UI.Base.Cadastro.h"
#include "Tarvik.UI.Editors.h"

class QLabel;
class QPlainTextEdit;

class TFCadServicos : public Tarvik::TFTarvikUIBaseCadastro {
    Q_OBJECT
public:
    explicit TFCadServicos(QWidget *AParent = nullptr);

    static const QString MsgAliquotaIssMaxima;
    static const QString MsgCodigoServicoObrigatorio;

    void FormToObject() override;
    void ObjectToForm() override;
    void HabilitarCampos(bool AHabilitar) override;

    // INSS reduction enabled and mandatory exactly when INSS is charged (never while browsing).
    void AplicarRegraInss();

    QLineEdit *ed_codigo = nullptr;
    QLineEdit *ed_descricao = nullptr;
    Tarvik::TButtonEdit *ed_codigo_servico = nullptr;
    QLabel *lb_servico_lcp116 = nullptr;
    Tarvik::TCurrencyEdit *ed_aliquota_iss = nullptr;
    QComboBox *ed_deduzir_inss = nullptr;
    Tarvik::TCurrencyEdit *ed_inss_deducao = nullptr;
    QLabel *lb_inss_deducao = nullptr;
    Tarvik::TCurrencyEdit *ed_irrf_deducao = nullptr;
    QComboBox *ed_cobrar_taxa = nullptr;
    Tarvik::TCurrencyEdit *ed_reducao_base_calculo = nullptr;
    QPlainTextEdit *ed_observacao = nullptr;

protected:
    void btNovoClick() override;
    void btSalvarClick() override;

private:
    Tarvik::TCurrencyEdit *percentual(const char *AName, QFormLayout *ALayout, const QString &ALabel, double AMin,
                                      double AMax);
    static QString MascaraDoCodigo(const QString &ACodigo);

    // The LC 116 code of the service as it was loaded.
    QString FCodigoLcpCarregado;
};
