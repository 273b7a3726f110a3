// The accounting model on PostgreSQL: the stored codes of the chart's enumerations, the states'
// chart templates (joined tables, a state fixed at construction, a base never made alone), the
// keys the database enforces, fiscal years with their months, and the fiscal-year and preference
// data services.

#include "TestPostgres.h"

#include "Modulos.Registro.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Server.Module.h"
#include "Zar.DataService.h"
#include "Zar.Entidades.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Fixture that gives every test two mapping explorers, one for the model "Zar" and one for
// "ZarGlobal", over the same connection. Tests write through object managers or data services and
// then check the stored rows with plain SQL through Column, so a mapping error cannot hide behind
// the entity that was just saved. Several tests count all rows of a table, so they need to start
// with no rows left from another test.
class ZarEntidadesTest : public PostgresTest {
protected:
    void SetUp() override
    {
        // The base set-up goes first because the lines below already use Pg and Connection().
        PostgresTest::SetUp();
        RegisterProductModules();
        Explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("Zar")});
        GlobalExplorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("ZarGlobal")});
        // Both schemas must exist before the schema updates create tables; IF NOT EXISTS lets
        // these statements pass when a schema is already there.
        Pg->Exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS zar"));
        Pg->Exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS comum"));
        // Two updates run because the tables are split between the explorers: the state chart
        // saved through the global manager also lands in schema zar.
        UpdateDatabaseSchema(Connection(), *Explorer);
        UpdateDatabaseSchema(Connection(), *GlobalExplorer);
    }

    // Each call builds a separate manager on the shared connection. Saving with one and finding
    // with another compares what the database holds, not the object the first manager was given.
    std::unique_ptr<TObjectManager> NewManager() { return std::make_unique<TObjectManager>(Connection(), Explorer); }
    std::unique_ptr<TObjectManager> NewGlobalManager() { return std::make_unique<TObjectManager>(Connection(), GlobalExplorer); }

    // Returns the first column of each row in query order, and an empty list when there are no
    // rows. SQL NULL becomes the text "NULL", so a stored string "NULL" would look the same. A
    // failing query raises instead of returning an empty list.
    QStringList Column(const QString &sql)
    {
        QSqlQuery query(Pg->SqlConnection().Database());
        if (!query.exec(sql))
            RaiseQueryError(query, sql);
        QStringList values;
        while (query.next())
            values << (query.value(0).isNull() ? QStringLiteral("NULL") : query.value(0).toString());
        return values;
    }

    // The SQLSTATE of a refused save; empty when the save passed.
    QString Refusal(TObjectManager &manager, const std::shared_ptr<TEntity> &entity)
    {
        try {
            manager.Save(entity);
        } catch (const ESqlError &e) {
            // Only database errors turn into a code. Any other exception leaves this helper and
            // fails the test, so a mapping error cannot pass for a refused key.
            return e.NativeCode;
        }
        return {};
    }

    // Builds an unsaved account with everything fixed except number and validity, so two accounts
    // differ only in what the caller passes. The balance nature, the bookkeeping kind and the
    // optional enumerations are left at the entity's own defaults, which the enumeration test
    // relies on.
    static std::shared_ptr<Zar::TContaContabil> NovaConta(const QString &conta, QDate inicio, QDate fim)
    {
        auto c = std::make_shared<Zar::TContaContabil>();
        c->Classe = 1;
        c->Grupo = 1;
        c->Subgrupo = 1;
        c->Titulo = 1;
        c->Subtitulo = 1;
        c->Item = 0;
        c->Subitem = 0;
        c->Nivel = 5;
        c->Conta = conta;
        c->TituloDescricao = QStringLiteral("Caixa e equivalentes de caixa");
        c->Funcao = QStringLiteral("Registra o somatório dos valores em caixa.");
        c->VigenciaInicio = inicio;
        c->VigenciaFim = fim;
        return c;
    }

    std::shared_ptr<TMappingExplorer> Explorer;
    std::shared_ptr<TMappingExplorer> GlobalExplorer;
};

