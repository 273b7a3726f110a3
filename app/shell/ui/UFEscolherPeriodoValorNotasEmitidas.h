#pragma once
// The period of the invoice report by value: an operator and the amount it compares with.

#include "UFFiltroRelatorioBase.h"

class TFEscolherPeriodoValorNotasEmitidas : public TFFiltroRelatorioBase {
    Q_OBJECT
public:
    explicit TFEscolherPeriodoValorNotasEmitidas(QWidget *AParent = nullptr);

    QDate data1, data2;
    QString operador;
    double valor = 0;

    QGroupBox *GroupBox1;
    QComboBox *cb_operador;
    Tarvik::TCurrencyEdit *ed_valor;

protected:
    TVerificacaoFiltro Verificar() override;
    void GuardarResultados() override;

private:
    TFiltroValorNotas FFiltro;
};
