#pragma once
// "Opções de Impressão" of a occupancy permit's emission: print the permit, print the DAM, DAM
// copies on separate sheets. The emission may preset ed_habite before showing it modally; on OK it
// reads the three answers.

#include "UFOpcoesImpressao.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TComboLetras;

class TFImprimirHabite : public TFOpcoesImpressao {
    Q_OBJECT
public:
    explicit TFImprimirHabite(QWidget *AParent = nullptr);

    // The choices, set by "Emitir Habite-se".
    bool ImprimirHabite = false;
    bool ImprimirDam = false;
    bool DamFolhaSeparada = false;

    QGroupBox *gb_imprimir;
    QLabel *lb_habite, *lb_dam;
    TComboLetras *ed_habite, *ed_dam;
    QCheckBox *ck_vias_dam;
    QPushButton *RzBitBtn1; // "Emitir Habite-se"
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
