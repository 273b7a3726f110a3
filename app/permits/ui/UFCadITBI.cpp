/*
 * Builds the entry form for a property transfer (TItbi): most editors are bound to the record, and
 * codes such as the acquirer, transmitter, property and nature are resolved by registered lookups.
 * Each lookup that affects the rest of the form calls back into it to fill labels, keep ids or the
 * nature's fraction, and refresh dependent editors. Before a calculation, sincronizar copies the
 * widgets into FCalculo, whose tax lines gbImpostos shows. Saving runs ValidarITBI, then the base
 * save; FormToObject writes the tax lines into the record and AfterSave stores the extra parties
 * held in FListaContribuintes. Loading and duplication set the property before the transmitter,
 * because choosing a property proposes its owner there.
 */
#include "UFCadITBI.h"

#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "UCamposCadastro.h"
#include "UDialogUtils.h"
#include "UFCadCartorios.h"
#include "UFCadContribuintes.h"
#include "UFCadITBIContribuintes.h"
#include "UFCadNaturezaITBI.h"
#include "UFBuscaImovel.h"
#include "UFuncoes.h"
#include "UItbiContribuintesDB.h"
#include "UMensagemUsuario.h"
#include "UStringUtils.h"

#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

// These captions are shared by the constructor and botaoContribuintes, which rebuilds the button
// text from the constant each time. A count therefore replaces the previous one, as in "Outros
// adquirentes (2)", instead of being appended to it.
const QString ItbiCaptionOutrosAdquirentes = QStringLiteral("Outros adquirentes");
const QString ItbiCaptionOutrosTransmitentes = QStringLiteral("Outros transmitentes");
const QString ItbiCaptionCorretores = QStringLiteral("Corretores / Corretoras");

// The layout is returned without a parent, so the caller must add it to another layout or set it
// on a widget, which then takes ownership.
QFormLayout *ItbiFormulario()
{
    auto *f = new QFormLayout;
    f->setVerticalSpacing(3);
    f->setLabelAlignment(Qt::AlignLeft);
    return f;
}

// A label whose text comes from the record (selectable, named for the tests).
QLabel *ItbiRotuloValor(QWidget *AParent, const char *ANome)
{
    auto *l = new QLabel(AParent);
    l->setObjectName(QLatin1String(ANome));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// The fields of the taxpayer the lookups show.
struct TItbiContribuinteDados {
    QString Nome, Tipo, CpfCnpj, Logradouro;
};

// Returns nullopt when the query has no row. The inner joins make the street, its type, the
// district and the city mandatory, so a taxpayer whose address does not resolve gives nullopt too,
// and callers must cope with empty labels.
std::optional<TItbiContribuinteDados> ItbiConsultarContribuinte(const IDBConnectionPtr &AConnection, int32_t AId)
{
    IQueryPtr query = TFireDacQuery::New(AConnection);
    query->SQL() << QStringLiteral("select c.id_contribuinte, c.nome, c.tipo, c.cpf_cnpj, l.descricao as logradouro, tl.descricao as tipo_logradouro, "
                                   "bai.descricao as bairro, cid.descricao as cidade, cid.uf as uf "
                                   "from tb_contribuinte c "
                                   "inner join tb_logradouro l on (l.id_logradouro = c.id_logradouro) "
                                   "inner join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = l.id_logradouro_tipo) "
                                   "inner join tb_bairro bai on (bai.id_bairro = c.id_bairro) "
                                   "inner join tc_cidade cid on (cid.id_cidade = l.id_cidade) "
                                   "where c.id_contribuinte = :id_contribuinte");
    query->setParamValue(QStringLiteral("id_contribuinte"), AId);
    query->Open();
    TDataSet &d = query->getDataset();
    if (d.Eof())
        return std::nullopt;
    // Type and document are trimmed so that blanks padding the column do not defeat the comparison
    // with "F" in ItbiDocumento or reach the formatter.
    return TItbiContribuinteDados{d.FieldByName(QStringLiteral("NOME")).AsString(),
                                  d.FieldByName(QStringLiteral("TIPO")).AsString().trimmed(),
                                  d.FieldByName(QStringLiteral("CPF_CNPJ")).AsString().trimmed(),
                                  d.FieldByName(QStringLiteral("LOGRADOURO")).AsString()};
}

// Only the type "F" is formatted as a CPF; every other value, an empty one included, takes the
// CNPJ format.
QString ItbiDocumento(const TItbiContribuinteDados &AContribuinte)
{
    return AContribuinte.Tipo == QLatin1String("F") ? TFormatador::CPF(AContribuinte.CpfCnpj)
                                                    : TFormatador::CNPJ(AContribuinte.CpfCnpj);
}

} // namespace

