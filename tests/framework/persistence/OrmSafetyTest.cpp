// Writes that cannot be lost in silence and amounts exact to the cent, on both databases.

#include "OrmTestSupport.h"

#include "Tarvik.Persistence.Transaction.h"

using namespace Tarvik;

// Checks that the manager reports or undoes a write that did not take effect, and that amounts
// keep their cents. The fixture adds nothing to its base; the separate name gives these tests
// their own suite. They act through the shared Manager, go behind its back with Exec, and verify
// with Count or a new manager, whose finds read rows instead of returning instances already in
// memory.
class OrmSafety : public OrmOnDatabase {};

ON_BOTH_DATABASES(OrmSafety);

namespace {

// An amount as written and the cents it must be stored with (TMoney::Round: ties to even).
struct TAmount {
    double Written;
    double Stored;
};

// 2.675 lies halfway between 2.67 and 2.68 and goes to the even 2.68, while 1.005 goes to 1.00.
// The double nearest to 2.675 is slightly below it, so rounding the binary value directly would
// give 2.67. The last amount is the largest that NUMERIC(15,2) can hold.
const TAmount Amounts[] = {{0.29, 0.29},   {1.005, 1.00},   {1.15, 1.15},   {2.675, 2.68},
                           {-2.675, -2.68}, {4.35, 4.35},    {19.99, 19.99}, {12345678901.23, 12345678901.23},
                           {9999999999999.99, 9999999999999.99}};

// Gives each index its own key, as Exercicio identifies the row: 0 is 1 January 2000 and 8 is 9
// January.
QDate dayOf(int index) { return QDate(2000, 1, 1).addDays(index); }

} // namespace

TEST_P(OrmSafety, AmountsAreStoredAndReadToTheCentThroughTheManager)
{
    for (int i = 0; i < int(std::size(Amounts)); ++i) {
        auto row = Make<TTestTipos>();
        row->Exercicio = dayOf(i);
        row->Valor = Amounts[i].Written;
        Manager->Save(row);
    }
    auto fresh = NewManager();
    IQueryPtr query = TFireDacQuery::New(Connection());
    query->SQL() << "SELECT VALOR FROM T_TIPOS WHERE EXERCICIO = :D";
    for (int i = 0; i < int(std::size(Amounts)); ++i) {
        SCOPED_TRACE(Amounts[i].Written);
        EXPECT_EQ(fresh->Find<TTestTipos>(dayOf(i))->Valor, Amounts[i].Stored);
        // The query is reused with a new date each time, so the previous result is closed before
        // the parameter changes.
        query->Close();
        query->setParamValue("D", dayOf(i));
        query->Open();
        EXPECT_EQ(query->Fields()[0].AsFloat(), Amounts[i].Stored);
    }
    // What was written is what the manager compares with: an unchanged amount writes nothing.
    Statements = 0;
    // The amount written as 1.005 is stored as 1.00, and that difference must not count as a
    // change.
    Manager->Flush();
    EXPECT_EQ(Statements, 0);
}

TEST_P(OrmSafety, AmountsBoundAsQueryParametersAreStoredToTheCent)
{
    // This table has no mapped class, so the amounts pass through the query parameters alone.
    Exec("CREATE TABLE T_VALORES (ID INTEGER NOT NULL, VALOR NUMERIC(15,2))");
    IQueryPtr insert = TFireDacQuery::New(Connection());
    insert->SQL() << "INSERT INTO T_VALORES (ID, VALOR) VALUES (:ID, :VALOR)";
    for (int i = 0; i < int(std::size(Amounts)); ++i) {
        insert->setParamValue("ID", i);
        insert->setParamValue("VALOR", Amounts[i].Written);
        insert->ExecSQL();
    }
    IQueryPtr select = TFireDacQuery::New(Connection());
    // The order by ID keeps each row in step with the index into Amounts.
    select->SQL() << "SELECT ID, VALOR FROM T_VALORES ORDER BY ID";
    select->Open();
    for (int i = 0; i < int(std::size(Amounts)); ++i, select->getDataset().Next()) {
        SCOPED_TRACE(Amounts[i].Written);
        ASSERT_FALSE(select->getDataset().Eof());
        // PostgreSQL assigns the exact decimal it is sent to the column itself, rounding a tie
        // away from zero: only there 1.005 becomes 1.01.
        const bool serverRoundsTie = GetParam() == TTestDatabaseKind::PostgreSQL && Amounts[i].Written == 1.005;
        // Only 1.005 needs the exception: for 2.675 and -2.675, ties to even and ties away from
        // zero give the same cents.
        EXPECT_EQ(select->Fields()[1].AsFloat(), serverRoundsTie ? 1.01 : Amounts[i].Stored);
    }
}

