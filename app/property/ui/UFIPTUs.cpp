/*
 * Master and detail screen: a grid of IPTU batches above the launches of the selected batch, with
 * a legend of the batch's counts and a toolbar of batch operations. Signals from the batch grid
 * end in loteMudou, which refreshes the buttons and, when the batch id differs from the loaded
 * one, calls CarregarLancamentos to bind :id_lote and reload the lower grid. The batch grid is
 * registered and first loaded in showEvent, since CarregarLotes does nothing for an unregistered
 * view. Operations check the selected batch, delegate to TFluxosIPTU, TFuncoesImovel or a
 * replaceable dialog, then reload the grids they affect. FIdLoteSelecionar carries the selection
 * across a batch reload.
 */
#include "UFIPTUs.h"
#include "UDAMsIPTUTela.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Imovel.h"
#include "UFIPTULancamento.h"
#include "UFIPTUNovoLote.h"
#include "UFIPTUProgresso.h"
#include "UFImprimirDAMsIPTU.h"
#include "UFluxosIPTU.h"
#include "UFuncoes.Relatorios.h"
#include "UFuncoes.h"
#include "UFuncoesImovel.h"
#include "UMensagemUsuario.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Format.h"
#include "UFFiltroSimples.h"
#include "uCxGridManager.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

using namespace Tarvik;

namespace {

// Each of these holders keeps its dialog opener in a function-local static, built on first use,
// and returns it by reference. That reference is what lets the DefinirDialogo methods swap the
// opener while the calling code stays the same.
TFIPTUs::TAbrirDialogo &dialogoNovoLote()
{
    static TFIPTUs::TAbrirDialogo d = [](QWidget *p, int32_t, int32_t) {
        TFIPTUNovoLote dialogo(p);
        return dialogo.exec() == QDialog::Accepted;
    };
    return d;
}
TFIPTUs::TAbrirDialogo &dialogoProcessar()
{
    // The ids are set between construction and exec(), so the dialog already has them when it is
    // shown. The same order is used for the emission and launch dialogs.
    static TFIPTUs::TAbrirDialogo d = [](QWidget *p, int32_t lote, int32_t lancamento) {
        TFIPTUProcessarLancamento dialogo(p);
        dialogo.id_lote = lote;
        dialogo.id_lancamento = lancamento;
        return dialogo.exec() == QDialog::Accepted;
    };
    return d;
}
TFIPTUs::TAbrirDialogo &dialogoEmitir()
{
    static TFIPTUs::TAbrirDialogo d = [](QWidget *p, int32_t lote, int32_t lancamento) {
        TFIPTUEmitirLancamentos dialogo(p);
        dialogo.id_lote = lote;
        dialogo.id_lancamento = lancamento;
        return dialogo.exec() == QDialog::Accepted;
    };
    return d;
}
TFIPTUs::TAbrirDialogo &dialogoLancamento()
{
    // Viewing has no accepted or rejected outcome, so this opener reports true however the dialog
    // was closed.
    static TFIPTUs::TAbrirDialogo d = [](QWidget *p, int32_t, int32_t lancamento) {
        TFIPTULancamento dialogo(p);
        dialogo.id_lancamento = lancamento;
        dialogo.exec();
        return true;
    };
    return d;
}
TFIPTUs::TAbrirDialogo &dialogoDAMs()
{
    static TFIPTUs::TAbrirDialogo d = [](QWidget *p, int32_t, int32_t) {
        TFImprimirDAMsIPTU dialogo(p);
        return dialogo.exec() == QDialog::Accepted;
    };
    return d;
}

// Style name for the batch's status cell. Every value other than CANCELADO, a null included, gets
// the launched style, which mirrors the two-way CASE in SqlLotes.
QString estiloLote(const QVariant &AValor)
{
    return AValor.toString() == QLatin1String("CANCELADO") ? QStringLiteral("stDocumentoCancelado")
                                                           : QStringLiteral("stDocumentoLancado");
}

// The words compared here have to stay equal to those the CASE in SqlLancamentos produces. A
// status outside the list yields an empty style name.
QString estiloLancamento(const QVariant &AValor)
{
    const QString s = AValor.toString();
    if (s == QLatin1String("NOVO"))
        return QStringLiteral("stIPTUNovo");
    if (s == QLatin1String("PROCESSADO"))
        return QStringLiteral("stIPTUProcessado");
    if (s == QLatin1String("EMITIDO"))
        return QStringLiteral("stIPTUEmitido");
    if (s == QLatin1String("ISENTO"))
        return QStringLiteral("stIPTUIsento");
    if (s == QLatin1String("INCONSISTENTE"))
        return QStringLiteral("stIPTUInconsistente");
    if (s == QLatin1String("CANCELADO"))
        return QStringLiteral("stIPTUCancelado");
    return QString();
}

// One count of the batch's row, on the counters' worker (its own connection).
int32_t contagemDoLote(int32_t AIdLote, const QString &ACampo)
{
    // With no batch selected the id is 0 or less, and the count is answered without touching the
    // database.
    if (AIdLote <= 0)
        return 0;
    // Connection and query are obtained inside the call, so nothing is shared with the queries
    // that feed the grids.
    const IQueryPtr q = TFireDacQuery::New(GlobalContainer().Resolve<IDBConnection>());
    // A column name cannot be bound as a parameter, so it is put into the text with arg(); ACampo
    // must therefore come from the fixed names of the legend table, never from user input. With
    // QTD_NOVO the text reads select coalesce(QTD_NOVO, 0), and the id is still bound.
    q->SQL() << QStringLiteral("select coalesce(%1, 0) from tb_iptu_lotes where id_lote = :id").arg(ACampo);
    q->setParamValue(QStringLiteral("id"), AIdLote);
    q->Open();
    // A batch deleted in the meantime returns no row and counts as 0, just as a null column does
    // through coalesce.
    const int32_t n = q->getDataset().Eof() ? 0 : q->Fields()[0].Value().toInt();
    q->Close();
    return n;
}

} // namespace

