/*
 * Maintains the takers of services: a grid over tb_tomador and editors bound to TTomador. Two
 * combos steer the sheet: the type (F, J or E) picks the mask, label and address page, and the
 * public-body flag opens the manager's editors. Their change handlers set the tags and then call
 * repintar, which goes through HabilitarCampos, where the same conditions are applied again after
 * the base's enabling. ValidarCpfCnpj checks the number both when its editor is left and before
 * saving.
 */
#include "UFCadTomadores.h"

#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.UI.Editors.h"
#include "UDialogUtils.h"
#include "UFuncoes.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using namespace Tarvik;

const QString TFCadTomadores::MsgCpfCnpjExistente = QStringLiteral("O CPF/CNPJ informado existe em outro cadastro!");
namespace {
const QString TomadorRotuloCpf = QStringLiteral("CPF...:");
const QString TomadorRotuloCnpj = QStringLiteral("CNPJ..:");
const QString TomadorMascaraCpf = QStringLiteral("!999.999.999-99;1;_");
const QString TomadorMascaraCnpj = QStringLiteral("!99.999.999/9999-99;1;_");

} // namespace

TFCadTomadores::TFCadTomadores(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Tomadores de Serviços"), AParent)
{
    setObjectName(QStringLiteral("FCadTomadores"));
    // cpf_cnpj is a database function; its result feeds the visible formatted column, while the
    // stored number stays in a hidden one.
    SetSQLQuery(QStringLiteral("select t.id_tomador, t.tipo, t.nome, t.id_logradouro, t.endereco_numero, "
                               "t.endereco_complemento, t.id_bairro, t.cep, t.cpf_cnpj, t.email, t.orgao_publico, "
                               "t.gestor_nome, t.gestor_cargo, t.endereco_estrangeiro, "
                               "(select retorno from cpf_cnpj(t.cpf_cnpj)) as cpf_cnpj_formatado from tb_tomador t"));
    Coluna<&TTomador::IdTomador>(QStringLiteral("CÓDIGO"), 90);
    Coluna<&TTomador::Tipo>(QStringLiteral("TIPO"), 60);
    view->AddColumn(TGridColumn(QStringLiteral("viewCPF_CNPJ_FORMATADO"), QStringLiteral("CPF_CNPJ_FORMATADO"),
                                QStringLiteral("CPF / CNPJ"), -1, 140));
    Coluna<&TTomador::Nome>(QStringLiteral("NOME DO TOMADOR"), 380);
    view->SetColumnVisible(Coluna<&TTomador::Email>(QStringLiteral("EMAIL"), 200), false);
    view->SetColumnVisible(Coluna<&TTomador::OrgaoPublico>(QStringLiteral("ÓRGÃO PÚBLICO"), 100), false);
    view->SetColumnVisible(Coluna<&TTomador::GestorNome>(QStringLiteral("NOME DO GESTOR"), 200), false);
    view->SetColumnVisible(Coluna<&TTomador::GestorCargo>(QStringLiteral("CARGO DO GESTOR"), 200), false);
    // The grid has no column chooser yet: hidden keeps the bare digits out of sight.
    view->SetColumnVisible(Coluna<&TTomador::CpfCnpj>(QStringLiteral("CPF_CNPJ"), 120), false);
    AddOrder(QStringLiteral("viewNOME"), odAscending);

    SetAlturaCadastro(230);
    PageControlCadastro->setTabText(0, QStringLiteral("Dados"));
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_codigo = Campo<&TTomador::IdTomador>("ed_codigo", form, QStringLiteral("Código:"));
    SetTag(ed_codigo, -1);
    ed_codigo->setMaximumWidth(90);
    ed_tipo = Campo<&TTomador::Tipo>("ed_tipo", form, QStringLiteral("Tipo..:"),
                                     {{QStringLiteral("F"), QStringLiteral("F - Física")},
                                      {QStringLiteral("J"), QStringLiteral("J - Jurídica")},
                                      {QStringLiteral("E"), QStringLiteral("E - Estrangeiro")}});
    ed_tipo->setMaximumWidth(150);
    ed_nome = Campo<&TTomador::Nome>("ed_nome", form, QStringLiteral("Nome..:"));
    MaiusculasAoDigitar(ed_nome);
    ed_cpf_cnpj = Campo<&TTomador::CpfCnpj, TMaskEdit>("ed_cpf_cnpj", form, TomadorRotuloCpf);
    Vinculos().Of(ed_cpf_cnpj)->Digitos();
    ed_cpf_cnpj->setMaximumWidth(150);
    ed_cpf_cnpj->installEventFilter(this);
    lb_cpf_cnpj = qobject_cast<QLabel *>(form->labelForField(ed_cpf_cnpj));
    ed_email = Campo<&TTomador::Email>("ed_email", form, QStringLiteral("Email.:"));
    ed_orgao_publico = Campo<&TTomador::OrgaoPublico>("ed_orgao_publico", form, QStringLiteral("Órgão Público:"),
                                                      {{QStringLiteral("S"), QStringLiteral("S - Sim")},
                                                       {QStringLiteral("N"), QStringLiteral("N - Não")}});
    ed_orgao_publico->setMaximumWidth(120);
    ed_gestor = Campo<&TTomador::GestorNome>("ed_gestor", form, QStringLiteral("Gestor.......:"));
    MaiusculasAoDigitar(ed_gestor);
    ed_cargo = Campo<&TTomador::GestorCargo>("ed_cargo", form, QStringLiteral("Cargo........:"));
    MaiusculasAoDigitar(ed_cargo);
    // The manager is a public body's only: its editors are enabled for one alone.
    Vinculos().Of(ed_gestor)->NuloSeDesabilitado();
    Vinculos().Of(ed_cargo)->NuloSeDesabilitado();

    // The address: the national page for F and J, the foreign line for E.
    auto *abaEndereco = new QWidget;
    abaEndereco->setObjectName(QStringLiteral("TabEndereco"));
    PageControlCadastro->addTab(abaEndereco, QStringLiteral("Endereço"));
    auto *caixaEndereco = new QVBoxLayout(abaEndereco);
    PageControlEndereco = new QStackedWidget(abaEndereco);
    // Unnamed: no editor frame around the whole tab.
    caixaEndereco->addWidget(PageControlEndereco);
    // The page gets its bindings and the editing state through the two callbacks, so TTomador's
    // members are tied to its editors here and the page can ask at any time whether the form is
    // editing.
    ENDERECO_NACIONAL = new TPaginaEndereco(
        {QStringLiteral("Estado.....:"), QStringLiteral("Logradouro.:"), QStringLiteral("Bairro.....:"),
         QStringLiteral("CEP........:")},
        [this](TPaginaEndereco &APagina) {
            Bind<&TTomador::Logradouro>(APagina.ed_logradouro);
            Bind<&TTomador::EnderecoNumero>(APagina.ed_numero);
            Bind<&TTomador::EnderecoComplemento>(APagina.ed_complemento).TextoVazio();
            Bind<&TTomador::Bairro>(APagina.ed_bairro);
            Bind<&TTomador::Cep>(APagina.ed_cep).Digitos();
        },
        [this] { return editando(); }, PageControlEndereco);
    ENDERECO_NACIONAL->setObjectName(QStringLiteral("ENDERECO_NACIONAL"));
    // Created without a parent; addWidget below hands it to the stack, which then owns it.
    ENDERECO_ESTRANGEIRO = new TPaginaEnderecoEstrangeiro;
    ENDERECO_ESTRANGEIRO->setObjectName(QStringLiteral("ENDERECO_ESTRANGEIRO"));
    PageControlEndereco->addWidget(ENDERECO_NACIONAL);
    PageControlEndereco->addWidget(ENDERECO_ESTRANGEIRO);

    auto *estrangeiro = new QFormLayout(ENDERECO_ESTRANGEIRO);
    ed_endereco_estrangeiro =
        Campo<&TTomador::EnderecoEstrangeiro>("ed_endereco_estrangeiro", estrangeiro, QStringLiteral("Endereço:"));
    ed_endereco_estrangeiro->setMaxLength(250);
    MaiusculasAoDigitar(ed_endereco_estrangeiro);
    Vinculos().Of(ed_endereco_estrangeiro)->TextoVazio();

    connect(ed_tipo, &QComboBox::currentIndexChanged, this, [this] { ed_tipoPropertiesChange(); });
    connect(ed_orgao_publico, &QComboBox::currentIndexChanged, this, [this] { ed_orgao_publicoPropertiesChange(); });
    // Called once by hand, because the signal comes only with a change: mask, label, page and tags
    // must agree with the combo from the start.
    ed_tipoPropertiesChange();
}

// The const_cast is there because Logica() is not callable on a const form; only the state is
// read.
bool TFCadTomadores::editando() const { return const_cast<TFCadTomadores *>(this)->Logica().State() != browse; }

// Empty when no type is chosen, which the callers treat as neither F, J nor E.
QString TFCadTomadores::tipo() const { return ed_tipo->currentIndex() >= 0 ? ed_tipo->currentData().toString() : QString(); }

// A record being inserted has no key yet, so 0 is given whatever the code editor shows.
int32_t TFCadTomadores::idEditado() const
{
    if (const_cast<TFCadTomadores *>(this)->Logica().State() == insert)
        return 0;
    return ed_codigo->text().toInt();
}

// Brings everything that depends on the type into line. The tags have to be set before repintar,
// which highlights by them.
void TFCadTomadores::ed_tipoPropertiesChange()
{
    const QString t = tipo();
    const QString rotuloAntes = lb_cpf_cnpj ? lb_cpf_cnpj->text() : QString();
    // Only F gets the CPF label; J, E and an unset type share the CNPJ one.
    const QString rotulo = t == QLatin1String("F") ? TomadorRotuloCpf : TomadorRotuloCnpj;
    if (t == QLatin1String("F"))
        ed_cpf_cnpj->SetEditMask(TomadorMascaraCpf);
    else if (t == QLatin1String("J"))
        ed_cpf_cnpj->SetEditMask(TomadorMascaraCnpj);
    else {
        ed_cpf_cnpj->SetEditMask(QString());
        ed_cpf_cnpj->clear();
    }
    if (lb_cpf_cnpj)
        lb_cpf_cnpj->setText(rotulo);
    const bool estrangeiro = t == QLatin1String("E");
    // The combo also changes while records are merely shown, so the editing state is part of the
    // condition.
    ed_cpf_cnpj->setEnabled(editando() && !estrangeiro);
    if (lb_cpf_cnpj)
        lb_cpf_cnpj->setEnabled(!estrangeiro);
    // The cast gives both branches a common type, as the two pages are of different classes.
    PageControlEndereco->setCurrentWidget(estrangeiro ? static_cast<QWidget *>(ENDERECO_ESTRANGEIRO) : ENDERECO_NACIONAL);
    // The duty to fill in moves with the type: E requires the foreign address, the others the
    // number and the national address.
    SetTag(ed_cpf_cnpj, estrangeiro ? 0 : 1);
    ENDERECO_NACIONAL->SetObrigatorio(!estrangeiro);
    SetTag(ed_endereco_estrangeiro, estrangeiro ? 1 : 0);
    // The label serves as memory of the previous type. From F to J it turns from "CPF...:" into
    // "CNPJ..:", and the old digits are cleared rather than shown under the longer mask. From J to
    // E it stays the same, but the branch without a mask has already cleared the text.
    if (rotuloAntes != rotulo)
        ed_cpf_cnpj->clear();
    repintar();
}

// Anything but "S", no choice included, empties the manager's name and post, so no leftover of a
// former public body remains in the editors.
void TFCadTomadores::ed_orgao_publicoPropertiesChange()
{
    const bool orgao = ed_orgao_publico->currentIndex() >= 0 && ed_orgao_publico->currentData().toString() == QLatin1String("S");
    for (QLineEdit *e : {ed_gestor, ed_cargo}) {
        e->setEnabled(editando() && orgao);
        SetTag(e, orgao ? 1 : 0);
        if (!orgao)
            e->clear();
    }
    repintar();
}

// While browsing it must return at once, since enabling the fields would open the sheet outside an
// edit.
void TFCadTomadores::repintar()
{
    if (!editando())
        return;
    // From the start: an editor no longer mandatory loses its red border; then the rules' states.
    HabilitarCampos(true);
    DestacarCamposObrigatorios(CorObrigatorioFalha());
}

// The base switches the editors as a group, so the exceptions are restored afterwards. For a
// foreign taker that is a public body, the number ends disabled and the manager's editors enabled.
void TFCadTomadores::HabilitarCampos(bool AHabilitar)
{
    TFTarvikUIBaseCadastro::HabilitarCampos(AHabilitar);
    if (!ed_tipo)
        return;
    ed_cpf_cnpj->setEnabled(AHabilitar && tipo() != QLatin1String("E"));
    const bool orgao = ed_orgao_publico->currentIndex() >= 0 && ed_orgao_publico->currentData().toString() == QLatin1String("S");
    ed_gestor->setEnabled(AHabilitar && orgao);
    ed_cargo->setEnabled(AHabilitar && orgao);
    ENDERECO_NACIONAL->Habilitar();
}

// The manager's editors start closed until "S" is chosen. The address page is refreshed last
// because its callback reads the state the base has just set.
void TFCadTomadores::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    ed_gestor->setEnabled(false);
    ed_cargo->setEnabled(false);
    ENDERECO_NACIONAL->Habilitar();
}

