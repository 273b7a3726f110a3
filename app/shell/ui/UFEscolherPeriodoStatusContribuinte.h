#pragma once
// The period of a DAM report, its situation and, optionally, one taxpayer.

#include "UFFiltroRelatorioBase.h"

class TFEscolherPeriodoStatusContribuinte : public TFFiltroRelatorioBase {
    Q_OBJECT
public:
    explicit TFEscolherPeriodoStatusContribuinte(QWidget *AParent = nullptr);

    QDate data1, data2;
    QString contribuinte, status;

    QGroupBox *GroupBox1;
    Tarvik::TButtonEdit *ed_cod_contribuinte;
    QLabel *lb_contribuinte;
    QComboBox *cb_situacao;

protected:
    TVerificacaoFiltro Verificar() override;
    void GuardarResultados() override;
    void FormShow() override;

private:
    TFiltroStatusContribuinte FFiltro;
};