// Widgets are created first, then bound, then given their lookups, and the change signals are
// connected last. Filling a combo box changes its current index, so connecting earlier would run
// AtualizarCampos while editors it touches do not exist yet.
TFCadITBI::TFCadITBI(QWidget *AParent)
    : TFTarvikUIBaseCadastro(QStringLiteral("Cadastro de ITBI"), AParent), FCalculo(AlvaraConsultasDosServicos())
{
    setObjectName(QStringLiteral("FCadITBI"));
    // The left join keeps a record in the list even when its acquirer has no matching taxpayer; an
    // inner join would hide it.
    SetSQLQuery(QStringLiteral("select i.id_itbi, i.data_transacao, i.data_vencimento, i.status, "
                               "c.nome as adquirente_nome, i.valor_transacao, i.valor_total_receitas "
                               "from tb_itbi i left join tb_contribuinte c on c.id_contribuinte = i.id_adquirente"));
    Coluna(QStringLiteral("ID_ITBI"), QStringLiteral("NÚMERO"), 80, TFieldKind::fkInteger);
    Coluna(QStringLiteral("DATA_TRANSACAO"), QStringLiteral("TRANSAÇÃO"), 95, TFieldKind::fkDate);
    Coluna(QStringLiteral("DATA_VENCIMENTO"), QStringLiteral("VENCIMENTO"), 105, TFieldKind::fkDate);
    Coluna(QStringLiteral("STATUS"), QStringLiteral("STATUS"), 75);
    Coluna(QStringLiteral("ADQUIRENTE_NOME"), QStringLiteral("ADQUIRENTE"), 280);
    Coluna(QStringLiteral("VALOR_TRANSACAO"), QStringLiteral("VALOR TRANSAÇÃO"), 120, TFieldKind::fkNumeric,
           QStringLiteral("#,0.00"));
    Coluna(QStringLiteral("VALOR_TOTAL_RECEITAS"), QStringLiteral("VALOR"), 90, TFieldKind::fkNumeric, QStringLiteral("#,0.00"));
    // Descending by number, so the highest numbers come first in the list.
    AddOrder(QStringLiteral("viewID_ITBI"), odDescending);

    SetAlturaCadastro(820);
    PageControlCadastro->setTabText(0, QStringLiteral("ITBI"));
    auto *principal = new QVBoxLayout(TabSheet1);
    principal->setContentsMargins(4, 4, 4, 4);
    principal->setSpacing(4);

    // Number, dates and nature.
    auto *topo = new QHBoxLayout;
    principal->addLayout(topo);
    auto *numero = ItbiFormulario();
    auto *datas = ItbiFormulario();
    auto *natureza = ItbiFormulario();
    topo->addLayout(numero);
    topo->addSpacing(12);
    topo->addLayout(datas);
    topo->addSpacing(12);
    topo->addLayout(natureza, 1);
    ed_codigo = AddEditor<QLineEdit>("ed_codigo", -1, numero, QStringLiteral("Código:"));
    // The number is never typed: ObjectToForm fills it from the record and leaves it blank while
    // the id is still 0.
    ed_codigo->setReadOnly(true);
    ed_codigo->setAlignment(Qt::AlignRight);
    ed_codigo->setMaximumWidth(90);
    ed_data_transacao =
        Campo<&TItbi::DataTransacao, TDateEdit>("ed_data_transacao", datas, QStringLiteral("Data Transação:"));
    ed_data_vencimento =
        Campo<&TItbi::DataVencimento, TDateEdit>("ed_data_vencimento", datas, QStringLiteral("Data Vencimento:"));
    for (TDateEdit *d : {ed_data_transacao, ed_data_vencimento})
        d->setMaximumWidth(110);
    const TCampoBusca nat =
        CampoBusca(natureza, "ed_natureza_transacao", QStringLiteral("Natureza da Transação:"), "lb_natureza_transacao", 2);
    ed_natureza_transacao = nat.Edit;
    lb_natureza_transacao = nat.Descricao;
    // Tag 1 marks an editor as mandatory and 0 as optional. AtualizarCampos switches the same tag
    // at run time for editors that depend on another answer.
    SetTag(ed_natureza_transacao, 1);

    auto *meio = new QGridLayout;
    meio->setHorizontalSpacing(6);
    meio->setVerticalSpacing(4);
    principal->addLayout(meio);

    // Acquirer.
    gbAdquirente = new QGroupBox(QStringLiteral("Adquirente (Comprador ou Cessionário)"), TabSheet1);
    auto *adq = new QGridLayout(gbAdquirente);
    adq->setVerticalSpacing(2);
    auto *observacaoAdq = new QLabel(QStringLiteral("(Contribuinte do imposto e responsável pela declaração)"), gbAdquirente);
    QFont italico = observacaoAdq->font();
    italico.setItalic(true);
    observacaoAdq->setFont(italico);
    adq->addWidget(observacaoAdq, 0, 0, 1, 4);
    auto *formAdq = ItbiFormulario();
    adq->addLayout(formAdq, 1, 0, 1, 4);
    const TCampoBusca adquirente = CampoBusca(formAdq, "ed_adquirente", QStringLiteral("Código....:"), "lb_adquirente", 7);
    ed_adquirente = adquirente.Edit;
    lb_adquirente = adquirente.Descricao;
    SetTag(ed_adquirente, 1);
    adq->addWidget(new QLabel(QStringLiteral("CPF/CNPJ.:"), gbAdquirente), 2, 0);
    lb_adquirente_cpf_cnpj = ItbiRotuloValor(gbAdquirente, "lb_adquirente_cpf_cnpj");
    adq->addWidget(lb_adquirente_cpf_cnpj, 2, 1, 1, 2);
    adq->addWidget(new QLabel(QStringLiteral("Endereço.:"), gbAdquirente), 3, 0);
    lb_adquirente_endereco = ItbiRotuloValor(gbAdquirente, "lb_adquirente_endereco");
    adq->addWidget(lb_adquirente_endereco, 3, 1, 1, 2);
    bt_outros_adquirentes = new QPushButton(ItbiCaptionOutrosAdquirentes, gbAdquirente);
    // An auto-default button inside a dialog can be pressed by Enter; turning that off keeps Enter
    // in an editor from opening the extra parties.
    bt_outros_adquirentes->setAutoDefault(false);
    bt_outros_adquirentes->setMinimumWidth(170);
    adq->addWidget(bt_outros_adquirentes, 2, 3);
    adq->setColumnStretch(2, 1);
    meio->addWidget(gbAdquirente, 0, 0);

    // Transmitter.
    gbTransmitente = new QGroupBox(QStringLiteral("Transmitente (Vendedor ou Cedente)"), TabSheet1);
    auto *tra = new QGridLayout(gbTransmitente);
    tra->setVerticalSpacing(2);
    auto *formTra = ItbiFormulario();
    tra->addLayout(formTra, 0, 0, 1, 4);
    const TCampoBusca transmitente =
        CampoBusca(formTra, "ed_transmitente", QStringLiteral("Código....:"), "lb_transmitente", 7);
    ed_transmitente = transmitente.Edit;
    lb_transmitente = transmitente.Descricao;
    tra->addWidget(new QLabel(QStringLiteral("CPF/CNPJ.:"), gbTransmitente), 1, 0);
    lb_transmitente_cpf_cnpj = ItbiRotuloValor(gbTransmitente, "lb_transmitente_cpf_cnpj");
    tra->addWidget(lb_transmitente_cpf_cnpj, 1, 1, 1, 2);
    bt_outros_transmitentes = new QPushButton(ItbiCaptionOutrosTransmitentes, gbTransmitente);
    bt_outros_transmitentes->setAutoDefault(false);
    bt_outros_transmitentes->setMinimumWidth(170);
    tra->addWidget(bt_outros_transmitentes, 1, 3);
    tra->setColumnStretch(2, 1);
    meio->addWidget(gbTransmitente, 1, 0);

    // Property.
    gbImovel = new QGroupBox(QStringLiteral("Dados do Imóvel Objeto da Transação"), TabSheet1);
    auto *imo = new QGridLayout(gbImovel);
    imo->setVerticalSpacing(2);
    auto *formImo = ItbiFormulario();
    imo->addLayout(formImo, 0, 0, 1, 4);
    const TCampoBusca inscricao = CampoBusca(formImo, "ed_inscricao", QStringLiteral("Inscrição:"), "lb_inscricao", 7);
    ed_inscricao = inscricao.Edit;
    inscricao.Descricao->hide(); // the property lookup shows no description: the labels below say it all
    SetTag(ed_inscricao, 1);
    // Puts a caption in the given column and its value in the next one, so callers pass 0 or 2 and
    // the values land in columns 1 and 3, the two that are given stretch below.
    const auto rotuloImovel = [&](const QString &ACaption, const char *ANome, int ALinha, int AColuna) {
        imo->addWidget(new QLabel(ACaption, gbImovel), ALinha, AColuna);
        QLabel *valor = ItbiRotuloValor(gbImovel, ANome);
        imo->addWidget(valor, ALinha, AColuna + 1);
        return valor;
    };
    lb_imovel_proprietario = rotuloImovel(QStringLiteral("Proprietário:"), "lb_imovel_proprietario", 1, 0);
    lb_imovel_endereco = rotuloImovel(QStringLiteral("Endereço.:"), "lb_imovel_endereco", 2, 0);
    lb_imovel_localizacao = rotuloImovel(QStringLiteral("Loc. Cartográfica:"), "lb_imovel_localizacao", 3, 0);
    lb_imovel_ocupacao = rotuloImovel(QStringLiteral("Ocupação......:"), "lb_imovel_ocupacao", 1, 2);
    lb_imovel_caracterizacao = rotuloImovel(QStringLiteral("Caracterização:"), "lb_imovel_caracterizacao", 2, 2);
    lb_imovel_utilizacao = rotuloImovel(QStringLiteral("Utilização....:"), "lb_imovel_utilizacao", 3, 2);
    imo->setColumnStretch(1, 2);
    imo->setColumnStretch(3, 1);
    meio->addWidget(gbImovel, 2, 0);

    // Other information.
    gbOutras = new QGroupBox(QStringLiteral("Outras Informações"), TabSheet1);
    auto *outras = ItbiFormulario();
    gbOutras->setLayout(outras);
    ed_financiamento = AddEditor<QComboBox>("ed_financiamento", 1, outras, QStringLiteral("Financiamento:"));
    // The position in this list is what gets stored: FormToObject writes the index as
    // TipoFinanciamento and treats index 0 as no financing. Choosing "2 - Minha Casa Minha Vida"
    // stores 2, so items must not be reordered or inserted in the middle.
    ed_financiamento->addItems({QStringLiteral("<Nenhum>"), QStringLiteral("1 - SFH"),
                                QStringLiteral("2 - Minha Casa Minha Vida"),
                                QStringLiteral("3 - SFI, Carteira Hipotecária, Consórcio")});
    ed_tipo_instrumento =
        AddEditor<QComboBox>("ed_tipo_instrumento", 1, outras, QStringLiteral("Tipo de Instrumento.................:"));
    // The binding and CarregarDuplicacao use the index, not the number in the text: "1 -
    // PARTICULAR" is index 0 and "2 - PÚBLICO" is index 1, the value AtualizarCampos tests to
    // enable the notary editors.
    ed_tipo_instrumento->addItems({QStringLiteral("1 - PARTICULAR"), QStringLiteral("2 - PÚBLICO")});
    ed_cartorio_notas = AddEditor<QLineEdit>("ed_cartorio_notas", 0, outras, QStringLiteral("Cartório de Notas:"));
    ed_cartorio_notas_uf = AddEditor<QComboBox>("ed_cartorio_notas_uf", 0, outras, QStringLiteral("UF:"));
    ed_cartorio_notas_uf->addItems(TFCadContribuintes::Ufs);
    ed_cartorio_notas_uf->setMaximumWidth(70);
    ed_cartorio_notas_municipio = AddEditor<QLineEdit>("ed_cartorio_notas_municipio", 0, outras,
                                                       QStringLiteral("Município do Cartório de Notas:"));
    // The row labels are fetched from the layout so that AtualizarCampos can grey each one
    // together with its editor.
    lb_cartorio_notas = qobject_cast<QLabel *>(outras->labelForField(ed_cartorio_notas));
    lb_cartorio_notas_uf = qobject_cast<QLabel *>(outras->labelForField(ed_cartorio_notas_uf));
    lb_cartorio_notas_municipio = qobject_cast<QLabel *>(outras->labelForField(ed_cartorio_notas_municipio));
    // The order matters because AtualizarCampos goes by index: 0 is yes and 1 is no. Index 1 on
    // the totality question asks for a share, and index 0 on the brokerage question enables the
    // brokers button.
    const QList<TOpcao> simNao = {{QStringLiteral("S"), QStringLiteral("S - Sim")}, {QStringLiteral("N"), QStringLiteral("N - Não")}};
    ed_transmitindo_totalidade_imovel = Campo<&TItbi::TransmitidaTotalidade, QComboBox>(
        "ed_transmitindo_totalidade_imovel", outras, QStringLiteral("Transmitindo a Totalidade do Imóvel...............:"),
        simNao);
    ed_proporcao_transmitida = AddEditor<TCurrencyEdit>("ed_proporcao_transmitida", 0, outras,
                                                        QStringLiteral("Proporção Transmitida.............................:"));
    ed_proporcao_transmitida->SetDisplayFormat(QStringLiteral(",0.00 %"));
    // The share is a percentage, held between 0 and 100.
    ed_proporcao_transmitida->SetBounds(0, 100);
    ed_proporcao_transmitida->setMaximumWidth(120);
    lb_proporcao_transmitida = qobject_cast<QLabel *>(outras->labelForField(ed_proporcao_transmitida));
    auto *corretagem = new QHBoxLayout;
    // This combo shares its row with the brokers button, so it is created by hand, and its object
    // name, binding and tag, which the other editors get through helpers, have to be set here.
    ed_houve_corretagem = new QComboBox(gbOutras);
    ed_houve_corretagem->setObjectName(QStringLiteral("ed_houve_corretagem"));
    Bind<&TItbi::HouveCorretagem>(ed_houve_corretagem).Opcoes(simNao);
    SetTag(ed_houve_corretagem, 1);
    corretagem->addWidget(ed_houve_corretagem);
    bt_corretores = new QPushButton(ItbiCaptionCorretores, gbOutras);
    bt_corretores->setAutoDefault(false);
    bt_corretores->setMinimumWidth(190);
    corretagem->addWidget(bt_corretores);
    corretagem->addStretch(1);
    outras->addRow(QStringLiteral("Houve Corretagem.:"), corretagem);
    const TCampoBusca cartorio = CampoBusca(outras, "ed_cartorio", QStringLiteral("Cartório:"), "lb_cartorio", 7);
    ed_cartorio = cartorio.Edit;
    lb_cartorio = cartorio.Descricao;
    SetTag(ed_cartorio, 1);
    ed_cartorio_matricula = AddEditor<QLineEdit>("ed_cartorio_matricula", 1, outras,
                                                 QStringLiteral("Matrícula do Cartório de Registro...........:"));
    // These three texts take at most 20 characters and are typed in capitals.
    for (QLineEdit *e : {ed_cartorio_notas, ed_cartorio_notas_municipio, ed_cartorio_matricula}) {
        e->setMaxLength(20);
        DigitarEmMaiusculas(e);
    }
    for (QComboBox *c : {ed_financiamento, ed_tipo_instrumento, ed_transmitindo_totalidade_imovel, ed_houve_corretagem})
        c->setMinimumWidth(120);
    meio->addWidget(gbOutras, 0, 1, 2, 1);

    // Values.
    gbValores = new QGroupBox(QStringLiteral("Valores da Transação"), TabSheet1);
    auto *valores = ItbiFormulario();
    gbValores->setLayout(valores);
    ed_valor_transacao = AddEditor<TCurrencyEdit>("ed_valor_transacao", 1, valores,
                                                  QStringLiteral("Valor da Transação....................:"));
    ed_valor_financiado = AddEditor<TCurrencyEdit>("ed_valor_financiado", 0, valores,
                                                   QStringLiteral("Valor Financiado......................:"));
    lb_valor_financiado = qobject_cast<QLabel *>(valores->labelForField(ed_valor_financiado));
    for (TCurrencyEdit *e : {ed_valor_transacao, ed_valor_financiado}) {
        e->SetDisplayFormat(QStringLiteral("R$ ,0.00"));
        e->setMaximumWidth(160);
    }
    meio->addWidget(gbValores, 2, 1);
    meio->setColumnStretch(0, 3);
    meio->setColumnStretch(1, 2);

    // Taxes: the grid page and the line editor page.
    TEditorImpostos::TAparencia aparencia = TEditorImpostos::TAparencia::Documento();
    aparencia.ColunaCodigo = false;
    aparencia.Larguras = {380, 140, 120};
    aparencia.AlturaGrade = 110;
    gbImpostos = new TEditorImpostos(aparencia, FCalculo, TabSheet1);
    // Runs when a line is confirmed in the line editor. The widgets are copied into FCalculo
    // first, so that the line is calculated from the amount, nature and date now on screen and not
    // from those of the last recalculation.
    gbImpostos->AoConfirmar = [this](int32_t AIdReceita, const QString &ATipo, double AValor) {
        sincronizar();
        try {
            FCalculo.CalcularImposto(AIdReceita, ATipo, AValor);
        } catch (const ERecusaImposto &e) {
            // A refusal names the missing input, and the focus goes to that editor. The cast gives
            // both branches of the conditional a common pointer type, as the two editors are of
            // different classes.
            setarFoco(e.Campo() == ERecusaImposto::TCampo::Natureza ? static_cast<QWidget *>(ed_natureza_transacao)
                                                                     : ed_valor_transacao);
            // Rethrown so that the caller still learns the line was refused; swallowing it here
            // would make the confirmation look successful.
            throw;
        }
    };
    gbImpostos->setMinimumHeight(190);
    principal->addWidget(gbImpostos, 1);

    // The observation on a sheet of its own.
    auto *abaObservacao = new QWidget;
    auto *obs = new QVBoxLayout(abaObservacao);
    obs->setContentsMargins(4, 4, 4, 4);
    ed_observacao = new QPlainTextEdit(abaObservacao);
    ed_observacao->setObjectName(QStringLiteral("ed_observacao"));
    obs->addWidget(ed_observacao);
    PageControlCadastro->addTab(abaObservacao, QStringLiteral("Observação"));
    Bind<&TItbi::Observacao>(ed_observacao);
    SetTag(ed_observacao, 0);
    // Bound in this order: the stored transmitter is shown after the property's owner was
    // proposed, and the nature's rule runs after both.
    VincularComLargura(ed_adquirente, [&] { Bind<&TItbi::IdAdquirente>(ed_adquirente).Referencia(); });
    VincularComLargura(ed_transmitente, [&] { Bind<&TItbi::IdTransmitente>(ed_transmitente).Referencia(); });
    VincularComLargura(ed_natureza_transacao, [&] { Bind<&TItbi::NaturezaTransacao>(ed_natureza_transacao).TextoOuNulo(); });
    // Bound by list position, so the stored value is 0 or 1.
    VincularComLargura(ed_tipo_instrumento, [&] { Bind<&TItbi::TipoInstrumento>(ed_tipo_instrumento).Indice(); });
    // The notary's data only for a public instrument, the share only for a part of the property,
    // the financed value only with a financing: their editors are enabled only then.
    VincularComLargura(ed_cartorio_notas, [&] { Bind<&TItbi::CartorioNotas>(ed_cartorio_notas).TextoOuNulo().NuloSeDesabilitado(); });
    VincularComLargura(ed_cartorio_notas_uf, [&] { Bind<&TItbi::CartorioNotasUf>(ed_cartorio_notas_uf).TextoOuNulo().NuloSeDesabilitado(); });
    VincularComLargura(ed_cartorio_notas_municipio, [&] { Bind<&TItbi::CartorioNotasMunicipio>(ed_cartorio_notas_municipio).TextoOuNulo().NuloSeDesabilitado(); });
    VincularComLargura(ed_proporcao_transmitida, [&] { Bind<&TItbi::PorcaoTransmitida>(ed_proporcao_transmitida).NuloSeDesabilitado(); });
    VincularComLargura(ed_cartorio, [&] { Bind<&TItbi::IdCartorio>(ed_cartorio).Referencia(); });
    VincularComLargura(ed_cartorio_matricula, [&] { Bind<&TItbi::MatriculaCartorio>(ed_cartorio_matricula).TextoOuNulo(); });
    VincularComLargura(ed_valor_transacao, [&] { Bind<&TItbi::ValorTransacao>(ed_valor_transacao); });
    VincularComLargura(ed_valor_financiado, [&] { Bind<&TItbi::ValorFinanciado>(ed_valor_financiado).NuloSeDesabilitado(); });

    RegistrarButtonEdits();

    // Turns a member function into a slot that runs through RunGuarded. The handlers query the
    // database and calculate, so they can throw, and Qt does not support an exception leaving a
    // slot.
    const auto guardado = [this](void (TFCadITBI::*AMetodo)()) {
        return [this, AMetodo] { RunGuarded([this, AMetodo] { (this->*AMetodo)(); }); };
    };
    connect(bt_outros_adquirentes, &QPushButton::clicked, this, guardado(&TFCadITBI::bt_outros_adquirentesClick));
    connect(bt_outros_transmitentes, &QPushButton::clicked, this, guardado(&TFCadITBI::bt_outros_transmitentesClick));
    connect(bt_corretores, &QPushButton::clicked, this, guardado(&TFCadITBI::bt_corretoresClick));
    // The date is handled once editing finishes, so a half-typed date starts no recalculation,
    // whereas the amount on the next line is followed at each change of its text.
    connect(ed_data_transacao, &QLineEdit::editingFinished, this, guardado(&TFCadITBI::ed_data_transacaoExit));
    connect(ed_valor_transacao, &QLineEdit::textChanged, this, guardado(&TFCadITBI::ed_valor_transacaoPropertiesChange));
    for (QComboBox *c : {ed_financiamento, ed_tipo_instrumento, ed_transmitindo_totalidade_imovel, ed_houve_corretagem})
        connect(c, &QComboBox::currentIndexChanged, this, guardado(&TFCadITBI::AtualizarCampos));
    // A combo box has no signal for losing the focus, so the form watches its events instead; see
    // eventFilter.
    ed_houve_corretagem->installEventFilter(this);
}

