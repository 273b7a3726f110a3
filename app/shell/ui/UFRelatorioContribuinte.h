#pragma once
// The taxpayer report's regime: Simples Nacional yes, no or all.

#include "UFFiltroRelatorioBase.h"

class TFRelatorioContribuinte : public TFFiltroRelatorioBase {
    Q_OBJECT
public:
    explicit TFRelatorioContribuinte(QWidget *AParent = nullptr);

    QString simples_nacional;

    QComboBox *cb_simples_nacional;

protected:
    TVerificacaoFiltro Verificar() override;
    void GuardarResultados() override;
    void FormShow() override;
};
