#pragma once
// The DIRF auxiliary report: the calendar year, whether only taxpayers with income tax withheld
// are printed, and one public-body service taker or all of them. The caller reads the controls.

#include "UFFiltroRelatorioBase.h"

class QCheckBox;

class TFImprimirDIRF : public TFFiltroRelatorioBase {
    Q_OBJECT
public:
    explicit TFImprimirDIRF(QWidget *AParent = nullptr);

    Tarvik::TCurrencyEdit *ed_ano;
    QCheckBox *ckImprimirSomenteContribuintesComImpostoRetidoNaFonte;
    QGroupBox *grupoTomador;
    Tarvik::TButtonEdit *ed_tomador;
    QLabel *lb_tomador;
    QCheckBox *ckIncluirTodosOsTomadores;

    // The year typed, truncated (0 when no number is typed).
    int Ano() const;

    void ckIncluirTodosOsTomadoresClick();

protected:
    TVerificacaoFiltro Verificar() override;
    void GuardarResultados() override {}
    void FormShow() override;
};
