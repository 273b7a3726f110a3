/*
 * Shows one IPTU launch with its eight calculations and offers the actions its status permits.
 * id_lancamento must be set before the first show, which runs Recarregar: it loads a snapshot into
 * FLancamento, updates the buttons, then fills the header and the calculation tabs. The click
 * handlers work from that snapshot, and those that process, emit, cancel or open the property
 * reload it afterwards. When the launch is not found the snapshot is empty and the handlers do
 * nothing.
 */
#include "UFIPTULancamento.h"
#include "UDAMsIPTUTela.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Imovel.h"
#include "UFCadImovel.h"
#include "UFIPTUProgresso.h"
#include "UFluxosIPTU.h"
#include "UFuncoes.h"
#include "UFuncoesImovel.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Format.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

// Each entry is at once a column prefix, a tab caption and part of the widget names: "TCL" reads
// TCL_VALOR, TCL_FORMULA and TCL_VARIAVEIS. The position matters too, since Calculos, edValor,
// mmFormula and mmVariaveis share this index. A new type needs its three columns in the table and
// the size 8 changed in the loops and arrays.
const char *const TiposCalculo[8] = {"IPTU", "VVI", "VVT", "VVE", "TCL", "TCC", "TIP", "TLP"};

QString CampoValor(const QString &ATipo) { return ATipo + QStringLiteral("_VALOR"); }

} // namespace

// Copies a single row into a plain value, so the result does not depend on the query after it
// returns. Gives nullopt when no row matches, which includes a launch whose lot or property is
// gone, because both are inner joined.
std::optional<TLancamentoIPTUVisualizado> TLancamentoIPTUVisualizado::Carregar(int32_t id_lancamento)
{
    const IQueryPtr q = TFireDacQuery::New(TFuncoes::Connection());
    // The CASE mixes literals of different lengths, which some databases pad to the longest; trim
    // removes that padding. A status outside the list gives an empty description.
    q->SQL() << QStringLiteral(
        "select trim(case l.status when 'N' then 'NOVO' when 'P' then 'PROCESSADO' when 'Z' then 'ISENTO' "
        "when 'I' then 'INCONSISTENTE' when 'E' then 'EMITIDO' when 'C' then 'CANCELADO' else '' end) as STATUS_DESCRICAO, "
        "l.*, i.codigo as CODIGO_IMOVEL, lt.data_exercicio as DATA_EXERCICIO "
        "from tb_iptu_lancamentos l "
        "inner join tb_iptu_lotes lt on (lt.id_lote = l.id_lote) "
        "inner join tb_imovel i on (i.id = l.id_imovel) "
        "where l.id_lancamento = :id_lancamento");
    q->setParamValue(QStringLiteral("id_lancamento"), id_lancamento);
    q->Open();
    if (q->getDataset().Eof())
        return std::nullopt;
    const TFields &f = q->Fields();
    // Reads the current row by column name, so it may only be used while the query is open.
    const auto campo = [&f](const QString &ANome) { return f.FieldByName(ANome).Value(); };
    TLancamentoIPTUVisualizado l;
    l.IdLancamento = campo(QStringLiteral("ID_LANCAMENTO")).toInt();
    l.IdLote = campo(QStringLiteral("ID_LOTE")).toInt();
    l.IdImovel = campo(QStringLiteral("ID_IMOVEL")).toInt();
    l.CodigoImovel = campo(QStringLiteral("CODIGO_IMOVEL")).toInt();
    // Trimmed because DoStatus and btCancelarClick compare it with single letters, and a padded "E
    // " would match none of them.
    l.Status = campo(QStringLiteral("STATUS")).toString().trimmed();
    l.StatusDescricao = campo(QStringLiteral("STATUS_DESCRICAO")).toString();
    l.DataExercicio = campo(QStringLiteral("DATA_EXERCICIO")).toDate();
    for (int i = 0; i < 8; ++i) {
        const QString tipo = QString::fromLatin1(TiposCalculo[i]);
        TCalculoIPTUVisualizado &c = l.Calculos[size_t(i)];
        c.Tipo = tipo;
        c.Valor = campo(CampoValor(tipo)).toDouble();
        c.Formula = campo(tipo + QStringLiteral("_FORMULA")).toString();
        c.Variaveis = campo(tipo + QStringLiteral("_VARIAVEIS")).toString();
    }
    q->Close();
    return l;
}

