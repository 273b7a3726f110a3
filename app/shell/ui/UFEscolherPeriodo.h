#pragma once
// The period of a report: initial and final dates.

#include "UFFiltroRelatorioBase.h"

class TFEscolherPeriodo : public TFFiltroRelatorioBase {
    Q_OBJECT
public:
    explicit TFEscolherPeriodo(QWidget *AParent = nullptr);

    QDate data1, data2;

protected:
    TVerificacaoFiltro Verificar() override;
    void GuardarResultados() override;

private:
    TPeriodoFiltro FPeriodo;
};
