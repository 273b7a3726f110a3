/*
 * Edits agreements that take one of two forms, FEBRABAN or BACEN, each with its own page of
 * editors. The constructor builds both pages and binds all their editors to the same TConvenio;
 * the hidden ed_tipo then decides which page shows. ed_tipoPropertiesChange is the single place
 * that brings page, tags and highlighting in line with the type. It runs from the combo's signal
 * and also directly after construction, a new record and a loaded record, because the signal is
 * silent when the index stays the same.
 */
#include "UFCadConvenios.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "UCamposCadastro.h"
#include "UFCadBancos.h"
#include "UFCadTISegmentos.h"
#include "UFCadTIValores.h"

#include <QGroupBox>
#include <QLabel>
#include <QStackedWidget>

using namespace Tarvik;

namespace {

// These two texts are the values bound to the agreement's type as well as the captions and object
// names of the pages, so changing one also changes what is stored and compared.
const QString TipoFebraban = QStringLiteral("FEBRABAN");
const QString TipoBacen = QStringLiteral("BACEN");

// A row of editors under one caption.
QHBoxLayout *linhaConvenio(QFormLayout *ALayout, const QString &ACaption)
{
    auto *linha = new QHBoxLayout;
    linha->setContentsMargins(0, 0, 0, 0);
    ALayout->addRow(ACaption, linha);
    return linha;
}

} // namespace

