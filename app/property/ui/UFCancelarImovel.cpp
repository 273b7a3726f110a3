/*
 * Asks for a cancellation reason and closes with accept or reject; it cancels nothing itself, so
 * the opener reads IdMotivo afterwards. The reason lookup is registered on the first show, not in
 * the constructor. Enter in the editor moves to OK without confirming, and btOkClick accepts once
 * the editor holds some text.
 */
#include "UFCancelarImovel.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "UCamposCadastro.h"
#include "UDialogUtils.h"
#include "UFCadMotivoCancelamento.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Tarvik;

const QString TFCancelarImovel::MsgInformeMotivo = QStringLiteral("Informe o motivo do cancelamento!");

TFCancelarImovel::TFCancelarImovel(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FCancelarImovel"));
    setWindowTitle(QStringLiteral("Cancelar Imóvel"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout();
    const TCampoBusca campo = CampoBusca(form, "ed_motivo", QStringLiteral("Motivo do Cancelamento:"), "lb_motivo", 7);
    ed_motivo = campo.Edit;
    lb_motivo = campo.Descricao;
    lb_motivo->setMinimumWidth(280);
    layout->addLayout(form);
    auto *botoes = new QHBoxLayout();
    botoes->addStretch(1);
    btOk = new QPushButton(QStringLiteral("OK"), this);
    btOk->setObjectName(QStringLiteral("btOk"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter would then press one
    // of them. Both are switched off so that Enter in the reason editor only moves the focus.
    btOk->setAutoDefault(false);
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    btCancelar->setAutoDefault(false);
    botoes->addWidget(btOk);
    botoes->addWidget(btCancelar);
    layout->addLayout(botoes);
    connect(btOk, &QPushButton::clicked, this, [this] { btOkClick(); });
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    ed_motivo->installEventFilter(this);
    // The size is frozen last, once the layout holds all its widgets and the size hint covers
    // them.
    adjustSize();
    setFixedSize(sizeHint());
}

// Text that is not a whole number also gives 0, as QString::toInt does on failure.
int32_t TFCancelarImovel::IdMotivo() const { return ed_motivo->text().trimmed().toInt(); }

void TFCancelarImovel::btOkClick()
{
    if (ed_motivo->text().trimmed().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, MsgInformeMotivo);
        ed_motivo->setFocus();
        return;
    }
    accept();
}

void TFCancelarImovel::showEvent(QShowEvent *AEvent)
{
    // A dialog can be shown more than once, but the lookup is registered a single time. The flag
    // is set before the attempt, so a failed registration is not repeated on the next show.
    if (!FRegistrado) {
        FRegistrado = true;
        RunGuarded([this] {
            TButtonEditManager::GetInstance()->RegistrarButtonEdit<TMotivoCancelamento, TFCadMotivoCancelamento>(
                ed_motivo, lb_motivo, true, ModoPadraoBusca, QString(), QStringLiteral("Motivo de Cancelamento não encontrado!"),
                QString(), QStringLiteral("Descricao"));
        });
    }
    QDialog::showEvent(AEvent);
    ed_motivo->setFocus();
}

bool TFCancelarImovel::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Covers both the main Enter key (Key_Return) and the keypad one (Key_Enter). Returning true
    // consumes the key, so neither the editor nor the dialog handles it again.
    if (AWatched == ed_motivo && AEvent->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent *>(AEvent)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            btOk->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}