void TFCadTomadores::btEditarClick()
{
    TFTarvikUIBaseCadastro::btEditarClick();
    ENDERECO_NACIONAL->Habilitar();
}

// Reduced to digits to compare with the typed number. Without a service or parameters it is empty
// and matches no typed number, so the exemption in ValidarCpfCnpj does not apply.
QString TFCadTomadores::cnpjDoMunicipio() const
{
    const auto servico = GlobalContainer().Resolve<IParametroService>();
    const std::shared_ptr<TParametro> parametro = servico ? servico->getParametroFromDB() : nullptr;
    return parametro ? TFuncoes::getSomenteNumeros(parametro->Cnpj) : QString();
}

// Refuses a number another taker has, then one that is not valid for the type. A disabled or empty
// editor passes, as there is no number to judge. The municipality's own CNPJ may repeat, and the
// parameters are read only once a duplicate was found.
bool TFCadTomadores::ValidarCpfCnpj()
{
    const QString numero = TFuncoes::getSomenteNumeros(ed_cpf_cnpj->text());
    if (!ed_cpf_cnpj->isEnabled() || numero.isEmpty())
        return true;
    if (TFuncoesTomador::ExisteTomador(numero, idEditado()) && numero != cnpjDoMunicipio()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, MsgCpfCnpjExistente);
        setarFoco(ed_cpf_cnpj);
        return false;
    }
    const bool cpf = tipo() == QLatin1String("F");
    // Only F is checked as a CPF; with the editor enabled, any other type is checked as a CNPJ.
    if (cpf ? !TFuncoes::ValidaCPF(numero) : !TFuncoes::ValidaCNPJ(numero)) {
        Tarvik::UserInteraction().ShowMessage(
            mtError, cpf ? QStringLiteral("CPF inválido!") : QStringLiteral("CNPJ inválido!"));
        setarFoco(ed_cpf_cnpj);
        return false;
    }
    return true;
}

