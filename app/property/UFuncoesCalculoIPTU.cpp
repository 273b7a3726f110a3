/*
 * Looks up the year's IPTU values, rates and limits, tests new bands and cartographic ranges
 * against stored ones, and creates launch batches. Queries come from NovaQuery, and PrimeiroValor
 * takes their first column, so a missing row and a null both end as 0 in the numeric lookups. The
 * band checks share ExisteConflitoFaixa. The two writing methods use a transaction that rolls back
 * and rethrows on failure: IncluirNovoLote saves the batch, inserts its launches and then works
 * out its totals, in that order, on one connection.
 */
#include "UFuncoesCalculoIPTU.h"

#include "UFaixaCartografica.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"
#include "UUsuarioLogado.h"

#include "DataService.Interfaces.Imovel.h"
#include "DataService.IptuLote.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Transaction.h"
#include "Tarvik.Persistence.Utils.h"

#include <QHash>

using namespace Tarvik;

namespace {

// Without a connection the query runs on TFuncoes::Connection(). Code inside a transaction has to
// pass the transaction's own connection, otherwise the query may not see rows that are not yet
// committed.
IQueryPtr NovaQuery(const IDBConnectionPtr &conexao = nullptr)
{
    return TFireDacQuery::New(conexao ? conexao : TFuncoes::Connection());
}

// The first column of the first row; null without a row (a null reads as 0 below).
QVariant PrimeiroValor(const IQueryPtr &query)
{
    // The two query styles below differ when nothing matches: "select max" still gives one row
    // holding null, while "select first 1" gives no row. Both come out of here as a null QVariant,
    // which converts to 0, so callers can't tell a missing value from a stored 0.
    query->Open();
    return query->getDataset().IsEmpty() ? QVariant() : query->Fields()[0].Value();
}

double PrimeiroReal(const IQueryPtr &query) { return PrimeiroValor(query).toDouble(); }

// Counts the bands of a year's table whose range shares a point with [minimo, maximo]; id > 0
// leaves that band out, a factor item (rate bands) keeps the item's bands only.
bool ExisteConflitoFaixa(const QString &tabela, const QString &colunaMinimo, const QString &colunaMaximo,
                         const QDate &data, std::optional<int32_t> id_item, double minimo, double maximo, int32_t id)
{
    // Both ends count as part of a band. Against a stored band of 0 to 100, a new 100 to 200
    // conflicts because they share 100, while 100.01 to 200 does not. The first pair of tests
    // finds a new bound inside a stored band; the second finds a stored bound inside the new
    // range, which is what catches a new 0 to 500 around a stored 100 to 200.
    IQueryPtr query = NovaQuery();
    // Table and column names can't be bound as parameters, so they are put into the text; the
    // callers in this file pass literals. The bounds, the year and the ids are bound.
    query->SQL() << QStringLiteral("select count(*) from %1 where ").arg(tabela)
                 << QStringLiteral("(((:minimo1 between %1 and %2) or (:maximo1 between %1 and %2)) OR ")
                        .arg(colunaMinimo, colunaMaximo)
                 << QStringLiteral("((%1 between :minimo2 and :maximo2) or (%2 between :minimo3 and :maximo3))) ")
                        .arg(colunaMinimo, colunaMaximo);
    // With an item, bands of other items don't count, so two items may have overlapping ranges in
    // the same year.
    if (id_item) {
        query->SQL() << QStringLiteral(" and (id_item = :id_item)");
        query->setParamValue(QStringLiteral("id_item"), *id_item);
    }
    query->SQL() << QStringLiteral(" and (data = :data)");
    // A band being edited would otherwise conflict with its own stored row. An id of 0 or less
    // means a new band, compared with every stored one.
    if (id > 0) {
        query->SQL() << QStringLiteral(" and (id <> :id)");
        query->setParamValue(QStringLiteral("id"), id);
    }
    // Each place where a bound appears in the text has its own parameter name, so the same value
    // is set three times. Adding another comparison to the text means adding its name here too.
    for (const char *nome : {"minimo1", "minimo2", "minimo3"})
        query->setParamValue(QString::fromLatin1(nome), minimo);
    for (const char *nome : {"maximo1", "maximo2", "maximo3"})
        query->setParamValue(QString::fromLatin1(nome), maximo);
    query->setParamValue(QStringLiteral("data"), data);
    return PrimeiroValor(query).toInt() > 0;
}

} // namespace

