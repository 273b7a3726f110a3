/*
 * Checks queries on PostgreSQL: named parameters are set again for each insert, rows are read by
 * field name, and the server gives its version and clock.
 */
#include "TestPostgres.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"

using namespace Tarvik;

class QueryOnPostgres : public PostgresTest {};

TEST_F(QueryOnPostgres, BoundParametersRowsAndServerFacts)
{
    Pg->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, nome VARCHAR(40), valor NUMERIC(15,2))");
    IQueryPtr q = TFireDacQuery::New(Connection());
    q->SQL() << "INSERT INTO t (id, nome, valor) VALUES (:ID, :NOME, :VALOR)";
    for (int i = 1; i <= 3; ++i) {
        q->setParamValue("ID", i);
        q->setParamValue("NOME", QStringLiteral("ação '%1'").arg(i));
        q->setParamValue("VALOR", 2.5 * i);
        q->ExecSQL();
    }
    IQueryPtr s = TFireDacQuery::New(Connection(), true);
    // The :: of the cast must not be read as a parameter, unlike :A. Ids 2 and 3 match, so the
    // first row holds 2.5 * 2 = 5.0.
    s->SQL() << "SELECT id, nome, valor::numeric(15,2) AS valor FROM t WHERE id >= :A ORDER BY id";
    s->setParamValue("A", 2);
    s->Open();
    EXPECT_EQ(s->RecordCount(), 2);
    EXPECT_EQ(s->Fields().FieldByName("NOME").AsString(), "ação '2'");
    EXPECT_DOUBLE_EQ(s->Fields().FieldByName("valor").AsFloat(), 5.0);

    IQueryPtr v = TFireDacQuery::New(Connection());
    EXPECT_TRUE(TPersistenceUtils::getVersaoBanco(v).startsWith("PostgreSQL 15"));
    EXPECT_TRUE(TPersistenceUtils::getDataHora(v).isValid());
}
