// The fiscal year's set-based rules: rates and limits, band overlaps, batch creation with its
// launches, instalment due dates, and the ITBI nature code.

#include "PropertyDatabase.h"

#include "UFuncoesCalculoIPTU.h"
#include "UMigrationSupport.h"
#include "UUsuarioLogado.h"
#include "uPropertyRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"

using namespace Tarvik;

namespace {

// A fiscal year is stored as the date of its first of January. Rows dated in the second year act
// as counterexamples: the checks below place them beside rows of the first year, so a rule that
// forgets to filter by year returns a wrong rate, count or conflict.
const QDate AnoCalculo(2025, 1, 1);
const QDate Outro(2026, 1, 1);
using F = TFuncoesCalculoIPTU;

// The helpers write rule rows straight into the tables, and the tests then call the static rule
// functions and compare what they return or store. Batches are made through IncluirNovoLote
// itself, so launches, totals and timestamps come from the real creation path. Rows must be in the
// database before a rule is called, which is why tests that change entities flush the manager
// first.
class FuncoesCalculoIPTU : public PropertyDatabase {
protected:
    static void SetUpTestSuite()
    {
        PropertyDatabase::SetUpTestSuite();
        RegisterPropertyClasses();
        RegisterDataAccessClasses();
    }
    // The user name set here is read back later: the batch test expects FISCAL as the status user
    // of the batch and of both its launches.
    void SetUp() override
    {
        PropertyDatabase::SetUp();
        TUsuarioLogado::Definir("FISCAL");
    }