// The kind is matched without regard to case, and an unknown kind gives an empty string. The fees
// and the IPTU assign to a variable ending in _VALOR, while VVT, VVE and VVI assign to one named
// like the kind.
QString TFuncoesCalculoIPTU::getFormulaPadrao(const QString &tipo_formula)
{
    // Rates and CATEGORIA are percentages, hence the divisions by 100; the other factors multiply
    // directly. For a VVE with area 100, 500 per m2, category 80, subtype 1 and conservation 0.9,
    // the result is 100 * 500 * 0.8 * 1 * 0.9 = 36000. A VVI of 200000 at a rate of 0.5 gives an
    // IPTU of 1000.
    static const QHash<QString, QString> padroes{
        {QStringLiteral("VVT"), QStringLiteral("VVT := (AREA_TERRENO * FRACAO_IDEAL) * VALOR_M2_TERRENO * "
                                               "FATOR_LOCALIZACAO * TOPOGRAFIA * SITUACAO * PEDOLOGIA;")},
        {QStringLiteral("VVE"),
         QStringLiteral("VVE := AREA_UNIDADE * VALOR_M2_EDIFICADO * (CATEGORIA / 100) * SUBTIPO * CONSERVACAO;")},
        {QStringLiteral("VVI"), QStringLiteral("VVI := VVT + VVE;")},
        {QStringLiteral("IPTU"), QStringLiteral("IPTU_VALOR := VVI * (IPTU_ALIQUOTA / 100);")},
        {QStringLiteral("TCL"), QStringLiteral("TCL_VALOR := (TCL_ALIQUOTA / 100) * UFM_VALOR * AREA_UNIDADE;")},
        {QStringLiteral("TCC"), QStringLiteral("TCC_VALOR := (TCC_ALIQUOTA / 100) * UFM_VALOR * TCC_TESTADA;")},
        {QStringLiteral("TLP"), QStringLiteral("TLP_VALOR := (TLP_ALIQUOTA / 100) * UFM_VALOR * TLP_TESTADA;")},
        {QStringLiteral("TIP"), QStringLiteral("TIP_VALOR := (TIP_ALIQUOTA / 100) * UFM_VALOR * TIP_TESTADA;")},
    };
    const auto padrao = padroes.constFind(tipo_formula.toUpper());
    return padrao == padroes.constEnd() ? QString() : *padrao + QStringLiteral("\r\n");
}

// ---- Formula lookups ----

double TFuncoesCalculoIPTU::getFracaoIdeal(const TImovel &imovel)
{
    // A unit of 50 in a building of 200 gets 0.25. The total must be above zero, which also rules
    // out a division by zero.
    if (imovel.AreaUnidade && imovel.AreaTotalEdificacao && *imovel.AreaTotalEdificacao > 0)
        return *imovel.AreaUnidade / *imovel.AreaTotalEdificacao;
    // With either area missing, or a total of zero, the property counts as the whole, so a formula
    // multiplying by the fraction keeps the full land area.
    return 1.0;
}

