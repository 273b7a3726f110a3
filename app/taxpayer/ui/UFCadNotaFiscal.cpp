/*
 * Runs the entry form of a service invoice, for a new one, a duplicate, an edit or a read-only
 * view. Lookups fill FPrestador, FServico and FTomador, and the typed service lines live in
 * FLinhas; AtualizarEntrada copies both into the tax calculator, and MostrarCalculo paints its
 * taxes, calculation sheet and totals. While a saved invoice loads (FCarregando) or is viewed,
 * recalculation is off, so the taxes shown are the stored ones. Saving starts with ValidarNota;
 * FormToObject then fills the entity, BeforeSave numbers a new invoice and AfterSave rewrites its
 * service lines. FTotalServicos must be summed again after a change to FLinhas, before anything is
 * calculated or painted.
 */
#include "UFCadNotaFiscal.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "DataService.Interfaces.Documentos.h"
#include "DataService.NotaFiscal.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.UI.ButtonEdit.Manager.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Money.h"
#include "UCamposCadastro.h"
#include "UDialogUtils.h"
#include "UFCadContribuintes.h"
#include "UFCadServicos.h"
#include "UFCadTILCP116.h"
#include "UFCadTomadores.h"
#include "UFuncoes.h"
#include "UNumeracaoNotaFiscal.Tela.h"
#include "UNumeracaoNotaFiscal.h"
#include "UStringUtils.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

using namespace Tarvik;

const QString TFCadNotaFiscal::MsgInformeDescricao = QStringLiteral("Informe a descrição do serviço!");
const QString TFCadNotaFiscal::MsgInformeUnidade = QStringLiteral("Informe a unidade do serviço!");
const QString TFCadNotaFiscal::MsgInformeQuantidade = QStringLiteral("Informe a quantidade do serviço!");
const QString TFCadNotaFiscal::MsgInformeValor = QStringLiteral("Informe o valor do serviço!");
const QString TFCadNotaFiscal::MsgInformeTomador = QStringLiteral("Informe o tomador do serviço!");
const QString TFCadNotaFiscal::MsgVencimentoAnterior =
    QStringLiteral("A data de vencimento de ser maior ou igual a data de emissão da nota fiscal!");
const QString TFCadNotaFiscal::MsgEmissaoMinima = QStringLiteral("A data de emissão tem que ser maior que 01/01/2008!");
const QString TFCadNotaFiscal::MsgSemServico = QStringLiteral("A nota fiscal deve conter pelo menos um serviço!");
const QString TFCadNotaFiscal::MsgEmitidaPorOutro = QStringLiteral("Essa nota fiscal já foi emitida por outro usuário!");
const QString TFCadNotaFiscal::MsgCanceladaPorOutro = QStringLiteral("Essa nota fiscal já foi cancelada por outro usuário!");
const QString TFCadNotaFiscal::MsgHistoricoAlterado = QStringLiteral("Histórico alterado com sucesso!");
const QString TFCadNotaFiscal::TituloDebitos = QStringLiteral("Atenção!");
const QString TFCadNotaFiscal::MsgDebitos = QStringLiteral("Este Contribuinte possui débitos!\nDeseja visualizar débitos?");
// The limit itself is refused: the comparisons against it are strict, so 01/01/2008 fails and
// 02/01/2008 is the first date accepted.
const QDate TFCadNotaFiscal::DataMinimaEmissao = QDate(2008, 1, 1);

namespace {

const QString NotaFormatoValor = QStringLiteral("#,0.00");
const QString NotaZeroReais = QStringLiteral("R$ 0,00");

// The dated tables through the revenue service and the month's INSS through the invoice service,
// both resolved for the calling thread each time.
class TNotaConsultasCalculo : public ICalculoImpostosConsultas {
public:
    double getValorAliquotaINSS(const QDate &data) override { return receitas()->getValorAliquotaINSS(data); }
    double getValorTetoINSS(const QDate &data) override { return receitas()->getValorTetoINSS(data); }
    QString getMotivoNaoCobrancaINSS(const QDate &data) override { return receitas()->getMotivoNaoCobrancaINSS(data); }
    double getValorDeducaoSimplificada(const QDate &data) override { return receitas()->getValorDeducaoSimplificada(data); }
    double getValorAliquotaIRPJ(const QDate &data) override { return receitas()->getValorAliquotaIRPJ(data); }
    double getValorAliquotaIRPF(const QDate &data, double valor) override
    {
        return receitas()->getValorAliquotaIRPF(data, valor);
    }
    double getValorDeducaoIRPF(const QDate &data, double valor) override
    {
        return receitas()->getValorDeducaoIRPF(data, valor);
    }
    QString getMotivoNaoCobrancaIRPF(const QDate &data, double valor) override
    {
        return receitas()->getMotivoNaoCobrancaIRPF(data, valor);
    }
    QString getMotivoNaoCobrancaIRPJ(const QDate &data) override { return receitas()->getMotivoNaoCobrancaIRPJ(data); }
    double getValorUFIR(const QDate &data) override { return receitas()->getValorUFIR(data); }
    double GetTotalContribuicaoInss(int32_t AIdContribuinte, int32_t AAno, int32_t AMes) override
    {
        return notas()->GetTotalContribuicaoInss(AIdContribuinte, AAno, AMes);
    }
    std::vector<std::shared_ptr<TNotaFiscal>> GetNotasComInss(int32_t AIdContribuinte, int32_t AAno, int32_t AMes) override
    {
        return notas()->GetNotasComInss(AIdContribuinte, AAno, AMes);
    }

private:
    static std::shared_ptr<IReceitaService> receitas() { return GlobalContainer().Resolve<IReceitaService>(); }
    static std::shared_ptr<INotaFiscalService> notas() { return GlobalContainer().Resolve<INotaFiscalService>(); }
};

QString NotaValor(double AValor) { return FormatFloat(NotaFormatoValor, AValor); }

// The grids are read-only displays. Their content comes from FLinhas or from the calculator and is
// repainted from there, so editing a cell in place would change nothing that gets saved.
QTableWidget *NotaGrade(QWidget *AParent, const QStringList &ACabecalhos)
{
    auto *grade = new QTableWidget(0, ACabecalhos.size(), AParent);
    grade->setHorizontalHeaderLabels(ACabecalhos);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grade->verticalHeader()->hide();
    grade->verticalHeader()->setDefaultSectionSize(20);
    return grade;
}

// The cell has no parent here; QTableWidget takes ownership in setItem and deletes the item it
// replaces, which is why the repaint methods can create new cells without freeing the old ones.
QTableWidgetItem *NotaCelula(const QString &ATexto, Qt::Alignment AAlinhamento = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *item = new QTableWidgetItem(ATexto);
    item->setTextAlignment(AAlinhamento);
    return item;
}

// A label posing as a link. QLabel has no click signal, so hover and click are handled in
// eventFilter, and the red set here is the colour restored there when the mouse leaves.
QLabel *NotaLink(QWidget *AParent, const char *AName, const QString &ATexto)
{
    auto *link = new QLabel(ATexto, AParent);
    link->setObjectName(QLatin1String(AName));
    link->setStyleSheet(QStringLiteral("color: red;"));
    return link;
}

// Only type "F" is formatted as CPF; whatever else the type holds takes the CNPJ mask.
QString NotaDocumento(const QString &ATipo, const QString &ADigitos)
{
    return ATipo == QLatin1String("F") ? TFormatador::CPF(ADigitos) : TFormatador::CNPJ(ADigitos);
}

} // namespace

