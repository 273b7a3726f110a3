#pragma once
// "Opções de Impressão": what to print when an invoice is emitted or printed again (the invoice,
// the payment order, the DAM, separate DAM copies, the kind of receipt). The emission creates it,
// sets NotaId, the receipt type and the answers of ed_nota and ed_op, shows it modally and, on OK,
// reads the five results. The payment order is offered only when the invoice's taker is a public
// body.

#include "UFOpcoesImpressao.h"
#include <QString>

#include <cstdint>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TComboLetras;

class TFImprimirNotaFiscal : public TFOpcoesImpressao {
    Q_OBJECT
public:
    explicit TFImprimirNotaFiscal(QWidget *AParent = nullptr);

    int32_t NotaId = 0;
    // The choices, set by "Emitir Nota Fiscal".
    bool ImprimirNota = false;
    bool ImprimirOp = false;
    bool ImprimirDam = false;
    bool DamFolhaSeparada = false;
    QString ImprimirTipoRecibo;

    QGroupBox *gb_imprimir;
    QLabel *lb_nota, *lb_op, *lb_dam, *lb_tipo_recibo;
    TComboLetras *ed_nota, *ed_op, *ed_dam, *ed_tipo_recibo;
    QCheckBox *ck_vias_dam;
    QPushButton *RzBitBtn1; // "Emitir Nota Fiscal"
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
