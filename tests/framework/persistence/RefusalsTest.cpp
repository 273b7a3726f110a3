// The engine's refusals a user can cause, raised by a real database, as the Portuguese messages
// of the one table keyed by the engine's codes; any other error has none.

#include "TestDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Refusals.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace Tarvik;

namespace {

// The ESqlError a statement raises on the connection (a failure when none is raised).
ESqlError recusaDe(const IDBConnectionPtr &AConexao, const QString &ASql)
{
    // Only ESqlError is caught; an exception of another type passes through and fails the calling
    // test.
    try {
        IQueryPtr consulta = TFireDacQuery::New(AConexao);
        consulta->SQL() << ASql;
        consulta->ExecSQL();
    } catch (const ESqlError &e) {
        // Returned by value, so the caller can examine the error after the query is gone.
        return e;
    }
    // ADD_FAILURE does not leave the function, so an error with empty code and message is still
    // returned. The failure must be recorded here because callers that expect no message could
    // accept that empty error.
    ADD_FAILURE() << "sem recusa: " << ASql.toStdString();
    return ESqlError(QString(), QString(), ASql);
}

} // namespace

class RefusalsTest : public FirebirdTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, since the statements below already need Db.
        FirebirdTest::SetUp();
        // Both child tables refer to the taxpayer, but only TB_NOTA_FISCAL has a readable name in
        // the messages; TB_SEM_NOME is there to show the wording that falls back to the raw table
        // name.
        Db->Exec("CREATE TABLE TB_CONTRIBUINTE (ID_CONTRIBUINTE INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(10), "
                 "CPF_CNPJ VARCHAR(14) UNIQUE);"
                 "CREATE TABLE TB_NOTA_FISCAL (ID_NOTA_FISCAL INTEGER NOT NULL PRIMARY KEY, ID_PRESTADOR INTEGER "
                 "REFERENCES TB_CONTRIBUINTE (ID_CONTRIBUINTE));"
                 "CREATE TABLE TB_SEM_NOME (ID INTEGER NOT NULL PRIMARY KEY, ID_CONTRIBUINTE INTEGER "
                 "REFERENCES TB_CONTRIBUINTE (ID_CONTRIBUINTE));");
        // Each taxpayer is held by a different child table, 1 by an invoice and 2 by TB_SEM_NOME,
        // so deleting one or the other leads to a different wording. Parents go in before the rows
        // that refer to them.
        Db->Exec("INSERT INTO TB_CONTRIBUINTE VALUES (1, 'MARIA', '52998224725');"
                 "INSERT INTO TB_CONTRIBUINTE VALUES (2, 'JOSE', '11222333000181');"
                 "INSERT INTO TB_NOTA_FISCAL VALUES (10, 1);"
                 "INSERT INTO TB_SEM_NOME VALUES (20, 2);");
        Db->Exec("CREATE EXCEPTION E_RECUSA 'Contribuinte com débitos não pode ser baixado.'");
    }
};