// The position and façade items are read from tb_imovel by the property's id, not from the object
// passed in, so changes not yet saved have no effect on the result.
double TFuncoesCalculoIPTU::getValorSubtipo(const TImovel &imovel, const QString &fator, const QDate &exercicio,
                                            const IDBConnectionPtr &conexao)
{
    IQueryPtr query = NovaQuery(conexao);
    // A combination counts when more than one of its rows in tb_subtipos matches the property's
    // two items. With position 11 and façade 12, a combination holding 11 and 12 has a count of 2
    // and stays; one holding 11 and 13 has a count of 1 and drops out. Union all keeps both items
    // as separate rows, but "in" tests membership, so the count is of tb_subtipos rows. The
    // largest value among the remaining combinations wins, or 0 when there is none.
    query->SQL() << QStringLiteral("select max(v.valor) from tb_subtipos_valores v") << QStringLiteral("inner join")
                 << QStringLiteral("(") << QStringLiteral("select fator,cod_combinacao from tb_subtipos")
                 << QStringLiteral("where") << QStringLiteral("id_item in") << QStringLiteral("(")
                 << QStringLiteral("select fator from(") << QStringLiteral("select id,fator_posicao as fator from tb_imovel")
                 << QStringLiteral("union all") << QStringLiteral("select id,fator_fachada as fator from tb_imovel")
                 << QStringLiteral(") as i") << QStringLiteral("where") << QStringLiteral("i.id = :id_imovel")
                 << QStringLiteral(")") << QStringLiteral("group by fator,cod_combinacao")
                 << QStringLiteral("having count(*) > 1") << QString()
                 << QStringLiteral(") t on (t.cod_combinacao = v.cod_combinacao and t.fator = v.fator)")
                 << QStringLiteral("where") << QStringLiteral("v.fator = :fator") << QStringLiteral("and")
                 << QStringLiteral("v.data = :data");
    query->setParamValue(QStringLiteral("id_imovel"), imovel.Id);
    query->setParamValue(QStringLiteral("fator"), fator);
    query->setParamValue(QStringLiteral("data"), exercicio);
    return PrimeiroReal(query);
}

// ---- Rates and limits ----

double TFuncoesCalculoIPTU::getAliquotaUnica(const QDate &data_exercicio)
{
    // Takes the rate of the band with the lowest lower bound and ignores the property value, so
    // the result fits a year with a single rate. A year without bands gives 0.
    IQueryPtr query = NovaQuery();
    query->SQL() << QStringLiteral("select first 1 aliquota from TB_IPTU_REGRA_ALIQUOTA where data = :data")
                 << QStringLiteral("order by valor_venal_minimo");
    query->setParamValue(QStringLiteral("data"), data_exercicio);
    return PrimeiroReal(query);
}

double TFuncoesCalculoIPTU::getAliquotaPorFaixaVVI(double vvi, const QDate &data_exercicio)
{
    IQueryPtr query = NovaQuery();
    // Between includes both ends. If bands 0 to 1000 and 1000 to 5000 both exist, a value of 1000
    // matches both and the ordering picks the lower one. A value outside every band gives 0.
    query->SQL() << QStringLiteral("select first 1 aliquota from TB_IPTU_REGRA_ALIQUOTA where data = :data")
                 << QStringLiteral("and :vvi between valor_venal_minimo and valor_venal_maximo")
                 << QStringLiteral("order by valor_venal_minimo");
    query->setParamValue(QStringLiteral("data"), data_exercicio);
    query->setParamValue(QStringLiteral("vvi"), vvi);
    return PrimeiroReal(query);
}

