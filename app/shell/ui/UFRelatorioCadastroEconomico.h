/*
 * Declares the dialog that asks for one taxpayer code and hands it over as a number.
 */
#pragma once
// The taxpayer whose economic registry is printed.

#include "UFFiltroRelatorioBase.h"

class TFRelatorioCadastroEconomico : public TFFiltroRelatorioBase {
    Q_OBJECT
public:
    explicit TFRelatorioCadastroEconomico(QWidget *AParent = nullptr);

    // Stays 0 until GuardarResultados stores the typed code.
    int contribuinte_id = 0;

    QGroupBox *GroupBox1;
    Tarvik::TButtonEdit *ed_cod_contribuinte;
    QLabel *lb_contribuinte;

protected:
    TVerificacaoFiltro Verificar() override;
    void GuardarResultados() override;
    void FormShow() override;
};