// Only TabFocusReason is handled: going back with Shift+Tab arrives as BacktabFocusReason and
// keeps its normal target. The call is queued because the focus change is still under way here,
// and moving the focus at once would interfere with it.
bool TFCadITBI::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    // Walking on from the brokerage answer (Tab or Enter) leads to the Save button; a click
    // elsewhere keeps its target.
    if (AWatched == ed_houve_corretagem && AEvent->type() == QEvent::FocusOut &&
        static_cast<QFocusEvent *>(AEvent)->reason() == Qt::TabFocusReason)
        QMetaObject::invokeMethod(this, [this] { ed_houve_corretagemExit(); }, Qt::QueuedConnection);
    // The event is passed on and not consumed, so the combo box still handles its own loss of
    // focus.
    return TFTarvikUIBaseCadastro::eventFilter(AWatched, AEvent);
}

// Runs from the event queue, after the focus has already moved. When Save is disabled, as it may
// be outside an edition, the focus stays where Tab put it.
void TFCadITBI::ed_houve_corretagemExit()
{
    if (btSalvar->isEnabled())
        FocarBotaoSalvar();
}

// Child widgets are deleted by the QWidget destructor, after FCalculo and the other members of
// this class are gone. Removing each connection from a child to this form, at any depth, keeps a
// late signal from running a handler on destroyed members.
TFCadITBI::~TFCadITBI()
{
    // Editors losing the focus while the base form tears them down must not reach this part.
    for (QObject *filho : findChildren<QObject *>())
        QObject::disconnect(filho, nullptr, this, nullptr);
}

