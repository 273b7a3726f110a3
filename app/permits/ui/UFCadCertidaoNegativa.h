#pragma once
// "Emitir Nova Certidão Negativa de Débitos": the taxpayer and the text model of a new clearance
// certificate; issues it (TEmissaoCertidaoNegativa) and prints it.

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;
namespace Tarvik {
class TButtonEdit;
}

class TFCadCertidaoNegativa : public QDialog {
    Q_OBJECT
public:
    explicit TFCadCertidaoNegativa(QWidget *AParent = nullptr);

    Tarvik::TButtonEdit *ed_contribuinte;
    QLabel *lb_contribuinte;
    QLabel *lb_cpf_cnpj_contribuinte;
    Tarvik::TButtonEdit *ed_modelo_certidao;
    QLabel *lb_modelo_certidao;
    QPushButton *bt_emitir;
    QPushButton *bt_cancelar;

    void bt_emitirClick();
    // The certificate issued by the last click (0 before one was).
    int32_t IdCertidaoEmitida() const { return FIdCertidao; }

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    void FormShow();
    void emitir();
    bool FMostrado = false;
    int32_t FIdCertidao = 0;
};
