#pragma once
// The period of the revenue report and the DAM kinds it covers (none ticked: all).

#include "UFFiltroRelatorioBase.h"

class TFEscolherPeriodoReceita : public TFFiltroRelatorioBase {
    Q_OBJECT
public:
    explicit TFEscolherPeriodoReceita(QWidget *AParent = nullptr);

    QDate data1, data2;
    QStringList list_receita;

    Tarvik::TCheckListBox *ck_tipo_dam;

protected:
    TVerificacaoFiltro Verificar() override;
    void GuardarResultados() override;

private:
    TFiltroReceita FFiltro;
};