// Requires a current record, since Objeto() is dereferenced unchecked. Handlers that can fire
// without one, such as AtualizarCalculo, test Objeto() first. The static cast relies on this form
// holding nothing but TItbi records.
TItbi &TFCadITBI::itbi() const { return static_cast<TItbi &>(*Objeto()); }

bool TFCadITBI::inserindo() { return Logica().State() == insert; }

// View mode comes from the form's mode flags and not from the logic's state, so it is tested
// separately from inserindo() and browse.
bool TFCadITBI::visualizando() const { return Modo().testFlag(modoVisualizacao); }

bool TFCadITBI::EditandoImposto() const { return gbImpostos->Editando(); }

// ---- Lookups ----

void TFCadITBI::RegistrarButtonEdits()
{
    auto *manager = TButtonEditManager::GetInstance().get();
    // Shared by the four lookups whose search form also offers a New button; the property lookup
    // uses ModoSomenteBuscaLista instead.
    const TModo buscaComBotoes = TModo(modoBusca | pnlGrid | pnlBotoes | btnNovoVisible | btnNovoEnabled | btnEditarVisible |
                                       btnCancelarVisible | btnCancelarEnabled | btnDeletarVisible | btnSalvarVisible |
                                       btnSalvarEnabled | btnImprimirVisible | btnImprimirEnabled);
    manager->RegistrarButtonEdit<TNaturezaItbi, TFCadNaturezaITBI>(
        ed_natureza_transacao, lb_natureza_transacao, true, buscaComBotoes, QStringLiteral("Escolha a Natureza da Transação"),
        QStringLiteral("Natureza da transação não encontrada!"), QString(), QStringLiteral("Descricao"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            // Not found is passed on as null, as in the callbacks below, so the handler resets
            // what depended on the earlier choice instead of leaving it in place.
            naturezaEscolhida(AEncontrou ? dynamic_cast<TNaturezaItbi *>(AObjeto.get()) : nullptr);
        });
    manager->RegistrarButtonEdit<TContribuinte, TFCadContribuintes>(
        ed_adquirente, lb_adquirente, true, buscaComBotoes, QStringLiteral("Escolha o Adquirente"),
        QStringLiteral("Adquirente não encontrado!"), QString(), QStringLiteral("Nome"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            adquirenteEscolhido(AEncontrou ? dynamic_cast<TContribuinte *>(AObjeto.get()) : nullptr);
        });
    manager->RegistrarButtonEdit<TContribuinte, TFCadContribuintes>(
        ed_transmitente, lb_transmitente, true, buscaComBotoes, QStringLiteral("Escolha o Transmitente"),
        QStringLiteral("Transmitente não encontrado!"), QString(), QStringLiteral("Nome"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            transmitenteEscolhido(AEncontrou ? dynamic_cast<TContribuinte *>(AObjeto.get()) : nullptr);
        });
    // The search list holds the latest version of each property code: that version is bound.
    manager->RegistrarButtonEdit<TImovel, TFBuscaImovel>(
        ed_inscricao, nullptr, true, ModoSomenteBuscaLista, QStringLiteral("Escolha o Imóvel"),
        QStringLiteral("Imóvel não encontrado!"), QStringLiteral("Codigo"), QString(), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            auto *imovel = AEncontrou ? dynamic_cast<TImovel *>(AObjeto.get()) : nullptr;
            // The editor holds the property's code, but the handler gets the id of the version
            // found, which is what its query selects by.
            imovelEscolhido(imovel ? std::optional<int32_t>(imovel->Id) : std::nullopt);
        });
    // No callback is registered here: nothing else on the form depends on the registry office.
    manager->RegistrarButtonEdit<TCartorio, TFCadCartorios>(
        ed_cartorio, lb_cartorio, true, buscaComBotoes, QStringLiteral("Escolha o Cartório de Registro de Imóvel"),
        QStringLiteral("Cartório não encontrado!"), QString(), QStringLiteral("Nome"));
}