TEST_F(ZarEntidadesTest, TheTenantModelLaysOutItsTablesInSchemaZar)
{
    const QStringList tables = Column(QStringLiteral(
        "SELECT table_name FROM information_schema.tables WHERE table_schema = 'zar' ORDER BY 1"));
    // 32 of the tenant's model, the 2 of the states' charts and the 2 of the revenue natures.
    EXPECT_EQ(tables.size(), 36) << tables.join(QLatin1Char(' ')).toStdString();
    // The count alone would miss a table replaced by another of a different name, so a sample of
    // names is checked too.
    for (const char *table : {"tb_exercicio", "tb_competencia", "tb_usuario_preferencia", "tb_parametro", "tb_parametro_endereco",
                              "tb_credor", "tb_credor_conta_bancaria", "ti_tipo_regime_previdenciario", "ti_despesa_subelemento",
                              "tb_qdd_ficha", "tb_empenho", "tb_plano_modelo", "tb_plano_modelo_tce_pi", "tb_receita_modelo",
                              "tb_receita_modelo_2016"})
        EXPECT_TRUE(tables.contains(QLatin1String(table))) << table;
    // Both columns must be present: a missing one shortens the list and the comparison fails.
    // ORDER BY fixes the order the expected list relies on.
    EXPECT_EQ(Column(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = 'zar' "
                                    "AND table_name = 'tb_empenho' AND column_name IN ('acesso', 'numero_empenho') ORDER BY 1")),
              (QStringList{QStringLiteral("acesso"), QStringLiteral("numero_empenho")}));
}

TEST_F(ZarEntidadesTest, AnAccountStoresTheCodesOfItsEnumerationsAndNullForNoClosingRule)
{
    auto mista = NovaConta(QStringLiteral("111110100"), QDate(2025, 1, 1), QDate(2025, 12, 31));
    mista->NaturezaSaldo = Zar::TNaturezaSaldo::Mista;
    mista->Encerramento = Zar::TEncerramento::NaoEncerra;
    mista->AtributoContaCorrente = Zar::TAtributoContaCorrente::Competencia;
    mista->AtributoSuperFinanceiro = Zar::TAtributoSuperavitFinanceiro::Financeiro;
    mista->Escrituracao = Zar::TEscrituracao::Analitica;
    auto simples = NovaConta(QStringLiteral("111110200"), QDate(2025, 1, 1), QDate(2025, 12, 31));
    simples->AtributoContaCorrente = Zar::TAtributoContaCorrente::ContaGenerica;
    NewManager()->Save(mista);
    NewManager()->Save(simples);

    // In SQL, joining NULL with || makes the whole text NULL, so the nullable columns go through
    // COALESCE. The account attribute is cast to text first because COALESCE needs one common
    // type. The first and last columns have no COALESCE: a NULL there would reduce the result to
    // "NULL" and fail the comparison.
    const QString sql = QStringLiteral(
        "SELECT natureza_saldo || '|' || COALESCE(encerramento, 'NULL') || '|' || COALESCE(atributo_conta_corrente::text, 'NULL') "
        "|| '|' || COALESCE(atributo_super_financeiro, 'NULL') || '|' || escrituracao FROM zar.tb_conta_contabil WHERE conta = '%1'");
    // Read in order: Mista is stored as X, NaoEncerra as NE, Competencia as 20, Financeiro as F
    // and Analitica as A. Changing one of these codes would make rows already stored unreadable or
    // give them another meaning.
    EXPECT_EQ(Column(sql.arg(QStringLiteral("111110100"))), QStringList{QStringLiteral("X|NE|20|F|A")});
    // D and S come from the entity's defaults, as the test never sets them. ContaGenerica is
    // stored as 0 and not as NULL, so a zero code stays distinct from an absent value.
    EXPECT_EQ(Column(sql.arg(QStringLiteral("111110200"))), QStringList{QStringLiteral("D|NULL|0|NULL|S")});

    // Read back, the optional members keep their value or their absence.
    auto manager = NewManager();
    auto lida = manager->Find<Zar::TContaContabil>(simples->Id);
    ASSERT_TRUE(lida);
    EXPECT_FALSE(lida->Encerramento.has_value());
    EXPECT_FALSE(lida->AtributoSuperFinanceiro.has_value());
    EXPECT_EQ(lida->AtributoContaCorrente, Zar::TAtributoContaCorrente::ContaGenerica);
    auto outra = manager->Find<Zar::TContaContabil>(mista->Id);
    EXPECT_EQ(outra->Encerramento, Zar::TEncerramento::NaoEncerra);
    EXPECT_EQ(outra->NaturezaSaldo, Zar::TNaturezaSaldo::Mista);
    EXPECT_EQ(outra->AtributoContaCorrente, Zar::TAtributoContaCorrente::Competencia);

    // An unknown code in the column cannot be mapped.
    Pg->Exec(QStringLiteral("UPDATE zar.tb_conta_contabil SET encerramento = '15' WHERE conta = '111110200'"));
    // The code is converted while the row is loaded, so Find itself throws. A new manager is used
    // because the earlier one has already loaded this account.
    EXPECT_THROW(NewManager()->Find<Zar::TContaContabil>(simples->Id), ETarvikPersistenceException);
}