double TFuncoesCalculoIPTU::getAliquotaPorFaixaVVIeFatorTerreno(const TImovel &imovel, double vvi,
                                                                const QDate &data_exercicio)
{
    IQueryPtr query = NovaQuery();
    // The band's item must be one of the eight factor items stored for this property version, and
    // the value must lie inside the band. The union turns the eight columns into rows so that one
    // "in" can test them all; a factor left null matches nothing. When bands of several items fit,
    // the one with the lowest lower bound gives the rate.
    query->SQL() << QStringLiteral("select first 1 aliquota from tb_iptu_regra_aliquota") << QStringLiteral("where")
                 << QStringLiteral("data = :data") << QStringLiteral("and")
                 << QStringLiteral(":vvi between valor_venal_minimo and valor_venal_maximo") << QStringLiteral("and")
                 << QStringLiteral("id_item in") << QStringLiteral("(") << QStringLiteral("select fator from (")
                 << QStringLiteral("select id,fator_ocupacao as fator from tb_imovel union all")
                 << QStringLiteral("select id,fator_topografia as fator from tb_imovel union all")
                 << QStringLiteral("select id,fator_situacao_terreno as fator from tb_imovel union all")
                 << QStringLiteral("select id,fator_pedologia as fator from tb_imovel union all")
                 << QStringLiteral("select id,fator_utilizacao as fator from tb_imovel union all")
                 << QStringLiteral("select id,fator_patrimonio as fator from tb_imovel union all")
                 << QStringLiteral("select id,fator_uso_imovel as fator from tb_imovel union all")
                 << QStringLiteral("select id,fator_limitacao as fator from tb_imovel")
                 << QStringLiteral(") as i where i.id = :id_imovel") << QStringLiteral(")")
                 << QStringLiteral("order by valor_venal_minimo");
    query->setParamValue(QStringLiteral("data"), data_exercicio);
    query->setParamValue(QStringLiteral("vvi"), vvi);
    query->setParamValue(QStringLiteral("id_imovel"), imovel.Id);
    return PrimeiroReal(query);
}

int32_t TFuncoesCalculoIPTU::getQtdMaximaParcelas(const QDate &data_exercicio)
{
    IQueryPtr query = NovaQuery();
    // The largest instalment count over all of the year's bands, whatever the IPTU value; 0 for a
    // year without bands.
    query->SQL() << QStringLiteral("select max(qtd_parcelas) from tb_iptu_regra_parcelas where data = :data");
    query->setParamValue(QStringLiteral("data"), data_exercicio);
    return PrimeiroValor(query).toInt();
}

double TFuncoesCalculoIPTU::getValorFator(std::optional<int32_t> id_item, const QDate &exercicio)
{
    // A property may lack a factor, so no item means 0 without a query. In a formula that
    // multiplies by the factor, that 0 makes the whole product 0.
    if (!id_item)
        return 0.0;
    IQueryPtr query = NovaQuery();
    // Max reduces several rows for the same item and year to the largest value, and still returns
    // a row when there is none.
    query->SQL() << QStringLiteral("select max(valor_fator) from tb_fator_valores")
                 << QStringLiteral("where id_item = :id_item and data = :data");
    query->setParamValue(QStringLiteral("id_item"), *id_item);
    query->setParamValue(QStringLiteral("data"), exercicio);
    return PrimeiroReal(query);
}

double TFuncoesCalculoIPTU::getValorFatorLocalizacao(int32_t id_fator, const QDate &exercicio)
{
    IQueryPtr query = NovaQuery();
    // Location factors have a table and an id of their own; an item id accepted by getValorFator
    // must not be passed here.
    query->SQL() << QStringLiteral("select max(valor_fator) from tb_fator_localizacao_valores")
                 << QStringLiteral("where id_fator_localizacao = :id_fator and data = :data");
    query->setParamValue(QStringLiteral("id_fator"), id_fator);
    query->setParamValue(QStringLiteral("data"), exercicio);
    return PrimeiroReal(query);
}

// ---- Band overlaps ----

bool TFuncoesCalculoIPTU::ExisteConflitoFaixaAliquota(const QDate &data, int32_t id_item, double vvi_minimo,
                                                      double vvi_maximo, int32_t id)
{
    // The only band check that passes an item: rate bands compete within one factor item, whereas
    // the checks below compare all of the year's bands.
    return ExisteConflitoFaixa(QStringLiteral("tb_iptu_regra_aliquota"), QStringLiteral("valor_venal_minimo"),
                               QStringLiteral("valor_venal_maximo"), data, id_item, vvi_minimo, vvi_maximo, id);
}