// FCalculo is built from FConsultas, so FConsultas must be declared before it in the class: C++
// initialises members in declaration order, whatever the order of this list. The body builds the
// controls first and registers the lookups last.
TFCadNotaFiscal::TFCadNotaFiscal(QWidget *AParent)
    : TFTarvikUIBaseCadastro(QStringLiteral("Cadastro de Nota Fiscal Avulsa"), AParent),
      FConsultas(std::make_shared<TNotaConsultasCalculo>()),
      FCalculo(std::make_unique<TCalculoImpostosNotaFiscal>(FConsultas)),
      FNumeracao(std::make_unique<TNumeracaoNotaFiscal>())
{
    setObjectName(QStringLiteral("FCadNotaFiscal"));
    // The workspace lists the invoices: this form's own list stays closed.
    SetSQLQuery(QStringLiteral("select * from tb_nota_fiscal"));
    PanelGrid->setFixedHeight(0);
    SetAlturaCadastro(640);
    PageControlCadastro->setTabText(0, QStringLiteral("Nota Fiscal"));

    auto *principal = new QHBoxLayout(TabSheet1);
    auto *esquerda = new QVBoxLayout;
    auto *direita = new QVBoxLayout;
    principal->addLayout(esquerda, 5);
    principal->addLayout(direita, 4);

    // Dates, series and code.
    auto *cabecalho = new QWidget(TabSheet1);
    auto *linhaCabecalho = new QHBoxLayout(cabecalho);
    linhaCabecalho->setContentsMargins(0, 0, 0, 0);
    auto *datas = new QFormLayout;
    auto *numero = new QFormLayout;
    linhaCabecalho->addLayout(datas);
    linhaCabecalho->addLayout(numero);
    linhaCabecalho->addStretch(1);
    esquerda->addWidget(cabecalho);
    ed_data_emissao = AddEditor<TDateEdit>("ed_data_emissao", 0, datas, QStringLiteral("Data Emissão:"));
    ed_data_emissao->setParent(cabecalho);
    Bind<&TNotaFiscal::DataLancamento>(ed_data_emissao);
    ed_data_emissao->setFixedWidth(100);
    ed_data_vencimento = AddEditor<TDateEdit>("ed_data_vencimento", 0, datas, QStringLiteral("Data Vencimento:"));
    ed_data_vencimento->setParent(cabecalho);
    Bind<&TNotaFiscal::DataVencimento>(ed_data_vencimento);
    ed_data_vencimento->setFixedWidth(100);
    lbNotaSerie = new QLabel(cabecalho);
    lbNotaSerie->setObjectName(QStringLiteral("lbNotaSerie"));
    numero->addRow(QStringLiteral("Série:"), lbNotaSerie);
    ed_codigo = AddEditor<QLineEdit>("ed_codigo", -1, numero, QStringLiteral("Código:"));
    ed_codigo->setParent(cabecalho);
    // Zero digits are allowed so that the field can be emptied while typing; whether the number is
    // acceptable is decided later, by ValidarCodigoDigitado on leaving the field and again on
    // saving.
    ed_codigo->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,10}")), ed_codigo));
    ed_codigo->setMaxLength(TNumeracaoNotaFiscal::MaxDigitosCodigo);
    ed_codigo->setFixedWidth(110);

    // Provider.
    // The frames stay unnamed: the base form paints and toggles every named control as an editor.
    gbPrestador = new QGroupBox(QStringLiteral("Prestador do Serviço"), TabSheet1);
    auto *formPrestador = new QFormLayout(gbPrestador);
    formPrestador->setVerticalSpacing(3);
    const TCampoBusca prestador = CampoBusca(formPrestador, "ed_prestador", QStringLiteral("Código...:"), "lb_prestador", 7);
    ed_prestador = prestador.Edit;
    lb_prestador = prestador.Descricao;
    SetTag(ed_prestador, 1);
    lb_cpf_cnpj_prestador = new QLabel(gbPrestador);
    lb_cpf_cnpj_prestador->setObjectName(QStringLiteral("lb_cpf_cnpj_prestador"));
    formPrestador->addRow(QStringLiteral("CPF/CNPJ.:"), lb_cpf_cnpj_prestador);
    lb_nit_pis = new QLabel(gbPrestador);
    lb_nit_pis->setObjectName(QStringLiteral("lb_nit_pis"));
    formPrestador->addRow(QStringLiteral("NIT/PIS:"), lb_nit_pis);
    lb_prestador_obs = new QLabel(gbPrestador);
    lb_prestador_obs->setObjectName(QStringLiteral("lb_prestador_obs"));
    formPrestador->addRow(QStringLiteral("OBS......:"), lb_prestador_obs);
    const TCampoBusca servico = CampoBusca(formPrestador, "ed_servico", QStringLiteral("Serviço..:"), "lb_servico", 7);
    ed_servico = servico.Edit;
    lb_servico = servico.Descricao;
    SetTag(ed_servico, 1);
    const TCampoBusca lcp116 = CampoBusca(formPrestador, "ed_lcp116", QStringLiteral("LC 116/03:"), "lb_lcp116", 5);
    ed_lcp116 = lcp116.Edit;
    lb_lcp116 = lcp116.Descricao;
    ed_lcp116->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{2}\\.\\d{2}")), ed_lcp116));
    // The form row holds the container around the editor, not the editor itself, so the caption is
    // looked up through the parent widget.
    lbLcp116Caption = qobject_cast<QLabel *>(formPrestador->labelForField(ed_lcp116->parentWidget()));
    lb_lcp116->setWordWrap(true);
    // Hidden until ServicoAlterado meets a service without an LC 116 item of its own and asks the
    // user to choose one.
    ed_lcp116->hide();
    esquerda->addWidget(gbPrestador);

    // Taker.
    gbTomador = new QGroupBox(QStringLiteral("Tomador do Serviço"), TabSheet1);
    auto *formTomador = new QFormLayout(gbTomador);
    formTomador->setVerticalSpacing(3);
    const TCampoBusca tomador = CampoBusca(formTomador, "ed_tomador", QStringLiteral("Código...:"), "lb_tomador", 7);
    ed_tomador = tomador.Edit;
    lb_tomador = tomador.Descricao;
    SetTag(ed_tomador, 1);
    lb_cpf_cnpj_tomador = new QLabel(gbTomador);
    lb_cpf_cnpj_tomador->setObjectName(QStringLiteral("lb_cpf_cnpj_tomador"));
    formTomador->addRow(QStringLiteral("CPF/CNPJ.:"), lb_cpf_cnpj_tomador);
    lb_orgao_publico = new QLabel(gbTomador);
    lb_orgao_publico->setObjectName(QStringLiteral("lb_orgao_publico"));
    formTomador->addRow(QStringLiteral("Órgão Público:"), lb_orgao_publico);
    ed_tipo_recibo = AddEditor<QComboBox>("ed_tipo_recibo", -1, formTomador, QStringLiteral("Tipo de Recibo:"));
    // The one-letter key is what the invoice stores and what findData searches for in
    // TomadorAlterado and CarregarDuplicata; the longer text is for display. Changing a key would
    // orphan the values already saved with it.
    Bind<&TNotaFiscal::TipoRecibo>(ed_tipo_recibo)
        .Opcoes({{QStringLiteral("B"), QStringLiteral("B - Recibo no bruto")},
                 {QStringLiteral("L"), QStringLiteral("L - Recibo no líquido")},
                 {QStringLiteral("S"), QStringLiteral("S - Recibo no líquido com ISS e IR em DAMs separados")}});
    SetTag(ed_tipo_recibo, -1);
    // The receipt type is open to choice only for a taker that is a public body; TomadorAlterado
    // switches it on and off.
    ed_tipo_recibo->setEnabled(false);
    lbTipoRecibo = qobject_cast<QLabel *>(formTomador->labelForField(ed_tipo_recibo));
    if (lbTipoRecibo)
        lbTipoRecibo->setEnabled(false);
    esquerda->addWidget(gbTomador);

    // History.
    gbHistorico = new QGroupBox(QStringLiteral("Histórico"), TabSheet1);
    auto *caixaHistorico = new QVBoxLayout(gbHistorico);
    ed_historico = new QPlainTextEdit(gbHistorico);
    ed_historico->setObjectName(QStringLiteral("ed_historico"));
    ed_historico->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ed_historico->setFixedHeight(54);
    Bind<&TNotaFiscal::Historico>(ed_historico);
    caixaHistorico->addWidget(ed_historico);
    lbSalvarHistorico = NotaLink(gbHistorico, "lbSalvarHistorico", QStringLiteral("Salvar Histórico"));
    lbSalvarHistorico->hide();
    caixaHistorico->addWidget(lbSalvarHistorico, 0, Qt::AlignRight);
    esquerda->addWidget(gbHistorico);

    // Services.
    gbServicos = new QGroupBox(QStringLiteral("Serviços"), TabSheet1);
    auto *caixaServicos = new QVBoxLayout(gbServicos);
    auto *digitacao = new QGridLayout;
    caixaServicos->addLayout(digitacao);
    const QStringList rotulos = {QStringLiteral("Descrição do Serviço"), QStringLiteral("Und."), QStringLiteral("Qtde."),
                                 QStringLiteral("Valor Unitário")};
    for (int c = 0; c < rotulos.size(); ++c)
        digitacao->addWidget(new QLabel(rotulos.at(c), gbServicos), 0, c);
    ed_servico_descricao = AddEditor<QLineEdit>("ed_servico_descricao", 0, nullptr);
    ed_servico_descricao->setParent(gbServicos);
    ed_servico_descricao->setMaxLength(100);
    MaiusculasAoDigitar(ed_servico_descricao);
    ed_servico_unidade = AddEditor<QLineEdit>("ed_servico_unidade", 0, nullptr);
    ed_servico_unidade->setParent(gbServicos);
    ed_servico_unidade->setMaxLength(5);
    ed_servico_unidade->setFixedWidth(50);
    MaiusculasAoDigitar(ed_servico_unidade);
    ed_servico_quantidade = AddEditor<TCurrencyEdit>("ed_servico_quantidade", 0, nullptr);
    ed_servico_quantidade->setParent(gbServicos);
    ed_servico_quantidade->SetDisplayFormat(QStringLiteral(",0.00"));
    ed_servico_quantidade->setFixedWidth(80);
    ed_servico_valor = AddEditor<TCurrencyEdit>("ed_servico_valor", 0, nullptr);
    ed_servico_valor->setParent(gbServicos);
    ed_servico_valor->setFixedWidth(100);
    bt_adicionar_servico = new QPushButton(QStringLiteral("+"), gbServicos);
    bt_adicionar_servico->setObjectName(QStringLiteral("bt_adicionar_servico"));
    bt_adicionar_servico->setFixedWidth(32);
    digitacao->addWidget(ed_servico_descricao, 1, 0);
    digitacao->addWidget(ed_servico_unidade, 1, 1);
    digitacao->addWidget(ed_servico_quantidade, 1, 2);
    digitacao->addWidget(ed_servico_valor, 1, 3);
    digitacao->addWidget(bt_adicionar_servico, 1, 4);
    digitacao->setColumnStretch(0, 1);
    viewServicos = NotaGrade(gbServicos, {QStringLiteral("ORDEM"), QStringLiteral("DESCRIÇÃO"), QStringLiteral("UND"),
                                          QStringLiteral("QTDE"), QStringLiteral("VALOR UN"), QStringLiteral("VALOR TOTAL")});
    viewServicos->setObjectName(QStringLiteral("viewServicos"));
    // The order number is kept in the grid but not shown, which makes the description in column 1
    // the first visible cell.
    viewServicos->setColumnHidden(0, true);
    viewServicos->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (int c = 2; c <= 5; ++c)
        viewServicos->setColumnWidth(c, c == 2 ? 50 : 90);
    viewServicos->setContextMenuPolicy(Qt::CustomContextMenu);
    caixaServicos->addWidget(viewServicos, 1);
    lbRodapeServicos = new QLabel(NotaValor(0), gbServicos);
    lbRodapeServicos->setObjectName(QStringLiteral("lbRodapeServicos"));
    lbRodapeServicos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lbRodapeServicos->setStyleSheet(QStringLiteral("font-weight: bold; border-top: 1px solid gray;"));
    caixaServicos->addWidget(lbRodapeServicos);
    MenuServicos = new QMenu(this);
    MenuServicos->setObjectName(QStringLiteral("MenuServicos"));
    MenuEditarServico = MenuServicos->addAction(QStringLiteral("Editar Serviço"));
    MenuEditarServico->setObjectName(QStringLiteral("MenuEditarServico"));
    MenuExcluirServico = MenuServicos->addAction(QStringLiteral("Excluir Serviço"));
    MenuExcluirServico->setObjectName(QStringLiteral("MenuExcluirServico"));
    esquerda->addWidget(gbServicos, 1);

    // Taxes, calculation sheet and totals.
    gbImpostos = new QGroupBox(QStringLiteral("Impostos"), TabSheet1);
    auto *caixaImpostos = new QVBoxLayout(gbImpostos);
    viewImpostos = NotaGrade(gbImpostos, {QStringLiteral("CÓDIGO"), QStringLiteral("DESCRIÇÃO"),
                                          QStringLiteral("BASE CÁLCULO"), QStringLiteral("REFERÊNCIA"), QStringLiteral("VALOR")});
    viewImpostos->setObjectName(QStringLiteral("viewImpostos"));
    viewImpostos->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    viewImpostos->setColumnWidth(0, 80);
    viewImpostos->setColumnWidth(2, 105);
    viewImpostos->setColumnWidth(3, 95);
    viewImpostos->setColumnWidth(4, 85);
    viewImpostos->setFixedHeight(120);
    caixaImpostos->addWidget(viewImpostos);
    lb_impostos_nao_adicionados =
        NotaLink(gbImpostos, "lb_impostos_nao_adicionados", QStringLiteral("Visualizar Impostos não adicionados"));
    lb_impostos_nao_adicionados->hide();
    caixaImpostos->addWidget(lb_impostos_nao_adicionados, 0, Qt::AlignRight);
    direita->addWidget(gbImpostos);

    gbDetalhamento = new QGroupBox(QStringLiteral("Detalhamento do Cálculo do Imposto"), TabSheet1);
    auto *caixaDetalhe = new QVBoxLayout(gbDetalhamento);
    ed_detalhamento_calculo_imposto = new QPlainTextEdit(gbDetalhamento);
    ed_detalhamento_calculo_imposto->setObjectName(QStringLiteral("ed_detalhamento_calculo_imposto"));
    ed_detalhamento_calculo_imposto->setReadOnly(true);
    ed_detalhamento_calculo_imposto->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixa(QStringLiteral("Monospace"));
    fixa.setStyleHint(QFont::TypeWriter);
    fixa.setPointSize(8);
    ed_detalhamento_calculo_imposto->setFont(fixa);
    caixaDetalhe->addWidget(ed_detalhamento_calculo_imposto);
    direita->addWidget(gbDetalhamento, 1);

    auto *totais = new QWidget(TabSheet1);
    auto *formTotais = new QFormLayout(totais);
    formTotais->setContentsMargins(4, 4, 4, 4);
    lb_total_servicos = new QLabel(NotaZeroReais, totais);
    lb_total_servicos->setObjectName(QStringLiteral("lb_total_servicos"));
    lb_total_servicos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    formTotais->addRow(QStringLiteral("Total em Serviços:"), lb_total_servicos);
    lb_total_impostos = new QLabel(NotaZeroReais, totais);
    lb_total_impostos->setObjectName(QStringLiteral("lb_total_impostos"));
    lb_total_impostos->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lb_total_impostos->setStyleSheet(QStringLiteral("color: red;"));
    formTotais->addRow(QStringLiteral("Total em Impostos/Taxas:"), lb_total_impostos);
    auto *faixa = new QWidget(totais);
    faixa->setAttribute(Qt::WA_StyledBackground);
    faixa->setStyleSheet(QStringLiteral("background-color: teal; color: white; font-weight: bold;"));
    auto *linhaFaixa = new QHBoxLayout(faixa);
    linhaFaixa->setContentsMargins(6, 4, 6, 4);
    linhaFaixa->addWidget(new QLabel(QStringLiteral("TOTAL DA NOTA:"), faixa));
    lb_total_nota = new QLabel(NotaZeroReais, faixa);
    lb_total_nota->setObjectName(QStringLiteral("lb_total_nota"));
    lb_total_nota->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    linhaFaixa->addWidget(lb_total_nota, 1);
    formTotais->addRow(faixa);
    direita->addWidget(totais);

    // eventFilter acts on these widgets only because they are listed here: a new branch there for
    // another control needs that control added to this list as well.
    for (QWidget *w : {static_cast<QWidget *>(ed_prestador), static_cast<QWidget *>(ed_data_emissao),
                       static_cast<QWidget *>(ed_data_vencimento), static_cast<QWidget *>(ed_codigo),
                       static_cast<QWidget *>(lbSalvarHistorico), static_cast<QWidget *>(lb_impostos_nao_adicionados),
                       static_cast<QWidget *>(viewImpostos)})
        w->installEventFilter(this);

    // The handlers reach services and the database and may throw. Qt does not support exceptions
    // escaping from a slot, so they run inside RunGuarded.
    connect(bt_adicionar_servico, &QPushButton::clicked, this, [this] { RunGuarded([this] { bt_adicionar_servicoClick(); }); });
    connect(MenuEditarServico, &QAction::triggered, this, [this] { RunGuarded([this] { MenuEditarServicoClick(); }); });
    connect(MenuExcluirServico, &QAction::triggered, this, [this] { RunGuarded([this] { MenuExcluirServicoClick(); }); });
    connect(viewServicos, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
        // Both items only when there are lines.
        MenuEditarServico->setEnabled(!FLinhas.empty());
        MenuExcluirServico->setEnabled(!FLinhas.empty());
        // For a scroll area such as this table the position arrives in viewport coordinates, so it
        // must be mapped through the viewport; mapping it through the table would shift the menu
        // by the height of the header.
        MenuServicos->popup(viewServicos->viewport()->mapToGlobal(APos));
    });
    connect(viewServicos, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { RunGuarded([this] { MenuEditarServicoClick(); }); });
    connect(viewImpostos, &QTableWidget::cellDoubleClicked, this,
            [this](int, int) { RunGuarded([this] { MenuEditarServicoClick(); }); });
    connect(viewImpostos, &QTableWidget::currentCellChanged, this, [this](int, int, int, int) { MostrarDetalheAtual(); });
    // Setting the text from code raises this signal too. Waiting for FVisualizacaoAplicada, set at
    // the first show, keeps the history loaded before that from offering a save the user did not
    // ask for.
    connect(ed_historico, &QPlainTextEdit::textChanged, this, [this] {
        if (visualizando() && FVisualizacaoAplicada)
            lbSalvarHistorico->show();
    });

    // Comes last because the registration takes the editors and display labels created above.
    RegistrarButtonEdits();
}

