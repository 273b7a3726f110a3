// Opening, copying and deleting fiscal years, and the single rate of mode "U".

#include "PropertyDatabase.h"

#include "DataService.ParametroIptu.h"
#include "UFuncoesCalculoIPTU.h"

#include "Tarvik.UI.Interaction.Script.h"

using namespace Tarvik;

namespace {

// The tests open 2025 first and use it as the source; 2026 is the year copied from it, or the one
// that must stay untouched.
const QDate Ano2025(2025, 1, 1);
const QDate Ano2026(2026, 1, 1);

// Each test gets its own service over the fixture's database, and the checks read the tables
// directly, since opening a year writes far more than its parameter row.
class ParametroIptuService : public PropertyDatabase {
protected:
    void SetUp() override
    {
        PropertyDatabase::SetUp();
        Servico = std::make_shared<TParametroIptuService>(NovoDAO<TParametroIptu>());
    }
    void TearDown() override
    {
        // The service goes before the base tears down, because it holds a DAO that the base's
        // database serves.
        Servico.reset();
        PropertyDatabase::TearDown();
    }

    // The bound value for the :data of the queries below. Passing the date as a parameter avoids
    // depending on a date format in the SQL text.
    static QVariantMap Data(const QDate &data) { return {{QStringLiteral("data"), data}}; }
    static int Linhas(const char *tabela, const QDate &data)
    {
        // Works only for tables whose year column is called data. The parameter table is not one
        // of them, so its rows are checked through the service or the DAO.
        return Contar(QString::fromLatin1(tabela), QStringLiteral("data = :data"), Data(data));
    }
    // The year's value of a factor item, null without one.
    static QVariant ValorFator(const QString &fator, int codItem, const QDate &data)
    {
        // The values table knows an item only by its key, so the join goes through the catalogue,
        // where the pair of factor and item code identifies it.
        return Valor(QStringLiteral("select v.valor_fator from tb_fator_valores v join ti_fator_itens i on "
                                    "i.id_item = v.id_item where i.fator = :fator and i.cod_item = :cod and v.data = :data"),
                     {{QStringLiteral("fator"), fator}, {QStringLiteral("cod"), codItem}, {QStringLiteral("data"), data}});
    }
    static QVariant ValorLocalizacao(const QString &descricao, const QDate &data)
    {
        return Valor(QStringLiteral("select v.valor_fator from tb_fator_localizacao_valores v join tb_fator_localizacao f "
                                    "on f.id_fator_localizacao = v.id_fator_localizacao "
                                    "where f.descricao = :descricao and v.data = :data"),
                     {{QStringLiteral("descricao"), descricao}, {QStringLiteral("data"), data}});
    }

