#pragma once
// "Opções de Impressão" of a business permit's emission: print the permit, print the DAM, DAM
// copies on separate sheets. The emission may preset ed_alvara before showing it modally; on OK it
// reads the three answers.

#include "UFOpcoesImpressao.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TComboLetras;

class TFImprimirAlvara : public TFOpcoesImpressao {
    Q_OBJECT
public:
    explicit TFImprimirAlvara(QWidget *AParent = nullptr);

    // The choices, set by "Emitir Alvará".
    bool ImprimirAlvara = false;
    bool ImprimirDam = false;
    bool DamFolhaSeparada = false;

    QGroupBox *gb_imprimir;
    QLabel *lb_alvara, *lb_dam;
    TComboLetras *ed_alvara, *ed_dam;
    QCheckBox *ck_vias_dam;
    QPushButton *RzBitBtn1; // "Emitir Alvará"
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