TFCadNotaFiscal::~TFCadNotaFiscal() = default;

// ------------------------------------------------------------------------------------------------
// State

TNotaFiscal &TFCadNotaFiscal::nota() const { return static_cast<TNotaFiscal &>(*Objeto()); }

bool TFCadNotaFiscal::inserindo() { return Logica().State() == insert; }

bool TFCadNotaFiscal::visualizando() { return Modo().testFlag(modoVisualizacao); }

// View mode wins over the state of the form logic: an invoice opened for viewing does not count as
// being edited even when that state is edit.
bool TFCadNotaFiscal::editandoModo() { return !visualizando() && Logica().State() == edit; }

std::shared_ptr<IDAO<>> TFCadNotaFiscal::dao() { return DAO(); }

// Read once and kept, so one invoice is calculated with the same parameters throughout; NovaNota
// drops the copy to pick up changes for the next one. A null result is not kept, and the next call
// asks again.
std::shared_ptr<TParametro> TFCadNotaFiscal::Parametros()
{
    if (!FParametros)
        FParametros = GlobalContainer().Resolve<IParametroService>()->getParametroFromDB();
    return FParametros;
}

// Gives -1 both when no row is selected and when the row has no matching entry in FLinhas, so
// callers can index the vector after testing for a negative value.
int TFCadNotaFiscal::LinhaServicoAtual() const
{
    const int linha = viewServicos->currentRow();
    return linha >= 0 && linha < int(FLinhas.size()) ? linha : -1;
}