// The replacement is shared by all TFIPTUs instances and stays until it is replaced again. It must
// be callable: an empty std::function would throw when the matching operation invokes it.
void TFIPTUs::DefinirDialogoNovoLote(TAbrirDialogo A) { dialogoNovoLote() = std::move(A); }
void TFIPTUs::DefinirDialogoProcessar(TAbrirDialogo A) { dialogoProcessar() = std::move(A); }
void TFIPTUs::DefinirDialogoEmitir(TAbrirDialogo A) { dialogoEmitir() = std::move(A); }
void TFIPTUs::DefinirDialogoLancamento(TAbrirDialogo A) { dialogoLancamento() = std::move(A); }
void TFIPTUs::DefinirDialogoDAMs(TAbrirDialogo A) { dialogoDAMs() = std::move(A); }

QString TFIPTUs::SqlLotes()
{
    // The CASE literals differ in length, and a database may pad the shorter one with blanks to a
    // common width; trim keeps the words equal to the ones estiloLote compares. The raw STATUS is
    // selected as well because loteAtivo tests the code, not the description.
    return QStringLiteral(
        "select trim(case when l.status = 'C' then 'CANCELADO' else 'LANÇADO' end) as STATUS_DESCRICAO, "
        "l.ID_LOTE, l.DATA_EXERCICIO, l.DATA_LANCAMENTO, l.DATA_VENCIMENTO_COTA_UNICA, l.DATA_VENCIMENTO_1A_PARCELA, "
        "l.DATA_VENCIMENTO_2A_PARCELA, l.DATA_VENCIMENTO_3A_PARCELA, l.STATUS, l.STATUS_DATAHORA, l.STATUS_USUARIO, "
        "l.DESCRICAO, "
        "(select * from localizacao_cartografica(l.faixa_inicial_distrito, l.faixa_inicial_setor, l.faixa_inicial_quadra, "
        "l.faixa_inicial_lote, l.faixa_inicial_unidade)) as FAIXA1, "
        "(select * from localizacao_cartografica(l.faixa_final_distrito, l.faixa_final_setor, l.faixa_final_quadra, "
        "l.faixa_final_lote, l.faixa_final_unidade)) as FAIXA2, "
        "l.QTD_LANCAMENTOS, l.VALOR_PROCESSADO, l.VALOR_EMITIDO, l.VALOR_ISENTO, l.QTD_NOVO, l.QTD_PROCESSADO, "
        "l.QTD_EMITIDO, l.QTD_INCONSISTENTE, l.QTD_ISENTO, l.QTD_CANCELADO\n"
        "from tb_iptu_lotes l");
}

QString TFIPTUs::SqlLancamentos()
{
    // The inner joins leave out a launch whose batch or property row is missing, while the left
    // joins keep a launch without street, district or factor and give null there. TSU_VALOR adds
    // four charges with nulls taken as 0: 10, null, 5 and null make 15, where a plain sum would be
    // null. The :id_lote parameter has to be bound before the query is opened.
    return QStringLiteral(
        "select trim(case l.status when 'N' then 'NOVO' when 'P' then 'PROCESSADO' when 'Z' then 'ISENTO' "
        "when 'I' then 'INCONSISTENTE' when 'E' then 'EMITIDO' when 'C' then 'CANCELADO' else '' end) as STATUS_DESCRICAO, "
        "ocu.descricao as OCUPACAO, fl.descricao as FATOR_LOCALIZACAO, ") +
           TFuncoes::SqlLocalizacaoCartografica(QStringLiteral("i")) +
           QStringLiteral(" as LOCALIZACAO_CARTOGRAFICA, "
        "i.INSCRICAO_DISTRITO, i.INSCRICAO_SETOR, i.INSCRICAO_QUADRA, i.INSCRICAO_LOTE, i.INSCRICAO_UNIDADE, "
        "i.PROPRIETARIO_TIPO, i.PROPRIETARIO_CPF_CNPJ, i.PROPRIETARIO_NOME, "
        "l.ID_LANCAMENTO, l.ID_LOTE, l.ID_CONTRIBUINTE, l.ID_IMOVEL, i.CODIGO as CODIGO_IMOVEL, "
        "l.STATUS as LANCAMENTO_STATUS, l.STATUS_DATAHORA, l.STATUS_USUARIO, l.STATUS_MOTIVO, "
        "l.SEQUENCIAL_PROCESSAMENTO, l.QTD_PARCELAS, l.ISENTO_IPTU, l.ISENTO_TSU, l.VVT_VALOR, l.VVE_VALOR, "
        "l.VVI_VALOR, l.IPTU_ID, l.TCL_ID, l.TCC_ID, l.TIP_ID, l.TLP_ID, l.IPTU_VALOR, l.IPTU_VALOR_ORIGINAL, "
        "l.IPTU_VALOR_TOTAL, l.TCL_VALOR, l.TCC_VALOR, l.TIP_VALOR, l.TLP_VALOR, "
        "coalesce(l.tcl_valor, 0) + coalesce(l.tcc_valor, 0) + coalesce(l.tip_valor, 0) + coalesce(l.tlp_valor, 0) "
        "as TSU_VALOR, "
        "i.LOGRADOURO_ID, upper(lgt.descricao) as LOGRADOURO_TIPO, lg.descricao as I_ENDERECO, i.LOGRADOURO_NUMERO, "
        "i.LOGRADOURO_CEP, b.descricao as BAIRRO, c.descricao as CIDADE, c.uf as UF\n"
        "from tb_iptu_lancamentos l\n"
        "  inner join tb_iptu_lotes lt on (lt.id_lote = l.id_lote)\n"
        "  inner join tb_imovel i on (i.id = l.id_imovel)\n"
        "  left join tb_fator_localizacao fl on (fl.id_fator_localizacao = i.id_fator_localizacao)\n"
        "  left join ti_fator_itens ocu on (ocu.id_item = i.fator_ocupacao)\n"
        "  left join tb_logradouro lg on (lg.id_logradouro = i.logradouro_id)\n"
        "  left join tb_logradouro_tipo lgt on (lgt.id_tipo_logradouro = lg.id_logradouro_tipo)\n"
        "  left join tc_cidade c on (c.id_cidade = lg.id_cidade)\n"
        "  left join tb_bairro b on (b.id_bairro = i.logradouro_id_bairro)\n"
        "where l.id_lote = :id_lote");
}