bool TFuncoesCalculoIPTU::ExisteConflitoFaixaFatorGleba(const QDate &data, double area_minima, double area_maxima,
                                                        int32_t id)
{
    return ExisteConflitoFaixa(QStringLiteral("tb_fator_gleba"), QStringLiteral("area_terreno_minimo"),
                               QStringLiteral("area_terreno_maximo"), data, std::nullopt, area_minima, area_maxima, id);
}

bool TFuncoesCalculoIPTU::ExisteConflitoRegraParcelamento(const QDate &data, double iptu_minimo, double iptu_maximo,
                                                          int32_t id)
{
    return ExisteConflitoFaixa(QStringLiteral("tb_iptu_regra_parcelas"), QStringLiteral("valor_iptu_minimo"),
                               QStringLiteral("valor_iptu_maximo"), data, std::nullopt, iptu_minimo, iptu_maximo, id);
}

bool TFuncoesCalculoIPTU::ExisteConflitoRegraPrevio(const QDate &data, double iptu1, double iptu2, int32_t id)
{
    return ExisteConflitoFaixa(QStringLiteral("tb_iptu_regra_previo"), QStringLiteral("valor_iptu1"),
                               QStringLiteral("valor_iptu2"), data, std::nullopt, iptu1, iptu2, id);
}

// True when some launch of the year that is not cancelled belongs to a property inside the given
// range. Cancelled launches don't block it, so a range can be launched again after its launches
// have been cancelled.
bool TFuncoesCalculoIPTU::ExisteConflitoLote(const QDate &exercicio, int32_t distrito1, int32_t setor1,
                                             int32_t quadra1, int32_t lote1, int32_t unidade1, int32_t distrito2,
                                             int32_t setor2, int32_t quadra2, int32_t lote2, int32_t unidade2)
{
    IQueryPtr query = NovaQuery();
    // Condicao adds its text straight after the year test and relies on the alias i for tb_imovel.
    // Vincular then fills the parameters of that text, so the two calls belong together.
    query->SQL() << QStringLiteral("select") << QStringLiteral("count(*)") << QStringLiteral("from")
                 << QStringLiteral("tb_iptu_lancamentos lan")
                 << QStringLiteral("inner join tb_iptu_lotes lot on (lan.id_lote = lot.id_lote)")
                 << QStringLiteral("inner join tb_imovel i on (i.id = lan.id_imovel)") << QStringLiteral("where")
                 << QStringLiteral("lan.status <> 'C'") << QStringLiteral("and")
                 << QStringLiteral("lot.data_exercicio = :exercicio") << TFaixaCartografica::Condicao();
    query->setParamValue(QStringLiteral("exercicio"), exercicio);
    TFaixaCartografica{distrito1, setor1, quadra1, lote1, unidade1, distrito2, setor2, quadra2, lote2, unidade2}
        .Vincular(*query);
    return PrimeiroValor(query).toInt() > 0;
}

// ---- Batches ----