// Selects through column 1 because column 0 is hidden.
void TFCadNotaFiscal::SetLinhaServicoAtual(int ALinha) { viewServicos->setCurrentCell(ALinha, 1); }

// ------------------------------------------------------------------------------------------------
// Lookups

void TFCadNotaFiscal::RegistrarButtonEdits()
{
    // The lookups share one pattern: the callback receives the entity found, or null when the code
    // matched nothing, and hands it to the matching ...Alterado method. Each static cast relies on
    // the entity type named in its own registration, so the two must be changed together.
    auto manager = TButtonEditManager::GetInstance();
    manager->RegistrarButtonEdit<TContribuinte, TFCadContribuintes>(
        ed_prestador, lb_prestador, true, ModoPadraoBusca, QStringLiteral("Escolha o Prestador do Serviço"),
        QStringLiteral("Prestador não encontrado!"), QString(), QStringLiteral("Nome"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            PrestadorAlterado(AEncontrou ? std::static_pointer_cast<TContribuinte>(AObjeto) : nullptr);
        });
    manager->RegistrarButtonEdit<TServico, TFCadServicos>(
        ed_servico, lb_servico, true, ModoPadraoBusca, QStringLiteral("Escolha o Serviço do Prestador do Serviço"),
        QStringLiteral("Serviço não encontrado!"), QString(), QStringLiteral("Descricao"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            ServicoAlterado(AEncontrou ? std::static_pointer_cast<TServico>(AObjeto) : nullptr, AEncontrou);
        });
    manager->RegistrarButtonEdit<TLcp116, TFCadTILCP116>(
        ed_lcp116, lb_lcp116, true, ModoSomenteBuscaLista, QStringLiteral("Escolha o Serviço da Lei Complementar 116/2003"),
        QStringLiteral("Serviço da Lei Complementar 116/2003 não encontrado!"), QStringLiteral("Codigo"),
        QStringLiteral("Descricao"), {}, [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            Lcp116Alterado(AEncontrou ? std::static_pointer_cast<TLcp116>(AObjeto) : nullptr);
        });
    manager->RegistrarButtonEdit<TTomador, TFCadTomadores>(
        ed_tomador, lb_tomador, true, ModoPadraoBusca, QStringLiteral("Escolha o Tomador do Serviço"),
        QStringLiteral("Tomador não encontrado!"), QString(), QStringLiteral("Nome"), {},
        [this](const std::shared_ptr<TEntity> &AObjeto, bool AEncontrou) {
            TomadorAlterado(AEncontrou ? std::static_pointer_cast<TTomador>(AObjeto) : nullptr);
        });
}

// Reacts to a new, changed or emptied provider. The old taxes are cleared first, since they belong
// to the previous provider; with null the method stops after blanking the labels, leaving the form
// without taxes instead of calculating for nobody.
void TFCadNotaFiscal::PrestadorAlterado(const std::shared_ptr<TContribuinte> &AContribuinte)
{
    LimparImpostos();
    FPrestador = AContribuinte;
    lb_cpf_cnpj_prestador->clear();
    lb_nit_pis->clear();
    lb_prestador_obs->clear();
    if (!AContribuinte)
        return;
    const TContribuinte &c = *AContribuinte;
    lb_cpf_cnpj_prestador->setText(NotaDocumento(c.Tipo, c.CpfCnpj));
    if (c.Tipo == QLatin1String("F")) {
        if (c.AutonomoComTll.value_or(QString()) == QLatin1String("S"))
            lb_prestador_obs->setText(QStringLiteral("PRESTADOR AUTÔNOMO COM TLL"));
    } else {
        // A missing flag counts as no: a provider that is not of type "F" and has no value for
        // SimplesNacional is shown as not opting in.
        lb_prestador_obs->setText(c.SimplesNacional.value_or(QString()) == QLatin1String("S")
                                      ? QStringLiteral("OPTANTE DO SIMPLES NACIONAL")
                                      : QStringLiteral("NÃO OPTANTE DO SIMPLES NACIONAL"));
    }
    lb_nit_pis->setText(c.NitPis.value_or(QString()));
    // Proposes the provider's own service when the user picks a provider. During loading this must
    // not happen, because the saved invoice may carry a different service from the provider's
    // current one.
    if (!FCarregando) {
        if (const TServico *servicoProprio = c.Servico.Get())
            ed_servico->setText(QString::number(servicoProprio->IdServico));
    }
    CalcularImpostos();
}

// Shows the LC 116 item of the service, or opens the editor to choose one when the service has
// none or was not found. Taxes are recalculated only once there are service lines.
void TFCadNotaFiscal::ServicoAlterado(const std::shared_ptr<TServico> &AServico, bool AEncontrou)
{
    LimparImpostos();
    FServico = AServico;
    const TLcp116 *item = AEncontrou && AServico ? AServico->Lcp116.Get() : nullptr;
    // Emptied first: the LC 116 editor's own lookup empties the display.
    if (item && !ed_lcp116->text().isEmpty())
        ed_lcp116->clear();
    // The two-argument form of arg replaces both markers in one pass, so a "%1" or "%2" inside the
    // code or description stays as text. Code 01.07 with description X gives "01.07 - X".
    lb_lcp116->setText(item ? QStringLiteral("%1 - %2").arg(item->Codigo, item->Descricao) : QString());
    if (AEncontrou && AServico && !FLinhas.empty())
        CalcularImpostos();
    const bool semItem = !item;
    ed_lcp116->setVisible(semItem);
    // The display moves into the editor's place (or back) now, not at the next layout pass.
    if (QLayout *linha = ed_lcp116->parentWidget()->layout())
        linha->activate();
    // Visibility follows the missing item, but view mode keeps the editor closed even when it is
    // visible. The tag is turned back to 0 with a known item, so a hidden editor is not left
    // tagged like the ones the user has to fill.
    ed_lcp116->setEnabled(semItem && !visualizando());
    SetTag(ed_lcp116, semItem ? 1 : 0);
    AtualizarDestaque();
}

void TFCadNotaFiscal::Lcp116Alterado(const std::shared_ptr<TLcp116> &AItem)
{
    FLcp116Escolhido = AItem;
    // The chosen item is put on the service entity itself. A null is not passed on:
    // ServicoAlterado empties this editor after FServico is already the new service, and copying
    // the null would erase the very item it is about to display.
    if (AItem && FServico)
        FServico->Lcp116 = AItem;
}