TFIPTUs::TFIPTUs(QWidget *AParent)
    : TFTarvikUIBaseLista(QStringLiteral("IPTU - Imposto Predial e Territorial Urbano"), QStringLiteral("FIPTUs"), AParent)
{
    // ---- Batches ----
    FGridLotes = new TGridView(this);
    FGridLotes->setObjectName(QStringLiteral("gridLotes"));
    viewLotes()->setObjectName(QStringLiteral("viewLotes"));
    viewLotes()->SetFormName(QStringLiteral("FIPTUs"));
    FGridLotes->Table()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The batches have a query object of their own, apart from the one the base class uses for the
    // launches.
    FQueryLotes = TFireDacQuery::New(GlobalContainer().Resolve<IDBConnection>());
    FQueryLotes->SQL() << SqlLotes();
    viewLotes()->SetDataSet(FQueryLotes);
    const auto colunaLote = [this](const QString &AField, const QString &ACaption, int ALargura, TFieldKind AKind,
                                   bool AVisivel = true) {
        // Only money columns get a format, with a thousands separator and two decimals; the others
        // pass an empty one.
        QString formato;
        if (AKind == TFieldKind::fkNumeric)
            formato = QStringLiteral("#,0.00");
        // The column's name is the view name plus the field, so DATA_EXERCICIO becomes
        // viewLotesDATA_EXERCICIO. The initial order in showEvent refers to columns by these
        // names, so the two must change together.
        TGridColumn c(QStringLiteral("viewLotes") + AField, AField, ACaption, -1, ALargura, formato, AKind);
        c.Visible = AVisivel;
        if (AField == QLatin1String("STATUS_DESCRICAO"))
            c.StyleRule = estiloLote;
        return FGridLotes->AddColumn(c);
    };
    colunaLote(QStringLiteral("STATUS_DESCRICAO"), QStringLiteral("SITUAÇÃO"), 85, TFieldKind::fkText);
    colunaLote(QStringLiteral("ID_LOTE"), QStringLiteral("LOTE"), 100, TFieldKind::fkInteger);
    colunaLote(QStringLiteral("DATA_EXERCICIO"), QStringLiteral("EXERCÍCIO"), 140, TFieldKind::fkDate);
    colunaLote(QStringLiteral("DATA_LANCAMENTO"), QStringLiteral("DATA LANÇAMENTO"), 185, TFieldKind::fkDate);
    colunaLote(QStringLiteral("DATA_VENCIMENTO_COTA_UNICA"), QStringLiteral("VENCIMENTO COTA ÚNICA"), 185, TFieldKind::fkDate);
    colunaLote(QStringLiteral("DATA_VENCIMENTO_1A_PARCELA"), QStringLiteral("VENCIMENTO 1A PARCELA"), 185, TFieldKind::fkDate);
    colunaLote(QStringLiteral("DATA_VENCIMENTO_2A_PARCELA"), QStringLiteral("VENCIMENTO 2A PARCELA"), 185, TFieldKind::fkDate);
    colunaLote(QStringLiteral("DATA_VENCIMENTO_3A_PARCELA"), QStringLiteral("VENCIMENTO 3A PARCELA"), 185, TFieldKind::fkDate);
    // Hidden, but it must stay in the grid: loteAtivo reads STATUS through ValorLote, which finds
    // a value only by way of its column.
    colunaLote(QStringLiteral("STATUS"), QStringLiteral("STATUS"), 50, TFieldKind::fkText, false);
    colunaLote(QStringLiteral("STATUS_DATAHORA"), QStringLiteral("DATA/HORA"), 150, TFieldKind::fkDateTime);
    colunaLote(QStringLiteral("STATUS_USUARIO"), QStringLiteral("USUÁRIO"), 90, TFieldKind::fkText);
    colunaLote(QStringLiteral("DESCRICAO"), QStringLiteral("DESCRIÇÃO"), 220, TFieldKind::fkText);
    colunaLote(QStringLiteral("FAIXA1"), QStringLiteral("FAIXA INICIAL"), 185, TFieldKind::fkText);
    colunaLote(QStringLiteral("FAIXA2"), QStringLiteral("FAIXA FINAL"), 185, TFieldKind::fkText);
    colunaLote(QStringLiteral("QTD_LANCAMENTOS"), QStringLiteral("QTD LANÇAMENTOS"), 140, TFieldKind::fkInteger);
    colunaLote(QStringLiteral("VALOR_PROCESSADO"), QStringLiteral("VALOR PROCESSADO"), 145, TFieldKind::fkNumeric);
    colunaLote(QStringLiteral("VALOR_EMITIDO"), QStringLiteral("VALOR EMITIDO"), 125, TFieldKind::fkNumeric);
    colunaLote(QStringLiteral("VALOR_ISENTO"), QStringLiteral("VALOR ISENTO"), 120, TFieldKind::fkNumeric);
    // Moving to another row loads that batch's launches. The same handler also runs after the
    // count, page and locate signals below, and loteMudou itself drops the repeats.
    connect(FGridLotes, &TGridView::currentRowChanged, this, [this] { Executar([this] { loteMudou(); }); });
    connect(FGridLotes->Model(), &TListingModel::countLoaded, this, [this] {
        // The first row is chosen only when nothing is current and no batch is waiting to be
        // located. Without the FIdLoteSelecionar test, a reload would jump to row 0 before
        // CarregarLotes could return to the user's batch.
        if (FGridLotes->Model()->rowCount() > 0 && FGridLotes->CurrentRow() < 0 && FIdLoteSelecionar <= 0)
            FGridLotes->SetCurrentRow(0);
        Executar([this] { loteMudou(); });
    });
    // A page's rows come after the count: the current batch is known only then.
    connect(FGridLotes->Model(), &TListingModel::pageLoaded, this, [this] {
        if (FGridLotes->Model()->rowCount() > 0 && FGridLotes->CurrentRow() < 0 && FIdLoteSelecionar <= 0)
            FGridLotes->SetCurrentRow(0);
        Executar([this] { loteMudou(); });
    });
    // A negative row means the wanted batch is not in the list, for instance because a filter now
    // excludes it. The first batch is then taken, so that a list with rows does not stay without a
    // selection.
    connect(FGridLotes->Model(), &TListingModel::located, this, [this](int row) {
        if (row < 0 && FGridLotes->Model()->rowCount() > 0)
            FGridLotes->SetCurrentRow(0);
        Executar([this] { loteMudou(); });
    });

    // ---- Launches (the base's grid) ----
    SetSQLQuery(SqlLancamentos());
    DefinirCampoId(QStringLiteral("ID_LANCAMENTO"));
    // Bound to an id that matches no batch, so the launch grid is empty until a batch is selected.
    view()->DataSet()->setParamValue(QStringLiteral("id_lote"), -1);
    const QString dinheiro = QStringLiteral("#,0.00");
    const int lancamento = AdicionarBanda(QStringLiteral("LANÇAMENTO"));
    Coluna(QStringLiteral("STATUS_DESCRICAO"), QStringLiteral("SITUAÇÃO"), lancamento, 105, estiloLancamento);
    Coluna(QStringLiteral("ID_LANCAMENTO"), QStringLiteral("LANÇAMENTO"), lancamento, 135, TFieldKind::fkInteger);
    Coluna(QStringLiteral("ID_LOTE"), QStringLiteral("LOTE"), lancamento, 55, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("CODIGO_IMOVEL"), QStringLiteral("INSCRIÇÃO"), lancamento, 100, TFieldKind::fkInteger);
    Coluna(QStringLiteral("ID_IMOVEL"), QStringLiteral("CÓDIGO DA VERSÃO"), lancamento, 80, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("SEQUENCIAL_PROCESSAMENTO"), QStringLiteral("PROCESSAMENTO"), lancamento, 95, TFieldKind::fkInteger, {},
           false);
    const int localizacao = AdicionarBanda(QStringLiteral("LOCALIZAÇÃO CARTOGRÁFICA"));
    Coluna(QStringLiteral("LOCALIZACAO_CARTOGRAFICA"), QStringLiteral("LOCALIZAÇÃO CARTOGRÁFICA"), localizacao, 235);
    // The separate parts of the cartographic location are hidden columns; the joined text in
    // LOCALIZACAO_CARTOGRAFICA is the one shown.
    const QList<QPair<QString, QString>> partes = {{QStringLiteral("INSCRICAO_DISTRITO"), QStringLiteral("DISTRITO")},
                                                   {QStringLiteral("INSCRICAO_SETOR"), QStringLiteral("SETOR")},
                                                   {QStringLiteral("INSCRICAO_QUADRA"), QStringLiteral("QUADRA")},
                                                   {QStringLiteral("INSCRICAO_LOTE"), QStringLiteral("LOTE")},
                                                   {QStringLiteral("INSCRICAO_UNIDADE"), QStringLiteral("UNIDADE")}};
    for (const auto &[campo, titulo] : partes)
        Coluna(campo, titulo, localizacao, 60, TFieldKind::fkInteger, {}, false);
    const int proprietario = AdicionarBanda(QStringLiteral("PROPRIETÁRIO"));
    Coluna(QStringLiteral("ID_CONTRIBUINTE"), QStringLiteral("CÓDIGO"), proprietario, 60, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("PROPRIETARIO_TIPO"), QStringLiteral("TIPO"), proprietario, 45, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("PROPRIETARIO_CPF_CNPJ"), QStringLiteral("CPF/CNPJ"), proprietario, 130, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("PROPRIETARIO_NOME"), QStringLiteral("NOME DO PROPRIETÁRIO"), proprietario, 250);
    const int calculo = AdicionarBanda(QStringLiteral("CÁLCULO DO IPTU"));
    Coluna(QStringLiteral("IPTU_VALOR_TOTAL"), QStringLiteral("TOTAL IPTU"), calculo, 105, TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("TSU_VALOR"), QStringLiteral("TSU"), calculo, 85, TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("IPTU_VALOR"), QStringLiteral("IPTU"), calculo, 85, TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("IPTU_VALOR_ORIGINAL"), QStringLiteral("IPTU ANTES DO MÍNIMO"), calculo, 95, TFieldKind::fkNumeric,
           dinheiro, false);
    Coluna(QStringLiteral("QTD_PARCELAS"), QStringLiteral("PARCELAS"), calculo, 65, TFieldKind::fkInteger, {}, false);
    Coluna(QStringLiteral("ISENTO_IPTU"), QStringLiteral("ISENTO IPTU"), calculo, 105);
    Coluna(QStringLiteral("ISENTO_TSU"), QStringLiteral("ISENTO TSU"), calculo, 100);
    Coluna(QStringLiteral("VVT_VALOR"), QStringLiteral("VVT"), calculo, 95, TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("VVE_VALOR"), QStringLiteral("VVE"), calculo, 95, TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("VVI_VALOR"), QStringLiteral("VVI"), calculo, 95, TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("TCL_VALOR"), QStringLiteral("TCL"), calculo, 75, TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("TCC_VALOR"), QStringLiteral("TCC"), calculo, 75, TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("TIP_VALOR"), QStringLiteral("TIP"), calculo, 75, TFieldKind::fkNumeric, dinheiro);
    Coluna(QStringLiteral("TLP_VALOR"), QStringLiteral("TLP"), calculo, 75, TFieldKind::fkNumeric, dinheiro);
    // section('_', 0, 0) keeps the text before the first underscore, so TCL_ID gets the caption
    // RECEITA TCL. These are the ids that go with the values above, hidden by default.
    for (const char *receita : {"IPTU_ID", "TCL_ID", "TCC_ID", "TIP_ID", "TLP_ID"})
        Coluna(QString::fromLatin1(receita), QStringLiteral("RECEITA ") + QString::fromLatin1(receita).section('_', 0, 0),
               calculo, 70, TFieldKind::fkInteger, {}, false);
    const int endereco = AdicionarBanda(QStringLiteral("ENDEREÇO DO IMÓVEL"));
    Coluna(QStringLiteral("LOGRADOURO_ID"), QStringLiteral("CÓD. LOGRADOURO"), endereco, 70, TFieldKind::fkInteger);
    Coluna(QStringLiteral("LOGRADOURO_TIPO"), QStringLiteral("TIPO"), endereco, 70);
    Coluna(QStringLiteral("I_ENDERECO"), QStringLiteral("LOGRADOURO"), endereco, 200);
    Coluna(QStringLiteral("LOGRADOURO_NUMERO"), QStringLiteral("NÚMERO"), endereco, 60);
    Coluna(QStringLiteral("LOGRADOURO_CEP"), QStringLiteral("CEP"), endereco, 75);
    Coluna(QStringLiteral("BAIRRO"), QStringLiteral("BAIRRO"), endereco, 130);
    Coluna(QStringLiteral("CIDADE"), QStringLiteral("CIDADE"), endereco, 120);
    Coluna(QStringLiteral("UF"), QStringLiteral("UF"), endereco, 35);
    Coluna(QStringLiteral("OCUPACAO"), QStringLiteral("OCUPAÇÃO"), endereco, 110);
    Coluna(QStringLiteral("FATOR_LOCALIZACAO"), QStringLiteral("FATOR LOCALIZAÇÃO"), endereco, 130);
    const int alteracao = AdicionarBanda(QStringLiteral("ÚLTIMA ALTERAÇÃO"));
    Coluna(QStringLiteral("LANCAMENTO_STATUS"), QStringLiteral("STATUS"), alteracao, 50, TFieldKind::fkText, {}, false);
    Coluna(QStringLiteral("STATUS_DATAHORA"), QStringLiteral("DATA/HORA"), alteracao, 130, TFieldKind::fkDateTime);
    Coluna(QStringLiteral("STATUS_USUARIO"), QStringLiteral("USUÁRIO"), alteracao, 90);
    Coluna(QStringLiteral("STATUS_MOTIVO"), QStringLiteral("MOTIVO"), alteracao, 250);
    // Launches are listed by ascending id unless the user sorts them otherwise.
    AddOrder(QStringLiteral("ID_LANCAMENTO"), odAscending);

    // ---- Legend: the selected batch's counts ----
    const struct {
        // Each entry ties a counter's name and caption to a column of tb_iptu_lotes. The %1 in the
        // caption is the place for the count.
        const char *Nome, *Formato, *Campo;
        QColor Cor;
    } legenda[] = {{"lbNovo", "Novo = %1", "QTD_NOVO", QColor(0, 128, 192)},
                   {"lbProcessado", "Processado = %1", "QTD_PROCESSADO", QColor(0, 128, 0)},
                   {"lbEmitido", "Emitido = %1", "QTD_EMITIDO", QColor(0, 255, 0)},
                   {"lbInconsistente", "Inconsistente = %1", "QTD_INCONSISTENTE", QColor(255, 255, 0)},
                   {"lbIsento", "Isento = %1", "QTD_ISENTO", QColor(255, 0, 255)},
                   {"lbCancelado", "Cancelado = %1", "QTD_CANCELADO", QColor(255, 0, 0)}};
    // The column name is copied into campo because the callback outlives this loop and the local
    // table. The callback ignores the listing's SQL, so the legend shows the totals stored on the
    // whole batch, not those of the filtered launches. It reads the id from FIdLoteLegenda and not
    // from the grid, since widgets may not be used from a worker thread.
    for (const auto &item : legenda) {
        const QString campo = QString::fromLatin1(item.Campo);
        AdicionarContador(QString::fromLatin1(item.Nome), QString::fromUtf8(item.Formato), item.Cor,
                          [this, campo](const TListingSql &) { return contagemDoLote(FIdLoteLegenda.load(), campo); });
    }

    // ---- Toolbar ----
    bt_relatorios = AdicionarBotao(QStringLiteral("bt_relatorios"), QStringLiteral("&Relatórios"), [] {}, true);
    bt_dams_iptu = AdicionarBotao(QStringLiteral("bt_dams_iptu"), QStringLiteral("DAMs de IPTU"), [this] { DAMsDeIPTU(); }, true);
    bt_cancelar_emissao = AdicionarBotao(QStringLiteral("bt_cancelar_emissao"), QStringLiteral("Cancelar Emissão"),
                                         [this] { CancelarEmissao(); });
    bt_novo_lote = AdicionarBotao(QStringLiteral("bt_novo_lote"), QStringLiteral("&Novo Lote"), [this] { NovoLote(); });
    bt_cancelar_lote = AdicionarBotao(QStringLiteral("bt_cancelar_lote"), QStringLiteral("&Cancelar Lote"),
                                      [this] { CancelarLote(); });
    bt_ver_lancamento = AdicionarBotao(QStringLiteral("bt_ver_lancamento"), QStringLiteral("&Ver Lançamento"),
                                       [this] { VerLancamento(); });
    bt_processar = AdicionarBotao(QStringLiteral("bt_processar"), QStringLiteral("&Processar IPTU"), [this] { ProcessarIPTU(); });
    bt_emitir = AdicionarBotao(QStringLiteral("bt_emitir"), QStringLiteral("&Emitir IPTU"), [this] { EmitirIPTU(); });
    bt_imprimir = AdicionarBotao(QStringLiteral("bt_imprimir"), QStringLiteral("&Imprimir IPTU"), [] {}, true);
    bt_filtrar = AdicionarBotao(QStringLiteral("bt_filtrar"), QStringLiteral("&Filtrar Lançamentos"), [this] { AbrirFiltro(); },
                                true);
    bt_atualizar_vencimentos = AdicionarBotao(QStringLiteral("bt_atualizar_vencimentos"),
                                              QStringLiteral("&Atualizar Vencimentos do Lote"),
                                              [this] { AtualizarVencimentos(); });
    // A minimum width of zero removes any larger minimum set before, which lets the long row of
    // buttons fit a narrower window.
    for (QPushButton *b : {bt_relatorios, bt_dams_iptu, bt_cancelar_emissao, bt_novo_lote, bt_cancelar_lote,
                           bt_ver_lancamento, bt_processar, bt_emitir, bt_imprimir, bt_filtrar, bt_atualizar_vencimentos})
        b->setMinimumWidth(0);

    // Adds a menu entry whose action runs inside Executar, like the grid handlers. The action is
    // captured by value because it has to survive the end of the constructor.
    const auto item = [this](QMenu *AMenu, const QString &ANome, const QString &ACaption, std::function<void()> AAcao) {
        QAction *a = AMenu->addAction(ACaption);
        a->setObjectName(ANome);
        connect(a, &QAction::triggered, this, [AAcao] { Executar(AAcao); });
        return a;
    };
    MenuRelatorios = new QMenu(this);
    MenuRelatorios->setObjectName(QStringLiteral("MenuRelatorios"));
    // This report and the preliminary one depend only on the batch's exercise date, so a selected
    // batch is enough and no launch is needed. Without the guard, an empty selection would pass an
    // invalid date.
    MenuTabelaParametros = item(MenuRelatorios, QStringLiteral("MenuTabelaParametros"), QStringLiteral("Tabela de Parâmetros"),
                                [this] {
                                    if (possuiLote())
                                        TFuncoesImovel::ImprimirParametrosIPTU(ValorLote(QStringLiteral("DATA_EXERCICIO")).toDate());
                                });
    MenuRelatorios->addSeparator();
    MenuRelatorioPrevio = item(MenuRelatorios, QStringLiteral("MenuRelatorioPrevio"), QStringLiteral("Relatório Prévio"), [this] {
        if (possuiLote())
            TFuncoesImovel::ImprimirRelatorioPrevio(ValorLote(QStringLiteral("DATA_EXERCICIO")).toDate());
    });
    // Takes the batch id from the current launch row, not from the batch grid. The hidden ID_LOTE
    // column among the launches serves this.
    const auto loteDaLinha = [this] { return ValorAtual(QStringLiteral("ID_LOTE")).toInt(); };
    MenuCadastroImobiliario = item(MenuRelatorios, QStringLiteral("MenuCadastroImobiliario"),
                                   QStringLiteral("Relatório de Cadastro Imobiliário"),
                                   [loteDaLinha] { TFuncoesImovel::ImprimirCadastroImobiliario(loteDaLinha()); });
    MenuImoveisIsentos = item(MenuRelatorios, QStringLiteral("MenuImoveisIsentos"), QStringLiteral("Relatório de Imóveis Isentos"),
                              [loteDaLinha] { TFuncoesImovel::ImprimirImoveisIsentos(loteDaLinha()); });
    MenuRelatorioProprietario = item(MenuRelatorios, QStringLiteral("MenuRelatorioProprietario"),
                                     QStringLiteral("Relatório por Proprietário"),
                                     [loteDaLinha] { TFuncoesImovel::ImprimirRelatorioProprietario(loteDaLinha()); });
    MenuRelatorioLogradouros = item(MenuRelatorios, QStringLiteral("MenuRelatorioLogradouros"),
                                    QStringLiteral("Relatório de Logradouros"), [] { TFuncoesRelatorios::ImprimirLogradouros(); });
    MenuRelatorioBairros = item(MenuRelatorios, QStringLiteral("MenuRelatorioBairros"), QStringLiteral("Relatório de Bairros"),
                                [] { TFuncoesRelatorios::ImprimirBairros(); });
    MenuRelatorios->addSeparator();
    MenuCarnes = item(MenuRelatorios, QStringLiteral("MenuCarnes"), QStringLiteral("Carnês de IPTU"), [this] { ImprimirCarnes(); });
    // Wraps the reports that make sense only for issued launches. The service is asked at the
    // moment of the click, so the answer does not depend on what the grid last loaded. No return
    // follows the warning, so stopping there relies on ERecusa::Aviso not coming back.
    const auto comEmitidos = [this](const std::function<void(int32_t)> &AImprimir) {
        const int32_t lote = IdLoteAtual();
        if (!GlobalContainer().Resolve<IIptuLoteService>()->LotePossuiLancamentosEmitidos(lote))
            ERecusa::Aviso(QStringLiteral("O lote não possui lançamentos emitidos!"));
        AImprimir(lote);
    };
    // comEmitidos is copied into the lambda, and it holds nothing but the form's pointer, so it
    // stays valid after the constructor ends. The printing function is passed as a pointer and
    // receives the batch id.
    MenuProtocoloEntrega = item(MenuRelatorios, QStringLiteral("MenuProtocoloEntrega"),
                                QStringLiteral("Protocolo de Entrega de DAM's"),
                                [comEmitidos] { comEmitidos(&TFuncoesImovel::ImprimirProtocoloEntrega); });
    MenuRolBaixas = item(MenuRelatorios, QStringLiteral("MenuRolBaixas"), QStringLiteral("Rol de Baixas"),
                         [comEmitidos] { comEmitidos(&TFuncoesImovel::ImprimirRelatorioBaixas); });
    MenuRelatorios->addSeparator();
    MenuMemoriaCalculo = item(MenuRelatorios, QStringLiteral("MenuMemoriaCalculo"), QStringLiteral("Memória de Cálculo do IPTU"),
                              [this] {
                                  if (PossuiRegistros())
                                      TFuncoesImovel::ImprimirMemoriaCalculoIPTU(
                                          ValorAtual(QStringLiteral("ID_LANCAMENTO")).toInt());
                              });
    bt_relatorios->setMenu(MenuRelatorios);
    // The entries are enabled again each time the menu opens, since launches may have arrived or
    // gone since the last refresh.
    connect(MenuRelatorios, &QMenu::aboutToShow, this, [this] { AtualizarMenuRelatorios(); });

    MenuImprimir = new QMenu(this);
    MenuImprimir->setObjectName(QStringLiteral("MenuImprimir"));
    MenuImprimirCarnes = item(MenuImprimir, QStringLiteral("MenuImprimirCarnes"), QStringLiteral("Carnês de IPTU"),
                              [this] { ImprimirCarnes(); });
    MenuImprimirDAMs = item(MenuImprimir, QStringLiteral("MenuImprimirDAMs"), QStringLiteral("DAMs de IPTU"),
                            [this] { ImprimirDAMs(); });
    bt_imprimir->setMenu(MenuImprimir);

    // ---- Layout: batches over launches ----
    auto *principal = qobject_cast<QVBoxLayout *>(layout());
    // The index has to be read before the grid is removed; afterwards indexOf would give -1 and
    // the splitter would land at the end of the layout.
    const int posicao = principal->indexOf(grid());
    principal->removeWidget(grid());
    auto *divisor = new QSplitter(Qt::Vertical, this);
    divisor->setObjectName(QStringLiteral("spLotesLancamentos"));
    // Puts a bold title above a grid in a new pane. Adding the grid to the pane's layout also
    // gives it the pane as its parent.
    const auto painel = [divisor](const QString &ATitulo, QWidget *AGrade) {
        auto *p = new QWidget(divisor);
        auto *l = new QVBoxLayout(p);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(2);
        auto *titulo = new QLabel(ATitulo, p);
        QFont fonte = titulo->font();
        fonte.setBold(true);
        titulo->setFont(fonte);
        l->addWidget(titulo);
        l->addWidget(AGrade, 1);
        divisor->addWidget(p);
    };
    painel(QStringLiteral("Exercícios / Lotes"), FGridLotes);
    painel(QStringLiteral("Lançamentos"), grid());
    // The indexes follow the order of the two painel calls. Extra height is shared one part to the
    // batches and two to the launches.
    divisor->setStretchFactor(0, 1);
    divisor->setStretchFactor(1, 2);
    principal->insertWidget(posicao, divisor, 1);

    // No batch is loaded yet, so the batch buttons start disabled.
    AtualizarBotoesLote();
}