// Without a nature the fraction falls back to 100 and no transmitter is permitted, so
// AtualizarCampos then clears and disables the transmitter. Both members are set before the two
// calls because AtualizarCalculo reads the fraction and AtualizarCampos reads the permission.
void TFCadITBI::naturezaEscolhida(const TNaturezaItbi *ANatureza)
{
    FFracao = ANatureza ? ANatureza->FracaoSobreValorVenal : 100.0;
    FPermiteTransmitente = ANatureza && ANatureza->PermitirTransmitente == QLatin1String("S");
    AtualizarCalculo();
    AtualizarCampos();
}

// The labels are cleared before anything else, so a failed lookup cannot leave the previous
// taxpayer's document on screen. FIdAdquirente is kept even when the address query returns no row,
// because ValidarITBI compares it with the property's owner.
void TFCadITBI::adquirenteEscolhido(const TContribuinte *AContribuinte)
{
    lb_adquirente_cpf_cnpj->clear();
    lb_adquirente_endereco->clear();
    FIdAdquirente = AContribuinte ? std::optional<int32_t>(AContribuinte->IdContribuinte) : std::nullopt;
    // The form's own connection is used when it has a DAO; otherwise the application's general one
    // serves.
    if (FIdAdquirente)
        if (const auto c = ItbiConsultarContribuinte(DAO() ? DAO()->Connection() : TFuncoes::Connection(), *FIdAdquirente)) {
            lb_adquirente_cpf_cnpj->setText(ItbiDocumento(*c));
            lb_adquirente_endereco->setText(c->Logradouro);
        }
    // The button for further acquirers depends on this editor and its description, so the rules
    // are run again.
    AtualizarCampos();
}

// Sets the extra transmitters button directly and does not call AtualizarCampos, which may itself
// clear this editor. The button starts disabled and is enabled only once the taxpayer's data has
// been read.
void TFCadITBI::transmitenteEscolhido(const TContribuinte *AContribuinte)
{
    lb_transmitente_cpf_cnpj->clear();
    bt_outros_transmitentes->setEnabled(false);
    if (!AContribuinte)
        return;
    if (const auto c = ItbiConsultarContribuinte(DAO() ? DAO()->Connection() : TFuncoes::Connection(),
                                                 AContribuinte->IdContribuinte)) {
        lb_transmitente->setText(c->Nome);
        lb_transmitente_cpf_cnpj->setText(ItbiDocumento(*c));
        bt_outros_transmitentes->setEnabled(true);
    }
}

// Shows the chosen property version and proposes its owner as transmitter. Labels and
// FIdProprietario are reset first, so each early return leaves nothing of the previous property
// behind for ValidarITBI to compare.
void TFCadITBI::imovelEscolhido(std::optional<int32_t> AIdImovel)
{
    for (QLabel *l : {lb_imovel_localizacao, lb_imovel_proprietario, lb_imovel_endereco, lb_imovel_utilizacao,
                      lb_imovel_ocupacao, lb_imovel_caracterizacao})
        l->clear();
    FIdProprietario.reset();
    if (!AIdImovel)
        return;
    // Street, type, district and city are inner joins, so a property must resolve them all to be
    // shown. The three factor descriptions are left joins: without one, its label just stays
    // empty.
    IQueryPtr query = TFireDacQuery::New(DAO() ? DAO()->Connection() : TFuncoes::Connection());
    query->SQL() << QStringLiteral(
        "select i.id, i.codigo, i.sequencial, "
        "i.inscricao_distrito || '.' || i.inscricao_setor || '.' || i.inscricao_quadra || '.' || "
        "i.inscricao_lote || '.' || i.inscricao_unidade as localizacao_cartografica, "
        "i.inscricao_distrito, i.inscricao_setor, i.inscricao_quadra, i.inscricao_lote, i.inscricao_unidade, "
        "i.comando, i.id_proprietario, i.data, i.usuario, i.id_isencao, "
        "i.proprietario_tipo, i.proprietario_cpf_cnpj, i.proprietario_nome, "
        "(tl.descricao || ' ' || l.descricao) as logradouro, i.logradouro_numero, "
        "bai.descricao as bairro, cid.descricao as cidade, cid.uf, "
        "uti.descricao as utilizacao, car.descricao as caracterizacao, ocu.descricao as ocupacao "
        "from tb_imovel i "
        "inner join tb_logradouro l on (l.id_logradouro = i.logradouro_id) "
        "inner join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = l.id_logradouro_tipo) "
        "inner join tb_bairro bai on (bai.id_bairro = i.logradouro_id_bairro) "
        "inner join tc_cidade cid on (cid.id_cidade = l.id_cidade) "
        "left join ti_fator_itens uti on (uti.id_item = i.fator_utilizacao) "
        "left join ti_fator_itens car on (car.id_item = i.fator_caracterizacao) "
        "left join ti_fator_itens ocu on (ocu.id_item = i.fator_ocupacao) "
        "where i.id = :id_imovel");
    query->setParamValue(QStringLiteral("id_imovel"), *AIdImovel);
    query->Open();
    TDataSet &d = query->getDataset();
    if (d.Eof())
        return;
    const auto texto = [&d](const char *ACampo) { return d.FieldByName(QLatin1String(ACampo)).AsString(); };
    lb_imovel_localizacao->setText(texto("LOCALIZACAO_CARTOGRAFICA"));
    lb_imovel_proprietario->setText(texto("PROPRIETARIO_NOME"));
    lb_imovel_endereco->setText(texto("LOGRADOURO"));
    lb_imovel_utilizacao->setText(texto("UTILIZACAO"));
    lb_imovel_ocupacao->setText(texto("OCUPACAO"));
    lb_imovel_caracterizacao->setText(texto("CARACTERIZACAO"));
    const TField dono = d.FieldByName(QStringLiteral("ID_PROPRIETARIO"));
    // A property without an owner also clears the transmitter, so a proposal from the property
    // chosen before does not linger.
    if (dono.IsNull()) {
        ed_transmitente->clear();
        return;
    }
    // Kept apart from the editor's text: the user may replace the proposed transmitter, or the
    // nature may forbid one, and ValidarITBI still knows the current owner.
    FIdProprietario = dono.AsInteger();
    // Writing the code into the editor brings in its lookup, which fills the name and document
    // through transmitenteEscolhido.
    ed_transmitente->setText(QString::number(*FIdProprietario));
}