// Resets the receipt type to "B" and locks it, then opens it only for a public body. Code that
// restores a saved receipt type must therefore do so after the taker is set, as ObjectToForm and
// CarregarDuplicata do.
void TFCadNotaFiscal::TomadorAlterado(const std::shared_ptr<TTomador> &ATomador)
{
    LimparImpostos();
    FTomador = ATomador;
    lb_cpf_cnpj_tomador->clear();
    lb_orgao_publico->clear();
    const int bruto = ed_tipo_recibo->findData(QStringLiteral("B"));
    ed_tipo_recibo->setCurrentIndex(bruto);
    ed_tipo_recibo->setEnabled(false);
    SetTag(ed_tipo_recibo, -1);
    if (lbTipoRecibo)
        lbTipoRecibo->setEnabled(false);
    if (ATomador) {
        lb_cpf_cnpj_tomador->setText(NotaDocumento(ATomador->Tipo, ATomador->CpfCnpj));
        const bool publico = ATomador->OrgaoPublico == QLatin1String("S");
        lb_orgao_publico->setText(publico ? QStringLiteral("SIM") : QStringLiteral("NÃO"));
        if (publico) {
            // For a public body nothing is preselected, so the choice between gross and net
            // receipt has to be made deliberately. In view mode the box stays locked.
            ed_tipo_recibo->setCurrentIndex(-1);
            ed_tipo_recibo->setEnabled(!visualizando());
            SetTag(ed_tipo_recibo, 1);
            if (lbTipoRecibo)
                lbTipoRecibo->setEnabled(!visualizando());
        }
        CalcularImpostos();
    }
    AtualizarDestaque();
}

// Highlighting is repainted after tags change, but only while the form is being filled in;
// browsing and viewing have no fields to demand.
void TFCadNotaFiscal::AtualizarDestaque()
{
    if (Logica().State() != browse && !visualizando())
        DestacarCamposObrigatorios(CorObrigatorioFalha());
}

// ------------------------------------------------------------------------------------------------
// Calculation

void TFCadNotaFiscal::AtualizarEntrada()
{
    // Takes a snapshot of the form for the calculator. The calculator does not see later changes
    // by itself, so this must run before each calculation, clearing or filling of the invoice.
    // Without an object the status is sent empty.
    TCalculoImpostosEntrada &e = FCalculo->Entrada;
    e.Status = Objeto() ? nota().Status : QString();
    e.Inserindo = inserindo();
    e.TotalServicos = FTotalServicos;
    e.QtdServicos = int(FLinhas.size());
    e.Prestador = FPrestador;
    e.Servico = FServico;
    e.Tomador = FTomador;
    e.DataEmissao = ed_data_emissao->Date();
    e.Parametros = Parametros();
    // The calculator keeps this function, so it holds the DAO weakly in order not to prolong its
    // life. Once the DAO is gone the function returns null, the same answer as for a revenue that
    // was not found.
    std::weak_ptr<IDAO<>> fraco = dao();
    e.Receita = [fraco](int32_t AId) -> std::shared_ptr<TReceita> {
        const auto d = fraco.lock();
        return d ? std::static_pointer_cast<TReceita>(d->Find(typeid(TReceita), AId)) : nullptr;
    };
}

// Calculates from the current form, paints the result and then shows the calculator's messages. It
// does nothing during loading or viewing, because the lookups fire while a saved invoice is being
// filled in and would replace its stored taxes with newly calculated ones.
void TFCadNotaFiscal::CalcularImpostos()
{
    if (FCarregando || visualizando() || !Objeto())
        return;
    AtualizarEntrada();
    FCalculo->CalcularImpostos();
    MostrarCalculo();
    // The boxes come after the repaint, so the user already sees the new taxes behind them; focus
    // moves last, or the boxes would take it away again.
    for (const TMensagemCalculo &m : FCalculo->Mensagens())
        Tarvik::UserInteraction().ShowMessage(TipoDeCaixa(m.Tipo), m.Texto);
    if (FCalculo->FocarDataEmissao())
        setarFoco(ed_data_emissao);
}

// Uses the same guards as CalcularImpostos, so loading the lookups of a saved invoice cannot empty
// its taxes. It shows no messages.
void TFCadNotaFiscal::LimparImpostos()
{
    if (FCarregando || visualizando() || !Objeto())
        return;
    AtualizarEntrada();
    FCalculo->LimparImpostos();
    MostrarCalculo();
}

// Sends just the service total to the calculator and reads back its formatted texts, so the totals
// can be refreshed without recalculating the taxes. FTotalServicos must already be up to date.
void TFCadNotaFiscal::AtualizarTotais()
{
    FCalculo->Entrada.TotalServicos = FTotalServicos;
    FCalculo->AtualizarTotais();
    lb_total_servicos->setText(FCalculo->TotalServicosTexto());
    lb_total_impostos->setText(FCalculo->TotalImpostosTexto());
    lb_total_nota->setText(FCalculo->TotalNotaTexto());
    lbRodapeServicos->setText(NotaValor(FTotalServicos));
}

void TFCadNotaFiscal::MostrarImpostos()
{
    // Resizing the grid and selecting a row would raise currentCellChanged and make the calculator
    // change sheets halfway through the fill. Signals are held back, and MostrarCalculo asks for
    // the detail once, afterwards.
    const QSignalBlocker bloqueio(viewImpostos);
    const auto &impostos = FCalculo->Impostos();
    viewImpostos->setRowCount(int(impostos.size()));
    for (int i = 0; i < int(impostos.size()); ++i) {
        const TLinhaImposto &l = impostos[size_t(i)];
        viewImpostos->setItem(i, 0, NotaCelula(l.codigo_receita));
        viewImpostos->setItem(i, 1, NotaCelula(l.descricao));
        // A description from the calculator takes the place of the number: a base of 1500 with no
        // description is shown as a formatted amount, while with one the text alone appears. The
        // reference column works the same way.
        viewImpostos->setItem(i, 2,
                              NotaCelula(l.base_calculo_descricao.isEmpty() ? NotaValor(l.base_calculo) : l.base_calculo_descricao,
                                         Qt::AlignRight | Qt::AlignVCenter));
        viewImpostos->setItem(i, 3,
                              NotaCelula(l.referencia_descricao.isEmpty() ? NotaValor(l.referencia) : l.referencia_descricao,
                                         Qt::AlignRight | Qt::AlignVCenter));
        viewImpostos->setItem(i, 4, NotaCelula(NotaValor(l.valor), Qt::AlignRight | Qt::AlignVCenter));
    }
    // Row 0 is selected so that the sheet beside the grid has a tax to explain;
    // MostrarDetalheAtual reads this selection.
    if (!impostos.empty())
        viewImpostos->setCurrentCell(0, 0);
}

// The order matters: the grid is filled and its first row selected, then the calculator is told to
// prepare that tax's sheet, and only then are title and text read from it. Without taxes, the
// calculator's current text is shown and an empty title falls back to the default caption.
void TFCadNotaFiscal::MostrarCalculo()
{
    MostrarImpostos();
    if (!FCalculo->Impostos().empty())
        MostrarDetalheAtual();
    gbDetalhamento->setTitle(FCalculo->TituloDetalhamento().isEmpty() ? QStringLiteral("Detalhamento do Cálculo do Imposto")
                                                                      : FCalculo->TituloDetalhamento());
    ed_detalhamento_calculo_imposto->setPlainText(FCalculo->TextoDetalhamento());
    lb_impostos_nao_adicionados->setVisible(FCalculo->LinkImpostosNaoAdicionadosVisivel());
    AtualizarTotais();
}

// Does nothing when no tax is selected, which happens with an empty grid. The detail is found by
// the tax type of the row, so grid rows and Impostos() must keep the same order.
void TFCadNotaFiscal::MostrarDetalheAtual()
{
    const auto &impostos = FCalculo->Impostos();
    const int linha = viewImpostos->currentRow();
    if (impostos.empty() || linha < 0 || linha >= int(impostos.size()))
        return;
    FCalculo->MostrarDetalheImposto(impostos[size_t(linha)].tipo_imposto);
    gbDetalhamento->setTitle(FCalculo->TituloDetalhamento());
    ed_detalhamento_calculo_imposto->setPlainText(FCalculo->TextoDetalhamento());
}

// Replaces the sheet with the taxes that were left out and the calculator's explanation; selecting
// a tax row, or returning focus to the grid, brings back the detail of a tax.
void TFCadNotaFiscal::lb_impostos_nao_adicionadosClick()
{
    FCalculo->MostrarImpostosNaoAdicionados();
    gbDetalhamento->setTitle(FCalculo->TituloDetalhamento());
    ed_detalhamento_calculo_imposto->setPlainText(FCalculo->TextoDetalhamento());
}