int32_t TFuncoesCalculoIPTU::IncluirNovoLote(const QString &descricao, const std::optional<QDate> &exercicio,
                                             const std::optional<QDate> &vencimento_cota_unica,
                                             const std::optional<QDate> &vencimento_1a_parcela,
                                             const std::optional<QDate> &vencimento_2a_parcela,
                                             const std::optional<QDate> &vencimento_3a_parcela, int32_t distrito1,
                                             int32_t setor1, int32_t quadra1, int32_t lote1, int32_t unidade1,
                                             int32_t distrito2, int32_t setor2, int32_t quadra2, int32_t lote2,
                                             int32_t unidade2)
{
    // The refusals come before the transaction starts, so there is nothing to undo. The
    // dereferences of both dates further down rely on them.
    if (!exercicio || !exercicio->isValid())
        ERecusa::Erro(QStringLiteral("Informe o exercício do lote."));
    if (!vencimento_cota_unica || !vencimento_cota_unica->isValid())
        ERecusa::Erro(QStringLiteral("Informe o vencimento da cota única do lote."));

    TGenericDAO<TIptuLote> DAO(true, TFuncoes::Connection());
    DAO.StartTransaction();
    try {
        // One reading of the clock serves the batch's launch date, its status time and the status
        // time of every launch, so the three always agree.
        const QDateTime agora = TPersistenceUtils::getDataHora(NovaQuery(DAO.Connection()));
        const QString usuario = TUsuarioLogado::Login();

        auto lote = std::make_shared<TIptuLote>();
        lote->Descricao = descricao;
        lote->DataExercicio = *exercicio;
        lote->DataLancamento = agora.date();
        lote->DataVencimentoCotaUnica = *vencimento_cota_unica;
        // The instalment dates are optional and may be stored as null;
        // AtualizarDataVencimentoParcelasDoLote fills those nulls later from the year's
        // parameters.
        lote->DataVencimento1aParcela = vencimento_1a_parcela;
        lote->DataVencimento2aParcela = vencimento_2a_parcela;
        lote->DataVencimento3aParcela = vencimento_3a_parcela;
        lote->FaixaInicialDistrito = distrito1;
        lote->FaixaInicialSetor = setor1;
        lote->FaixaInicialQuadra = quadra1;
        lote->FaixaInicialLote = lote1;
        lote->FaixaInicialUnidade = unidade1;
        lote->FaixaFinalDistrito = distrito2;
        lote->FaixaFinalSetor = setor2;
        lote->FaixaFinalQuadra = quadra2;
        lote->FaixaFinalLote = lote2;
        lote->FaixaFinalUnidade = unidade2;
        lote->Status = QString();
        lote->StatusUsuario = usuario;
        lote->StatusDatahora = agora;
        lote->QtdLancamentos = 0;
        lote->ValorProcessado = lote->ValorEmitido = lote->ValorIsento = 0.0;
        lote->QtdNovo = lote->QtdProcessado = lote->QtdEmitido = lote->QtdInconsistente = lote->QtdIsento =
            lote->QtdCancelado = 0;
        // The batch has to reach the database before the insert below, which puts its id in every
        // launch.
        DAO.Save(lote);
        DAO.Flush();

        // Firebird sorts the rows before it works out the select list, so the generator hands out
        // the launch ids in the order of location.
        IQueryPtr lancamentos = NovaQuery(DAO.Connection());
        // The inner join keeps the highest sequencial of each codigo, and the comando test applies
        // after that. If versions 1, 2 and 3 exist and version 3 has comando 'C', the property
        // gets no launch at all; version 2 does not take its place. The casts give the parameters
        // in the select list a type, which Firebird can't infer there.
        lancamentos->SQL()
            << QStringLiteral("insert into tb_iptu_lancamentos(ID_LANCAMENTO,ID_LOTE,ID_CONTRIBUINTE,ID_IMOVEL,STATUS,"
                              "STATUS_DATAHORA,STATUS_USUARIO)")
            << QStringLiteral("select gen_id(tb_iptu_lancamentos_pk,1),cast(:id_lote as integer),id_proprietario,id,"
                              "cast(:status as varchar(1)),cast(:status_datahora as timestamp),"
                              "cast(:status_usuario as varchar(20)) from (")
            << QStringLiteral("select") << TFaixaCartografica::LocalizacaoDoImovel()
            << QStringLiteral("as localizacao_cartografica,") << QStringLiteral("i.id_proprietario,i.id")
            << QStringLiteral("from") << QStringLiteral("tb_imovel i") << QStringLiteral("inner join (")
            << QStringLiteral("select codigo, max(sequencial) as sequencial from tb_imovel group by codigo")
            << QStringLiteral(") im_seq on (im_seq.codigo=i.codigo and im_seq.sequencial=i.sequencial)")
            << QStringLiteral("where") << QStringLiteral("i.comando <> 'C'") << TFaixaCartografica::Condicao()
            << QStringLiteral(") order by localizacao_cartografica asc");
        lancamentos->setParamValue(QStringLiteral("id_lote"), lote->IdLote);
        lancamentos->setParamValue(QStringLiteral("status"), QStringLiteral("N"));
        lancamentos->setParamValue(QStringLiteral("status_datahora"), agora);
        lancamentos->setParamValue(QStringLiteral("status_usuario"), usuario);
        // The same range goes to the batch's columns and to this insert, so the stored range
        // describes the launches selected.
        TFaixaCartografica{distrito1, setor1, quadra1, lote1, unidade1, distrito2, setor2, quadra2, lote2, unidade2}
            .Vincular(*lancamentos);
        lancamentos->ExecSQL();

        // The totals in the same transaction: no batch without its launches and counts.
        TIptuLoteService(std::make_shared<TGenericDAO<TIptuLote>>(true, DAO.Connection()))
            .ExecuteProcedureIptuLoteProcessa(lote->IdLote);

        // Nothing is kept until this point, and the id is returned only once the batch, its
        // launches and its totals are committed together.
        DAO.Commit();
        return lote->IdLote;
    } catch (...) {
        // Catches any exception so that a failure at any step also removes the batch already
        // flushed, then passes the same exception on to the caller.
        DAO.Rollback();
        throw;
    }
}