TFCadConvenios::TFCadConvenios(QWidget *AParent) : TFTarvikUIBaseCadastro(QStringLiteral("Tabela de Convênios"), AParent)
{
    setObjectName(QStringLiteral("FCadConvenios"));
    // The bank's code and name are joined into one text for the grid, such as "0001 - NAME". The
    // inner join leaves out of the list any agreement whose id_banco matches no bank.
    SetSQLQuery(QStringLiteral("select c.*, b.codigo || ' - ' || b.descricao as BANCO_CODIGO_NOME, b.codigo as BANCO_CODIGO, "
                               "b.descricao as BANCO_DESCRICAO from tb_convenio c inner join tc_banco b on b.id_banco = c.id_banco"));
    Coluna<&TConvenio::IdConvenio>(QStringLiteral("CÓDIGO"), 85);
    Coluna<&TConvenio::Data>(QStringLiteral("DATA"), 90);
    Coluna<&TConvenio::Tipo>(QStringLiteral("TIPO"), 90);
    Coluna<&TConvenio::NumeroConvenio>(QStringLiteral("NÚMERO DO CONVÊNIO"), 170);
    // Added by hand because this text exists only as an alias of the query above and not as a
    // member of TConvenio; the field name must match that alias.
    view->AddColumn(TGridColumn(QStringLiteral("viewBANCO_CODIGO_NOME"), QStringLiteral("BANCO_CODIGO_NOME"), QStringLiteral("BANCO"), -1, 320));
    AddOrder(QStringLiteral("viewID_CONVENIO"), odAscending);

    SetAlturaCadastro(330);
    auto *form = new QFormLayout(TabSheet1);
    form->setVerticalSpacing(4);
    ed_codigo = Campo<&TConvenio::IdConvenio>("ed_codigo", form, QStringLiteral("Código.......:"));
    SetTag(ed_codigo, -1);
    ed_data = Campo<&TConvenio::Data, TDateEdit>("ed_data", form, QStringLiteral("Data:"));
    const TCampoBusca banco = CampoBusca(form, "ed_banco", QStringLiteral("Banco........:"), "lb_banco", 7);
    ed_banco = banco.Edit;
    lb_banco = banco.Descricao;
    // The user types the bank's code, while the table links to the bank by id_banco, so the
    // binding refers to the bank through Codigo.
    Bind<&TConvenio::Banco>(ed_banco).ReferenciaPor<&TBanco::Codigo>();
    ed_banco_agencia = AddEditor<QLineEdit>("ed_banco_agencia", 1, form, QStringLiteral("Local de Pagamento...:"));
    Bind<&TConvenio::BancoAgencia>(ed_banco_agencia).TextoVazio();
    MaiusculasAoDigitar(ed_banco_agencia);
    // The type is chosen by the program, not by the user: new agreements are FEBRABAN ones.
    ed_tipo = AddEditor<QComboBox>("ed_tipo");
    // The order of these options must match the order in which the pages are added to pc_tipo,
    // because the combo's index is used directly as the page index: FEBRABAN is 0 and BACEN is 1.
    Bind<&TConvenio::Tipo>(ed_tipo).Opcoes({{TipoFebraban, TipoFebraban}, {TipoBacen, TipoBacen}});
    ed_tipo->hide();
    // Connected after the options are given, since filling an empty combo can change its index.
    // The slot uses pc_tipo and editors created further down, so the index must not change before
    // the constructor has made them.
    connect(ed_tipo, &QComboBox::currentIndexChanged, this, &TFCadConvenios::ed_tipoPropertiesChange);
    ed_numero_convenio = AddEditor<QLineEdit>("ed_numero_convenio", 1, form, QStringLiteral("Núm. Convênio:"));
    SomenteDigitos(ed_numero_convenio, 8);
    Bind<&TConvenio::NumeroConvenio>(ed_numero_convenio).TextoVazio();
    ed_pix = Campo<&TConvenio::Pix>("ed_pix", form, QStringLiteral("Pix..........:"), {{"S", QStringLiteral("S - Sim")}, {"N", QStringLiteral("N - Não")}});

    pc_tipo = new QStackedWidget(TabSheet1);
    pc_tipo->setObjectName(QStringLiteral("pc_tipo"));
    form->addRow(pc_tipo);

    auto *febraban = new QGroupBox(TipoFebraban);
    FEBRABAN = febraban;
    FEBRABAN->setObjectName(TipoFebraban);
    // First page added, hence index 0, the position of FEBRABAN among the type's options.
    pc_tipo->addWidget(FEBRABAN);
    auto *f = new QFormLayout(FEBRABAN);
    f->setVerticalSpacing(4);
    f->setContentsMargins(10, 20, 10, 6);
    ed_febraban_produto = AddEditor<QComboBox>("ed_febraban_produto", 0, f, QStringLiteral("Produto......:"));
    Bind<&TConvenio::FebrabanProduto>(ed_febraban_produto).Opcoes({{"8", QStringLiteral("8 - Identificação do Produto")}}).TextoVazio();
    const TCampoBusca segmento = CampoBusca(f, "ed_febraban_segmento", QStringLiteral("Segmento.....:"), "lb_febraban_segmento", 1);
    ed_febraban_segmento = segmento.Edit;
    lb_febraban_segmento = segmento.Descricao;
    Bind<&TConvenio::FebrabanSegmento>(ed_febraban_segmento).TextoVazio();
    const TCampoBusca valor = CampoBusca(f, "ed_febraban_valor", QStringLiteral("Valor........:"), "lb_febraban_valor", 1);
    ed_febraban_valor = valor.Edit;
    lb_febraban_valor = valor.Descricao;
    Bind<&TConvenio::FebrabanValor>(ed_febraban_valor).TextoVazio();
    ed_febraban_empresa = AddEditor<QLineEdit>("ed_febraban_empresa", 0, f, QStringLiteral("Empresa......:"));
    SomenteDigitos(ed_febraban_empresa, 4);
    Bind<&TConvenio::FebrabanEmpresa>(ed_febraban_empresa).TextoVazio();

    auto *bacen = new QGroupBox(TipoBacen);
    BACEN = bacen;
    BACEN->setObjectName(TipoBacen);
    // Second page, index 1, matching BACEN among the options.
    pc_tipo->addWidget(BACEN);
    auto *b = new QFormLayout(BACEN);
    b->setVerticalSpacing(4);
    b->setContentsMargins(10, 20, 10, 6);
    auto *informar = new QLabel(QStringLiteral("Informar Número do Convênio:"), BACEN);
    informar->setObjectName(QStringLiteral("lb_informar_numero_convenio"));
    b->addRow(informar);
    // One editor of a number and, beside it, the one of its check digit.
    auto par = [this](QHBoxLayout *ALinha, const char *ANome, int ADigitos) {
        // Created with 0, as neither page's editors count as required until
        // ed_tipoPropertiesChange has looked at the type.
        auto *edit = AddEditor<QLineEdit>(ANome, 0);
        SomenteDigitos(edit, ADigitos);
        ALinha->addWidget(edit);
        return edit;
    };
    QHBoxLayout *agencia = linhaConvenio(b, QStringLiteral("Agência......:"));
    ed_bacen_agencia = par(agencia, "ed_bacen_agencia", 5);
    ed_bacen_agencia_dv = par(agencia, "ed_bacen_agencia_dv", 1);
    agencia->addStretch(1);
    QHBoxLayout *conta = linhaConvenio(b, QStringLiteral("Conta........:"));
    ed_bacen_conta = par(conta, "ed_bacen_conta", 8);
    ed_bacen_conta_dv = par(conta, "ed_bacen_conta_dv", 1);
    conta->addStretch(1);
    QHBoxLayout *cedente = linhaConvenio(b, QStringLiteral("Cedente......:"));
    ed_bacen_cedente = par(cedente, "ed_bacen_cedente", 8);
    ed_bacen_cedente_dv = par(cedente, "ed_bacen_cedente_dv", 1);
    cedente->addStretch(1);
    QHBoxLayout *carteira = linhaConvenio(b, QStringLiteral("Carteira.....:"));
    ed_bacen_carteira = par(carteira, "ed_bacen_carteira", 2);
    carteira->addStretch(1);
    Bind<&TConvenio::BacenAgencia>(ed_bacen_agencia).TextoVazio();
    Bind<&TConvenio::BacenAgenciaDv>(ed_bacen_agencia_dv).TextoVazio();
    Bind<&TConvenio::BacenConta>(ed_bacen_conta).TextoVazio();
    Bind<&TConvenio::BacenContaDv>(ed_bacen_conta_dv).TextoVazio();
    Bind<&TConvenio::BacenCedente>(ed_bacen_cedente).TextoVazio();
    Bind<&TConvenio::BacenCedenteDv>(ed_bacen_cedente_dv).TextoVazio();
    Bind<&TConvenio::BacenCarteira>(ed_bacen_carteira).TextoVazio();
    // The width follows the digit limit plus two characters of room: 5 digits give 7 and the 2 of
    // the carteira give 4. This must come after SomenteDigitos, as it relies on the limit set
    // there.
    for (QLineEdit *edit : {ed_bacen_agencia, ed_bacen_conta, ed_bacen_cedente, ed_bacen_carteira})
        edit->setFixedWidth(LarguraDeEditor(edit, edit->maxLength() + 2));
    // The same rule for a single check digit: 1 plus 2.
    for (QLineEdit *edit : {ed_bacen_agencia_dv, ed_bacen_conta_dv, ed_bacen_cedente_dv})
        edit->setFixedWidth(LarguraDeEditor(edit, 3));

    // The searches are registered once the editors and their description labels exist, since each
    // registration ties such a pair to an entity and to the form where its records are kept.
    const auto manager = TButtonEditManager::GetInstance();
    manager->RegistrarButtonEdit<TSegmento, TFCadTISegmentos>(ed_febraban_segmento, lb_febraban_segmento, true, ModoPadraoBusca,
                                                              QStringLiteral("Escolha o Segmento"),
                                                              QStringLiteral("Segmento não encontrado!"), QString(),
                                                              QStringLiteral("Descricao"));
    manager->RegistrarButtonEdit<TValor, TFCadTIValores>(ed_febraban_valor, lb_febraban_valor, true, ModoPadraoBusca,
                                                         QStringLiteral("Escolha o Valor"), QStringLiteral("Valor não encontrado!"),
                                                         QString(), QStringLiteral("Descricao"));
    // Names Codigo as the key, in agreement with the binding of ed_banco, which also refers to the
    // bank by its code. Changing one without the other would make the search and the saved
    // reference disagree.
    manager->RegistrarButtonEdit<TBanco, TFCadBancos>(ed_banco, lb_banco, true, ModoPadraoBusca, QStringLiteral("Escolha o Banco"),
                                                      QStringLiteral("Banco não encontrado!"), QStringLiteral("Codigo"),
                                                      QStringLiteral("Descricao"));
    // Sets up the initial page and tags, which the signal does not do for an index that was
    // already in place when it was connected.
    ed_tipoPropertiesChange();
}