// ------------------------------------------------------------------------------------------------
// New invoice, duplicate, loading

void TFCadNotaFiscal::showEvent(QShowEvent *AEvent)
{
    TFTarvikUIBaseCadastro::showEvent(AEvent);
    // Locks the controls once, at the first show in view mode. Hiding and showing the form again
    // does not repeat it.
    if (!FVisualizacaoAplicada && visualizando()) {
        AplicarVisualizacao();
        FVisualizacaoAplicada = true;
    }
}

void TFCadNotaFiscal::btNovoClick()
{
    TFTarvikUIBaseCadastro::btNovoClick();
    NovaNota();
}

// Leftovers of the previous invoice are removed before anything is filled in. Forgetting
// FLinhaEmEdicao here would let the first line added be taken for the replacement of an old one.
// The dates come before the number, because the proposed number depends on the issue date.
void TFCadNotaFiscal::NovaNota()
{
    FLinhas.clear();
    FLinhaEmEdicao = -1;
    FTotalServicos = 0;
    FLcp116Escolhido.reset();
    // Makes the next call of Parametros read them again, so a changed series reaches this invoice.
    FParametros.reset();
    MostrarLinhas();
    lbNotaSerie->setText(Parametros() ? Parametros()->NotaSerie : QString());
    if (id_nota_fiscal_para_duplicar != 0) {
        CarregarDuplicata();
    } else {
        const QDate hoje = TFuncoes::getDataCliente();
        ed_data_emissao->SetDate(hoje);
        ed_data_vencimento->SetDate(hoje);
        FTotalServicos = 0;
    }
    // A typed number only in mode "N".
    const bool digitado = FNumeracao->CodigoDigitado();
    SetTag(ed_codigo, digitado ? 1 : -1);
    ed_codigo->setEnabled(digitado);
    if (digitado)
        ed_codigo->setText(QString::number(FNumeracao->Proposta(ed_data_emissao->Date())));
    AtualizarTotais();
    AtualizarDestaque();
}

// Copies another invoice into the editors, not into the entity, so that the new invoice passes
// through the same lookups, calculation and checks as a typed one. It takes today's dates, and the
// source's number is not copied. A source that is no longer found leaves nothing copied.
void TFCadNotaFiscal::CarregarDuplicata()
{
    auto fonte = std::static_pointer_cast<TNotaFiscal>(dao()->Find(typeid(TNotaFiscal), id_nota_fiscal_para_duplicar));
    if (!fonte)
        return;
    const QDate hoje = TFuncoes::getDataCliente();
    ed_data_emissao->SetDate(hoje);
    ed_data_vencimento->SetDate(hoje);
    // The provider goes first: PrestadorAlterado may propose the provider's own service, and the
    // service of the source must replace that proposal, not the other way round.
    ed_prestador->setText(fonte->Prestador ? QString::number(fonte->Prestador->IdContribuinte) : QString());
    ed_servico->setText(fonte->Servico ? QString::number(fonte->Servico->IdServico) : QString());
    ed_tomador->setText(fonte->Tomador ? QString::number(fonte->Tomador->IdTomador) : QString());
    // Set after the taker, whose lookup resets the receipt type.
    ed_tipo_recibo->setCurrentIndex(ed_tipo_recibo->findData(fonte->TipoRecibo));
    ed_historico->setPlainText(fonte->Historico.value_or(QString()));
    CarregarLinhasSalvas(fonte->IdNotaFiscal);
    // The lookups above ran before the lines were loaded, so the taxes are calculated again with
    // the real service total.
    CalcularImpostos();
}

// Updates the number only. Callers repaint afterwards, and MostrarLinhas prints this total in the
// footer, so summing has to come before painting.
void TFCadNotaFiscal::SomarServicos()
{
    std::vector<double> totais;
    for (const TLinhaServicoNota &l : FLinhas)
        totais.push_back(l.valor_total);
    FTotalServicos = TMoney::Sum(totais);
}

// Replaces FLinhas with the stored lines of the given invoice, sorted by Ordem. It serves both
// loading and duplicating. A null unit becomes an empty text and a null line total counts as 0 in
// the sum.
void TFCadNotaFiscal::CarregarLinhasSalvas(int32_t AIdNotaFiscal)
{
    FLinhas.clear();
    FTotalServicos = 0;
    auto linhas = dao()->CreateCriteria(typeid(TNotaFiscalServico));
    linhas.Add(TExpression::Eq(QStringLiteral("IdNotaFiscal"), AIdNotaFiscal)).AddOrder(QStringLiteral("Ordem"));
    for (const auto &entidade : linhas.List()) {
        const auto &s = static_cast<const TNotaFiscalServico &>(*entidade);
        FLinhas.push_back({s.Ordem, s.Descricao, s.Unidade.value_or(QString()), s.Quantidade, s.ValorUnitario,
                           s.ValorTotal.value_or(0)});
    }
    SomarServicos();
    MostrarLinhas();
}

// Fills the form from the entity with FCarregando on, so that the lookups set their fields without
// proposing a service or touching the taxes. The stored taxes are then read back through
// CarregarImpostos instead of being calculated.
void TFCadNotaFiscal::ObjectToForm()
{
    if (!Objeto())
        return;
    TNotaFiscal &n = nota();
    FCarregando = true;
    try {
        // Number 0 means that none was assigned yet, and it is shown as an empty field.
        ed_codigo->setText(n.CodigoAutomatico != 0 ? QString::number(n.CodigoAutomatico) : QString());
        ed_prestador->setText(n.Prestador ? QString::number(n.Prestador->IdContribuinte) : QString());
        ed_servico->setText(n.Servico ? QString::number(n.Servico->IdServico) : QString());
        ed_tomador->setText(n.Tomador ? QString::number(n.Tomador->IdTomador) : QString());
        // Runs after the lookups because it writes the bound receipt type, which TomadorAlterado
        // has just reset.
        TFTarvikUIBaseCadastro::ObjectToForm();
        lbNotaSerie->setText(n.NotaSerie);
        FTotalServicos = n.ValorTotal.value_or(0);
        // The stored lines are read only while the form has none, so filling the form again does
        // not discard lines the user has changed. An invoice with id 0 has nothing stored to read.
        if (FLinhas.empty() && n.IdNotaFiscal != 0) {
            CarregarLinhasSalvas(n.IdNotaFiscal);
            // The saved taxes, on a calculator without the sheets of an earlier calculation.
            FCalculo = std::make_unique<TCalculoImpostosNotaFiscal>(FConsultas);
            AtualizarEntrada();
            FCalculo->CarregarImpostos(n);
            MostrarCalculo();
        }
        AtualizarTotais();
    } catch (...) {
        // The flag must fall on failure too; left on, CalcularImpostos and LimparImpostos would
        // silently do nothing from then on.
        FCarregando = false;
        throw;
    }
    FCarregando = false;
}

// Disabling a group box disables the controls inside it, so the groups cover their editors and
// grids. The history stays open, as it may still be changed on a saved invoice, unless the status
// is "C", cancelled.
void TFCadNotaFiscal::AplicarVisualizacao()
{
    for (QWidget *w : {static_cast<QWidget *>(ed_data_emissao), static_cast<QWidget *>(ed_data_vencimento),
                       static_cast<QWidget *>(ed_codigo), static_cast<QWidget *>(gbPrestador),
                       static_cast<QWidget *>(gbTomador), static_cast<QWidget *>(gbServicos),
                       static_cast<QWidget *>(gbImpostos), static_cast<QWidget *>(gbDetalhamento)})
        w->setEnabled(false);
    const bool historico = Objeto() && nota().Status != QLatin1String("C");
    gbHistorico->setEnabled(historico);
    ed_historico->setEnabled(historico);
    ed_historico->setReadOnly(!historico);
}

// ------------------------------------------------------------------------------------------------
// Service lines

void TFCadNotaFiscal::MostrarLinhas()
{
    // Rebuilds the grid from FLinhas so that a row number is also the index in the vector, which
    // LinhaServicoAtual relies on. The footer prints FTotalServicos as it stands, without summing.
    viewServicos->setRowCount(int(FLinhas.size()));
    for (int i = 0; i < int(FLinhas.size()); ++i) {
        const TLinhaServicoNota &l = FLinhas[size_t(i)];
        viewServicos->setItem(i, 0, NotaCelula(QString::number(l.ordem)));
        viewServicos->setItem(i, 1, NotaCelula(l.descricao));
        viewServicos->setItem(i, 2, NotaCelula(l.unidade, Qt::AlignCenter));
        viewServicos->setItem(i, 3, NotaCelula(NotaValor(l.quantidade), Qt::AlignCenter));
        viewServicos->setItem(i, 4, NotaCelula(NotaValor(l.valor_unitario), Qt::AlignRight | Qt::AlignVCenter));
        viewServicos->setItem(i, 5, NotaCelula(NotaValor(l.valor_total), Qt::AlignRight | Qt::AlignVCenter));
    }
    lbRodapeServicos->setText(NotaValor(FTotalServicos));
}