TEST_F(ZarEntidadesTest, AnAccountNumberComesAgainOnlyForAnotherValidityPeriod)
{
    NewManager()->Save(NovaConta(QStringLiteral("111110100"), QDate(2024, 1, 1), QDate(2024, 12, 31)));
    auto manager = NewManager();
    // Same number, next year's period: accepted, so the number alone is not unique.
    EXPECT_EQ(Refusal(*manager, NovaConta(QStringLiteral("111110100"), QDate(2025, 1, 1), QDate(2025, 12, 31))), QString());
    // Number and both dates repeat the first account, and PostgreSQL answers 23505, its unique
    // violation. The dates always change together here, so the test does not tell which of them
    // belongs to the key.
    EXPECT_EQ(Refusal(*NewManager(), NovaConta(QStringLiteral("111110100"), QDate(2024, 1, 1), QDate(2024, 12, 31))),
              QStringLiteral("23505"));
}

TEST_F(ZarEntidadesTest, APiauiChartAccountHasItsStateFromConstructionAndTwoRowsOfOneId)
{
    auto conta = std::make_shared<Zar::TPlanoModelo_TCE_PI>();
    // Nothing has assigned the state yet; it is already PI when the constructor returns.
    EXPECT_EQ(conta->GetUf(), QStringLiteral("PI"));
    conta->Classe = 1;
    conta->Conta = QStringLiteral("111110100");
    conta->TituloDescricao = QStringLiteral("Caixa");
    conta->Funcao = QStringLiteral("Registra o caixa.");
    conta->VigenciaInicio = QDate(2025, 1, 1);
    conta->VigenciaFim = QDate(2025, 12, 31);
    NewGlobalManager()->Save(conta);
    EXPECT_EQ(conta->Id.size(), 36);
    // One Save writes two rows: the base table holds the shared id with the state, and the state's
    // own table repeats that id.
    EXPECT_EQ(Column(QStringLiteral("SELECT id || ' ' || uf FROM zar.tb_plano_modelo")), QStringList{conta->Id + QStringLiteral(" PI")});
    EXPECT_EQ(Column(QStringLiteral("SELECT id FROM zar.tb_plano_modelo_tce_pi")), QStringList{conta->Id});

    auto lida = NewGlobalManager()->Find<Zar::TPlanoModelo_TCE_PI>(conta->Id);
    ASSERT_TRUE(lida);
    EXPECT_EQ(lida->GetUf(), QStringLiteral("PI"));
    EXPECT_EQ(lida->Conta, QStringLiteral("111110100"));

    // The base class is never made by itself.
    const TEntityDescriptor *base = TEntityCatalog::Find(typeid(Zar::TPlanoModelo));
    // The base is still registered in the catalog, so its descriptor is found; only creating an
    // instance from it is refused.
    ASSERT_TRUE(base);
    EXPECT_THROW(base->Create(), ETarvikPersistenceException);
    // Clients read the state like any member.
    const QJsonObject json = QJsonDocument::fromJson(EntityToJson(*lida).Bytes()).object();
    EXPECT_EQ(json.value(QStringLiteral("Uf")).toString(), QStringLiteral("PI"));
}