// Derives the buttons from the status letter alone. "P" allows processing, emitting and
// cancelling; "E" allows the carnê and cancelling the emission; "C" allows nothing. Other letters,
// such as "N" or "I", allow processing and cancelling but not emitting.
TBotoesLancamentoIPTU TBotoesLancamentoIPTU::DoStatus(const QString &AStatus)
{
    TBotoesLancamentoIPTU b;
    const bool cancelado = AStatus == QLatin1String("C");
    const bool emitido = AStatus == QLatin1String("E");
    b.Processar = !cancelado && !emitido;
    b.Emitir = AStatus == QLatin1String("P");
    b.Carne = emitido;
    b.Cancelar = !cancelado;
    // The caption follows the same split as btCancelarClick, which undoes only the emission while
    // the status is "E". Change both together.
    b.CaptionCancelar = emitido ? QStringLiteral("Cancelar Emissão") : QStringLiteral("Cancelar");
    return b;
}

TFIPTULancamento::TFIPTULancamento(QWidget *AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("FIPTULancamento"));
    setWindowTitle(QStringLiteral("Visualização de Lançamento de IPTU"));
    setModal(true);
    resize(860, 600);

    // Creates a button whose click runs the given method inside RunGuarded. The inner lambda
    // copies the method pointer, because the parameters of this helper are gone by the time a
    // click arrives. Auto-default is off so that Enter does not set off an action.
    const auto botao = [this](const QString &ANome, const QString &ACaption, void (TFIPTULancamento::*AAcao)()) {
        auto *b = new QPushButton(ACaption, this);
        b->setObjectName(ANome);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, AAcao] { RunGuarded([this, AAcao] { (this->*AAcao)(); }); });
        return b;
    };
    const auto negrito = [this](const QString &ANome) {
        auto *l = new QLabel(this);
        l->setObjectName(ANome);
        QFont fonte = l->font();
        fonte.setBold(true);
        l->setFont(fonte);
        return l;
    };

    auto *dados = new QGroupBox(QStringLiteral("Dados do Lançamento:"), this);
    dados->setObjectName(QStringLiteral("gbDados"));
    auto *cab = new QGridLayout(dados);
    lb_status = negrito(QStringLiteral("lb_status"));
    lb_id_lancamento = negrito(QStringLiteral("lb_id_lancamento"));
    lb_codigo_imovel = negrito(QStringLiteral("lb_codigo_imovel"));
    cab->addWidget(new QLabel(QStringLiteral("Status:"), dados), 0, 0);
    cab->addWidget(lb_status, 0, 1);
    cab->addWidget(new QLabel(QStringLiteral("Cód. Lançamento:"), dados), 1, 0);
    cab->addWidget(lb_id_lancamento, 1, 1);
    cab->addWidget(new QLabel(QStringLiteral("Cód. Imóvel....:"), dados), 2, 0);
    cab->addWidget(lb_codigo_imovel, 2, 1);
    btCancelar = botao(QStringLiteral("btCancelar"), QStringLiteral("Cancelar"), &TFIPTULancamento::btCancelarClick);
    cab->addWidget(btCancelar, 0, 2, 3, 1, Qt::AlignVCenter);
    // The empty column 3 takes the spare width and pushes the action buttons in column 4 to the
    // right edge.
    cab->setColumnStretch(3, 1);
    btBCI = botao(QStringLiteral("btBCI"), QStringLiteral("BCI"), &TFIPTULancamento::btBCIClick);
    btVisualizarImovel = botao(QStringLiteral("btVisualizarImovel"), QStringLiteral("Visualizar Imóvel"),
                               &TFIPTULancamento::btVisualizarImovelClick);
    btExtrato = botao(QStringLiteral("btExtrato"), QStringLiteral("Extrato de IPTU"), &TFIPTULancamento::btExtratoClick);
    btMemoria = botao(QStringLiteral("btMemoria"), QStringLiteral("Memória de Cálculo"), &TFIPTULancamento::btMemoriaClick);
    auto *acoes = new QVBoxLayout;
    for (QPushButton *b : {btBCI, btVisualizarImovel, btExtrato, btMemoria})
        acoes->addWidget(b);
    cab->addLayout(acoes, 0, 4, 3, 1);

    pcPrincipal = new QTabWidget(this);
    pcPrincipal->setObjectName(QStringLiteral("pcPrincipal"));
    pcCalculos = new QTabWidget;
    pcCalculos->setObjectName(QStringLiteral("pcCalculos"));
    pcPrincipal->addTab(pcCalculos, QStringLiteral("Cálculos"));
    QFont fixa(QStringLiteral("Courier New"));
    fixa.setStyleHint(QFont::Monospace);
    // Pages are built in the order of TiposCalculo, and ExibirValores later fills them by the same
    // index.
    for (int i = 0; i < 8; ++i) {
        const QString tipo = QString::fromLatin1(TiposCalculo[i]);
        auto *pagina = new QWidget;
        pagina->setObjectName(QStringLiteral("ts") + tipo);
        auto *grade = new QGridLayout(pagina);
        edValor[size_t(i)] = new QLineEdit(pagina);
        edValor[size_t(i)]->setObjectName(QStringLiteral("ed_valor_") + tipo.toLower());
        edValor[size_t(i)]->setReadOnly(true);
        edValor[size_t(i)]->setAlignment(Qt::AlignRight);
        edValor[size_t(i)]->setMaximumWidth(160);
        mmFormula[size_t(i)] = new QPlainTextEdit(pagina);
        mmFormula[size_t(i)]->setObjectName(QStringLiteral("mm_formula_") + tipo.toLower());
        mmVariaveis[size_t(i)] = new QPlainTextEdit(pagina);
        mmVariaveis[size_t(i)]->setObjectName(QStringLiteral("mm_variaveis_") + tipo.toLower());
        for (QPlainTextEdit *m : {mmFormula[size_t(i)], mmVariaveis[size_t(i)]}) {
            m->setReadOnly(true);
            m->setFont(fixa);
            // Without wrapping, long formulas scroll sideways and keep their stored line breaks;
            // together with the fixed-width font, text aligned with spaces stays aligned.
            m->setLineWrapMode(QPlainTextEdit::NoWrap);
        }
        grade->addWidget(new QLabel(QStringLiteral("Valor....:"), pagina), 0, 0);
        grade->addWidget(edValor[size_t(i)], 0, 1, Qt::AlignLeft);
        grade->addWidget(new QLabel(QStringLiteral("Fórmula..:"), pagina), 1, 0, Qt::AlignTop);
        grade->addWidget(mmFormula[size_t(i)], 1, 1);
        grade->addWidget(new QLabel(QStringLiteral("Variáveis:"), pagina), 2, 0, Qt::AlignTop);
        grade->addWidget(mmVariaveis[size_t(i)], 2, 1);
        grade->setRowStretch(1, 1);
        grade->setRowStretch(2, 1);
        pcCalculos->addTab(pagina, tipo);
    }

    btFechar = new QPushButton(QStringLiteral("Fechar [ESC]"), this);
    btFechar->setObjectName(QStringLiteral("btFechar"));
    btFechar->setAutoDefault(false);
    // Closes through reject, the same path QDialog takes for ESC.
    connect(btFechar, &QPushButton::clicked, this, &QDialog::reject);
    btProcessar = botao(QStringLiteral("btProcessar"), QStringLiteral("Processar Lançamento"),
                        &TFIPTULancamento::btProcessarClick);
    btEmitir = botao(QStringLiteral("btEmitir"), QStringLiteral("Emitir Lançamento"), &TFIPTULancamento::btEmitirClick);
    btImprimirCarne = botao(QStringLiteral("btImprimirCarne"), QStringLiteral("Imprimir Carnê de IPTU"),
                            &TFIPTULancamento::btImprimirCarneClick);
    auto *rodape = new QHBoxLayout;
    rodape->addWidget(btFechar);
    rodape->addStretch();
    rodape->addWidget(btProcessar);
    rodape->addWidget(btEmitir);
    rodape->addWidget(btImprimirCarne);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dados);
    layout->addWidget(pcPrincipal, 1);
    layout->addLayout(rodape);
}

