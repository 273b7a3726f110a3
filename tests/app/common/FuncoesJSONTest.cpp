/*
 * Pins the exact JSON text TFuncoesSO makes from two sources: database records read through an
 * open query, and QObjects read through their declared properties. The dataset tests create a
 * table, open a query on it and compare the whole string, so field order and spacing count too.
 * The object tests build their instances on the stack and need no database. Both sources write
 * dates with a time part and a missing date as null.
 */
#include "TestHelpers.h"
#include "TestDatabase.h"
#include "UFuncoesJSON.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// The order of the Q_PROPERTY lines is the order of the JSON members; objectName, inherited from
// QObject, does not appear in the output.
class TPessoa : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Nome MEMBER Nome)
    Q_PROPERTY(int Idade MEMBER Idade)
    Q_PROPERTY(double Saldo MEMBER Saldo)
    Q_PROPERTY(QDate Nascimento MEMBER Nascimento)

public:
    QString Nome;
    int Idade = 0;
    double Saldo = 0;
    QDate Nascimento;
};

} // namespace

class FuncoesJSON : public FirebirdTest {};

TEST_F(FuncoesJSON, DatasetRecordsBecomeObjectsInFieldOrder)
{
    Db->Exec("CREATE TABLE T (ID INTEGER, NOME VARCHAR(30), VALOR DOUBLE PRECISION, PRECO NUMERIC(15,2), "
             "DT DATE, TS TIMESTAMP, ATIVO BOOLEAN, GRANDE BIGINT, PEQUENO SMALLINT, VAZIO VARCHAR(5), "
             "DADOS BLOB SUB_TYPE 0)");
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the expected text fails if
    // BIGINT passes through floating point.
    Db->Exec("INSERT INTO T VALUES (1, 'Conceição \"A\"', 10.5, 1234.56, '2024-03-01', '2024-03-01 14:07:09', "
             "TRUE, 9007199254740993, 3, NULL, 'bytes')");
    // The second record covers the other side of each rule: 10.123456 is cut to four decimals as
    // 10.1235, and '' stays "" where NULL became null. DADOS is null in both records, although the
    // first one holds bytes.
    Db->Exec("INSERT INTO T VALUES (2, 'B', 10.123456, 0.1, '2024-12-31', NULL, FALSE, -1, -2, '', NULL)");

    IQueryPtr q = TFireDacQuery::New(Connection());
    q->SQL() << "SELECT * FROM T ORDER BY ID";
    q->Open();
    TDataSet &ds = q->getDataset();
    EXPECT_EQ(TFuncoesSO::DatasetToJSON(ds),
              "[{\"ID\":1,\"NOME\":\"Conceição \\\"A\\\"\",\"VALOR\":10.5,\"PRECO\":1234.56,"
              "\"DT\":\"2024-03-01 00:00:00\",\"TS\":\"2024-03-01 14:07:09\",\"ATIVO\":true,"
              "\"GRANDE\":9007199254740993,\"PEQUENO\":3,\"VAZIO\":null,\"DADOS\":null},"
              "{\"ID\":2,\"NOME\":\"B\",\"VALOR\":10.1235,\"PRECO\":0.1,\"DT\":\"2024-12-31 00:00:00\","
              "\"TS\":null,\"ATIVO\":false,\"GRANDE\":-1,\"PEQUENO\":-2,\"VAZIO\":\"\",\"DADOS\":null}]");
    EXPECT_EQ(ds.RecNo(), 2); // left on the last record
}

TEST_F(FuncoesJSON, EmptyDatasetGivesAnEmptyArray)
{
    Db->Exec("CREATE TABLE T (ID INTEGER)");
    IQueryPtr q = TFireDacQuery::New(Connection());
    q->SQL() << "SELECT * FROM T";
    q->Open();
    EXPECT_EQ(TFuncoesSO::DatasetToJSON(q->getDataset()), "[]");
}

TEST(FuncoesJSONObjects, ObjectsAndListsByTheirProperties)
{
    TPessoa ana;
    ana.Nome = "Ana";
    ana.Idade = 30;
    ana.Saldo = 2.5;
    ana.Nascimento = QDate(1994, 5, 1);
    // Left at its defaults to show that an invalid QDate becomes null while an empty name stays
    // "".
    TPessoa semNome;
    EXPECT_EQ(TFuncoesSO::ObjectToJSON(&ana),
              "{\"Nome\":\"Ana\",\"Idade\":30,\"Saldo\":2.5,\"Nascimento\":\"1994-05-01 00:00:00\"}");
    EXPECT_EQ(TFuncoesSO::ObjectToJSON(nullptr), "null");
    EXPECT_EQ(TFuncoesSO::ListToJSON("TPessoa", {&ana, &semNome}),
              "[{\"Nome\":\"Ana\",\"Idade\":30,\"Saldo\":2.5,\"Nascimento\":\"1994-05-01 00:00:00\"},"
              "{\"Nome\":\"\",\"Idade\":0,\"Saldo\":0,\"Nascimento\":null}]");
    EXPECT_EQ(TFuncoesSO::ListToJSON("TPessoa", {}), "[]");
}

#include "FuncoesJSONTest.moc"
