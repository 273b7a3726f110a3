#pragma once
// The period of an invoice report grouped by service taker or by provider, and the one taker or
// provider to list (none: all).

#include "UFFiltroRelatorioBase.h"

class TFEscolherPeriodoNotasEmitidas : public TFFiltroRelatorioBase {
    Q_OBJECT
public:
    explicit TFEscolherPeriodoNotasEmitidas(QWidget *AParent = nullptr);

    QDate data1, data2;
    TQuebraRelatorio quebra = qrTomador; // set by the caller before showing

    QGroupBox *GroupBox1;
    Tarvik::TButtonEdit *ed_quebra;
    QLabel *lb_quebra;

protected:
    TVerificacaoFiltro Verificar() override;
    void GuardarResultados() override;
    void FormShow() override;

private:
    TPeriodoFiltro FPeriodo;
};