// ---- Rules ----

void TFCadITBI::AtualizarCampos()
{
    // Enabled state, label and mandatory tag change together, so a disabled editor is never
    // demanded. For the editors bound with NuloSeDesabilitado, being disabled also means that null
    // is stored.
    const auto obrigatorio = [](QWidget *AEditor, QLabel *ALabel, bool ASim) {
        AEditor->setEnabled(ASim);
        if (ALabel)
            ALabel->setEnabled(ASim);
        SetTag(AEditor, ASim ? 1 : 0);
    };
    // Cleared and not just disabled, so that no transmitter is left in the form when the nature
    // does not allow one, including an owner proposed by the property lookup.
    if (!FPermiteTransmitente)
        ed_transmitente->clear();
    obrigatorio(ed_transmitente, nullptr, FPermiteTransmitente);
    // Index 0 is "<Nenhum>", so positions 1 to 3 ask for the financed value; an empty selection,
    // index -1, does not.
    obrigatorio(ed_valor_financiado, lb_valor_financiado, ed_financiamento->currentIndex() >= 1);
    const bool publico = ed_tipo_instrumento->currentIndex() == 1;
    obrigatorio(ed_cartorio_notas, lb_cartorio_notas, publico);
    obrigatorio(ed_cartorio_notas_uf, lb_cartorio_notas_uf, publico);
    obrigatorio(ed_cartorio_notas_municipio, lb_cartorio_notas_municipio, publico);
    // Index 1 is "N - Não": only when less than the whole property is transferred is the share
    // asked for.
    obrigatorio(ed_proporcao_transmitida, lb_proporcao_transmitida,
                ed_transmitindo_totalidade_imovel->currentIndex() == 1);
    // A code alone is not enough: the description is filled when the lookup resolves it, so both
    // are needed before further parties can be added.
    bt_outros_adquirentes->setEnabled(!ed_adquirente->text().trimmed().isEmpty() && !lb_adquirente->text().isEmpty());
    bt_outros_transmitentes->setEnabled(!ed_transmitente->text().trimmed().isEmpty() && !lb_transmitente->text().isEmpty());
    bt_corretores->setEnabled(ed_houve_corretagem->currentIndex() == 0);
    // The rules above may have just enabled these six editors, so view mode disables them again as
    // the last step. It returns before the highlighting, since nothing can be filled in there.
    if (visualizando()) {
        for (QWidget *w : std::initializer_list<QWidget *>{ed_transmitente, ed_valor_financiado, ed_cartorio_notas,
                                                            ed_cartorio_notas_uf, ed_cartorio_notas_municipio,
                                                            ed_proporcao_transmitida})
            w->setEnabled(false);
        return;
    }
    // While browsing no record is being edited, so missing mandatory fields are not highlighted.
    if (Logica().State() != browse)
        DestacarCamposObrigatorios(CorObrigatorioFalha());
}

// FCalculo works on its own copies and never reads the widgets, so this must run before each use
// of it that depends on the form: recalculating, confirming a line or writing the lines to the
// record.
void TFCadITBI::sincronizar()
{
    // Blank is passed as a flag of its own, because an empty amount and a typed zero would
    // otherwise look alike to the calculation.
    FCalculo.ValorInformado = !ed_valor_transacao->text().trimmed().isEmpty();
    // Recalculated at every key: an amount still being typed ("9." of "9.999,75") keeps the value.
    if (const std::optional<double> valor = ed_valor_transacao->TryValue())
        FCalculo.ValorTransacao = *valor;
    FCalculo.NaturezaInformada = !ed_natureza_transacao->text().trimmed().isEmpty();
    FCalculo.Fracao = FFracao;
    FCalculo.DataTransacao = ed_data_transacao->Date();
    FCalculo.Inserindo = inserindo();
    // Can run with no current record: a missing record or a null status is handed over as an empty
    // text.
    FCalculo.Status = Objeto() ? itbi().Status.value_or(QString()) : QString();
}

// The common path for changes of amount, nature and date. Recalculavel() is asked only after
// sincronizar, since it judges the state just copied; when it says no, the lines already held,
// such as those loaded from a stored record, stay untouched.
void TFCadITBI::AtualizarCalculo()
{
    // Editors also change while no record is open, for instance when they are cleared, and there
    // is nothing to calculate then.
    if (!Objeto())
        return;
    sincronizar();
    if (!FCalculo.Recalculavel())
        return;
    FCalculo.AtualizarCalculo();
    gbImpostos->Mostrar();
}

void TFCadITBI::ed_valor_transacaoPropertiesChange() { AtualizarCalculo(); }

void TFCadITBI::ed_data_transacaoExit()
{
    if (!Objeto())
        return;
    // The new date must be in FCalculo before its lines are recalculated. AtualizarCalculo then
    // synchronises again and, if the record may be recalculated, redraws them.
    sincronizar();
    FCalculo.RecalcularImpostos();
    AtualizarCalculo();
}

void TFCadITBI::mostrarPaginaGrid()
{
    // The read-only state is set before the grid page is shown, so in view mode the page already
    // appears without editing.
    gbImpostos->SomenteLeitura(visualizando());
    gbImpostos->MostrarGrade();
}

// ---- Extra parties ----

void TFCadITBI::botaoContribuintes(QPushButton *ABotao, const QString &ACaption, int AQuantidade)
{
    // Blue marks a button that has entries behind it, black one that has none. The :enabled
    // selector leaves the look of a disabled button to the style.
    if (AQuantidade > 0) {
        ABotao->setText(ACaption + QStringLiteral(" (") + QString::number(AQuantidade) + QLatin1Char(')'));
        ABotao->setStyleSheet(QStringLiteral("QPushButton:enabled { color: blue; }"));
    } else {
        ABotao->setText(ACaption);
        ABotao->setStyleSheet(QStringLiteral("QPushButton:enabled { color: black; }"));
    }
}