TFIPTUs::~TFIPTUs()
{
    // A form that was never shown never registered its view, so there is nothing to undo.
    if (FRegistrado)
        TcxGridManager::GetInstance().UnRegisterView(viewLotes());
}

TListingView *TFIPTUs::viewLotes() const { return FGridLotes->Listing(); }

// Value of a field in the current batch row. It is null when no row is current or when the field
// has no column in viewLotes, even if SqlLotes selects it. A field read through here therefore
// needs a colunaLote entry, visible or not.
QVariant TFIPTUs::ValorLote(const QString &AFieldName) const
{
    const int coluna = viewLotes()->ColumnByField(AFieldName);
    return coluna < 0 || FGridLotes->CurrentRow() < 0 ? QVariant() : FGridLotes->CurrentValue(coluna);
}

// A null value converts to 0, which is why ids of 0 or less stand for "no batch" throughout the
// form.
int32_t TFIPTUs::IdLoteAtual() const { return ValorLote(QStringLiteral("ID_LOTE")).toInt(); }

bool TFIPTUs::possuiLote() const { return IdLoteAtual() > 0; }

// True for a selected batch whose code is not C. The code is trimmed first so that a blank-padded
// column still compares equal.
bool TFIPTUs::loteAtivo() const
{
    return possuiLote() && ValorLote(QStringLiteral("STATUS")).toString().trimmed() != QLatin1String("C");
}

