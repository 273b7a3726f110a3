/*
 * Builds the application-modal window that presents an exception report and records how the user
 * wants to go on. The constructor keeps its own copy of the report, because the two text buttons
 * read it later to fill one shared, initially hidden text box. The three choice buttons go through
 * Choose, which stores the answer and closes the dialog, so the caller shows the dialog first and
 * asks for the choice afterwards.
 */
#include "Tarvik.UI.CrashDialog.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace Tarvik {

TCrashDialog::TCrashDialog(const TCrashReport &AReport, QWidget *AParent)
    : QDialog(AParent), FReport(AReport)
{
    setObjectName(QStringLiteral("TCrashDialog"));
    setWindowTitle(AReport.Texts.Title);
    setWindowModality(Qt::ApplicationModal);

    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    auto *message = new QLabel(AReport.Message, this);
    message->setObjectName(QStringLiteral("lblMensagem"));
    message->setWordWrap(true);
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    message->setMinimumWidth(360);
    auto *top = new QHBoxLayout;
    top->addWidget(icon);
    top->addWidget(message, 1);

    FText = new QPlainTextEdit(this);
    FText->setObjectName(QStringLiteral("memRelatorio"));
    FText->setReadOnly(true);
    FText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FText->setMinimumSize(640, 260);
    FText->setLineWrapMode(QPlainTextEdit::NoWrap);
    // A hidden widget takes no room in the layout, so the window opens with just the message and
    // the buttons.
    FText->hide();

    auto button = [this](const QString &AName, const QString &ACaption) {
        auto *b = new QPushButton(ACaption, this);
        b->setObjectName(AName);
        // Push buttons in a dialog are auto-default unless told otherwise, and the focused one
        // would then take Enter. With that off, Enter stays with the default button set below,
        // even while Restart or Close has the focus.
        b->setAutoDefault(false);
        return b;
    };
    auto *details = button(QStringLiteral("btnDetalhes"), AReport.Texts.DetailsCaption);
    auto *report = button(QStringLiteral("btnRelatorio"), AReport.Texts.ShowReportCaption);
    auto *continuar = button(QStringLiteral("btnContinuar"), AReport.Texts.ContinueCaption);
    auto *restart = button(QStringLiteral("btnReiniciar"), AReport.Texts.RestartCaption);
    auto *close = button(QStringLiteral("btnFechar"), AReport.Texts.CloseCaption);
    continuar->setDefault(true);
    connect(details, &QPushButton::clicked, this, &TCrashDialog::ShowDetails);
    connect(report, &QPushButton::clicked, this, &TCrashDialog::ShowReport);
    connect(continuar, &QPushButton::clicked, this, [this] { Choose(TCrashChoice::Continue); });
    connect(restart, &QPushButton::clicked, this, [this] { Choose(TCrashChoice::Restart); });
    connect(close, &QPushButton::clicked, this, [this] { Choose(TCrashChoice::Close); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(details);
    buttons->addWidget(report);
    buttons->addStretch(1);
    buttons->addWidget(continuar);
    buttons->addWidget(restart);
    buttons->addWidget(close);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(FText, 1);
    layout->addLayout(buttons);
}

void TCrashDialog::ShowDetails()
{
    FText->setPlainText(FReport.Details);
    FText->show();
    // The box has just joined the layout, so the window must grow to fit it.
    adjustSize();
}

void TCrashDialog::ShowReport()
{
    FText->setPlainText(FReport.Report);
    FText->show();
    adjustSize();
}

void TCrashDialog::Choose(TCrashChoice AChoice)
{
    // Stored before accept(), which ends the modal loop. The dialog result is Accepted for all
    // three buttons, so only FChoice tells them apart.
    FChoice = AChoice;
    accept();
}

} // namespace Tarvik