    // Looks an item up by factor and code because the band rows need its id, which the tests do
    // not know in advance. FT_TOP with code 2, for example, names the second topography item
    // whatever id it has.
    static int32_t IdItem(const QString &fator, int cod)
    {
        return Valor(QStringLiteral("select id_item from ti_fator_itens where fator = :fator and cod_item = :cod"),
                     {{"fator", fator}, {"cod", cod}})
            .toInt();
    }
    // Inserts one dated rule row in whichever table is named and returns its id, so the overlap
    // tests can pass it back as the row being edited. The column list must match the values in
    // order and number: three columns with {3, 0, 100} bind :v0, :v1 and :v2 after :id and :data.
    static int32_t Faixa(const QString &tabela, const QString &colunas, const QDate &data, const QVariantList &valores)
    {
        // The id is drawn from the table's own generator, named after the table with the suffix
        // _pk, so a table passed here needs such a generator. Drawing it before the insert makes
        // it available as the return value.
        const int32_t id = Valor(QStringLiteral("select gen_id(%1_pk, 1) from rdb$database").arg(tabela)).toInt();
        QStringList marcas;
        QVariantMap parametros{{"id", id}, {"data", data}};
        for (int i = 0; i < valores.size(); ++i) {
            marcas.append(QStringLiteral(":v%1").arg(i));
            parametros.insert(QStringLiteral("v%1").arg(i), valores[i]);
        }
        // Table and column names have to be part of the SQL text, since only values can be bound
        // as parameters. The values themselves stay bound, which keeps dates, decimals and nulls
        // in their own types.
        Executar(QStringLiteral("insert into %1 (id, data, %2) values (:id, :data, %3)")
                     .arg(tabela, colunas, marcas.join(QLatin1Char(','))),
                 parametros);
        return id;
    }
    // Both limits belong to the band. An item of -1 is used below for rates that are not tied to a
    // factor item.
    static int32_t FaixaAliquota(const QDate &data, int32_t item, double aliquota, double minimo, double maximo)
    {
        return Faixa("tb_iptu_regra_aliquota", "id_item, aliquota, valor_venal_minimo, valor_venal_maximo", data,
                     {item, aliquota, minimo, maximo});
    }
    // Writes the parameters of one year, with the single payment due two months after its start,
    // so 2025-01-01 gives 2025-03-01. A null variant for an instalment leaves that date empty,
    // which the due date test relies on.
    static void Parametros(const QDate &ano, const QString &encerrado, const QVariant &primeira,
                           const QVariant &segunda, const QVariant &terceira)
    {
        Executar(QStringLiteral("insert into tb_parametros_imovel_iptu (data_exercicio, data_vencimento_cota_unica, "
                                "data_vencimento_1a_parcela, data_vencimento_2a_parcela, data_vencimento_3a_parcela, "
                                "exercicio_encerrado, tipo_aliquota_iptu, formula_vvt, formula_vve, formula_vvi, "
                                "formula_iptu, formula_tcl, formula_tcc, formula_tip, formula_tlp) values (:ano, "
                                ":cota, :p1, :p2, :p3, :encerrado, 'U', '', '', '', '', '', '', '', '')"),
                 {{"ano", ano}, {"cota", ano.addMonths(2)}, {"p1", primeira}, {"p2", segunda}, {"p3", terceira},
                  {"encerrado", encerrado}});
    }
    // Covers one district, sector 1 and block 1, from lot1 to lot2 with both ends included. Only
    // the first instalment date can be given; the second and third are left empty.
    static int32_t NovoLote(const QDate &ano, const std::optional<QDate> &primeira, int distrito, int lote1, int lote2)
    {
        return F::IncluirNovoLote("LOTE", ano, ano.addMonths(2), primeira, std::nullopt, std::nullopt, distrito, 1, 1,
                                  lote1, 0, distrito, 1, 1, lote2, 0);
    }
    // Launches of a batch by id: property version, taxpayer, status, user.
    static std::vector<QVariantList> Lancamentos(int32_t lote)
    {
        return QueryRows(Connection(),
                         QStringLiteral("select id_imovel, id_contribuinte, status, status_usuario from "
                                        "tb_iptu_lancamentos where id_lote = :lote order by id_lancamento"),
                         {{QStringLiteral("lote"), lote}});
    }
};

TEST_F(FuncoesCalculoIPTU, RatesAndLimitsOfAYear)
{
    // With no rows for the year the rules answer zero instead of failing, so callers get 0.0 as
    // the rate and 0 as the number of instalments.
    EXPECT_EQ(F::getAliquotaUnica(AnoCalculo), 0.0);
    EXPECT_EQ(F::getQtdMaximaParcelas(AnoCalculo), 0);
    FaixaAliquota(AnoCalculo, -1, 1.2, 0, 9999999999999.99);
    FaixaAliquota(Outro, -1, 3.0, 0, 9999999999999.99);
    EXPECT_EQ(F::getAliquotaUnica(AnoCalculo), 1.2);

    Executar(QStringLiteral("delete from tb_iptu_regra_aliquota"));
    // The two bands meet without sharing a value. A base of 1000 still takes 1.0, 1000.01 takes
    // 2.0, 5000 is the last value inside, and 5000.5 lies above both bands and yields 0.
    FaixaAliquota(AnoCalculo, -1, 1.0, 0, 1000);
    FaixaAliquota(AnoCalculo, -1, 2.0, 1000.01, 5000);
    const std::pair<double, double> porVvi[] = {{0, 1.0}, {1000, 1.0}, {1000.01, 2.0}, {5000, 2.0}, {5000.5, 0}};
    for (const auto &[vvi, aliquota] : porVvi)
        EXPECT_EQ(F::getAliquotaPorFaixaVVI(vvi, AnoCalculo), aliquota) << vvi;
    EXPECT_EQ(F::getAliquotaPorFaixaVVI(500, Outro), 0.0);

    Executar(QStringLiteral("delete from tb_iptu_regra_aliquota"));
    // The bands of both topography items cover 0 to 5000, so the value alone cannot decide between
    // them. With the second topography item on the property, 1000 gives 2.5 and not 1.5; 6000
    // falls in the band of its use item and gives 0.8; 9500 is beyond all three bands and gives 0.
    const int32_t topo1 = IdItem("FT_TOP", 1), topo2 = IdItem("FT_TOP", 2), uso = IdItem("FT_USO", 2);
    FaixaAliquota(AnoCalculo, topo1, 1.5, 0, 5000);
    FaixaAliquota(AnoCalculo, uso, 0.8, 5000.01, 9000);
    FaixaAliquota(AnoCalculo, topo2, 2.5, 0, 5000);
    auto imovel = Imovel(1, 1, 1, 1, 0);
    EXPECT_EQ(F::getAliquotaPorFaixaVVIeFatorTerreno(*imovel, 1000, AnoCalculo), 0.0); // no land factor item
    imovel->FatorTopografia = topo2;
    imovel->FatorUsoImovel = uso;
    Dados->Manager().Flush();
    EXPECT_EQ(F::getAliquotaPorFaixaVVIeFatorTerreno(*imovel, 1000, AnoCalculo), 2.5);
    EXPECT_EQ(F::getAliquotaPorFaixaVVIeFatorTerreno(*imovel, 6000, AnoCalculo), 0.8);
    EXPECT_EQ(F::getAliquotaPorFaixaVVIeFatorTerreno(*imovel, 9500, AnoCalculo), 0.0);

    Faixa("tb_iptu_regra_parcelas", "qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo", AnoCalculo, {3, 0, 100});
    Faixa("tb_iptu_regra_parcelas", "qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo", AnoCalculo, {5, 100.01, 9000});
    Faixa("tb_iptu_regra_parcelas", "qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo", Outro, {9, 0, 9000});
    // The answer is the largest instalment count among the year's bands, here 5 out of 3 and 5.
    // The 9 belongs to the following year and must not leak in, and a year without bands gives 0.
    EXPECT_EQ(F::getQtdMaximaParcelas(AnoCalculo), 5);
    EXPECT_EQ(F::getQtdMaximaParcelas(QDate(2024, 1, 1)), 0);

    // Stored values of a factor item and of a location factor; a legacy year's empty duplicate row
    // does not hide the valued one.
    const QString valor = QStringLiteral("insert into tb_fator_valores (id, valor_fator, id_item, data) values "
                                         "(gen_id(tb_fator_valores_pk, 1), :valor, :item, :data)");
    Executar(valor, {{"valor", QVariant()}, {"item", topo2}, {"data", AnoCalculo}});
    Executar(valor, {{"valor", 0.9}, {"item", topo2}, {"data", AnoCalculo}});
    Executar(valor, {{"valor", QVariant()}, {"item", topo1}, {"data", AnoCalculo}});
    // Zero is the common answer for a missing value: a year without a row, an item whose one row
    // holds null, and no item at all. The 0.9 is found although a null row of the same item and
    // year was inserted before it.
    EXPECT_EQ(F::getValorFator(topo2, AnoCalculo), 0.9);
    EXPECT_EQ(F::getValorFator(topo2, Outro), 0.0);
    EXPECT_EQ(F::getValorFator(topo1, AnoCalculo), 0.0);
    EXPECT_EQ(F::getValorFator(std::nullopt, AnoCalculo), 0.0);
    Executar(QStringLiteral("insert into tb_fator_localizacao_valores (id, valor_fator, id_fator_localizacao, data) "
                            "values (gen_id(tb_fator_localizacao_valores_pk, 1), 1.25, 7, :data)"),
             {{"data", AnoCalculo}});
    EXPECT_EQ(F::getValorFatorLocalizacao(7, AnoCalculo), 1.25);
    EXPECT_EQ(F::getValorFatorLocalizacao(8, AnoCalculo), 0.0);
}

TEST_F(FuncoesCalculoIPTU, BandOverlapsWithinTheYearAndTheItem)
{
    // This band, 2000 to 3000 for item 5, is what the cases below are measured against. The next
    // row shares its item with one case and its year with another, but never both, so dropping
    // either filter from the rule would turn a false into a true.
    const int32_t existente = FaixaAliquota(AnoCalculo, 5, 1.0, 2000, 3000);
    FaixaAliquota(Outro, 6, 1.0, 1000, 2000);
    struct TCaso {
        const char *Nome;
        QDate Data;
        int32_t Item;
        double Minimo, Maximo;
        int32_t Id;
        bool Conflito;
    };
    // Limits are inclusive on both sides: 1000 to 2000 collides because 2000 is shared, while
    // 3000.01 to 4000 does not. An id of 0 stands for a new band. A band being edited is left out
    // of the comparison by its own id, and an id that is not that band's excludes nothing.
    const TCaso aliquotas[] = {
        {"touching end, same item", AnoCalculo, 5, 1000, 2000, 0, true},
        {"another item", AnoCalculo, 6, 1000, 2000, 0, false},
        {"another year", Outro, 5, 1000, 2000, 0, false},
        {"inside", AnoCalculo, 5, 2500, 2600, 0, true},
        {"around", AnoCalculo, 5, 0, 9000, 0, true},
        {"apart", AnoCalculo, 5, 3000.01, 4000, 0, false},
        {"editing itself", AnoCalculo, 5, 2500, 2600, existente, false},
        {"editing another band", AnoCalculo, 5, 2500, 2600, existente + 1000, true},
    };
    for (const TCaso &c : aliquotas)
        EXPECT_EQ(F::ExisteConflitoFaixaAliquota(c.Data, c.Item, c.Minimo, c.Maximo, c.Id), c.Conflito) << c.Nome;

    // The stored band runs from 0 to 100. A range of the single point 0 already collides, as does
    // one starting at 100, and 100.01 is the first start that is free. Passing the band's own id
    // lets it be saved again.
    const int32_t gleba = Faixa("tb_fator_gleba", "area_terreno_minimo, area_terreno_maximo, valor_fator", AnoCalculo, {0, 100, 0.5});
    EXPECT_TRUE(F::ExisteConflitoFaixaFatorGleba(AnoCalculo, 0, 0, 0));
    EXPECT_TRUE(F::ExisteConflitoFaixaFatorGleba(AnoCalculo, 100, 200, 0));
    EXPECT_FALSE(F::ExisteConflitoFaixaFatorGleba(AnoCalculo, 100.01, 200, 0));
    EXPECT_FALSE(F::ExisteConflitoFaixaFatorGleba(AnoCalculo, 0, 0, gleba));
    EXPECT_FALSE(F::ExisteConflitoFaixaFatorGleba(Outro, 0, 0, 0));

    const int32_t parcela =
        Faixa("tb_iptu_regra_parcelas", "qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo", AnoCalculo, {3, 0, 100});
    EXPECT_TRUE(F::ExisteConflitoRegraParcelamento(AnoCalculo, 100, 200, 0));
    EXPECT_TRUE(F::ExisteConflitoRegraParcelamento(AnoCalculo, -10, 500, 0));
    EXPECT_FALSE(F::ExisteConflitoRegraParcelamento(AnoCalculo, 100.01, 200, 0));
    EXPECT_FALSE(F::ExisteConflitoRegraParcelamento(AnoCalculo, 50, 60, parcela));

    // The same inclusive limits apply to the two value columns here: a range ending at 10.01
    // touches the stored start, one ending at 10 stays clear of it.
    const int32_t previo = Faixa("tb_iptu_regra_previo", "valor_iptu1, valor_iptu2", AnoCalculo, {10.01, 20});
    EXPECT_TRUE(F::ExisteConflitoRegraPrevio(AnoCalculo, 0.01, 10.01, 0));
    EXPECT_FALSE(F::ExisteConflitoRegraPrevio(AnoCalculo, 0.01, 10, 0));
    EXPECT_FALSE(F::ExisteConflitoRegraPrevio(AnoCalculo, 12, 15, previo));
    EXPECT_FALSE(F::ExisteConflitoRegraPrevio(Outro, 12, 15, 0));
}

TEST_F(FuncoesCalculoIPTU, NewBatchTakesTheCurrentVersionOfEveryActivePropertyInLocationOrder)
{
    const auto dono1 = Contribuinte("F", "52998224725", "MARIA DA SILVA");
    const auto dono2 = Contribuinte("J", "11222333000181", "CONSTRUTORA BOA VISTA LTDA");
    // Inserted out of location order: lot 3 first, then lot 1, then lot 2.
    auto terceiro = Imovel(1, 1, 1, 3, 0);
    terceiro->IdProprietario = dono1->IdContribuinte;
    auto primeiro = Imovel(1, 1, 1, 1, 0);
    Dados->Manager().Flush();
    // The new version is made from a copy with another owner, so the batch has two versions of lot
    // 1 to choose from. The launch is expected to carry the new version's id and the new owner,
    // not those of the first insert.
    TImovel alterado(*primeiro);
    alterado.IdProprietario = dono2->IdContribuinte;
    const auto primeiroAtual = TImovelVersoes::NovaVersao(Dados->Manager(), alterado, TImovelVersoes::Alteracao);
    // Lot 2 lies inside the range, yet its latest version is a cancellation, so it must get no
    // launch. That leaves lots 1 and 3 of the four numbers covered.
    auto cancelado = Imovel(1, 1, 1, 2, 0);
    TImovelVersoes::NovaVersao(Dados->Manager(), *cancelado, TImovelVersoes::Cancelamento);
    Imovel(1, 1, 1, 5, 0); // outside the range
    Dados->Manager().Flush();

    // A range is in conflict because of launches, not because of properties: these lots exist
    // already, but nothing has been launched for them yet.
    EXPECT_FALSE(F::ExisteConflitoLote(AnoCalculo, 1, 1, 1, 1, 0, 1, 1, 1, 4, 0));
    // The lower bound is set five seconds back so that a small loss of precision in the stored
    // timestamp does not fail the comparison further down.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-5);
    const int32_t lote = F::IncluirNovoLote("PRIMEIRO LOTE", AnoCalculo, QDate(2025, 3, 10), QDate(2025, 4, 10),
                                            std::nullopt, std::nullopt, 1, 1, 1, 1, 0, 1, 1, 1, 4, 0);

    const auto lancamentos = Lancamentos(lote);
    ASSERT_EQ(lancamentos.size(), 2u);
    // Lot 1 comes first although lot 3 was inserted before it. Both launches start with status N
    // and carry the owner as taxpayer.
    EXPECT_EQ(lancamentos[0], (QVariantList{primeiroAtual->Id, dono2->IdContribuinte, "N", "FISCAL"}));
    EXPECT_EQ(lancamentos[1], (QVariantList{terceiro->Id, dono1->IdContribuinte, "N", "FISCAL"}));

    const auto criado = NovoDAO<TIptuLote>()->Find(QVariant(lote));
    ASSERT_TRUE(criado);
    EXPECT_EQ(criado->Descricao, "PRIMEIRO LOTE");
    EXPECT_EQ(criado->DataExercicio, AnoCalculo);
    EXPECT_EQ(criado->DataVencimentoCotaUnica, QDate(2025, 3, 10));
    EXPECT_EQ(criado->DataVencimento1aParcela, QDate(2025, 4, 10));
    EXPECT_FALSE(criado->DataVencimento2aParcela || criado->DataVencimento3aParcela || criado->DamLinha1);
    EXPECT_EQ(criado->DataLancamento, QDate::currentDate());
    EXPECT_GE(criado->StatusDatahora, antes);
    EXPECT_EQ(criado->StatusUsuario, "FISCAL");
    EXPECT_EQ((std::vector<std::optional<int32_t>>{criado->FaixaInicialDistrito, criado->FaixaInicialLote,
                                                    criado->FaixaFinalLote, criado->FaixaFinalUnidade}),
              (std::vector<std::optional<int32_t>>{1, 1, 4, 0}));
    // The totals procedure ran within the creation.
    EXPECT_EQ(criado->QtdLancamentos, 2);
    EXPECT_EQ(criado->QtdNovo, 2);
    EXPECT_EQ(criado->QtdProcessado, 0);
    EXPECT_EQ(criado->ValorProcessado, 0.0);
    // Batch and launches share one exact timestamp. Searching the launches by the batch's value
    // must find both, which would fail if each row took its own time.
    EXPECT_EQ(Valor("select count(*) from tb_iptu_lancamentos where status_datahora = :quando",
                    {{"quando", criado->StatusDatahora}})
                  .toInt(),
              2);

    // The range now holds launches of the year; another year or range does not.
    EXPECT_TRUE(F::ExisteConflitoLote(AnoCalculo, 1, 1, 1, 1, 0, 1, 1, 1, 4, 0));
    // Touching a single launched lot is enough for a conflict. Lots 4 to 9 are free even though
    // lot 5 exists, because it was outside the batch and has no launch.
    EXPECT_TRUE(F::ExisteConflitoLote(AnoCalculo, 1, 1, 1, 3, 0, 1, 1, 1, 3, 0));
    EXPECT_FALSE(F::ExisteConflitoLote(AnoCalculo, 1, 1, 1, 4, 0, 1, 1, 1, 9, 0));
    EXPECT_FALSE(F::ExisteConflitoLote(Outro, 1, 1, 1, 1, 0, 1, 1, 1, 4, 0));
    // Cancelled launches no longer occupy their range, so the same properties can be put in a new
    // batch of the same year.
    Executar(QStringLiteral("update tb_iptu_lancamentos set status = 'C'"));
    EXPECT_FALSE(F::ExisteConflitoLote(AnoCalculo, 1, 1, 1, 1, 0, 1, 1, 1, 4, 0));
}

// Launch ids follow the cartographic order however the properties were inserted.
TEST_F(FuncoesCalculoIPTU, LaunchIdsAreDrawnInLocationOrder)
{
    // Properties are inserted from lot 30 down to lot 1 and spread over three sectors: lot 30 goes
    // to sector 1, lot 29 to sector 3, lot 28 to sector 2. Location order is therefore neither the
    // insert order nor its plain reverse.
    for (int lote = 30; lote >= 1; --lote)
        Imovel(2, lote % 3 + 1, 1, lote, 0);
    Dados->Manager().Flush();
    const int32_t lote = F::IncluirNovoLote("", AnoCalculo, QDate(2025, 3, 10), std::nullopt, std::nullopt, std::nullopt, 2,
                                            0, 0, 0, 0, 2, 9, 9, 99, 0);
    const auto localizacoes =
        QueryRows(Connection(), QStringLiteral("select (select * from localizacao_cartografica(i.inscricao_distrito, "
                                               "i.inscricao_setor, i.inscricao_quadra, i.inscricao_lote, "
                                               "i.inscricao_unidade)) from tb_iptu_lancamentos l join tb_imovel i on "
                                               "i.id = l.id_imovel where l.id_lote = :lote order by l.id_lancamento"),
                  {{QStringLiteral("lote"), lote}});
    ASSERT_EQ(localizacoes.size(), 30u);
    // Strictly less also rules out two launches for the same location, which a check for less or
    // equal would let pass.
    for (size_t i = 1; i < localizacoes.size(); ++i)
        EXPECT_LT(localizacoes[i - 1][0].toString(), localizacoes[i][0].toString()) << i;
    EXPECT_EQ(NovoDAO<TIptuLote>()->Find(QVariant(lote))->Descricao, "");
}

TEST_F(FuncoesCalculoIPTU, AFailedBatchLeavesNothingBehind)
{
    Imovel(1, 1, 1, 1, 0);
    Dados->Manager().Flush();
    // The year and the single payment date are both required. Each is left out once, and each time
    // the creation ends in a business exception.
    EXPECT_THROW(F::IncluirNovoLote("X", std::nullopt, QDate(2025, 3, 10), std::nullopt, std::nullopt, std::nullopt, 1,
                                    1, 1, 1, 0, 1, 1, 1, 1, 0),
                 EBusinessException);
    EXPECT_THROW(F::IncluirNovoLote("X", AnoCalculo, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1, 1, 1, 1, 0,
                                    1, 1, 1, 1, 0),
                 EBusinessException);

    // The totals step fails after batch and launches were written.
    Db->Exec(QStringLiteral("SET TERM ^ ;\ncreate or alter procedure IPTU_LOTE_PROCESSA (IN_ID_LOTE integer) as\n"
                            "declare variable x integer;\nbegin\n  x = 1 / 0;\nend^\nSET TERM ; ^\n"));
    EXPECT_THROW(NovoLote(AnoCalculo, std::nullopt, 1, 1, 1), std::exception);
    // The real procedure is put back because the last check needs a creation that succeeds. Both
    // tables being empty shows that the failed totals step undid the batch and launch written
    // before it.
    Db->Exec(MigrationResourceText(QStringLiteral("procedures/IPTU_LOTE_PROCESSA.sql")));
    EXPECT_EQ(Contar("tb_iptu_lotes"), 0);
    EXPECT_EQ(Contar("tb_iptu_lancamentos"), 0);

    // The same range is accepted again and gives one launch, so the failed attempt did not keep
    // the property occupied.
    EXPECT_EQ(Lancamentos(NovoLote(AnoCalculo, std::nullopt, 1, 1, 1)).size(), 1u);
}

TEST_F(FuncoesCalculoIPTU, InstalmentDueDatesComeFromTheYearWhereABatchLacksThem)
{
    Parametros(AnoCalculo, "N", QDate(2025, 4, 10), QVariant(), QVariant());
    Parametros(Outro, "S", QDate(2026, 4, 10), QDate(2026, 5, 10), QDate(2026, 6, 10));
    // The three batches differ in one point each: a date of its own, no date, and no date in
    // another year. This test creates no property, since only the batch rows matter.
    const int32_t comData = NovoLote(AnoCalculo, QDate(2025, 4, 1), 1, 1, 1);
    const int32_t semData = NovoLote(AnoCalculo, std::nullopt, 1, 2, 2);
    const int32_t outroAno = NovoLote(Outro, std::nullopt, 1, 3, 3);
    // The three instalment dates of a batch; an empty one is an invalid date.
    const auto datas = [](int32_t lote) {
        const QVariantList linha =
            QueryRows(Connection(),
                      QStringLiteral("select data_vencimento_1a_parcela, data_vencimento_2a_parcela, "
                                     "data_vencimento_3a_parcela from tb_iptu_lotes where id_lote = :lote"),
                      {{QStringLiteral("lote"), lote}})
                .at(0);
        return QList<QDate>{linha[0].toDate(), linha[1].toDate(), linha[2].toDate()};
    };

    // The update fills gaps and overwrites nothing. The first batch keeps 1 April although the
    // year says 10 April, the second takes 10 April, and dates the year itself lacks stay empty.
    F::AtualizarDataVencimentoParcelasDoLote(AnoCalculo);
    EXPECT_EQ(datas(comData), (QList<QDate>{QDate(2025, 4, 1), QDate(), QDate()}));
    EXPECT_EQ(datas(semData), (QList<QDate>{QDate(2025, 4, 10), QDate(), QDate()}));

    Executar(QStringLiteral("update tb_parametros_imovel_iptu set data_vencimento_2a_parcela = :data "
                            "where data_exercicio = :ano"),
             {{"data", QDate(2025, 5, 10)}, {"ano", AnoCalculo}});
    // Running it again after the year gained a second date fills just that column in both batches.
    // The batch of the other year stays empty throughout, although its own parameters have all
    // three dates.
    F::AtualizarDataVencimentoParcelasDoLote(AnoCalculo);
    EXPECT_EQ(datas(comData), (QList<QDate>{QDate(2025, 4, 1), QDate(2025, 5, 10), QDate()}));
    EXPECT_EQ(datas(semData), (QList<QDate>{QDate(2025, 4, 10), QDate(2025, 5, 10), QDate()}));
    EXPECT_EQ(datas(outroAno), (QList<QDate>{QDate(), QDate(), QDate()}));

    EXPECT_FALSE(F::ExercicioEncerrado(AnoCalculo));
    EXPECT_TRUE(F::ExercicioEncerrado(Outro));
}

TEST_F(FuncoesCalculoIPTU, LastITBINatureCode)
{
    EXPECT_EQ(TFuncoesITBI::getUltimoCodigoNaturezaITBI(), 0);
    const QString natureza = QStringLiteral("insert into tb_natureza_itbi (codigo, descricao, permitir_transmitente, "
                                            "fracao_sobre_valor_venal) values (:codigo, 'NATUREZA', 'S', 100)");
    // The codes are stored as text and inserted out of order, so the result 12 is the highest code
    // and not the latest one inserted.
    for (const char *codigo : {"01", "12", "07"})
        Executar(natureza, {{"codigo", codigo}});
    EXPECT_EQ(TFuncoesITBI::getUltimoCodigoNaturezaITBI(), 12);
    // A code that is not a number brings the answer back to 0, even with 12 still in the table.
    // Callers can therefore get 0 from a table that is not empty.
    Executar(natureza, {{"codigo", "XX"}});
    EXPECT_EQ(TFuncoesITBI::getUltimoCodigoNaturezaITBI(), 0);
}

} // namespace