void TFIPTUs::showEvent(QShowEvent *AEvent)
{
    // Done on the first show only. The view has to be registered before CarregarLotes, which
    // returns early otherwise, and the order is set before the load so that the first SQL already
    // contains it. The newest exercise comes first, then the newest launch date, and the batch id
    // settles equal dates.
    if (!FRegistrado) {
        FRegistrado = true;
        TcxGridManager &manager = TcxGridManager::GetInstance();
        manager.RegisterView(viewLotes(), [this] { CarregarLotes(); }, TViewOptions{voIncSearchDisabled, voGroupDisabled});
        manager.AddOrder(viewLotes(), {ROrderInfo(QStringLiteral("viewLotesDATA_EXERCICIO"), odDescending),
                                       ROrderInfo(QStringLiteral("viewLotesDATA_LANCAMENTO"), odDescending),
                                       ROrderInfo(QStringLiteral("viewLotesID_LOTE"), odDescending)});
        CarregarLotes();
    }
    TFTarvikUIBaseLista::showEvent(AEvent);
}

void TFIPTUs::CarregarLotes()
{
    if (!TcxGridManager::GetInstance().IsRegistered(viewLotes()))
        return;
    const IDBConnectionPtr conexao = FQueryLotes->Connection();
    // Ends the open transaction so that the reload does not go on reading inside an old one, where
    // changes committed elsewhere could stay hidden.
    if (conexao && conexao->InTransaction())
        conexao->Commit();
    // Remembers the current batch before Open, because the grid's signal handlers test
    // FIdLoteSelecionar. If nothing is current, an id still pending is kept.
    const int32_t atual = IdLoteAtual();
    if (atual > 0)
        FIdLoteSelecionar = atual;
    FGridLotes->Open(TcxGridManager::GetInstance().getSQL(viewLotes()));
    // The pending id is cleared once the search has been requested; left set, it would keep the
    // handlers from selecting the first row later on.
    if (FIdLoteSelecionar > 0) {
        FGridLotes->Locate(QStringLiteral("ID_LOTE"), FIdLoteSelecionar);
        FIdLoteSelecionar = 0;
    }
    AtualizarBotoesLote();
}

