/*
 * Asks for one date in a modal dialog and hands it back through data. An unreadable text is met at
 * two points: the event filter on ed_data reacts when the focus leaves the editor, and btOKClick
 * checks once more before it accepts. Only btOKClick writes data, so a caller should read it after
 * an accepted result; after a cancel it is unchanged.
 */
#include "UFEscolherData.h"

#include "UDialogUtils.h"
#include "UDialogosDam.h"

#include "Tarvik.UI.Editors.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Tarvik;

TFEscolherData::TFEscolherData(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FEscolherData"));
    setWindowTitle(QStringLiteral("Escolha a Data"));
    setModal(true);

    ed_data = new TDateEdit(this);
    ed_data->setObjectName(QStringLiteral("ed_data"));
    auto *linha = new QHBoxLayout;
    linha->addWidget(new QLabel(QStringLiteral("Data:"), this));
    linha->addWidget(ed_data, 1);

    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    auto *botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(btOK);
    botoes->addWidget(btCancelar);

    auto *principal = new QVBoxLayout(this);
    principal->addLayout(linha);
    principal->addLayout(botoes);

    connect(btOK, &QPushButton::clicked, this, &TFEscolherData::btOKClick);
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    ed_data->installEventFilter(this);
}

void TFEscolherData::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    ed_data->setFocus();
}

void TFEscolherData::btOKClick()
{
    // The empty test comes first so that a blank editor gets its own message; the second test is
    // for text that is there but gives no date.
    if (DialogosDam::DataVazia(ed_data)) {
        Tarvik::UserInteraction().ShowMessage(mtWarning, QStringLiteral("Preencha os campos!"));
        ed_data->setFocus();
        return;
    }
    if (!ed_data->Date().isValid()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Data Inválida!"));
        ed_data->setFocus();
        return;
    }
    data = ed_data->Date();
    accept();
}

bool TFEscolherData::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // Enter moves the focus to OK without pressing it. Returning true swallows the event, so the
    // editor never handles it.
    if (AObject == ed_data && DialogosDam::TeclaEnter(AEvent)) {
        btOK->setFocus();
        return true;
    }
    // A date that does not read keeps the focus when the user moves on (leaving by "Cancelar" or
    // Esc stays possible); the box is shown once the focus change is over.
    if (AObject == ed_data && AEvent->type() == QEvent::FocusOut && isVisible() && !DialogosDam::DataVazia(ed_data) &&
        !ed_data->Date().isValid()) {
        const Qt::FocusReason razao = static_cast<QFocusEvent *>(AEvent)->reason();
        // Other reasons, such as another window becoming active, are let through; the message box
        // itself takes the focus in that way.
        if (razao == Qt::TabFocusReason || razao == Qt::BacktabFocusReason || razao == Qt::MouseFocusReason)
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // By the time this queued call runs, focusWidget() names the widget that
                    // received the focus, which is how a move to Cancelar is told apart.
                    if (focusWidget() == btCancelar || ed_data->Date().isValid())
                        return;
                    Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Data Inválida!"));
                    ed_data->setFocus();
                },
                Qt::QueuedConnection);
    }
    return QDialog::eventFilter(AObject, AEvent);
}