// Show events can arrive again, so FMostrado limits the tab reset and the initial load to the
// first one. Later refreshes come from the click handlers, which leave the user on the current
// tab.
void TFIPTULancamento::showEvent(QShowEvent *AEvent)
{
    QDialog::showEvent(AEvent);
    if (FMostrado)
        return;
    FMostrado = true;
    pcPrincipal->setCurrentIndex(0);
    pcCalculos->setCurrentIndex(0);
    RunGuarded([this] { Recarregar(); });
}

// Loading comes first because both display methods read FLancamento.
void TFIPTULancamento::Recarregar()
{
    CarregarLancamento();
    ExibirCabecalho();
    ExibirValores();
}

void TFIPTULancamento::CarregarLancamento()
{
    // The snapshot is replaced as a whole, never patched. The buttons are updated even when
    // nothing was found, which disables every action that depends on the launch.
    FLancamento = TLancamentoIPTUVisualizado::Carregar(id_lancamento);
    AtualizarBotoes();
}

void TFIPTULancamento::ExibirCabecalho()
{
    // With no launch loaded the labels keep their previous text; ExibirValores treats its editors
    // the same way.
    if (!FLancamento)
        return;
    lb_status->setText(FLancamento->StatusDescricao);
    lb_id_lancamento->setText(FormatFloat(QStringLiteral("#,0"), FLancamento->IdLancamento));
    lb_codigo_imovel->setText(FormatFloat(QStringLiteral("#,0"), FLancamento->CodigoImovel));
}