// Fills only the due dates that are null, so dates given when a batch was created survive and a
// second run changes nothing already filled. The three columns are updated in one transaction, so
// a failure in the third also undoes the first two.
void TFuncoesCalculoIPTU::AtualizarDataVencimentoParcelasDoLote(const QDate &ADataExercicio)
{
    const IDBConnectionPtr conexao = TFuncoes::Connection();
    const IDBTransactionPtr transacao = BeginTransaction(conexao);
    try {
        for (const char *coluna : {"data_vencimento_1a_parcela", "data_vencimento_2a_parcela",
                                   "data_vencimento_3a_parcela"}) {
            const QString c = QString::fromLatin1(coluna);
            IQueryPtr query = NovaQuery(conexao);
            // Arg replaces every %1 in its string, so the column updated and the column read from
            // the parameters always have the same name. Without a parameters row for the year the
            // inner select gives null and the column stays null.
            query->SQL() << QStringLiteral("update tb_iptu_lotes set %1 = (select first 1 %1 from "
                                           "tb_parametros_imovel_iptu where data_exercicio = :data1)")
                                .arg(c)
                         << QStringLiteral("where data_exercicio=:data2 and (%1 is null)").arg(c);
            query->setParamValue(QStringLiteral("data1"), ADataExercicio);
            query->setParamValue(QStringLiteral("data2"), ADataExercicio);
            query->ExecSQL();
        }
        transacao->Commit();
    } catch (...) {
        transacao->Rollback();
        throw;
    }
}

bool TFuncoesCalculoIPTU::ExercicioEncerrado(const QDate &data_exercicio)
{
    return GlobalContainer().Resolve<IParametroIptuService>()->ExercicioEncerrado(data_exercicio);
}

// ---- ITBI ----

int32_t TFuncoesITBI::getUltimoCodigoNaturezaITBI()
{
    IQueryPtr query = NovaQuery();
    query->SQL() << QStringLiteral("select max(codigo) from tb_natureza_itbi");
    bool numero = false;
    // The code is read as text, trimmed and then parsed, so "12 " gives 12. An empty table gives a
    // null, which becomes empty text, fails to parse and returns 0, as does a code that is not a
    // number.
    const int32_t codigo = PrimeiroValor(query).toString().trimmed().toInt(&numero);
    return numero ? codigo : 0;
}
