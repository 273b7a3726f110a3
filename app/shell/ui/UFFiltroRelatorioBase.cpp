/*
 * Builds the common controls of the report filter dialogs and runs their keyboard and OK handling.
 * A derived constructor calls the Criar helpers from top to bottom, then links controls with
 * EnterPara and F8AbreBusca, whose marks eventFilter reads on each key press. Keys the filter
 * leaves alone can reach keyPressEvent, which deals with Escape and Enter for the whole dialog. OK
 * leads to Confirmar, which ends either in Recusar or in stored results and accept.
 */
#include "UFFiltroRelatorioBase.h"

#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "UDialogUtils.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Tarvik;

TFFiltroRelatorioBase::TFFiltroRelatorioBase(const QString &AObjectName, const QString &ACaption, QWidget *AParent)
    : QDialog(AParent)
{
    setObjectName(AObjectName);
    setWindowTitle(ACaption);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);
    FCorpo = new QVBoxLayout(this);
    // The window follows the size its contents ask for and cannot be resized by hand, so derived
    // dialogs set no window size.
    FCorpo->setSizeConstraint(QLayout::SetFixedSize);
    FCorpo->setContentsMargins(12, 12, 12, 12);
    FCorpo->setSpacing(8);
}

void TFFiltroRelatorioBase::CriarPeriodo()
{
    auto *grade = new QGridLayout;
    grade->setHorizontalSpacing(8);
    ed_data1 = new TDateEdit(this);
    ed_data1->setObjectName(QStringLiteral("ed_data1"));
    ed_data2 = new TDateEdit(this);
    ed_data2->setObjectName(QStringLiteral("ed_data2"));
    for (TDateEdit *ed : {ed_data1, ed_data2})
        ed->setFixedWidth(100);
    grade->addWidget(new QLabel(QStringLiteral("Período Inicial:"), this), 0, 0);
    grade->addWidget(ed_data1, 0, 1);
    grade->addWidget(new QLabel(QStringLiteral("Período Final..:"), this), 1, 0);
    grade->addWidget(ed_data2, 1, 1);
    // The empty third column takes the spare width, keeping labels and edits together on the left.
    grade->setColumnStretch(2, 1);
    FCorpo->addLayout(grade);
    EnterPara(ed_data1, ed_data2);
}

TPeriodoFiltro TFFiltroRelatorioBase::PeriodoDigitado() const
{
    TPeriodoFiltro periodo;
    periodo.TextoData1 = ed_data1->text();
    periodo.TextoData2 = ed_data2->text();
    return periodo;
}

void TFFiltroRelatorioBase::MostrarPeriodo(const TPeriodoFiltro &APeriodo)
{
    ed_data1->setText(APeriodo.TextoData1);
    ed_data2->setText(APeriodo.TextoData2);
}

void TFFiltroRelatorioBase::CriarBotoes(bool ACancelar)
{
    auto *linha = new QHBoxLayout;
    linha->addStretch();
    bt_ok = new QPushButton(QStringLiteral("OK"), this);
    bt_ok->setObjectName(QStringLiteral("bt_ok"));
    linha->addWidget(bt_ok);
    connect(bt_ok, &QPushButton::clicked, this, &TFFiltroRelatorioBase::Confirmar);
    if (ACancelar) {
        bt_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
        bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
        linha->addWidget(bt_cancelar);
        connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    }
    // Enter is walked by the dialog itself, never taken by a default button.
    for (QPushButton *botao : findChildren<QPushButton *>()) {
        // findChildren reaches only the buttons that exist by now, nested ones included; a push
        // button added to the dialog after CriarBotoes would keep its own setting.
        botao->setAutoDefault(false);
        botao->setDefault(false);
    }
    FCorpo->addLayout(linha);
}

TButtonEdit *TFFiltroRelatorioBase::CriarCodigo(const QString &AName, const QString &ALabelName, QLabel *&ALabel,
                                                QWidget *AGrupo)
{
    auto *edit = new TButtonEdit(AGrupo);
    edit->setObjectName(AName);
    // The pattern matches the empty text as well, so a code can be left out; 1234567 is accepted
    // and an eighth digit is not. The edit owns the validator.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}")), edit));
    edit->setFixedWidth(90);
    auto *linha = new QHBoxLayout;
    linha->addWidget(edit);
    // Set even when no label is made, so the caller's pointer is null rather than uninitialised.
    ALabel = nullptr;
    if (!ALabelName.isEmpty()) {
        ALabel = new QLabel(AGrupo);
        ALabel->setObjectName(ALabelName);
        ALabel->setMinimumWidth(260);
        linha->addWidget(ALabel, 1);
    }
    linha->addStretch();
    // The cast gives null for a null layout, so a group box that has none yet gets a vertical one
    // below.
    if (auto *layout = qobject_cast<QBoxLayout *>(AGrupo->layout()))
        layout->addLayout(linha);
    else
        (new QVBoxLayout(AGrupo))->addLayout(linha);
    return edit;
}

QComboBox *TFFiltroRelatorioBase::CriarCombo(const QString &AName, const QStringList &AItens, QWidget *AParent)
{
    auto *combo = new QComboBox(AParent);
    combo->setObjectName(AName);
    for (const QString &item : AItens)
        combo->addItem(item, CodigoDoItem(item));
    // Qt selects the first item added to an empty combo, so the choice is cleared after the items
    // are in, not before.
    combo->setCurrentIndex(-1);
    combo->setMinimumWidth(180);
    return combo;
}