void TFCadNotaFiscal::LimparEditoresServico()
{
    ed_servico_descricao->clear();
    ed_servico_unidade->clear();
    ed_servico_quantidade->clear();
    ed_servico_valor->clear();
}

void TFCadNotaFiscal::bt_adicionar_servicoClick()
{
    // Checked in this order: the first empty field gets its message and the focus, and nothing is
    // added. The taker is required here as well, since the taxes are calculated as soon as the
    // line goes in.
    const std::pair<QLineEdit *, const QString *> exigidos[] = {
        {ed_servico_descricao, &MsgInformeDescricao}, {ed_servico_unidade, &MsgInformeUnidade},
        {ed_servico_quantidade, &MsgInformeQuantidade}, {ed_servico_valor, &MsgInformeValor},
        {ed_tomador, &MsgInformeTomador}};
    for (const auto &[editor, mensagem] : exigidos) {
        if (editor->text().trimmed().isEmpty()) {
            Tarvik::UserInteraction().ShowMessage(mtInformation, *mensagem);
            setarFoco(editor);
            return;
        }
    }
    TLinhaServicoNota linha;
    linha.ordem = int(FLinhas.size()) + 1;
    linha.descricao = ed_servico_descricao->text().trimmed();
    linha.unidade = ed_servico_unidade->text().trimmed();
    linha.quantidade = ed_servico_quantidade->Value();
    linha.valor_unitario = ed_servico_valor->Value();
    // A line's total is a calculated amount: cut to the cent where it is born.
    linha.valor_total = TMoney::Truncate(linha.quantidade * linha.valor_unitario);
    int posicao = 0;
    // A valid edit index means that MenuEditarServicoClick loaded this line into the editors, so
    // it is replaced where it stands. Otherwise the line goes to the end. Either way posicao is
    // the row to select after the repaint.
    if (FLinhaEmEdicao >= 0 && FLinhaEmEdicao < int(FLinhas.size())) {
        FLinhas[size_t(FLinhaEmEdicao)] = linha;
        posicao = FLinhaEmEdicao;
    } else {
        FLinhas.push_back(linha);
        posicao = int(FLinhas.size()) - 1;
    }
    // The sum comes first because both the grid footer and the calculator's input read
    // FTotalServicos.
    SomarServicos();
    FLinhaEmEdicao = -1;
    MostrarLinhas();
    SetLinhaServicoAtual(posicao);
    CalcularImpostos();
    AtualizarTotais();
    LimparEditoresServico();
    setarFoco(ed_servico_descricao);
}

// Copies the selected line into the editors and remembers its index. The line stays in FLinhas,
// and in the total, until the add button replaces it; leaving the edit unfinished loses nothing.
void TFCadNotaFiscal::MenuEditarServicoClick()
{
    const int linha = LinhaServicoAtual();
    if (linha < 0 || visualizando())
        return;
    FLinhaEmEdicao = linha;
    const TLinhaServicoNota &l = FLinhas[size_t(linha)];
    ed_servico_descricao->setText(l.descricao);
    ed_servico_unidade->setText(l.unidade);
    ed_servico_valor->SetValue(l.valor_unitario);
    ed_servico_quantidade->SetValue(l.quantidade);
    CalcularImpostos();
    setarFoco(ed_servico_descricao);
}

void TFCadNotaFiscal::MenuExcluirServicoClick()
{
    if (visualizando())
        return;
    // A pending edit is dropped before deleting because erasing shifts the indexes. With lines A,
    // B, C and C being edited at index 2, deleting A moves C to index 1; the old index would be
    // past the end and the edited C would be added as a second copy.
    if (FLinhaEmEdicao >= 0) {
        FLinhaEmEdicao = -1;
        LimparEditoresServico();
    }
    const int linha = LinhaServicoAtual();
    if (linha < 0)
        return;
    FLinhas.erase(FLinhas.begin() + linha);
    SomarServicos();
    MostrarLinhas();
    // Keeps the selection near the deleted row. Deleting row 2 of three leaves two lines, and
    // min(2, 1) selects row 1; deleting row 0 selects the line that moved up into its place.
    if (!FLinhas.empty())
        SetLinhaServicoAtual(std::min(linha, int(FLinhas.size()) - 1));
    CalcularImpostos();
    AtualizarTotais();
}

// ------------------------------------------------------------------------------------------------
// Handlers of the editors

void TFCadNotaFiscal::ed_prestadorExit()
{
    // The provider the lookup found for the code typed; none, no debts to show.
    if (FPrestador)
        ConsultarDebito(FPrestador->IdContribuinte);
}

void TFCadNotaFiscal::ed_data_emissaoExit()
{
    // Outside editing, leaving the field must not change taxes or number.
    if (visualizando() || Logica().State() == browse)
        return;
    // The rates and limits come from tables looked up by date, so taxes calculated for the old
    // issue date are removed at once. They return only if the new date is above the minimum;
    // otherwise the form stays without taxes.
    LimparImpostos();
    const QDate emissao = ed_data_emissao->Date();
    if (emissao.isValid() && emissao > DataMinimaEmissao)
        CalcularImpostos();
    // The proposal depends on the issue date, so a new one replaces whatever number was in the
    // field.
    if (ed_codigo->isEnabled() && emissao.isValid())
        ed_codigo->setText(QString::number(FNumeracao->Proposta(emissao)));
}

// On entering the field, a due date earlier than the issue date is raised to it: issued on the
// 10th and due on the 5th becomes due on the 10th. A later due date is left alone.
void TFCadNotaFiscal::ed_data_vencimentoEnter()
{
    const QDate emissao = ed_data_emissao->Date();
    if (emissao.isValid() && emissao > ed_data_vencimento->Date())
        ed_data_vencimento->SetDate(emissao);
}

void TFCadNotaFiscal::ed_codigoExit()
{
    // By the time of the focus-out event Qt already reports the new focus widget. Moving to the
    // cancel button skips the check, or a wrong number would pull the focus back and keep the user
    // from cancelling.
    if (!inserindo() || !ed_codigo->isEnabled() || QApplication::focusWidget() == btCancelar)
        return;
    if (!ValidarCodigoDigitado(*FNumeracao, ed_codigo->text(), ed_data_emissao->Date()))
        setarFoco(ed_codigo);
}

// Offers to open the debts of the provider. The steps go from cheap to costly: is the target form
// registered, are there debts, does the user want to see them. The outcome is not reported back,
// so debts do not stop the invoice.
void TFCadNotaFiscal::ConsultarDebito(int32_t AIdContribuinte)
{
    // The DAM workspace answers the question; without it there is nothing to offer.
    if (!TFormManager::FormClassRegistered(QStringLiteral("TFDAMs")))
        return;
    if (!TFuncoesCertidaoNegativa::ContribuintePossuiDebitos(AIdContribuinte))
        return;
    if (!Tarvik::UserInteraction().Question(TituloDebitos, MsgDebitos, Tarvik::bNo))
        return;
    const QString limite = TFuncoes::getDataCliente().toString(QStringLiteral("dd/MM/yyyy"));
    TFormEntry entrada;
    // The values are captured by copy, so the function does not depend on locals of this method
    // when the form manager calls it. The property names are a contract with the target form,
    // which must read the same ones.
    entrada.BeforeShowProc = [AIdContribuinte, limite](const TBeforeShowArgs &AArgs) {
        AArgs.Form->setProperty("ConsultaDebitos", true);
        AArgs.Form->setProperty("IdContribuinte", AIdContribuinte);
        AArgs.Form->setProperty("DataVencimentoLimite", limite);
    };
    TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFDAMs"), entrada);
}

// Saves the history from view mode without going through FormToObject, BeforeSave or AfterSave, so
// taxes, number and service lines are left as stored.
void TFCadNotaFiscal::lbSalvarHistoricoClick()
{
    if (!Objeto())
        return;
    // Only the history, converted as the save converts it.
    const TVinculo &historico = *Vinculos().Of(ed_historico);
    historico.Gravar(nota(), historico.Valor());
    auto d = dao();
    d->StartTransaction();
    try {
        // An attached invoice is already tracked, and the flush writes its change; a detached one
        // has to be handed over with Update first.
        if (!d->Manager().IsAttached(nota()))
            d->Update(Objeto());
        d->Flush();
        d->Commit();
    } catch (...) {
        d->Rollback();
        throw;
    }
    // Reached only after the commit. On failure the exception leaves the link visible, so the user
    // can try again.
    lbSalvarHistorico->hide();
    Tarvik::UserInteraction().ShowMessage(mtInformation, MsgHistoricoAlterado);
}

