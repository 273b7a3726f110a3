#pragma once
// "Opções de Impressão" of an ITBI's emission: print the declaration, print the DAM, DAM copies on
// separate sheets. The emission presets ed_itbi before showing it modally; on OK it reads the
// three answers.

#include "UFOpcoesImpressao.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TComboLetras;

class TFImprimirITBI : public TFOpcoesImpressao {
    Q_OBJECT
public:
    explicit TFImprimirITBI(QWidget *AParent = nullptr);

    // The choices, set by "Emitir ITBI".
    bool ImprimirItbi = false;
    bool ImprimirDam = false;
    bool DamFolhaSeparada = false;

    QGroupBox *gb_imprimir;
    QLabel *lb_itbi, *lb_dam;
    TComboLetras *ed_itbi, *ed_dam;
    QCheckBox *ck_vias_dam;
    QPushButton *RzBitBtn1; // "Emitir ITBI"
    QPushButton *RzBitBtn2; // "Cancelar"

protected:
    void showEvent(QShowEvent *AEvent) override;
    QPushButton *BotaoCancelar() const override { return RzBitBtn2; }

private:
    void FormShow();
    void RzBitBtn1Click();
    void AvancarFoco(QObject *ADe) override;

    bool FMostrado = false;
};