QString TFFiltroRelatorioBase::ValorCombo(const QComboBox *ACombo)
{
    return ACombo->currentIndex() < 0 ? QString() : ACombo->currentData().toString();
}

QWidget *TFFiltroRelatorioBase::Linha(const QString &ACaption, QWidget *AControle, QWidget *AParent)
{
    auto *linha = new QWidget(AParent);
    auto *layout = new QHBoxLayout(linha);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(ACaption, linha));
    // The row becomes the control's parent in place of the dialog or group box. Recusar still
    // finds the control by name, because findChild searches nested children.
    AControle->setParent(linha);
    layout->addWidget(AControle);
    layout->addStretch();
    return linha;
}

void TFFiltroRelatorioBase::EnterPara(QWidget *AOrigem, QWidget *ADestino)
{
    // A control already in the map has its filter; calling again for it only replaces the
    // destination.
    if (!FEnter.contains(AOrigem))
        AOrigem->installEventFilter(this);
    FEnter.insert(AOrigem, ADestino);
}

void TFFiltroRelatorioBase::F8AbreBusca(TButtonEdit *AEdit)
{
    // An edit with an Enter destination already has the filter. If EnterPara comes later it
    // installs the filter again, which Qt treats as a move to the front, not as a second call per
    // event.
    if (!FEnter.contains(AEdit))
        AEdit->installEventFilter(this);
    AEdit->setProperty("F8AbreBusca", true);
}

bool TFFiltroRelatorioBase::RegistrarBusca(TButtonEdit *AEdit, QLabel *ALabel, std::type_index AEntidade,
                                           const QString &AFormClass, const QString &ATitulo, const QString &AMensagem,
                                           const QString &AMembroRetorno, const QString &AMembroDescricao, bool APopup,
                                           const TSqlCondition &AFiltro, TProcButtonEditOnChange AOnChange)
{
    // The manager takes its arguments in another order: label and popup flag come before the title
    // and messages.
    return TButtonEditManager::GetInstance()->RegistrarButtonEdit(
        AEdit, AEntidade, AFormClass, ALabel, APopup, ModoPadraoBusca, ATitulo, AMensagem, AMembroRetorno,
        AMembroDescricao, AFiltro, std::move(AOnChange));
}

void TFFiltroRelatorioBase::FormShow()
{
    // Null in a dialog that never called CriarPeriodo.
    if (ed_data1)
        ed_data1->setFocus();
}

void TFFiltroRelatorioBase::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (!FMostrado) {
        // Show events come again after a hide, and the lookups must not be registered twice. The
        // flag is set before FormShow so that a show event raised inside it does not repeat the
        // work.
        FMostrado = true;
        FormShow();
    }
}

void TFFiltroRelatorioBase::keyPressEvent(QKeyEvent *AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    if (AEvent->key() == Qt::Key_Return || AEvent->key() == Qt::Key_Enter) {
        // A focused button takes Enter; other controls have no Enter of their own.
        if (auto *botao = qobject_cast<QPushButton *>(focusWidget()))
            botao->click();
        // Enter stops here even when no button has the focus, so QDialog's own Enter handling
        // never sees it.
        return;
    }
    QDialog::keyPressEvent(AEvent);
}

bool TFFiltroRelatorioBase::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AEvent->type() != QEvent::KeyPress)
        return QDialog::eventFilter(AWatched, AEvent);
    const int tecla = static_cast<QKeyEvent *>(AEvent)->key();
    if (tecla == Qt::Key_F8 && AWatched->property("F8AbreBusca").toBool()) {
        // The cast relies on the property tested above, which F8AbreBusca sets on a TButtonEdit.
        static_cast<TButtonEdit *>(AWatched)->ClickButton();
        return true;
    }
    if ((tecla == Qt::Key_Return || tecla == Qt::Key_Enter) && FEnter.contains(AWatched)) {
        if (auto *data = qobject_cast<TDateEdit *>(AWatched)) {
            // A filled result means a refusal. The focus then stays off the next control until the
            // date passes; the object name goes along because Recusar looks up the control to
            // focus by name.
            if (const TVerificacaoFiltro recusa = TPeriodoFiltro::ValidarData(data->text(), data->objectName())) {
                Recusar(*recusa);
                return true;
            }
        }
        if (QWidget *destino = FEnter.value(AWatched))
            destino->setFocus();
        // The key is consumed once the focus has moved. When the destination is bt_ok, this Enter
        // only focuses it and a second one, through keyPressEvent, clicks it.
        return true;
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFFiltroRelatorioBase::Recusar(const TRecusaFiltro &ARecusa)
{
    Tarvik::UserInteraction().ShowMessage(ARecusa.Tipo, ARecusa.Texto);
    // Focus is placed after the message has been shown; a name that matches no child leaves it
    // where it was.
    if (auto *foco = findChild<QWidget *>(ARecusa.Foco))
        foco->setFocus();
}

void TFFiltroRelatorioBase::Confirmar()
{
    if (const TVerificacaoFiltro recusa = Verificar()) {
        Recusar(*recusa);
        return;
    }
    // Results are written before accept, so a caller woken by the closing dialog finds them
    // filled.
    GuardarResultados();
    accept();
}