// Edits the extra parties of one type: "A" for acquirers, "T" for transmitters, and anything else
// updates the brokers button. The dialog works on copies of that type's rows, which then replace
// the ones in FListaContribuintes. With ASilencioso the dialog is not shown and the pass only
// brings the rows and the button's count up to date.
void TFCadITBI::EditarContribuintes(const QString &ATipo, bool ASilencioso)
{
    TFCadITBIContribuintes dialogo(ATipo, this);
    for (const TContribuinteItbiLinha &c : FListaContribuintes)
        if (c.Tipo == ATipo)
            dialogo.Contribuintes().Adicionar(c);
    if (!ASilencioso) {
        // When the ExibirContribuintes callback is set it takes the place of exec(), so the dialog
        // can be driven without a modal loop.
        if (ExibirContribuintes)
            ExibirContribuintes(dialogo);
        else
            dialogo.exec();
    }
    // Only rows of the edited type are removed, then the dialog's rows are appended. With A, A, T
    // in the list and three acquirers returned, both A rows go, T stays, three A rows follow it
    // and the button shows 3.
    std::erase_if(FListaContribuintes, [&ATipo](const TContribuinteItbiLinha &c) { return c.Tipo == ATipo; });
    int quantidade = 0;
    // Taken by value because the type and the paid amount are adjusted before the row is stored.
    for (TContribuinteItbiLinha c : dialogo.Contribuintes().Linhas()) {
        c.Tipo = ATipo;
        // Only brokers carry a paid amount, so it is dropped for the other types.
        if (ATipo != QLatin1String("C"))
            c.ValorPago.reset();
        FListaContribuintes.push_back(c);
        ++quantidade;
    }
    if (ATipo == QLatin1String("A"))
        botaoContribuintes(bt_outros_adquirentes, ItbiCaptionOutrosAdquirentes, quantidade);
    else if (ATipo == QLatin1String("T"))
        botaoContribuintes(bt_outros_transmitentes, ItbiCaptionOutrosTransmitentes, quantidade);
    else
        botaoContribuintes(bt_corretores, ItbiCaptionCorretores, quantidade);
}

// Replaces the whole list, all types together, and does not touch the buttons; call
// AtualizarBotoesContribuintes afterwards to bring their counts up to date.
void TFCadITBI::CarregarContribuintes(int32_t AIdItbi)
{
    FListaContribuintes = TItbiContribuintesDB::Carregar(DAO()->Connection(), AIdItbi);
}

// Must follow each change of FListaContribuintes made outside the dialog. A type without rows gets
// its plain caption back, which also removes the count of the record shown before.
void TFCadITBI::AtualizarBotoesContribuintes()
{
    for (const char *tipo : {"A", "T", "C"})
        EditarContribuintes(QLatin1String(tipo), true);
}

// Further acquirers are accepted only beside a main one, so without it the user is sent to that
// editor and no dialog opens.
void TFCadITBI::bt_outros_adquirentesClick()
{
    if (ed_adquirente->text().trimmed().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Escolha o Adquirente principal!"));
        setarFoco(ed_adquirente);
        return;
    }
    EditarContribuintes(QStringLiteral("A"), false);
}

void TFCadITBI::bt_outros_transmitentesClick()
{
    if (ed_transmitente->text().trimmed().isEmpty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Escolha o Transmitente principal!"));
        setarFoco(ed_transmitente);
        return;
    }
    EditarContribuintes(QStringLiteral("T"), false);
}

// Brokers have no main party to check; AtualizarCampos enables this button only when the brokerage
// answer is yes.
void TFCadITBI::bt_corretoresClick() { EditarContribuintes(QStringLiteral("C"), false); }

// ---- New record, duplication, save and load ----

void TFCadITBI::showEvent(QShowEvent *AEvent)
{
    TFTarvikUIBaseCadastro::showEvent(AEvent);
    // Repeated at each show, after the base has handled the event, so the form opens on the grid
    // of lines and with the read-only state of its current mode.
    mostrarPaginaGrid();
}

void TFCadITBI::LimparCampos()
{
    TFTarvikUIBaseCadastro::LimparCampos();
    // Stops a call that arrives before the constructor has created the tax area; the labels and
    // the page used below need the finished form.
    if (!gbImpostos)
        return;
    // These labels are filled by the lookup callbacks and have no binding, so they are cleared by
    // hand.
    for (QLabel *l : {lb_adquirente_cpf_cnpj, lb_adquirente_endereco, lb_transmitente_cpf_cnpj, lb_imovel_localizacao,
                      lb_imovel_proprietario, lb_imovel_endereco, lb_imovel_utilizacao, lb_imovel_ocupacao,
                      lb_imovel_caracterizacao})
        l->clear();
    ed_codigo->clear();
    // Forgotten together with the property's labels; otherwise ValidarITBI could compare the next
    // record's acquirer with the owner of the previous property.
    FIdProprietario.reset();
    mostrarPaginaGrid();
}

// The base call comes first because it opens the new record that itbi() needs. The parties and tax
// lines of the record shown before are then dropped before either the defaults or a duplication
// fill the form.
void TFCadITBI::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    FListaContribuintes.clear();
    AtualizarBotoesContribuintes();
    FCalculo.CarregarImpostos(itbi()); // a fresh record: no lines
    gbImpostos->Mostrar();
    // A duplication sets its own dates and fields, so the defaults below are skipped.
    if (id_itbi_para_duplicar != 0) {
        CarregarDuplicacao(id_itbi_para_duplicar);
        return;
    }
    const QDate hoje = TFuncoes::getDataCliente();
    ed_data_transacao->SetDate(hoje);
    // Both dates start on the same day, which passes the check in ValidarITBI, as that refuses
    // only a due date earlier than the transaction.
    ed_data_vencimento->SetDate(hoje);
    setarFoco(ed_data_transacao);
    AtualizarCampos();
}

void TFCadITBI::btEditarClick()
{
    TFTarvikUIBaseCadastro::btEditarClick();
    // Runs after the base has opened the edition, so that the editors depending on other answers
    // are narrowed down again from the record's values.
    AtualizarCampos();
}

// Copies another record by writing into the editors, so the lookups and rules run as they do for
// typed input, and the source itself is only read. If the source is not found, the method returns
// at once and leaves the fields of the new record as they are.
void TFCadITBI::CarregarDuplicacao(int32_t AIdItbi)
{
    const std::shared_ptr<TItbi> origem = DAO()->Manager().Find<TItbi>(QVariant(AIdItbi));
    if (!origem)
        return;
    // The dates are not copied: a duplicate starts with today's date in both.
    const QDate hoje = TFuncoes::getDataCliente();
    ed_data_transacao->SetDate(hoje);
    ed_data_vencimento->SetDate(hoje);
    // The nature goes first because its callback decides whether a transmitter is permitted. The
    // property goes before the transmitter, so that the source's transmitter replaces the owner
    // proposed by the property lookup.
    ed_natureza_transacao->setText(origem->NaturezaTransacao);
    ed_inscricao->setText(origem->Imovel.Get() ? QString::number(origem->Imovel->Codigo) : QString());
    ed_adquirente->setText(QString::number(origem->IdAdquirente));
    if (origem->IdTransmitente)
        ed_transmitente->setText(QString::number(*origem->IdTransmitente));
    // A null financing type selects the first item, which stands for none.
    ed_financiamento->setCurrentIndex(origem->TipoFinanciamento.value_or(0));
    if (origem->ValorFinanciado)
        ed_valor_financiado->SetValue(*origem->ValorFinanciado);
    ed_tipo_instrumento->setCurrentIndex(origem->TipoInstrumento);
    ed_cartorio_notas->setText(origem->CartorioNotas.value_or(QString()));
    ed_cartorio_notas_uf->setCurrentText(origem->CartorioNotasUf.value_or(QString()));
    ed_cartorio_notas_municipio->setText(origem->CartorioNotasMunicipio.value_or(QString()));
    // Only "N" selects no; anything else counts as the whole property. The brokerage answer below
    // leans the other way: only "S" selects yes.
    ed_transmitindo_totalidade_imovel->setCurrentIndex(origem->TransmitidaTotalidade == QLatin1String("N") ? 1 : 0);
    if (origem->PorcaoTransmitida)
        ed_proporcao_transmitida->SetValue(*origem->PorcaoTransmitida);
    ed_cartorio->setText(QString::number(origem->IdCartorio));
    ed_cartorio_matricula->setText(origem->MatriculaCartorio.value_or(QString()));
    ed_houve_corretagem->setCurrentIndex(origem->HouveCorretagem == QLatin1String("S") ? 0 : 1);
    if (origem->ValorTransacao)
        ed_valor_transacao->SetValue(*origem->ValorTransacao);
    // The tax lines are calculated anew from today's date and the copied amount, not taken from
    // the source, whose lines are never loaded here.
    AtualizarCalculo();
    // Loaded by the source's id into the form's list; AfterSave later stores them for the new
    // record.
    CarregarContribuintes(AIdItbi);
    AtualizarBotoesContribuintes();
    AtualizarCampos();
}