void TFIPTULancamento::ExibirValores()
{
    if (!FLancamento)
        return;
    for (size_t i = 0; i < 8; ++i) {
        const TCalculoIPTUVisualizado &c = FLancamento->Calculos[i];
        edValor[i]->setText(FormatFloat(QStringLiteral("#,0.00"), c.Valor));
        mmFormula[i]->setPlainText(c.Formula);
        mmVariaveis[i]->setPlainText(c.Variaveis);
    }
}

void TFIPTULancamento::AtualizarBotoes()
{
    // A missing launch is treated as "C", which yields no permitted action and the plain
    // "Cancelar" caption.
    const TBotoesLancamentoIPTU b = TBotoesLancamentoIPTU::DoStatus(FLancamento ? FLancamento->Status : QStringLiteral("C"));
    btProcessar->setEnabled(FLancamento && b.Processar);
    btEmitir->setEnabled(FLancamento && b.Emitir);
    btImprimirCarne->setEnabled(FLancamento && b.Carne);
    btCancelar->setEnabled(FLancamento && b.Cancelar);
    btCancelar->setText(b.CaptionCancelar);
    // These four need only a loaded launch, so they stay enabled for a cancelled one too.
    for (QPushButton *sempre : {btBCI, btVisualizarImovel, btExtrato, btMemoria})
        sempre->setEnabled(FLancamento.has_value());
}