// Routes focus and mouse events to the handlers. Focus events are passed on to the base class
// afterwards, since the editors need them for their own work; only the click on a link ends here.
bool TFCadNotaFiscal::eventFilter(QObject *AWatched, QEvent *AEvent)
{
    const QEvent::Type tipo = AEvent->type();
    if (tipo == QEvent::FocusOut) {
        if (AWatched == ed_prestador)
            RunGuarded([this] { ed_prestadorExit(); });
        else if (AWatched == ed_data_emissao)
            RunGuarded([this] { ed_data_emissaoExit(); });
        else if (AWatched == ed_codigo)
            RunGuarded([this] { ed_codigoExit(); });
    } else if (tipo == QEvent::FocusIn) {
        if (AWatched == ed_data_vencimento)
            ed_data_vencimentoEnter();
        else if (AWatched == viewImpostos)
            MostrarDetalheAtual();
    } else if (AWatched == lbSalvarHistorico || AWatched == lb_impostos_nao_adicionados) {
        // The condition above admits just the two link labels, so the cast holds; a widget of
        // another type must not be added to it.
        auto *link = static_cast<QLabel *>(AWatched);
        if (tipo == QEvent::Enter) {
            link->setCursor(Qt::PointingHandCursor);
            link->setStyleSheet(QStringLiteral("color: blue; text-decoration: underline;"));
        } else if (tipo == QEvent::Leave) {
            link->unsetCursor();
            link->setStyleSheet(QStringLiteral("color: red;"));
        } else if (tipo == QEvent::MouseButtonRelease) {
            if (link == lbSalvarHistorico)
                RunGuarded([this] { lbSalvarHistoricoClick(); });
            else
                lb_impostos_nao_adicionadosClick();
            return true;
        }
    }
    return TFTarvikUIBaseCadastro::eventFilter(AWatched, AEvent);
}

// ------------------------------------------------------------------------------------------------
// Saving

bool TFCadNotaFiscal::ValidarNota()
{
    // The checks run in order, and the first failure moves the focus to its field and refuses the
    // save.
    const QDate emissao = ed_data_emissao->Date();
    const QDate vencimento = ed_data_vencimento->Date();
    // The dates are compared only when both are valid, so an empty due date passes here. Equal
    // dates are accepted.
    if (emissao.isValid() && vencimento.isValid() && vencimento < emissao) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, MsgVencimentoAnterior);
        setarFoco(ed_data_vencimento);
        return false;
    }
    if (!emissao.isValid() || emissao <= DataMinimaEmissao) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, MsgEmissaoMinima);
        setarFoco(ed_data_emissao);
        return false;
    }
    // Checked again although leaving the field already did so: the save can be triggered without
    // the field having lost focus, and the issue date may have changed since.
    if (ed_codigo->isEnabled() && inserindo() && !ValidarCodigoDigitado(*FNumeracao, ed_codigo->text(), emissao)) {
        setarFoco(ed_codigo);
        return false;
    }
    if (FLinhas.empty()) {
        Tarvik::UserInteraction().ShowMessage(mtInformation, MsgSemServico);
        setarFoco(ed_servico_descricao);
        return false;
    }
    // A duplicate gets its provider from code, so the user may never have left that field, which
    // is where debts are normally consulted. The answer does not affect the result: the save goes
    // on.
    if (inserindo() && id_nota_fiscal_para_duplicar != 0 && FPrestador)
        ConsultarDebito(FPrestador->IdContribuinte);
    return true;
}

// Validation comes before the base class starts, so a refused invoice has neither its entity nor
// the database touched.
void TFCadNotaFiscal::btSalvarClick()
{
    if (!ValidarNota())
        return;
    TFTarvikUIBaseCadastro::btSalvarClick();
}

// Moves the form into the entity: bound fields through the base class, the lookup results by hand
// and the tax amounts through the calculator.
void TFCadNotaFiscal::FormToObject()
{
    TNotaFiscal &n = nota();
    if (editandoModo() && n.IdNotaFiscal != 0) {
        // Reads the stored row again, to notice that another user has issued ("E") or cancelled
        // ("C") the invoice meanwhile. It must come before the form is copied, because the refresh
        // overwrites the entity and would wipe out what the user typed.
        dao()->Refresh(n);
        if (n.Status == QLatin1String("E"))
            ERecusa::Erro(MsgEmitidaPorOutro);
        if (n.Status == QLatin1String("C"))
            ERecusa::Erro(MsgCanceladaPorOutro);
    }
    TFTarvikUIBaseCadastro::FormToObject();
    n.NotaSerie = lbNotaSerie->text();
    // What the lookups found (the refresh read the saved ones back).
    n.Prestador = FPrestador;
    n.Servico = FServico;
    n.Tomador = FTomador;
    // An edited invoice is calculated again from its lines before the amounts are stored, so that
    // they match the current content of the form and not only the taxes loaded with it.
    if (editandoModo()) {
        SomarServicos();
        CalcularImpostos();
    }
    AtualizarEntrada();
    FCalculo->PreencherNotaFiscal(n);
    // A new invoice starts unissued, with status "L" and no cancellation data. An edited one keeps
    // what the refresh read.
    if (inserindo()) {
        n.QtdEmitida = 0;
        n.Status = QStringLiteral("L");
        n.CancelamentoData.reset();
        n.CancelamentoMotivo.reset();
    }
}

void TFCadNotaFiscal::BeforeSave()
{
    TNotaFiscal &n = nota();
    // The number is taken at the moment of saving, not when the form opens. An edited invoice
    // keeps its number.
    if (inserindo())
        n.CodigoAutomatico = FNumeracao->CodigoNovaNota(n.DataLancamento, ed_codigo->text());
    // The tax references (IssId, InssId, IrId, TaxaId, Rec1Id) of the tax lines.
    FCalculo->PreencherNotaFiscal(n);
    // An LC 116 item chosen for a service that had none goes with the invoice's service, which
    // the invoice's save cascades to.
}

// Rewrites the service lines once the invoice is stored, because a new invoice has no id to put on
// them before that. With no lines in the form it leaves the stored ones untouched.
void TFCadNotaFiscal::AfterSave()
{
    if (FLinhas.empty())
        return;
    const IDBConnectionPtr conexao = dao()->Connection();
    auto itens = std::make_shared<TGenericDAO<TNotaFiscalServico>>(true, conexao);
    TNotaFiscalService servico(std::make_shared<TGenericDAO<TNotaFiscal>>(true, conexao));
    // On the save's connection this joins its transaction: a failure here undoes the invoice too.
    itens->StartTransaction();
    try {
        // Deleting all stored lines and inserting the current ones spares comparing them: changed,
        // removed and added lines are handled alike. Without the deletion, saving an edit would
        // store the lines twice.
        servico.deletarServicos(nota().IdNotaFiscal);
        for (const TLinhaServicoNota &l : FLinhas) {
            auto item = std::make_shared<TNotaFiscalServico>();
            item->IdNotaFiscal = nota().IdNotaFiscal;
            item->Ordem = l.ordem;
            item->Unidade = l.unidade;
            item->Descricao = l.descricao;
            item->Quantidade = l.quantidade;
            item->ValorUnitario = l.valor_unitario;
            item->ValorTotal = l.valor_total;
            itens->Save(item);
        }
        itens->Flush();
        itens->Commit();
    } catch (...) {
        // Rethrown after the rollback, so the failure also reaches the save that called this
        // method and Salvar can restore a new invoice.
        itens->Rollback();
        throw;
    }
}

// An existing invoice is saved directly. A new one goes through SalvarNovaNota, which receives the
// ordinary save as a function, so that numbering and insertion are handled together.
void TFCadNotaFiscal::Salvar()
{
    if (!inserindo()) {
        ICadastroHost::Salvar();
        return;
    }
    try {
        TNumeracaoNotaFiscal::SalvarNovaNota([this] { ICadastroHost::Salvar(); });
    } catch (...) {
        // Rolled back: the invoice is new again, so that saving once more inserts it.
        TNotaFiscal &n = nota();
        // Taken out of the manager before the id is reset, so that it is not still tracked under
        // the id of a row that was rolled back. With id and number at 0 the next attempt is an
        // insert, and BeforeSave assigns a number again.
        if (dao()->Manager().IsAttached(n))
            dao()->Evict(n);
        n.IdNotaFiscal = 0;
        n.CodigoAutomatico = 0;
        throw;
    }
}
