#pragma once
// "Opções de Impressão" of an IPTU carnet: the two message lines the batch prints on its DAMs,
// read from the batch when shown and stored back on "Imprimir". The caller sets LoteId before
// showing it modally.

#include "UFOpcoesImpressao.h"

#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFIPTU_Carne_Linhas_1_e_2 : public TFOpcoesImpressao {
    Q_OBJECT
public:
    explicit TFIPTU_Carne_Linhas_1_e_2(QWidget *AParent = nullptr);

    int32_t LoteId = 0;

    QGroupBox *gb_linhas;
    QLabel *lb_dam_linha1, *lb_dam_linha2;
    QLineEdit *ed_dam_linha1; // upper case, at most 40
    QLineEdit *ed_dam_linha2; // at most 100
    QPushButton *btn_imprimir; // "Imprimir"
    QPushButton *btn_cancelar; // "Cancelar"

protected:
    void showEvent(QShowEvent *AEvent) override;
    QPushButton *BotaoCancelar() const override { return btn_cancelar; }

private:
    void FormShow();
    void ImprimirClick();
    void AvancarFoco(QObject *ADe) override;

    bool FMostrado = false;
};