void TFCadTomadores::btSalvarClick()
{
    // Leaving the number is not the only way to the save: a duplicate must not reach the table.
    if (!ValidarCpfCnpj())
        return;
    TFTarvikUIBaseCadastro::btSalvarClick();
}

bool TFCadTomadores::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    if (AWatched == ed_cpf_cnpj && editando()) {
        if (AEvent->type() == QEvent::FocusIn && ed_tipo->currentIndex() < 0) {
            // Without a type there is no mask to type under, so the focus is sent to the type. The
            // call is queued to move it after the current focus event has ended.
            QMetaObject::invokeMethod(this, [this] { setarFoco(ed_tipo); }, Qt::QueuedConnection);
        } else if (AEvent->type() == QEvent::FocusOut && !FValidando) {
            // Leaving for another control of the form, not for "Cancelar [ESC]"; the focus the
            // message box takes (or gives back) is no leaving.
            const auto reason = static_cast<QFocusEvent *>(AEvent)->reason();
            // When FocusOut arrives, Qt already reports the new focus widget, so this tells
            // whether the user is heading for the cancel button.
            const bool cancelando = QApplication::focusWidget() == btCancelar;
            if (!cancelando && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
                // Set for the whole check, because the message box and setarFoco shift the focus
                // themselves and would start it again.
                FValidando = true;
                RunGuarded([this] { ValidarCpfCnpj(); });
                FValidando = false;
            }
        }
    }
    // The event goes on to the base whatever the check said; a refused number shows only in the
    // message and the returned focus.
    return TFTarvikUIBaseCadastro::eventFilter(AWatched, AEvent);
}

// The base then fills the bound editors; when that changes the type combo's index, its signal runs
// ed_tipoPropertiesChange, which switches mask and address page for the record.
void TFCadTomadores::ObjectToForm()
{
    // The unit and city first: the street and district lookups look in the city shown.
    ENDERECO_NACIONAL->MostrarCidadeDe(static_cast<const TTomador &>(*Objeto()).Logradouro.Get());
    TFTarvikUIBaseCadastro::ObjectToForm();
}
