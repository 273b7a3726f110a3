/*
 * Builds the common frame of the DAM dialogs and drives their recalculation. A derived constructor
 * makes its editors and rows through the helpers here; the first showEvent then runs Carregar and
 * the first Recalcular. After that a change of date, a typed amount, the focus entering an amount
 * and Enter all lead to AtualizarValores, which FCarregado and FAtualizando guard. EditorData has
 * to run in the constructor, because showEvent and the refusal messages focus FData without
 * testing it.
 */
#include "UDialogosDam.h"

#include "UDialogUtils.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Tarvik;

TFDialogoDam::TFDialogoDam(const QString &ANome, const QString &ATitulo, QWidget *AParent) : QDialog(AParent)
{
    setObjectName(ANome);
    setWindowTitle(ATitulo);
    setModal(true);

    lb_vencimento = RotuloValor("lb_vencimento");
    lb_valor_dam = RotuloValor("lb_valor_dam");
    FGrade = new QGridLayout;
    FBotoes = new QHBoxLayout;
    // The stretch comes first in the row, so the buttons added later by Botoes stay at the right
    // edge.
    FBotoes->addStretch();
    auto *principal = new QVBoxLayout(this);
    principal->addLayout(FGrade);
    principal->addSpacing(8);
    principal->addLayout(FBotoes);
}

TFDialogoDam::~TFDialogoDam() = default;

TDateEdit *TFDialogoDam::EditorData(const char *ANome)
{
    FData = new TDateEdit(this);
    FData->setObjectName(QLatin1String(ANome));
    // textChanged also reports text set by code, so a date filled in by the program recomputes the
    // amounts too.
    connect(FData, &QLineEdit::textChanged, this, &TFDialogoDam::AtualizarValores);
    FData->installEventFilter(this);
    return FData;
}

TCurrencyEdit *TFDialogoDam::EditorValor(const char *ANome)
{
    auto *editor = new TCurrencyEdit(this);
    editor->setObjectName(QLatin1String(ANome));
    editor->SetDisplayFormat(QStringLiteral(",0.00"));
    editor->setAlignment(Qt::AlignRight);
    editor->SetValue(0);
    // textEdited reports only what the user types. Recalcular writes into these editors, and
    // textChanged would answer those writes as well.
    connect(editor, &QLineEdit::textEdited, this, &TFDialogoDam::AtualizarValores);
    editor->installEventFilter(this);
    return editor;
}

QLabel *TFDialogoDam::RotuloValor(const char *ANome, bool ADestaque)
{
    auto *rotulo = new QLabel(this);
    rotulo->setObjectName(QLatin1String(ANome));
    if (ADestaque) {
        QFont destaque = rotulo->font();
        destaque.setBold(true);
        rotulo->setFont(destaque);
    }
    rotulo->setMinimumWidth(120);
    return rotulo;
}

QLabel *TFDialogoDam::RotuloPontilhado(const QString &ATexto)
{
    // The labels line up by their dots.
    QFont fonte = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fonte.setPointSize(10);
    auto *rotulo = new QLabel(ATexto, this);
    rotulo->setFont(fonte);
    return rotulo;
}

// FLinhas is the next free grid row, so rows appear in the order of the calls. AExtra takes a
// third column that other rows leave empty.
void TFDialogoDam::AdicionarLinha(const QString &ARotulo, QWidget *AEditor, QWidget *AExtra)
{
    FGrade->addWidget(RotuloPontilhado(ARotulo), FLinhas, 0);
    FGrade->addWidget(AEditor, FLinhas, 1);
    if (AExtra)
        FGrade->addWidget(AExtra, FLinhas, 2);
    ++FLinhas;
}