    std::shared_ptr<TParametroIptuService> Servico;
};

// With no earlier year to copy and no source named, the opening falls back on built-in defaults.
// The test fixes their number in each table as well as sample values.
TEST_F(ParametroIptuService, BlankYearOnAnEmptyDatabaseGetsTheDefaults)
{
    EXPECT_FALSE(Servico->ExisteExercicio());
    Servico->ProcessarNovoExercicio(Ano2025, QDate(2025, 3, 10));

    const auto parametro = NovoDAO<TParametroIptu>()->Find(QVariant(Ano2025));
    ASSERT_TRUE(parametro);
    EXPECT_EQ(parametro->DataVencimentoCotaUnica, QDate(2025, 3, 10));
    // The date passed in is the due date of the single payment only; the instalments are left
    // empty.
    EXPECT_FALSE(parametro->DataVencimento1aParcela || parametro->DataVencimento2aParcela ||
                 parametro->DataVencimento3aParcela);
    EXPECT_EQ(parametro->ExercicioEncerrado, "N");
    EXPECT_EQ(parametro->TipoAliquotaIptu, "U");
    EXPECT_EQ(parametro->DescontoCotaUnica, 10.0);
    // Amounts without a default are null and not zero, so an unset value can still be told from a
    // value of 0.
    EXPECT_FALSE(parametro->ValorM2Terreno || parametro->ValorMinimoIptu || parametro->FatorAliquotaIptu);
    EXPECT_EQ(parametro->FormulaVvt, TFuncoesCalculoIPTU::getFormulaPadrao("VVT"));
    EXPECT_EQ(parametro->FormulaTlp, TFuncoesCalculoIPTU::getFormulaPadrao("TLP"));
    // Written out in full, while the two formulas above are compared with the function that
    // supplies them. This one would notice a change in the text itself.
    EXPECT_EQ(parametro->FormulaVvi, QStringLiteral("VVI := VVT + VVE;\r\n"));

    EXPECT_EQ(Contar("TB_FATOR_LOCALIZACAO"), 2);
    EXPECT_DOUBLE_EQ(ValorLocalizacao("CENTRO", Ano2025).toDouble(), 1.20);
    EXPECT_DOUBLE_EQ(ValorLocalizacao("ZONA RURAL", Ano2025).toDouble(), 1.00);

    // One row per catalogue item: 78 items, 76 defaults, the façade items without value.
    EXPECT_EQ(Linhas("TB_FATOR_VALORES", Ano2025), 78);
    EXPECT_EQ(Contar("TB_FATOR_VALORES", "data = :data and valor_fator is not null", Data(Ano2025)), 76);
    // As many different items as rows, so no item was written twice.
    EXPECT_EQ(Valor("select count(distinct id_item) from tb_fator_valores where data = :data", Data(Ano2025)).toInt(), 78);
    // These two items account for the difference between 78 rows and 76 values: the row exists and
    // its value is null.
    EXPECT_TRUE(ValorFator("FE_FAC", 1, Ano2025).isNull());
    EXPECT_TRUE(ValorFator("FE_FAC", 2, Ano2025).isNull());
    const struct {
        const char *fator;
        int item;
        double valor;
    } valores[] = {{"FT_OCU", 1, 3.00}, {"FT_SIT", 5, 1.70}, {"FT_UTI", 1, 0.00}, {"FE_CAR", 1, 26.96},
                   {"FE_CAR", 5, 32.39}, {"FE_PIS", 4, 20.00}, {"FE_EST", 4, 26.00}, {"FE_ELE", 3, 12.00}};
    for (const auto &v : valores)
        EXPECT_DOUBLE_EQ(ValorFator(v.fator, v.item, Ano2025).toDouble(), v.valor) << v.fator << " " << v.item;
    // The total covers the defaults not sampled above: a changed value shows up here. The
    // tolerance allows for binary rounding when decimals are compared.
    EXPECT_NEAR(Valor("select sum(valor_fator) from tb_fator_valores where data = :data", Data(Ano2025)).toDouble(),
                451.94, 1e-9);

    // Exactly one row without value per subtype combination (TB_SUBTIPOS holds two per combination).
    EXPECT_EQ(Linhas("TB_SUBTIPOS_VALORES", Ano2025), 8);
    EXPECT_EQ(Valor("select count(distinct cod_combinacao) from tb_subtipos_valores where data = :data", Data(Ano2025)).toInt(),
              8);
    // The rows are there to be filled in later; none starts with a value.
    EXPECT_EQ(Contar("TB_SUBTIPOS_VALORES", "valor is not null"), 0);

    EXPECT_EQ(Linhas("TB_IPTU_REGRA_PREVIO", Ano2025), 12);
    // No filter by year is needed, as 2025 is the only year in the database at this point.
    EXPECT_EQ(Valor("select min(valor_iptu1) from tb_iptu_regra_previo").toDouble(), 0.01);
    EXPECT_EQ(Valor("select max(valor_iptu2) from tb_iptu_regra_previo").toDouble(), 99999999.00);
    // The limits are kept to the cent: this band begins at 500.01, not at 500.00, and ends at
    // 1000.00.
    EXPECT_EQ(Contar("TB_IPTU_REGRA_PREVIO", "valor_iptu1 = 500.01 and valor_iptu2 = 1000.00"), 1);
    // The counts cannot be negative, so a sum of 0 means that each of the three tables is empty.
    EXPECT_EQ(Contar("TB_IPTU_REGRA_ALIQUOTA") + Contar("TB_IPTU_REGRA_PARCELAS") + Contar("TB_FATOR_GLEBA"), 0);
}

// The two default locations are created only when there are none. With one already there, it gets
// a row for the year without a value, and CENTRO and ZONA RURAL are not added.
TEST_F(ParametroIptuService, BlankYearKeepsExistingLocationFactorsWithoutValues)
{
    Executar("insert into tb_fator_localizacao(id_fator_localizacao, descricao) values (gen_id(tb_fator_localizacao_pk, 1), 'ZONA NORTE')");
    Servico->ProcessarNovoExercicio(Ano2025, QDate(2025, 3, 10), QVariant());
    EXPECT_EQ(Contar("TB_FATOR_LOCALIZACAO"), 1);
    EXPECT_EQ(Linhas("TB_FATOR_LOCALIZACAO_VALORES", Ano2025), 1);
    // The line above found the row, so null here means a row waiting for its value and not a
    // missing row.
    EXPECT_TRUE(ValorLocalizacao("ZONA NORTE", Ano2025).isNull());
}

// The source year is changed away from the defaults in nearly everything that is checked later, so
// a value in the copy that equals a default would show that it was not copied.
TEST_F(ParametroIptuService, CopyTakesTheLatestYearsValuesBandsAndParameters)
{
    Servico->ProcessarNovoExercicio(Ano2025, QDate(2025, 3, 10));
    auto dao = NovoDAO<TParametroIptu>();
    auto origem = dao->Find(QVariant(Ano2025));
    origem->ValorM2Terreno = 35.5;
    origem->ValorMinimoIptu = 20;
    // The default is 10. Emptying it shows whether the copy respects an empty value or puts the
    // default back.
    origem->DescontoCotaUnica = std::nullopt;
    origem->ValorTcc = 1.5;
    origem->ValorTip = 2.25;
    origem->ValorTlp = 0.75;
    origem->TipoAliquotaIptu = "F";
    origem->FatorAliquotaIptu = "FT_OCU";
    origem->FormulaVvt = "VVT := 1;";
    origem->DataVencimento1aParcela = QDate(2025, 4, 10);
    // A closed year can still serve as the source, but the copy must start open.
    origem->ExercicioEncerrado = "S";
    // The object found above is edited in place and no Save is called; Flush is what writes the
    // changes, and it must run before the copy reads them.
    dao->Flush();
    Executar("update tb_subtipos_valores set valor = 1.1 where cod_combinacao = 3");
    // A legacy year with two rows for one combination: the valued one is copied.
    Executar("insert into tb_subtipos_valores(id, fator, cod_combinacao, valor, data) values "
             "(gen_id(tb_subtipos_valores_pk, 1), 'POS_FAC', 5, 0.9, :data)",
             Data(Ano2025));
    Executar("insert into tb_iptu_regra_aliquota(id, id_item, aliquota, valor_venal_minimo, valor_venal_maximo, data) "
             "values (gen_id(tb_iptu_regra_aliquota_pk, 1), 7, 1.5, 0, 50000, :data)",
             Data(Ano2025));
    Executar("insert into tb_iptu_regra_parcelas(id, qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo, data) "
             "values (gen_id(tb_iptu_regra_parcelas_pk, 1), 3, 100, 1000, :data)",
             Data(Ano2025));
    // Present in the source only to show below that these bands are not carried over.
    Executar("insert into tb_fator_gleba(id, data, area_terreno_minimo, area_terreno_maximo, valor_fator) "
             "values (gen_id(tb_fator_gleba_pk, 1), :data, 0, 10000, 0.5)",
             Data(Ano2025));

    // Without a third argument the latest year, 2025, is the source.
    Servico->ProcessarNovoExercicio(Ano2026, QDate(2026, 3, 10));

    const auto nova = NovoDAO<TParametroIptu>()->Find(QVariant(Ano2026));
    ASSERT_TRUE(nova);
    EXPECT_EQ(nova->ValorM2Terreno, 35.5);
    EXPECT_EQ(nova->ValorMinimoIptu, 20.0);
    EXPECT_FALSE(nova->DescontoCotaUnica); // emptied in the source, empty in the copy
    EXPECT_EQ(nova->ValorTcc, 1.5);
    EXPECT_EQ(nova->ValorTip, 2.25);
    EXPECT_EQ(nova->ValorTlp, 0.75);
    EXPECT_EQ(nova->TipoAliquotaIptu, "F");
    EXPECT_EQ(nova->FatorAliquotaIptu, "FT_OCU");
    EXPECT_EQ(nova->FormulaVvt, "VVT := 1;");
    // Not edited in the source, so the copy still holds the default text.
    EXPECT_EQ(nova->FormulaVve, TFuncoesCalculoIPTU::getFormulaPadrao("VVE"));
    EXPECT_EQ(nova->DataVencimentoCotaUnica, QDate(2026, 3, 10));
    // The source has a first instalment on 10 April. Due dates belong to their year and are not
    // copied; the single payment's comes from the call.
    EXPECT_FALSE(nova->DataVencimento1aParcela);
    EXPECT_EQ(nova->ExercicioEncerrado, "N");

    EXPECT_EQ(Linhas("TB_FATOR_VALORES", Ano2026), 78);
    EXPECT_DOUBLE_EQ(ValorFator("FE_CAR", 3, Ano2026).toDouble(), 30.18);
    EXPECT_DOUBLE_EQ(ValorLocalizacao("CENTRO", Ano2026).toDouble(), 1.20);
    // The source has 9 rows for 8 combinations. The doubled combination 5 gives one row in the
    // copy, the one worth 0.9 and not the empty one.
    EXPECT_EQ(Linhas("TB_SUBTIPOS_VALORES", Ano2026), 8);
    EXPECT_EQ(Valor("select valor from tb_subtipos_valores where cod_combinacao = 3 and data = :data", Data(Ano2026)).toDouble(),
              1.1); // NUMERIC(15,4) read back exactly
    EXPECT_EQ(Valor("select valor from tb_subtipos_valores where cod_combinacao = 5 and data = :data", Data(Ano2026)).toDouble(),
              0.9);
    EXPECT_EQ(Linhas("TB_IPTU_REGRA_ALIQUOTA", Ano2026), 1);
    EXPECT_EQ(Valor("select id_item from tb_iptu_regra_aliquota where data = :data", Data(Ano2026)).toInt(), 7);
    EXPECT_EQ(Linhas("TB_IPTU_REGRA_PARCELAS", Ano2026), 1);
    EXPECT_EQ(Linhas("TB_IPTU_REGRA_PREVIO", Ano2026), 12);
    EXPECT_EQ(Linhas("TB_FATOR_GLEBA", Ano2026), 0);
    // The source year is unchanged.
    EXPECT_EQ(Linhas("TB_FATOR_VALORES", Ano2025), 78);
    EXPECT_EQ(Linhas("TB_SUBTIPOS_VALORES", Ano2025), 9);
}

// An empty table in the source is copied as empty. The 12 default bands belong to a blank year and
// must not slip into a copy. The source is named explicitly here.
TEST_F(ParametroIptuService, CopyOfAYearWithoutBandsGivesNone)
{
    Servico->ProcessarNovoExercicio(Ano2025, QDate(2025, 3, 10));
    Executar("delete from tb_iptu_regra_previo");
    Servico->ProcessarNovoExercicio(Ano2026, QDate(2026, 3, 10), QVariant(Ano2025));
    EXPECT_EQ(Linhas("TB_IPTU_REGRA_PREVIO", Ano2026), 0);
    EXPECT_EQ(Linhas("TB_FATOR_VALORES", Ano2026), 78);
}

TEST_F(ParametroIptuService, OpeningAnExistingYearFailsAndWritesNothing)
{
    Servico->ProcessarNovoExercicio(Ano2025, QDate(2025, 3, 10));
    // Any exception will do. The different due date, 10 April, is what makes an overwrite visible:
    // the last check must still find 10 March.
    EXPECT_ANY_THROW(Servico->ProcessarNovoExercicio(Ano2025, QDate(2025, 4, 10), QVariant()));
    // The counts are those of a single opening. A second run that stopped halfway would leave
    // extra rows or a changed year behind.
    EXPECT_EQ(Contar("TB_FATOR_LOCALIZACAO"), 2);
    EXPECT_EQ(Linhas("TB_IPTU_REGRA_PREVIO", Ano2025), 12);
    EXPECT_EQ(Linhas("TB_FATOR_VALORES", Ano2025), 78);
    EXPECT_EQ(NovoDAO<TParametroIptu>()->Find(QVariant(Ano2025))->DataVencimentoCotaUnica, QDate(2025, 3, 10));
}

// Single rate and instalment bands are added because copying 2025 creates neither; without them,
// finding those tables empty after the deletion would prove nothing.
TEST_F(ParametroIptuService, DeletingAYearEmptiesItsTablesAndKeepsItsGlebeBands)
{
    Servico->ProcessarNovoExercicio(Ano2025, QDate(2025, 3, 10));
    Servico->ProcessarNovoExercicio(Ano2026, QDate(2026, 3, 10));
    Servico->SalvarAliquotaUnica(Ano2026, 1.0);
    Executar("insert into tb_iptu_regra_parcelas(id, qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo, data) "
             "values (gen_id(tb_iptu_regra_parcelas_pk, 1), 2, 100, 1000, :data)",
             Data(Ano2026));
    Executar("insert into tb_fator_gleba(id, data, area_terreno_minimo, area_terreno_maximo, valor_fator) "
             "values (gen_id(tb_fator_gleba_pk, 1), :data, 0, 10000, 0.5)",
             Data(Ano2026));
    EXPECT_TRUE(Servico->PodeExcluirExercicio(Ano2026));

    Servico->ExcluirExercicio(Ano2026);
    for (const char *tabela : {"TB_IPTU_REGRA_PREVIO", "TB_IPTU_REGRA_ALIQUOTA", "TB_IPTU_REGRA_PARCELAS",
                               "TB_SUBTIPOS_VALORES", "TB_FATOR_LOCALIZACAO_VALORES", "TB_FATOR_VALORES"})
        EXPECT_EQ(Linhas(tabela, Ano2026), 0) << tabela;
    EXPECT_FALSE(Servico->ExisteDataExercicio(Ano2026));
    EXPECT_EQ(Linhas("TB_FATOR_GLEBA", Ano2026), 1);
    // The year beside it keeps its values, so the deletion filters by date.
    EXPECT_EQ(Linhas("TB_FATOR_VALORES", Ano2025), 78);
    EXPECT_TRUE(Servico->ExisteDataExercicio(Ano2025));
    EXPECT_NO_THROW(Servico->ExcluirExercicio(Ano2026)); // no year: nothing to do
}

// A batch refers to its year, so one batch is enough to keep the year, even when cancelled.
TEST_F(ParametroIptuService, AYearWithABatchMayNotBeDeleted)
{
    Servico->ProcessarNovoExercicio(Ano2025, QDate(2025, 3, 10));
    auto lote = std::make_shared<TIptuLote>();
    lote->DataLancamento = QDate(2025, 2, 1);
    lote->DataVencimentoCotaUnica = QDate(2025, 3, 10);
    lote->Status = "C"; // whatever its status
    lote->StatusDatahora = QDateTime(QDate(2025, 2, 1), QTime(8, 0));
    lote->StatusUsuario = "FISCAL";
    lote->DataExercicio = Ano2025;
    Dados->Manager().Save(lote);
    EXPECT_FALSE(Servico->PodeExcluirExercicio(Ano2025));
    // This year was never opened. The answer depends on batches of the year, not on whether it
    // exists.
    EXPECT_TRUE(Servico->PodeExcluirExercicio(Ano2026));
}

TEST_F(ParametroIptuService, AnswersAboutYears)
{
    EXPECT_FALSE(Servico->ExisteExercicioAberto());
    // A year that does not exist counts as not closed and raises no error.
    EXPECT_FALSE(Servico->ExercicioEncerrado(Ano2025));
    Servico->ProcessarNovoExercicio(Ano2025, QDate(2025, 3, 10));
    Servico->ProcessarNovoExercicio(Ano2026, QDate(2026, 3, 10));
    EXPECT_TRUE(Servico->ExisteExercicio());
    EXPECT_TRUE(Servico->ExisteExercicioAberto());
    EXPECT_EQ(Servico->PegarUltimoExercício(), Ano2026);
    // Closes both years behind the service's back, so the answers that follow must come from the
    // table and not from something remembered. With no year left open, the last check turns false.
    Executar("update tb_parametros_imovel_iptu set exercicio_encerrado = 'S'");
    EXPECT_TRUE(Servico->ExercicioEncerrado(Ano2025));
    EXPECT_FALSE(Servico->ExisteExercicioAberto());
}

TEST_F(ParametroIptuService, SingleRateReplacesEveryBandOfTheYear)
{
    Servico->ProcessarNovoExercicio(Ano2025, QDate(2025, 3, 10));
    // One band under -1, the item the single rate itself uses, and two under other items. All
    // three must go, not just the one with the matching item.
    for (const int item : {-1, 7, 8})
        Executar("insert into tb_iptu_regra_aliquota(id, id_item, aliquota, valor_venal_minimo, valor_venal_maximo, data) "
                 "values (gen_id(tb_iptu_regra_aliquota_pk, 1), :item, 1.5, 0, 50000, :data)",
                 {{"item", item}, {"data", Ano2025}});
    // Year 2026 is not opened here; this row exists only to show that the replacement is limited
    // to the year named.
    Executar("insert into tb_iptu_regra_aliquota(id, id_item, aliquota, valor_venal_minimo, valor_venal_maximo, data) "
             "values (gen_id(tb_iptu_regra_aliquota_pk, 1), -1, 2, 0, 50000, :data)",
             Data(Ano2026));

    // Two rounds on the same year: a rate of 1.25, then no rate, which is stored as 0.00. The
    // second round also replaces the row written by the first, so a repeated save must still leave
    // one row.
    for (const auto &[aliquota, esperada] : {std::pair{std::optional<double>(1.25), 1.25}, std::pair{std::optional<double>(), 0.0}}) {
        Servico->SalvarAliquotaUnica(Ano2025, aliquota);
        EXPECT_EQ(Linhas("TB_IPTU_REGRA_ALIQUOTA", Ano2025), 1);
        // The row is compared as text to check four columns at once, decimals included. The first
        // round reads "-1 1.25 0.00 9999999999999.99": one rate for item -1 over the whole range
        // of values.
        EXPECT_EQ(Valor("select cast(id_item as varchar(5)) || ' ' || cast(aliquota as varchar(10)) || ' ' || "
                        "cast(valor_venal_minimo as varchar(20)) || ' ' || cast(valor_venal_maximo as varchar(20)) "
                        "from tb_iptu_regra_aliquota where data = :data",
                        Data(Ano2025))
                      .toString(),
                  QStringLiteral("-1 %1 0.00 9999999999999.99").arg(esperada, 0, 'f', 2));
    }
    EXPECT_EQ(Linhas("TB_IPTU_REGRA_ALIQUOTA", Ano2026), 1); // another year is untouched
}

// The kind is matched without regard to case. An unknown kind gives an empty formula and no
// exception, so a caller that must have one has to check. The known formulas end in a carriage
// return and line feed.
TEST(FormulaPadrao, KnownKindsInAnyCaseAndNothingElse)
{
    EXPECT_EQ(TFuncoesCalculoIPTU::getFormulaPadrao("vvi"), "VVI := VVT + VVE;\r\n");
    EXPECT_EQ(TFuncoesCalculoIPTU::getFormulaPadrao("Iptu"), "IPTU_VALOR := VVI * (IPTU_ALIQUOTA / 100);\r\n");
    EXPECT_EQ(TFuncoesCalculoIPTU::getFormulaPadrao("X"), "");
}

} // namespace