// Several signals can arrive for one change. If batch 12 is reported by the count, the page and
// the locate signals, the first call loads its launches and the other two only refresh the
// buttons.
void TFIPTUs::loteMudou()
{
    const int32_t lote = IdLoteAtual();
    AtualizarBotoesLote();
    if (lote != FIdLoteCarregado)
        CarregarLancamentos();
}

// Reloads the launches without comparing ids, for use after an operation that changed rows of the
// same batch. Recording the id first means that a later loteMudou for this batch does not load it
// again.
void TFIPTUs::CarregarLancamentos()
{
    const int32_t lote = IdLoteAtual();
    FIdLoteCarregado = lote;
    // Handed over before the refresh, so a counter that starts from now on reads the new batch.
    FIdLoteLegenda = lote;
    // Without a batch the parameter goes back to -1, which empties the launch grid instead of
    // leaving the previous batch's rows in it.
    view()->DataSet()->setParamValue(QStringLiteral("id_lote"), lote > 0 ? lote : -1);
    AtualizarDados();
}

void TFIPTUs::HabilitarBotoes()
{
    AtualizarBotoesLote();
    AtualizarMenuRelatorios();
}

// Actions that change or print a batch need one that is not cancelled. Viewing a launch and
// opening the DAMs only need a selection, so a cancelled batch can still be consulted.
// PossuiRegistros comes from the launch grid, which makes the result depend on both grids.
void TFIPTUs::AtualizarBotoesLote()
{
    const bool ativo = loteAtivo();
    for (QPushButton *b : {bt_cancelar_lote, bt_processar, bt_emitir, bt_imprimir, bt_cancelar_emissao,
                           bt_atualizar_vencimentos})
        b->setEnabled(ativo);
    bt_ver_lancamento->setEnabled(possuiLote() && PossuiRegistros());
    bt_dams_iptu->setEnabled(possuiLote());
}