QPushButton *TFDialogoDam::BotaoSelic()
{
    btSelic = new QPushButton(QStringLiteral("SELIC"), this);
    btSelic->setObjectName(QStringLiteral("btSelic"));
    // A QPushButton in a dialog is auto-default unless told otherwise, and Enter could then press
    // SELIC.
    btSelic->setAutoDefault(false);
    connect(btSelic, &QPushButton::clicked, this, &TFDialogoDam::btSelicClick);
    return btSelic;
}

QPushButton *TFDialogoDam::Botoes(const char *ANomeAcao, const QString &ATextoAcao)
{
    btCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btCancelar->setObjectName(QStringLiteral("btCancelar"));
    connect(btCancelar, &QPushButton::clicked, this, &QDialog::reject);
    auto *acao = new QPushButton(ATextoAcao, this);
    acao->setObjectName(QLatin1String(ANomeAcao));
    FBotoes->addWidget(btCancelar);
    FBotoes->addWidget(acao);
    return acao;
}

// A second call for the same editor replaces its list. The key is only seen in editors made by
// EditorData or EditorValor, which install the event filter.
void TFDialogoDam::AoEnter(QWidget *AEditor, std::initializer_list<QWidget *> ASeguintes)
{
    FSeguintes.insert(AEditor, QList<QWidget *>(ASeguintes));
}

double TFDialogoDam::ValorDe(const TCurrencyEdit *AEditor)
{
    try {
        return AEditor->Value();
    } catch (const std::exception &) {
        return 0;
    }
}

// Does nothing until Carregar has finished, since Recalcular may need what it sets up, and nothing
// when Recalcular's own writes to the editors lead back here.
void TFDialogoDam::AtualizarValores()
{
    if (FAtualizando || !FCarregado)
        return;
    FAtualizando = true;
    try {
        Recalcular();
    } catch (...) {
        // Without this reset one failed calculation would leave the flag up and every later change
        // would be ignored.
        FAtualizando = false;
        throw;
    }
    FAtualizando = false;
}

void TFDialogoDam::AplicarSelic(bool APermitida, const QString &AMensagemData,
                                const std::function<TResultadoSelic()> &AJuros)
{
    if (!APermitida) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, AMensagemData);
        FData->setFocus();
        return;
    }
    // AJuros runs only after the date was accepted, so the callback can count on a permitted date.
    const TResultadoSelic selic = AJuros();
    if (!selic.Juros) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, selic.Mensagem);
        return;
    }
    ed_juros->SetValue(*selic.Juros);
    // SetValue is not typing, so the total is brought up to date by hand.
    AtualizarValores();
}

bool TFDialogoDam::Confirmado(const QString &AProblema, const QString &APergunta)
{
    if (!AProblema.isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, AProblema);
        FData->setFocus();
        return false;
    }
    return Tarvik::UserInteraction().Question(QStringLiteral("Confirmação"), APergunta, Tarvik::bYes);
}

void TFDialogoDam::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (FCarregado)
        return;
    Carregar();
    // Set after Carregar, so changes it makes to the editors start no calculation. If Carregar
    // throws, the flag stays false and the next show loads again.
    FCarregado = true;
    AtualizarValores();
    FData->setFocus();
}

bool TFDialogoDam::eventFilter(QObject *AObject, QEvent *AEvent)
{
    // Entering an amount shows the amounts as they stand.
    if (AEvent->type() == QEvent::FocusIn && AObject != FData)
        AtualizarValores();
    const auto seguintes = FSeguintes.constFind(AObject);
    // Events other than Enter, and Enter in an editor without an AoEnter entry, go on to the
    // normal handling.
    if (!DialogosDam::TeclaEnter(AEvent) || seguintes == FSeguintes.cend())
        return QDialog::eventFilter(AObject, AEvent);
    // Enter never presses a button: it moves on.
    AtualizarValores();
    for (QWidget *seguinte : *seguintes)
        if (seguinte->isEnabled()) {
            seguinte->setFocus();
            break;
        }
    // The key is consumed even when none of the next widgets is enabled, so the dialog's default
    // button does not receive it.
    return true;
}
