#pragma once
// "Opções de Impressão" of a document's emission (business permit, occupancy permit, ITBI): print
// the document, print the DAM, DAM copies on separate sheets. The emission may preset the
// document's editor before showing it modally; on OK it reads the three answers. Each document's
// dialog gives its editor's name, caption and button text, and names the members its own way.

#include "UFOpcoesImpressao.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TComboLetras;

class TFImprimirDocumento : public TFOpcoesImpressao {
    Q_OBJECT
public:
    // ADocumento names the editor "ed_" + ADocumento and its caption "lb_" + ADocumento.
    TFImprimirDocumento(QWidget *AParent, const QString &AObjectName, const QString &ADocumento, const QString &ARotulo,
                        const QString &ABotaoEmitir);

    // The choices, set by the emit button.
    bool ImprimirDocumento = false;
    bool ImprimirDam = false;
    bool DamFolhaSeparada = false;

    QGroupBox *gb_imprimir;
    QLabel *lb_documento, *lb_dam;
    TComboLetras *ed_documento, *ed_dam;
    QCheckBox *ck_vias_dam;
    QPushButton *RzBitBtn1; // the emit button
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