// These entries need at least one launch in the lower grid. The other entries of the menu are left
// as they are.
void TFIPTUs::AtualizarMenuRelatorios()
{
    const bool linhas = possuiLote() && PossuiRegistros();
    for (QAction *a : {MenuCarnes, MenuProtocoloEntrega, MenuCadastroImobiliario, MenuRelatorioProprietario, MenuRolBaixas,
                       MenuMemoriaCalculo})
        a->setEnabled(linhas);
}

// The button's state is the condition here, so the edit command and the toolbar follow the same
// rule.
void TFIPTUs::Editar()
{
    if (bt_ver_lancamento->isEnabled())
        VerLancamento();
}

void TFIPTUs::AdicionarItensLocalizar(TFFiltroSimples &ADialogo)
{
    // The same list supplies captions and searched values, so each word has to match what the CASE
    // in SqlLancamentos writes into STATUS_DESCRICAO.
    const QStringList situacoes = {QStringLiteral("NOVO"), QStringLiteral("PROCESSADO"), QStringLiteral("EMITIDO"),
                                   QStringLiteral("ISENTO"), QStringLiteral("INCONSISTENTE"), QStringLiteral("CANCELADO")};
    ADialogo.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("STATUS_DESCRICAO"), situacoes, situacoes);
    // The property's code: the version id would find another property.
    ADialogo.AdicionarItemInteiro(QStringLiteral("Código do Imóvel"), QStringLiteral("CODIGO_IMOVEL"));
    ADialogo.AdicionarItemLike(QStringLiteral("Localização Cartográfica"), QStringLiteral("LOCALIZACAO_CARTOGRAFICA"));
    ADialogo.AdicionarItemLike(QStringLiteral("Nome do Proprietário"), QStringLiteral("PROPRIETARIO_NOME"));
    ADialogo.AdicionarItemLike(QStringLiteral("Logradouro"), QStringLiteral("I_ENDERECO"));
}