TEST_P(OrmSafety, AWriteToARowThatIsGoneRaisesNamingClassAndKey)
{
    auto cidade = NewCidade("Santos");
    Manager->Save(cidade);
    auto other = NewCidade("Guarujá");
    Manager->Save(other);
    // Deleted by direct SQL, so the manager still holds both cities as attached.
    Exec(QStringLiteral("DELETE FROM T_CIDADE WHERE ID_CIDADE IN (%1, %2)").arg(cidade->IdCidade).arg(other->IdCidade));

    cidade->Descricao = QStringLiteral("Santos (SP)");
    // The update matches no row, which must raise instead of passing as a success. The keys 1 and
    // 2 in the messages follow from the order of the saves.
    EXPECT_EQ(ErrorOf([&] { Manager->Flush(); }), "O registro de TTestCidade com a chave 1 não existe mais.");
    EXPECT_EQ(ErrorOf([&] { Manager->Remove(*other); }), "O registro de TTestCidade com a chave 2 não existe mais.");
}

TEST_P(OrmSafety, WorkRolledBackIsNotTakenAsSaved)
{
    auto cidade = NewCidade("Santos");
    Manager->Save(cidade);

    // Changed and flushed inside a transaction that is rolled back, changed again: written.
    IDBTransactionPtr transaction = BeginTransaction(Connection());
    cidade->Descricao = QStringLiteral("Santos (litoral)");
    Manager->Flush();
    auto novo = NewCidade("Bertioga");
    Manager->Save(novo);
    transaction->Rollback();

    // The insert of novo was undone, so it is detached again. The row of cidade was saved before
    // the transaction began, so it stays attached.
    EXPECT_FALSE(Manager->IsAttached(*novo));
    EXPECT_TRUE(Manager->IsAttached(*cidade));
    cidade->Descricao = QStringLiteral("Santos (SP)");
    Manager->Flush();
    Manager->Save(novo); // saved anew, not "already saved"

    auto fresh = NewManager();
    EXPECT_EQ(fresh->Find<TTestCidade>(cidade->IdCidade)->Descricao, "Santos (SP)");
    EXPECT_EQ(fresh->Find<TTestCidade>(novo->IdCidade)->Descricao, "Bertioga");
    EXPECT_EQ(Count("T_CIDADE"), 2);

    // The same value written again after the rollback still reaches the database.
    transaction = BeginTransaction(Connection());
    cidade->Descricao = QStringLiteral("Santos (baixada)");
    Manager->Flush();
    transaction->Rollback();
    // Nothing changed in memory since the flush that was rolled back. The manager must therefore
    // compare with the state before the transaction, or it would skip this update.
    Manager->Flush();
    EXPECT_EQ(NewManager()->Find<TTestCidade>(cidade->IdCidade)->Descricao, "Santos (baixada)");
}