TEST_F(ZarEntidadesTest, AFiscalYearTakesItsMonthsAlongWhenRemovedAndKeysAreEnforced)
{
    auto exercicio = std::make_shared<Zar::TExercicio>();
    exercicio->Ano = 2025;
    auto manager = NewManager();
    // The year is saved before its months, since each month row refers to the year's id.
    manager->Save(exercicio);
    for (int mes = 1; mes <= 12; ++mes) {
        auto competencia = std::make_shared<Zar::TCompetencia>();
        competencia->Mes = mes;
        competencia->Exercicio = exercicio;
        manager->Save(competencia);
    }
    auto repetido = std::make_shared<Zar::TExercicio>();
    repetido->Ano = 2025;
    EXPECT_EQ(Refusal(*NewManager(), repetido), QStringLiteral("23505"));
    auto mesRepetido = std::make_shared<Zar::TCompetencia>();
    mesRepetido->Mes = 3;
    // Refers to the year by its id alone, without handing this new manager the year object. Month
    // 3 was stored by the loop, so year and month together repeat.
    mesRepetido->Exercicio.SetKey(exercicio->Id);
    EXPECT_EQ(Refusal(*NewManager(), mesRepetido), QStringLiteral("23505"));

    auto outro = NewManager();
    auto lido = outro->Find<Zar::TExercicio>(exercicio->Id);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->Competencias.size(), 12u);
    // Only the year is passed to Remove; the two zero counts below show that its twelve months
    // went with it.
    outro->Remove(*lido);
    EXPECT_EQ(Column(QStringLiteral("SELECT count(*) FROM zar.tb_competencia")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Column(QStringLiteral("SELECT count(*) FROM zar.tb_exercicio")), QStringList{QStringLiteral("0")});
}

TEST_F(ZarEntidadesTest, ACreditorKeepsItsOwnIdBesideThePersonsKey)
{
    auto credor = std::make_shared<Zar::TCredor>();
    // The creditor's own id is there from construction, before any Save.
    EXPECT_EQ(credor->CredorId.size(), 36);
    credor->CpfCnpj = QStringLiteral("12345678000199");
    credor->NomeRazaoSocial = QStringLiteral("Fornecedor de Teste Ltda");
    credor->Tipo = Comum::TEnumTipoPessoa::Juridica;
    credor->DataCadastroInclusao = QDateTime(QDate(2026, 3, 2), QTime(9, 30));
    NewManager()->Save(credor);
    EXPECT_NE(credor->Id, credor->CredorId);
    // The entity's Id goes to pessoa_id and CredorId to credor_id, so swapping the two mappings
    // would fail here. COALESCE keeps the unset payment account from turning the whole text into
    // NULL.
    EXPECT_EQ(Column(QStringLiteral("SELECT pessoa_id || ' ' || credor_id || ' ' || COALESCE(conta_bancaria_pagamento_id, 'NULL') "
                                    "FROM zar.tb_credor")),
              QStringList{credor->Id + QLatin1Char(' ') + credor->CredorId + QStringLiteral(" NULL")});
    auto lido = NewManager()->Find<Zar::TCredor>(credor->Id);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->CredorId, credor->CredorId);
    EXPECT_EQ(lido->ContaBancariaPagamento.Get(), nullptr);
    const QJsonObject json = QJsonDocument::fromJson(EntityToJson(*lido).Bytes()).object();
    EXPECT_EQ(json.value(QStringLiteral("Id")).toString(), credor->Id);
    EXPECT_EQ(json.value(QStringLiteral("CredorId")).toString(), credor->CredorId);
}