// ---- Operations ----

void TFIPTUs::NovoLote()
{
    // The check runs before the dialog opens, so a refusal that throws stops the user before
    // anything is filled in.
    TFluxosIPTU::VerificarCriarLote();
    if (dialogoNovoLote()(this, 0, 0))
        CarregarLotes();
}

void TFIPTUs::CancelarLote()
{
    // Checked here as well as on the button, because the method can be reached with a button state
    // older than the selection.
    if (!loteAtivo())
        return;
    // The launches are reloaded explicitly: the batch id has not changed, so loteMudou would see
    // the same batch and leave the old rows on screen.
    if (TFluxosIPTU::CancelarLote(IdLoteAtual())) {
        CarregarLotes();
        CarregarLancamentos();
    }
}

void TFIPTUs::CancelarEmissao()
{
    if (!loteAtivo())
        return;
    if (TFluxosIPTU::CancelarEmissaoLote(IdLoteAtual()))
        CarregarLancamentos();
}

// Shared path for processing and issuing: AEmitir picks the dialog and AChave is the key passed to
// PodeExecutar, which can refuse the run for this batch. The id is read once, so the check and the
// dialog work on the same batch. The launch argument 0 means that no single launch was chosen.
void TFIPTUs::executarRun(const QString &AChave, bool AEmitir)
{
    if (!loteAtivo())
        return;
    const int32_t lote = IdLoteAtual();
    if (!TFluxosIPTU::PodeExecutar(AChave, lote))
        return;
    (AEmitir ? dialogoEmitir() : dialogoProcessar())(this, lote, 0);
    // The dialog's result is not consulted: both grids are reloaded even after a cancel, since a
    // run that was interrupted may already have changed some launches and the batch's totals.
    CarregarLancamentos();
    CarregarLotes();
}

void TFIPTUs::ProcessarIPTU() { executarRun(QStringLiteral("LAN_IPTU_LANC_PROC"), false); }

void TFIPTUs::EmitirIPTU() { executarRun(QStringLiteral("LAN_IPTU_LANC_EMI"), true); }

void TFIPTUs::VerLancamento()
{
    if (!possuiLote() || !PossuiRegistros())
        return;
    // Closes the transaction used for the listing before the dialog opens, so it does not stay
    // open for as long as the user looks at the launch.
    const IDBConnectionPtr conexao = view()->DataSet()->Connection();
    if (conexao && conexao->InTransaction())
        conexao->Commit();
    TFluxosIPTU::VerificarPermissao(QStringLiteral("LAN_IPTU_LANC_VER"));
    // The id is taken before the dialog runs and handed to the base ahead of the refresh, so the
    // later steps refer to the launch that was opened, whatever row is current by then. The
    // batches are reloaded too, as their totals may have changed with it.
    const int32_t id = ValorAtual(QStringLiteral("ID_LANCAMENTO")).toInt();
    dialogoLancamento()(this, IdLoteAtual(), id);
    SetIdDocumento(id);
    AtualizarDados();
    CarregarLotes();
}

void TFIPTUs::AtualizarVencimentos()
{
    if (!loteAtivo())
        return;
    // Only the batch list is reloaded, which is where the due dates are shown; it runs only if the
    // flow reports that it did the update.
    if (TFluxosIPTU::AtualizarVencimentos(IdLoteAtual()))
        CarregarLotes();
}

void TFIPTUs::DAMsDeIPTU()
{
    // The DAMs screen is opened with a field name and a value, here ID_LOTE and the selected
    // batch.
    if (possuiLote())
        AbrirDAMsIPTU(QStringLiteral("ID_LOTE"), IdLoteAtual());
}

void TFIPTUs::ImprimirCarnes()
{
    if (!possuiLote())
        return;
    if (ValorLote(QStringLiteral("QTD_EMITIDO")).toInt() == 0)
        ERecusa::Aviso(QStringLiteral("Não existem lançamentos emitidos!"));
    // The launch grid's filter and order, by field.
    QList<ROrderInfo> ordem;
    // A sort entry knows its column only by position in this view, which means nothing to the
    // printing code, so it is turned into a field name. A sort on the launch number becomes
    // ID_LANCAMENTO with the same direction, and the order of the entries is kept because the
    // first one weighs most.
    for (const TSortEntry &s : view()->Sorting())
        ordem << ROrderInfo(view()->Column(s.Column).FieldName, s.Direction);
    TFuncoesImovel::ImprimirCarne(IdLoteAtual(), 0, TcxGridManager::GetInstance().getSQL_Where(view()), ordem);
}

// The opener's result is dropped and no grid is reloaded afterwards. The batch id is passed as the
// opener's signature asks, with 0 for no particular launch.
void TFIPTUs::ImprimirDAMs() { dialogoDAMs()(this, IdLoteAtual(), 0); }
