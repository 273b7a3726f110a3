/*
 * Asks for a taxpayer and a text model, then issues and prints a clearance certificate. The first
 * showing registers the two code lookups and proposes the model kept in tb_parametros. Enter in
 * either editor or a click on the issue button leads to emitir, which checks the codes, asks for
 * confirmation, issues, prints and closes, in that order. The number issued is kept in
 * FIdCertidao, where the caller can read it after the dialog has closed.
 */
#include "UFCadCertidaoNegativa.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.Editors.h"
#include "UDialogUtils.h"
#include "UEmissaoCertidaoNegativa.h"
#include "UFCadContribuintes.h"
#include "UFCadModelosCertidaoNegativa.h"
#include "UFuncoes.h"
#include "UStringUtils.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

// Both code editors come from here, so they accept the same input: up to seven digits, or nothing
// at all. The largest value, 9999999, fits an int32_t with room to spare, which
// certidaoCodigoDigitado relies on. The validator has the editor as parent and is deleted with it.
TButtonEdit *certidaoCodigo(const char *ANome, QWidget *APai)
{
    auto *edit = new TButtonEdit(APai);
    edit->setObjectName(QLatin1String(ANome));
    edit->setMaxLength(7);
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,7}")), edit));
    edit->setFixedWidth(90);
    return edit;
}

// An empty editor gives 0, because toInt returns 0 for text it cannot convert. The taxpayer is
// tested for emptiness before this is called; an empty model travels on as 0 and is left to
// Validar.
int32_t certidaoCodigoDigitado(const TButtonEdit *AEdit) { return AEdit->text().trimmed().toInt(); }

} // namespace

