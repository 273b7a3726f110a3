/*
 * Handles Enter and Esc on two paths: the event filter sees the keys of the widgets it is
 * installed on first, while keyPressEvent gets an Esc that reaches the dialog itself.
 */
#include "UFOpcoesImpressao.h"

#include "UEditoresLetras.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

void TFOpcoesImpressao::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        BotaoCancelar()->click();
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

bool TFOpcoesImpressao::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(AEvent)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            // Returning true consumes the key, so the field and the dialog do not act on the same
            // press again.
            AvancarFoco(AWatched);
            return true;
        }
        if (tecla == Qt::Key_Escape) {
            BotaoCancelar()->click();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

bool TFOpcoesImpressao::De(const QObject *AObjeto, const TComboLetras *ACombo)
{
    // An editable combo can receive keys through its inner line editor, so either object may be
    // the sender.
    return AObjeto == ACombo || AObjeto == ACombo->lineEdit();
}
