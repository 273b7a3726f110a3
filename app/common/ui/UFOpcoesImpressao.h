#pragma once
// The keys of the emissions' print options dialogs: Enter in a field moves to the next one of the
// dialog's walk (the derived dialog names it), Esc cancels through the dialog's cancel button. The
// derived dialog installs the base as event filter on the fields that walk.

#include <QDialog>

class QPushButton;
class TComboLetras;

class TFOpcoesImpressao : public QDialog {
public:
    using QDialog::QDialog;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

    // The button Esc clicks.
    virtual QPushButton *BotaoCancelar() const = 0;
    // Enter in ADe: focus the next field of the walk, or the confirming button.
    virtual void AvancarFoco(QObject *ADe) = 0;
    // Whether AObjeto is the combo or its line editor.
    static bool De(const QObject *AObjeto, const TComboLetras *ACombo);
};