TFCadCertidaoNegativa::TFCadCertidaoNegativa(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FCadCertidaoNegativa"));
    setWindowTitle(QStringLiteral("Emitir Nova Certidão Negativa de Débitos"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *grupo = new QGroupBox(QStringLiteral("Contribuinte"), this);
    auto *grade = new QGridLayout(grupo);
    ed_contribuinte = certidaoCodigo("ed_contribuinte", grupo);
    lb_contribuinte = new QLabel(grupo);
    lb_contribuinte->setObjectName(QStringLiteral("lb_contribuinte"));
    lb_contribuinte->setMinimumWidth(320);
    lb_cpf_cnpj_contribuinte = new QLabel(grupo);
    lb_cpf_cnpj_contribuinte->setObjectName(QStringLiteral("lb_cpf_cnpj_contribuinte"));
    ed_modelo_certidao = certidaoCodigo("ed_modelo_certidao", grupo);
    lb_modelo_certidao = new QLabel(grupo);
    lb_modelo_certidao->setObjectName(QStringLiteral("lb_modelo_certidao"));
    grade->addWidget(new QLabel(QStringLiteral("Código:"), grupo), 0, 0);
    grade->addWidget(ed_contribuinte, 0, 1);
    grade->addWidget(lb_contribuinte, 0, 2);
    grade->addWidget(new QLabel(QStringLiteral("CPF/CNPJ:"), grupo), 1, 0);
    grade->addWidget(lb_cpf_cnpj_contribuinte, 1, 1, 1, 2);
    grade->addWidget(new QLabel(QStringLiteral("Modelo:"), grupo), 2, 0);
    grade->addWidget(ed_modelo_certidao, 2, 1);
    grade->addWidget(lb_modelo_certidao, 2, 2);
    grade->setColumnStretch(2, 1);
    layout->addWidget(grupo);

    auto *botoes = new QHBoxLayout;
    botoes->addStretch(1);
    bt_emitir = new QPushButton(QStringLiteral("Emitir Certidão"), this);
    bt_emitir->setObjectName(QStringLiteral("bt_emitir"));
    // Push buttons in a QDialog are auto-default, so Enter could press one of them by itself. With
    // that turned off on both buttons, Enter in the editors is handled in eventFilter alone.
    bt_emitir->setAutoDefault(false);
    bt_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bt_cancelar->setObjectName(QStringLiteral("bt_cancelar"));
    bt_cancelar->setAutoDefault(false);
    botoes->addWidget(bt_emitir);
    botoes->addWidget(bt_cancelar);
    layout->addLayout(botoes);
    connect(bt_emitir, &QPushButton::clicked, this, [this] { bt_emitirClick(); });
    connect(bt_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    ed_contribuinte->installEventFilter(this);
    ed_modelo_certidao->installEventFilter(this);
}

void TFCadCertidaoNegativa::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    // Qt sends a show event each time the dialog is shown again, but the lookups must be
    // registered once and a typed model must not be overwritten by the proposed one. The flag is
    // set before FormShow runs, so a failure there is not retried on the next showing.
    if (FMostrado)
        return;
    FMostrado = true;
    RunGuarded([this] { FormShow(); });
}

void TFCadCertidaoNegativa::FormShow()
{
    const auto manager = TButtonEditManager::GetInstance();
    // Both registrations come before the model code is set further down, so the lookup is already
    // attached to the editor when its text changes.
    manager->RegistrarButtonEdit<TModeloCertidaoNegativa, TFCadModelosCertidaoNegativa>(
        ed_modelo_certidao, lb_modelo_certidao, true, ModoPadraoBusca, QStringLiteral("Escolha o Modelo de Certidão Negativa"),
        QStringLiteral("Modelo de Certidão Negativa não encontrado!"), QString(), QStringLiteral("Titulo"));
    manager->RegistrarButtonEdit<TContribuinte, TFCadContribuintes>(
        ed_contribuinte, lb_contribuinte, true, ModoPadraoBusca, QStringLiteral("Escolha o Contribuinte"),
        QStringLiteral("Contribuinte não encontrado!"), QString(), QStringLiteral("Nome"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            // Cleared before the result is looked at, so a code that is not found does not leave
            // the previous taxpayer's document on screen.
            lb_cpf_cnpj_contribuinte->clear();
            if (!AEncontrou)
                return;
            // Type "F" is formatted as a CPF; whatever else the type holds, even an empty one, is
            // formatted as a CNPJ.
            if (auto contribuinte = std::dynamic_pointer_cast<TContribuinte>(AObjeto))
                lb_cpf_cnpj_contribuinte->setText(contribuinte->Tipo == QLatin1String("F")
                                                      ? TFormatador::CPF(contribuinte->CpfCnpj)
                                                      : TFormatador::CNPJ(contribuinte->CpfCnpj));
        });
    IQueryPtr modelo = TFireDacQuery::New(TFuncoes::Connection());
    modelo->SQL() << QStringLiteral("select first 1 modelo_certidao_negativa_id from tb_parametros");
    modelo->Open();
    // With no parameter row, or a null model in it, the editor stays empty and the user has to
    // choose.
    if (!modelo->getDataset().Eof() && !modelo->Fields()[0].IsNull())
        ed_modelo_certidao->setText(QString::number(modelo->Fields()[0].AsInteger()));
    ed_contribuinte->setFocus();
}

bool TFCadCertidaoNegativa::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Handles keys typed in the two code editors. Returning true consumes the key, so the dialog
    // does not react to it a second time. F8 presses the taxpayer editor's button from either
    // editor.
    if (AEvent->type() == QEvent::KeyPress && (AWatched == ed_contribuinte || AWatched == ed_modelo_certidao)) {
        const int tecla = static_cast<QKeyEvent *>(AEvent)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            bt_emitir->click();
            return true;
        }
        if (tecla == Qt::Key_F8) {
            ed_contribuinte->ClickButton();
            return true;
        }
    }
    return QDialog::eventFilter(AWatched, AEvent);
}

void TFCadCertidaoNegativa::bt_emitirClick() { RunGuarded([this] { emitir(); }); }

void TFCadCertidaoNegativa::emitir()
{
    if (ed_contribuinte->text().trimmed().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtWarning, QStringLiteral("Informe o contribuinte!"));
        ed_contribuinte->setFocus();
        return;
    }
    const int32_t contribuinte = certidaoCodigoDigitado(ed_contribuinte);
    const int32_t modelo = certidaoCodigoDigitado(ed_modelo_certidao);
    // An unknown code is refused here, before the question and before any number is taken.
    TEmissaoCertidaoNegativa::Validar(contribuinte, modelo);
    // Without a yes the dialog stays open with both codes as typed, and nothing has been issued.
    if (!Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"),
        QStringLiteral("Emitir Certidão para o contribuinte abaixo?") + QLatin1Char('\r') +
            lb_contribuinte->text(),
        Tarvik::bYes))
        return;
    // Stored before printing starts, so IdCertidaoEmitida gives the new number even when the print
    // throws.
    FIdCertidao = TEmissaoCertidaoNegativa::Emitir(contribuinte, modelo);
    // Recorded: the dialog closes whatever the print does (a positive one is refused there).
    try {
        TFuncoesCertidaoNegativa::ImprimirCertidaoNegativa(FIdCertidao);
    } catch (...) {
        // The certificate already exists here; a dialog left open would invite a second click and
        // a second certificate. The exception is then passed on to the RunGuarded call in
        // bt_emitirClick.
        accept();
        throw;
    }
    accept();
}