TEST_F(ZarEntidadesTest, TheFiscalYearDataServiceOpensAYearWithTwelveMonthsOnce)
{
    auto manager = NewManager();
    // The DAO gets a raw pointer while the unique_ptr keeps ownership. The manager is declared
    // first and so destroyed last, outliving the service that works through it.
    Zar::TExercicioDataService exercicios(std::make_shared<TGenericDAO<Zar::TExercicio>>(false, manager.get()));
    // For a year that does not exist, the check gives false and the lookup gives null; neither
    // throws.
    EXPECT_FALSE(exercicios.ExisteExercicio(2025));
    EXPECT_EQ(exercicios.FindByAno(2025), nullptr);

    exercicios.AbrirNovoExercicio(2025);
    EXPECT_TRUE(exercicios.ExisteExercicio(2025));
    auto exercicio = exercicios.FindByAno(2025);
    ASSERT_TRUE(exercicio);
    EXPECT_FALSE(exercicio->Encerrado);
    // string_agg folds the months into one row, ordered by number, so a single comparison covers
    // how many there are, their numbers and that each is open.
    EXPECT_EQ(Column(QStringLiteral("SELECT string_agg(c.mes::text || ':' || c.encerrado::text, ',' ORDER BY c.mes) "
                                    "FROM zar.tb_competencia c JOIN zar.tb_exercicio e ON e.id = c.exercicio_id WHERE e.ano = 2025")),
              QStringList{QStringLiteral("1:false,2:false,3:false,4:false,5:false,6:false,7:false,8:false,9:false,10:false,"
                                         "11:false,12:false")});

    // A try block is used instead of EXPECT_THROW because the message is compared too. ADD_FAILURE
    // covers the case where nothing is thrown.
    try {
        exercicios.AbrirNovoExercicio(2025);
        ADD_FAILURE() << "a year that exists was opened again";
    } catch (const EBusinessException &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Exercício 2025 já existe."));
    }
    // Still 12 and not 24: the refused second opening added no months.
    EXPECT_EQ(Column(QStringLiteral("SELECT count(*) FROM zar.tb_competencia")), QStringList{QStringLiteral("12")});
}

TEST_F(ZarEntidadesTest, AFailingMonthUndoesTheWholeYear)
{
    // The twelfth month is refused: nothing of the year may stay.
    Pg->Exec(QStringLiteral("ALTER TABLE zar.tb_competencia ADD CONSTRAINT zar_test_mes CHECK (mes < 12)"));
    auto manager = NewManager();
    Zar::TExercicioDataService exercicios(std::make_shared<TGenericDAO<Zar::TExercicio>>(false, manager.get()));
    // The database error reaches the caller as ESqlError, not as a business exception. The zero
    // counts that follow show that neither the year nor the months accepted by the constraint were
    // kept.
    EXPECT_THROW(exercicios.AbrirNovoExercicio(2026), ESqlError);
    EXPECT_EQ(Column(QStringLiteral("SELECT count(*) FROM zar.tb_exercicio")), QStringList{QStringLiteral("0")});
    EXPECT_EQ(Column(QStringLiteral("SELECT count(*) FROM zar.tb_competencia")), QStringList{QStringLiteral("0")});
}

TEST_F(ZarEntidadesTest, APreferenceIsOneRowPerUserWhateverItsNumbers)
{
    auto manager = NewManager();
    Zar::TUsuarioPreferenciaDataService preferencias(std::make_shared<TGenericDAO<Zar::TUsuarioPreferencia>>(false, manager.get()));
    EXPECT_EQ(preferencias.Preferencias(QStringLiteral("u1")), nullptr);
    // The arguments are month, then year; the query below prints them the other way round, year
    // before month.
    preferencias.AlterarCompetencia(QStringLiteral("u1"), 3, 2025);
    preferencias.AlterarCompetencia(QStringLiteral("u1"), 13, 1900); // neither is checked
    preferencias.AlterarCompetencia(QStringLiteral("u2"), 5, 2024);
    // The second call for u1 replaced both values in the same row, giving "u1 1900 13", while u2
    // keeps its own row.
    EXPECT_EQ(Column(QStringLiteral("SELECT id || ' ' || exercicio_atual || ' ' || competencia_atual FROM zar.tb_usuario_preferencia "
                                    "ORDER BY id")),
              (QStringList{QStringLiteral("u1 1900 13"), QStringLiteral("u2 2024 5")}));
    auto preferencia = preferencias.Preferencias(QStringLiteral("u1"));
    ASSERT_TRUE(preferencia);
    EXPECT_EQ(preferencia->ExercicioAtual, 1900);
    EXPECT_EQ(preferencia->CompetenciaAtual, 13);

    // A preference without year or month stores NULL in both.
    auto vazia = std::make_shared<Zar::TUsuarioPreferencia>();
    // The key is the user's id and is set by hand here, as no service call supplies it.
    vazia->Id = QStringLiteral("u3");
    NewManager()->Save(vazia);
    EXPECT_EQ(Column(QStringLiteral("SELECT COALESCE(exercicio_atual::text, 'NULL') || COALESCE(competencia_atual::text, 'NULL') "
                                    "FROM zar.tb_usuario_preferencia WHERE id = 'u3'")),
              QStringList{QStringLiteral("NULLNULL")});
}

} // namespace
