#pragma once
// "Cancelar Imóvel": asks the reason of a property's cancellation (a record of the cancellation
// reasons); OK only with a reason typed.

#include <QDialog>

class QLabel;
class QPushButton;
namespace Tarvik {
class TButtonEdit;
}

class TFCancelarImovel : public QDialog {
    Q_OBJECT
public:
    explicit TFCancelarImovel(QWidget *AParent = nullptr);

    static const QString MsgInformeMotivo;

    // The reason typed; 0 when none.
    int32_t IdMotivo() const;
    // "OK": refuses an empty reason, the focus back on the editor.
    void btOkClick();

    Tarvik::TButtonEdit *ed_motivo;
    QLabel *lb_motivo;
    QPushButton *btOk, *btCancelar;

protected:
    void showEvent(QShowEvent *AEvent) override;
    bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
    bool FRegistrado = false;
};