// The base class prepares the new record first and the defaults are chosen afterwards, so its
// preparation cannot overwrite them. The last call is needed when the combo was already on
// FEBRABAN: setCurrentIndex then emits nothing, and tags and colours would keep their earlier
// state.
void TFCadConvenios::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    ed_tipo->setCurrentIndex(ed_tipo->findData(TipoFebraban));
    ed_pix->setCurrentIndex(ed_pix->findData(QStringLiteral("N")));
    ed_tipoPropertiesChange();
}

// The type is known only after the base class has filled the editors. Going from one agreement to
// another of the same type does not move the combo's index, so the update is called directly.
void TFCadConvenios::ObjectToForm()
{
    TFTarvikUIBaseCadastro::ObjectToForm();
    ed_tipoPropertiesChange();
}

void TFCadConvenios::ed_tipoPropertiesChange()
{
    const QString tipo = ed_tipo->currentData().toString();
    // With no type selected the index is -1, which is no page, so the first page is shown. The
    // type text is then empty and matches neither constant, leaving the editors of both pages with
    // tag 0.
    pc_tipo->setCurrentIndex(std::max(ed_tipo->currentIndex(), 0));
    const bool febraban = tipo == TipoFebraban;
    const bool bacen = tipo == TipoBacen;
    // Only the editors of the current type get tag 1; those on the hidden page go back to 0, so
    // that the user is not asked for a field that cannot be seen. Both groups are written on each
    // call, which clears what the previous type had set.
    for (QWidget *editor : std::initializer_list<QWidget *>{ed_febraban_produto, ed_febraban_segmento, ed_febraban_valor, ed_febraban_empresa})
        SetTag(editor, febraban ? 1 : 0);
    // The check digit editors are not in this list and keep the 0 they were created with.
    for (QWidget *editor : std::initializer_list<QWidget *>{ed_bacen_agencia, ed_bacen_conta, ed_bacen_carteira})
        SetTag(editor, bacen ? 1 : 0);
    // isVisibleTo reports whether the combo would show if this form were shown, so the answer does
    // not depend on the form being open yet. Since the constructor hides ed_tipo, its tag becomes
    // 0.
    SetTag(ed_tipo, ed_tipo->isVisibleTo(this) ? 1 : 0);
    // Comes last because the highlighting has to see the tags just set. The normal colour is used
    // while browsing, the failure colour while a record is being edited.
    DestacarCamposObrigatorios(Logica().State() == browse ? CorObrigatorioNormal() : CorObrigatorioFalha());
}