namespace {

// A trigger that refuses the factor values of one year, dropped again at the end of the test.
struct TEtapaRecusada {
    // The SQL runs through a function handed in, so the struct, which stands outside the fixture,
    // needs no access to it.
    std::function<void(const QString &)> Executar;
    TEtapaRecusada(const QDate &ano, std::function<void(const QString &)> executar) : Executar(std::move(executar))
    {
        // The exception must exist before the trigger, whose body refers to it. Its text is what
        // the test later looks for in the reported failure.
        Executar(QStringLiteral("create exception e_etapa_recusada 'etapa recusada no teste'"));
        Executar(
            QStringLiteral("create trigger tg_etapa_recusada for tb_fator_valores before insert position 99 as "
                           "begin if (new.data = '%1') then exception e_etapa_recusada; end")
                .arg(ano.toString(Qt::ISODate)));
    }
    // Runs when the test's inner block ends, also if that block is left early, so the trigger does
    // not reach later openings. The trigger goes first, as the exception cannot be dropped while
    // the trigger depends on it.
    ~TEtapaRecusada()
    {
        // An exception leaving a destructor would end the whole test program, so a failed drop is
        // reported as a test failure instead.
        try {
            Executar(QStringLiteral("drop trigger tg_etapa_recusada"));
            Executar(QStringLiteral("drop exception e_etapa_recusada"));
        } catch (const std::exception &erro) {
            ADD_FAILURE() << erro.what();
        }
    }
};

} // namespace