TEST_P(OrmSafety, AFailingCascadeWithoutATransactionLeavesNothingWritten)
{
    auto alvara = Make<TTestAlvara>();
    alvara->DataInicio = QDate(2024, 1, 1);
    // The type has to be saved beforehand, because this association does not cascade and an
    // unsaved target is refused.
    alvara->Tipo = SavedTipo();
    for (const QString cnae : {"4711302", "5611201", "56112011234567"}) { // the last one is too long
        auto linha = Make<TTestAlvaraLinha>();
        linha->Cnae = cnae;
        linha->Principal = QStringLiteral("N");
        alvara->Linhas.Add(linha);
    }
    EXPECT_THROW(Manager->Save(alvara), Exception);
    // A transaction left open here would swallow the later writes of this connection.
    EXPECT_FALSE(Connection()->InTransaction());
    EXPECT_EQ(Count("T_ALVARA"), 0);
    EXPECT_EQ(Count("T_ALVARA_LINHA"), 0);
    EXPECT_FALSE(Manager->IsAttached(*alvara));

    // Mended, the same objects save whole.
    alvara->Linhas[2]->Cnae = QStringLiteral("5611203");
    // This works only because the failed save left the objects detached; an attached one would be
    // refused as already saved.
    Manager->Save(alvara);
    EXPECT_EQ(Count("T_ALVARA"), 1);
    EXPECT_EQ(Count("T_ALVARA_LINHA"), 3);

    // A removal that fails halfway leaves the rows too.
    Exec("CREATE TABLE T_REFERENCIA (LINHA_ID INTEGER NOT NULL REFERENCES T_ALVARA_LINHA (ID))");
    // The foreign key now blocks deletion of the third line, so removing the owner fails, and the
    // other lines must survive with it.
    Exec(QStringLiteral("INSERT INTO T_REFERENCIA VALUES (%1)").arg(alvara->Linhas[2]->Id));
    EXPECT_THROW(Manager->Remove(*alvara), Exception);
    EXPECT_EQ(Count("T_ALVARA"), 1);
    EXPECT_EQ(Count("T_ALVARA_LINHA"), 3);
}

TEST_P(OrmSafety, LookupsByValuesLongerThanTheirColumnFindNothing)
{
    auto cidade = NewCidade("Santos");
    Manager->Save(cidade);
    auto situacao = Make<TTestSituacao>();
    situacao->Codigo = QStringLiteral("AT");
    situacao->Descricao = QStringLiteral("Ativa");
    Manager->Save(situacao);

    // Cutting ATV down to the column's length would wrongly find the saved AT.
    EXPECT_EQ(Manager->Find<TTestSituacao>(QStringLiteral("ATV")), nullptr);
    // Generated keys of this class have 36 characters, so 37 is one too many.
    EXPECT_EQ(NewManager()->Find<TTestParametro>(QString(37, u'a')), nullptr);
    // Builds a new criteria on each call, so conditions from one check do not carry over into the
    // next.
    auto criteria = [&] { return Manager->CreateCriteria<TTestCidade>(); };
    EXPECT_TRUE(criteria().Add(TExpression::Eq("Uf", "SPX")).List().empty());
    EXPECT_TRUE(criteria().Add(TExpression::In("Uf", {"SPX", "RJX"})).List().empty());
    // The overlong value matches nothing but does not spoil the list: SP still finds the one city.
    EXPECT_EQ(criteria().Add(TExpression::In("Uf", {"SPX", "SP"})).List().size(), 1u);
    EXPECT_TRUE(Manager->CreateCriteria<TTestSituacao>().Add(TExpression::IdEq("ATV")).List().empty());
    EXPECT_EQ(criteria().Add(TExpression::Ne("Uf", "RJ")).List().size(), 1u);
}

TEST_P(OrmSafety, ACriteriaWhoseManagerIsGoneRaises)
{
    auto manager = NewManager();
    TCriteria<TTestCidade> criteria = manager->CreateCriteria<TTestCidade>();
    // The criteria outlives its manager from here on, so running it must raise an error rather
    // than reach a destroyed object.
    manager.reset();
    EXPECT_EQ(ErrorOf([&] { criteria.List(); }),
              "A consulta de TTestCidade não pode ser executada: o gerenciador de objetos que a criou não existe mais.");
    // The projection path has to make the same check as List.
    EXPECT_THROW(criteria.Select(TProjection::Count()).UniqueValue(), ETarvikPersistenceException);
}