// The checks run in order and stop at the first failure, so the user sees one message at a time.
// FIdAdquirente, FIdProprietario and the editors' enabled state must be current, which the lookup
// callbacks and AtualizarCampos take care of.
bool TFCadITBI::ValidarITBI()
{
    // Returns false so that a check can show its message, move the focus and leave in a single
    // statement; a null editor leaves the focus alone.
    const auto falha = [this](const QString &AMensagem, QWidget *AEditor) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, AMensagem);
        if (AEditor)
            setarFoco(AEditor);
        return false;
    };
    // Compared only when both dates are valid, so this check says nothing about a blank one. Equal
    // dates pass: with a transaction on the 10th, the 10th is accepted and the 9th refused.
    if (ed_data_vencimento->Date().isValid() && ed_data_transacao->Date().isValid() &&
        ed_data_vencimento->Date() < ed_data_transacao->Date())
        return falha(QStringLiteral("A data de vencimento de ser maior ou igual a data de transação do ITBI!"),
                     ed_data_vencimento);
    // A line still open in the editor is not among FCalculo's lines yet, so saving now would leave
    // it out.
    if (EditandoImposto())
        return falha(QStringLiteral("Imposto/Taxa ainda não salvo!"), gbImpostos->ed_aliquota);
    // Skipped while the transmitter is disabled, because the nature then allows none and there is
    // nothing to compare.
    if (ed_transmitente->isEnabled() && ed_adquirente->text().trimmed() == ed_transmitente->text().trimmed())
        return falha(QStringLiteral("O adquirente e o transmitente não podem ser iguais!"), ed_transmitente);
    // Compares ids, and uses the property's owner instead of the transmitter editor, so the rule
    // holds even when another transmitter was typed or none is permitted.
    if (FIdAdquirente && FIdProprietario && *FIdAdquirente == *FIdProprietario)
        return falha(QStringLiteral("O adquirente não pode ser o proprietário atual do imóvel!"), ed_adquirente);
    // The record has five slots; the system line added to five typed ones makes a sixth.
    if (FCalculo.Linhas().size() > static_cast<std::size_t>(TSlotsReceita::Quantidade))
        return falha(TTabelaImpostos::MsgMaximoImpostos, nullptr);
    return true;
}

// A refused check returns before the base save, so nothing is stored and the user can correct the
// form.
void TFCadITBI::btSalvarClick()
{
    if (!ValidarITBI())
        return;
    TFTarvikUIBaseCadastro::btSalvarClick();
}

// Moves the form into the record. The line limit is checked before any editor is copied; the bound
// editors follow, then the members without a simple binding, and the tax lines last.
void TFCadITBI::FormToObject()
{
    TItbi &i = itbi();
    // Never more lines than slots, whoever calls.
    if (FCalculo.Linhas().size() > static_cast<std::size_t>(TSlotsReceita::Quantidade))
        ERecusa::Aviso(TTabelaImpostos::MsgMaximoImpostos);
    TFTarvikUIBaseCadastro::FormToObject();
    // One list, two members: its first item is no financing.
    const int financiamento = ed_financiamento->currentIndex();
    // Index 0 stores "N" and a null type, while index 2 stores "S" and 2. ObjectToForm needs both
    // members to agree before it selects a financing.
    i.Financiado = financiamento >= 1 ? QStringLiteral("S") : QStringLiteral("N");
    i.TipoFinanciamento = financiamento >= 1 ? std::optional<int32_t>(financiamento) : std::nullopt;
    // Synchronised again right before the lines are written, so that the stored base and totals
    // belong to the amount and nature being saved.
    sincronizar();
    FCalculo.GravarImpostos(i); // also BaseCalculo (value times fraction) and ValorTotalReceitas
    // Starting values for a new record only; an edition keeps its print count, status and
    // cancellation data.
    if (inserindo()) {
        i.QtdImpressao = 0;
        i.Status = QStringLiteral("L");
        i.CancelamentoData.reset();
        i.CancelamentoMotivo.reset();
    }
}

// The extra parties belong to the record, so they are written only after the base has saved it.
// The list is the form's own copy, with the rows of all types.
void TFCadITBI::AfterSave()
{
    TFTarvikUIBaseCadastro::AfterSave();
    TItbiContribuintesDB::Gravar(*DAO(), itbi(), FListaContribuintes);
}

// Moves the record into the form. Setting the bound editors also triggers their lookups, so the
// order of the steps decides which value remains.
void TFCadITBI::ObjectToForm()
{
    const TItbi &i = itbi();
    // The property first: its owner is proposed as transmitter, then the stored transmitter wins.
    // Its lookup takes the property's code, while the record holds the version's id.
    ed_inscricao->setText(i.Imovel.Get() ? QString::number(i.Imovel->Codigo) : QString());
    TFTarvikUIBaseCadastro::ObjectToForm();
    // An id of 0 means the record has not been numbered yet and is shown as blank.
    ed_codigo->setText(i.IdItbi != 0 ? QString::number(i.IdItbi) : QString());
    // Both members are needed: a type stored without the "S", or an "S" without a type, shows no
    // financing.
    ed_financiamento->setCurrentIndex(i.Financiado == QLatin1String("S") && i.TipoFinanciamento ? *i.TipoFinanciamento : 0);
    // A new record is left out because btNovoClick prepares its lines and parties itself, or
    // CarregarDuplicacao fills them from the source.
    if (!inserindo()) {
        // The lines shown are the stored ones, whatever the parameters or rates say today.
        FCalculo.CarregarImpostos(i);
        gbImpostos->Mostrar();
        CarregarContribuintes(i.IdItbi);
        // Brings the counts on the three buttons in line with the parties just loaded.
        AtualizarBotoesContribuintes();
    }
}

void TFCadITBI::HabilitarCampos(bool AHabilitar)
{
    TFTarvikUIBaseCadastro::HabilitarCampos(AHabilitar);
    // As in LimparCampos, a call before the tax area exists goes no further than the base.
    if (!gbImpostos)
        return;
    // View mode wins over the request: the areas stay disabled even when the base asks to enable
    // the fields.
    const bool livre = AHabilitar && !visualizando();
    // Disabling a group box disables all the widgets inside it, whatever their own state, so the
    // groups are switched as a whole and the single editors are left to AtualizarCampos.
    for (QWidget *w : std::initializer_list<QWidget *>{ed_data_transacao, ed_data_vencimento, ed_natureza_transacao,
                                                        gbAdquirente, gbTransmitente, gbImovel, gbOutras, gbValores,
                                                        gbImpostos, ed_observacao})
        w->setEnabled(livre);
    gbImpostos->SomenteLeitura(visualizando());
    // Freeing the groups does not say which of their editors apply, so the rules run again; while
    // the form is locked they are not needed.
    if (livre)
        AtualizarCampos();
}