// Filling the tables of a new year is done in steps, and a failed one neither undoes the year nor
// stops the others. The caller learns of it from the list returned, one entry for each failed
// step.
TEST_F(ParametroIptuService, AFailingSetUpStepStillOpensTheYearAndTheOpeningAnswersIt)
{
    const QDate ano(2031, 1, 1);
    TScriptedUserInteraction usuario;
    QStringList etapas;
    {
        // The inner block limits the trigger to this one opening: it is gone before the checks and
        // before the next year is opened.
        TEtapaRecusada recusa(ano, [](const QString &sql) { Executar(sql); });
        etapas = Servico->ProcessarNovoExercicio(ano, QDate(2031, 3, 10), QVariant());
    }
    EXPECT_TRUE(Servico->ExisteDataExercicio(ano));
    // The step that failed left no rows at all for the year.
    EXPECT_EQ(Linhas("tb_fator_valores", ano), 0);
    EXPECT_GT(Linhas("tb_fator_localizacao_valores", ano), 0); // the other steps went on
    // ASSERT, because the lines below read the first entry and must not run on an empty list.
    ASSERT_EQ(etapas.size(), 1);
    // An entry is the name of the step, a colon and the database's own message, so the user can
    // see both what is missing and why.
    EXPECT_TRUE(etapas[0].startsWith(QStringLiteral("Valores dos itens de fator: "))) << etapas[0].toStdString();
    EXPECT_TRUE(etapas[0].contains(QStringLiteral("etapa recusada no teste"))) << etapas[0].toStdString();
    // The screen tells the user; the service shows nothing itself.
    EXPECT_TRUE(usuario.Shown().empty());

    // An opening without failures answers none, the failures of the one before forgotten.
    EXPECT_TRUE(Servico->ProcessarNovoExercicio(QDate(2032, 1, 1), QDate(2032, 3, 10), QVariant()).isEmpty());
    EXPECT_TRUE(usuario.Shown().empty());
}