void TFIPTULancamento::btProcessarClick()
{
    // The order of the test matters: IdLote can be read only once FLancamento is known to hold a
    // value. PodeExecutar gets the permission name and the lot, and a refusal ends the click
    // before any dialog opens.
    if (!FLancamento || !TFluxosIPTU::PodeExecutar(QStringLiteral("LAN_IPTU_LANC_PROC"), FLancamento->IdLote))
        return;
    TFIPTUProcessarLancamento dialogo(this);
    dialogo.id_lote = FLancamento->IdLote;
    dialogo.id_lancamento = FLancamento->IdLancamento;
    dialogo.exec();
    // Reloads whatever exec returned, so the status and buttons come from the database and not
    // from the dialog's result.
    Recarregar();
}

void TFIPTULancamento::btEmitirClick()
{
    // Same course as btProcessarClick, under the emission permission and with the emission dialog.
    if (!FLancamento || !TFluxosIPTU::PodeExecutar(QStringLiteral("LAN_IPTU_LANC_EMI"), FLancamento->IdLote))
        return;
    TFIPTUEmitirLancamentos dialogo(this);
    dialogo.id_lote = FLancamento->IdLote;
    dialogo.id_lancamento = FLancamento->IdLancamento;
    dialogo.exec();
    Recarregar();
}

void TFIPTULancamento::btCancelarClick()
{
    if (!FLancamento)
        return;
    // An emitted launch loses its emission, while one with another status is itself cancelled; for
    // "C" neither call is made. The reload follows in all three cases.
    if (FLancamento->Status == QLatin1String("E"))
        TFluxosIPTU::CancelarEmissaoLancamento(FLancamento->IdLote, FLancamento->IdLancamento);
    else if (FLancamento->Status != QLatin1String("C"))
        TFluxosIPTU::CancelarLancamento(FLancamento->IdLote, FLancamento->IdLancamento);
    Recarregar();
}

void TFIPTULancamento::btImprimirCarneClick()
{
    // Printing is followed by no reload, here and in the two print handlers below.
    if (FLancamento)
        TFuncoesImovel::ImprimirCarne(FLancamento->IdLote, FLancamento->IdLancamento);
}

void TFIPTULancamento::btBCIClick()
{
    // Uses IdImovel, the key of the property row the launch points to, not the CodigoImovel shown
    // in the header.
    if (FLancamento)
        TFuncoesImovel::ImprimirBCI(FLancamento->IdImovel);
}

void TFIPTULancamento::btMemoriaClick()
{
    // Unlike the BCI, the calculation report is asked for by launch, not by property.
    if (FLancamento)
        TFuncoesImovel::ImprimirMemoriaCalculoIPTU(FLancamento->IdLancamento);
}

void TFIPTULancamento::btExtratoClick()
{
    if (FLancamento)
        AbrirDAMsIPTU(QStringLiteral("ID_IMOVEL"), FLancamento->IdImovel);
}

void TFIPTULancamento::btVisualizarImovelClick()
{
    if (!FLancamento)
        return;
    // Stops before opening the editor when the launch's property row cannot be found.
    if (!GlobalContainer().Resolve<IImovelService>()->Find(QVariant(FLancamento->IdImovel)))
        return;
    // The editor runs its own event loop, during which this dialog may be destroyed. The QPointer
    // then turns null, and both uses below test it before touching the dialog. The two true
    // arguments keep the save on the loaded version's own row and make the form modal, so the
    // launch goes on pointing to the row that was edited.
    QPointer<TFIPTULancamento> self(this);
    // Modal, on the launch's own version.
    TFCadImovel::EditarImovel(
        FLancamento->IdImovel,
        [self] {
            // Runs when the form closes, with its own RunGuarded because the form calls it, not
            // the click handler.
            if (self)
                RunGuarded([self] { self->Recarregar(); });
        },
        true, true);
    // The form was modal: what it saved shows now.
    if (self)
        Recarregar();
}