TEST_F(RefusalsTest, EachRefusalAUserCausesBecomesItsPortugueseMessage)
{
    // The messages carry values taken from the failing statement. For the long text, 'MARIA DA
    // SILVA' has 14 characters and NOME takes 10, and both numbers must appear.
    const struct {
        const char *Caso;
        const char *Sql;
        QString Mensagem;
    } casos[] = {
        {"exclusão de um contribuinte com notas", "DELETE FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = 1",
         "Este registro não pode ser excluído nem ter seu código alterado: existem notas fiscais que o utilizam."},
        {"exclusão usada por tabela sem nome conhecido", "DELETE FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = 2",
         "Este registro não pode ser excluído nem ter seu código alterado: existem registros da tabela TB_SEM_NOME "
         "que o utilizam."},
        {"referência a um registro que não existe", "INSERT INTO TB_NOTA_FISCAL VALUES (11, 99)",
         "Não foi possível gravar notas fiscais: o registro indicado (ID_PRESTADOR = 99) não existe mais. "
         "Escolha-o novamente."},
        {"chave primária repetida", "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE) VALUES (1)",
         "Já existem contribuintes com este mesmo valor (ID_CONTRIBUINTE = 1)."},
        {"chave única repetida", "INSERT INTO TB_CONTRIBUINTE VALUES (3, 'ANA', '52998224725')",
         "Já existem contribuintes com este mesmo valor (CPF_CNPJ = '52998224725')."},
        {"texto longo demais", "UPDATE TB_CONTRIBUINTE SET NOME = 'MARIA DA SILVA' WHERE ID_CONTRIBUINTE = 1",
         "Um dos textos informados é maior do que o campo permite (no máximo 10 caracteres; informados 14). "
         "Abrevie-o e grave novamente."},
        {"exceção do próprio banco", "EXECUTE BLOCK AS BEGIN EXCEPTION E_RECUSA; END",
         "Contribuinte com débitos não pode ser baixado."},
    };
    // Each statement is refused and leaves the rows as they were, so no case depends on the one
    // before it.
    for (const auto &c : casos) {
        SCOPED_TRACE(c.Caso);
        const ESqlError erro = recusaDe(Connection(), QString::fromUtf8(c.Sql));
        EXPECT_EQ(MensagemRecusaBanco(erro), c.Mensagem) << erro.NativeCode.toStdString() << " " << erro.Message().toStdString();
        // The same error seen only as std::exception must give the same text, for handlers that
        // catch the base type.
        EXPECT_EQ(MensagemRecusaBanco(static_cast<const std::exception &>(erro)), c.Mensagem);
    }
    // Errors a user cannot cause have no such message.
    EXPECT_EQ(MensagemRecusaBanco(recusaDe(Connection(), "SELECT X FROM TB_NAO_EXISTE")), QString());
    EXPECT_EQ(MensagemRecusaBanco(recusaDe(Connection(), "UPDATE TB_CONTRIBUINTE SET ID_CONTRIBUINTE = 1 / 0")), QString());
    // An exception that did not come from the database gives empty text too, so callers can test
    // for empty and fall back to another message.
    EXPECT_EQ(MensagemRecusaBanco(std::runtime_error("outro")), QString());
}

// Two workstations change the same record: the one that waited is told that another user changed
// it meanwhile.
TEST_F(RefusalsTest, ARecordAnotherUserChangedMeanwhileIsNamedAsSuch)
{
    // Tells the main thread that the other update has run; atomic because both threads use it
    // without a lock.
    std::atomic<bool> alterou{false};
    std::thread outraEstacao([this, &alterou] {
        const std::unique_ptr<TSqlConnection> outra = Db->NewSqlConnection();
        outra->Open();
        {
            // The adapter holds a plain pointer to the connection, so the inner block ends the
            // adapter and the query before the connection is closed.
            const IDBConnectionPtr adaptador = std::make_shared<TFireDacConnectionAdapter>(outra.get());
            adaptador->StartTransaction();
            IQueryPtr consulta = TFireDacQuery::New(adaptador);
            consulta->SQL() << QStringLiteral("UPDATE TB_CONTRIBUINTE SET NOME = 'OUTRA' WHERE ID_CONTRIBUINTE = 1");
            consulta->ExecSQL();
            // Set after the update but before the commit, when the row is already held by the open
            // transaction.
            alterou = true;
            // Keeps the transaction open long enough for the main thread, which polls every 5 ms,
            // to start its own and run into the changed row.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            adaptador->Commit();
        }
        outra->Close();
    });
    // Without this wait the main thread could change the row first, and the other workstation
    // would be the one refused.
    while (!alterou)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Connection()->StartTransaction();
    const ESqlError erro =
        recusaDe(Connection(), QStringLiteral("UPDATE TB_CONTRIBUINTE SET NOME = 'ESTA' WHERE ID_CONTRIBUINTE = 1"));
    Connection()->Rollback();
    // The thread uses the fixture and the local flag, and destroying a std::thread that is still
    // joinable ends the program, so it is joined before the checks.
    outraEstacao.join();
    EXPECT_EQ(MensagemRecusaBanco(erro),
              "O registro está sendo alterado por outro usuário ou em outra janela. Tente novamente em instantes.")
        << erro.NativeCode.toStdString() << " " << erro.Message().toStdString();
}
