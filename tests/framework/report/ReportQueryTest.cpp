// Data sets read from the database: named queries and caller statements, values always bound.

#include "ReportTestSupport.h"
#include "TestDatabase.h"
#include "TestHelpers.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvik;

// Each test runs a report against a small Firebird database and compares the printed texts, so
// statement, parameters and layout are checked together. Names come from table T as master rows
// and their notes from table N, joined by ID_PAI. Most tests use the "consulta" template through
// report(); the last two build their template from JSON inside the test, to try options of the
// data sets. Connection, statements and parameters must be set before Prepare, which runs the
// queries.
class ReportQueryTest : public FirebirdTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the tables are created through its Db.
        FirebirdTest::SetUp();
        // Ana has two notes and Bruno none, which gives the tests a master with details and one
        // without.
        Db->Exec(QStringLiteral("create table T (ID integer not null primary key, NOME varchar(60));"
                                "create table N (ID integer not null primary key, ID_PAI integer, VALOR numeric(15,2));"
                                "insert into T values (1, 'Ana');"
                                "insert into T values (2, 'Bruno');"
                                "insert into N values (10, 1, 12.5);"
                                "insert into N values (11, 1, 7.25);"));
    }

    int countOfT()
    {
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SetSQL({QStringLiteral("select count(*) from T")});
        query->Open();
        return query->Fields()[0].AsInteger();
    }

    // Only the text of "Notas" is given here; "Nomes" has its own from the template. The parameter
    // "nome" is left unset, so a test that wants a result must set it before Prepare. No test sets
    // :id_pai: the report fills it from the current master row.
    std::unique_ptr<TReport> report()
    {
        auto result = std::make_unique<TReport>(TestTemplate(QStringLiteral("consulta")));
        result->SetConnection(Connection());
        result->SetQueryText(QStringLiteral("Notas"), QStringLiteral("select ID, VALOR from N where ID_PAI = :id_pai order by ID"));
        return result;
    }
};

TEST_F(ReportQueryTest, NamedQueryWithDetailPerMasterRow)
{
    auto r = report();
    r->SetParameter(QStringLiteral("Nomes"), QStringLiteral("nome"), QStringLiteral("Ana"));
    // "Linhas" counts the names and not the notes, so it stays at 1 with two notes printed.
    EXPECT_EQ(AllTexts(*r->Prepare()), (QStringList{QStringLiteral("1 Ana"), QStringLiteral("nota 10 12,5"),
                                                    QStringLiteral("nota 11 7,25"), QStringLiteral("Linhas: 1")}));
    // A new value on the same report is used by the next Prepare. Bruno has no notes and is still
    // printed.
    r->SetParameter(QStringLiteral("Nomes"), QStringLiteral("nome"), QStringLiteral("Bruno"));
    EXPECT_EQ(AllTexts(*r->Prepare()), (QStringList{QStringLiteral("2 Bruno"), QStringLiteral("Linhas: 1")}));
}

TEST_F(ReportQueryTest, ParameterIsBoundNeverSpliced)
{
    auto r = report();
    // Bound as a value, this is merely a name that no row has, so the report is left with its
    // summary alone.
    r->SetParameter(QStringLiteral("Nomes"), QStringLiteral("nome"), QStringLiteral("'; drop table T; --"));
    EXPECT_EQ(AllTexts(*r->Prepare()), QStringList{QStringLiteral("Linhas: 0")});
    // Counting afterwards shows that T still exists with both rows; after a drop this query itself
    // would fail.
    EXPECT_EQ(countOfT(), 2);
}

TEST_F(ReportQueryTest, QueryFaultsStopPreparationWithTheDataSetName)
{
    auto r = report();
    // The parameter was never given a value, and Prepare refuses to run instead of binding null.
    // The message has the name in capitals although the code sets it in lower case.
    EXPECT_TRUE(messageOf<EReportRunError>([&] { r->Prepare(); }).contains(QStringLiteral("\"NOME\" sem valor")));
    // With the name set, the first fault is gone and Prepare gets as far as the missing field.
    r->SetParameter(QStringLiteral("Nomes"), QStringLiteral("nome"), QStringLiteral("Ana"));
    r->SetQueryText(QStringLiteral("Notas"), QStringLiteral("select ID from N where ID_PAI = :id_pai"));
    EXPECT_TRUE(messageOf<EReportRunError>([&] { r->Prepare(); })
                    .contains(QStringLiteral("\"Notas\" não trouxe o campo \"VALOR\"")));
    // A parameter the data set does not declare is refused by SetParameter, without waiting for
    // Prepare.
    EXPECT_TRUE(messageOf<EReportRunError>([&] { r->SetParameter(QStringLiteral("Nomes"), QStringLiteral("x"), 1); })
                    .contains(QStringLiteral("\"x\"")));
}

// A named query takes the text of another through "{{name}}"; an unknown one refuses the template.
TEST_F(ReportQueryTest, NamedQueriesIncludeSharedParts)
{
    QTemporaryDir pasta;
    // Named queries are looked up in the "sql" folder below the path given to FromJson.
    QDir(pasta.path()).mkpath(QStringLiteral("sql"));
    // A failed ASSERT inside the lambda leaves only the lambda, not the test. The file closes on
    // return, so its text is on disk before a template reads it.
    const auto gravar = [&](const QString &ANome, const QByteArray &ATexto) {
        QFile arquivo(pasta.filePath(QStringLiteral("sql/%1.sql").arg(ANome)));
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(ATexto);
    };
    gravar(QStringLiteral("colunas_t"), "t.ID, t.NOME\n");
    // An included part may include another: this one brings in filtro_t, which holds the
    // parameter.
    gravar(QStringLiteral("origem_t"), "T t {{filtro_t}}\n");
    gravar(QStringLiteral("filtro_t"), "where t.NOME = :nome");
    // Spaces inside the braces are allowed. Filled in, the statement reads: select t.ID, t.NOME
    // from T t where t.NOME = :nome order by t.ID.
    gravar(QStringLiteral("nomes_incluidos"), "select {{colunas_t}} from {{ origem_t }} order by t.ID");
    gravar(QStringLiteral("nomes_quebrados"), "select {{colunas_t}} from {{nao_existe}}");
    const auto modelo = [](const QString &AConsulta) {
        return QJsonDocument::fromJson(QStringLiteral(R"({"format": 1, "name": "inclusao",
            "datasets": [{"name": "Nomes", "source": "query", "query": "%1", "fields": ["ID", "NOME"], "params": ["nome"]}],
            "pages": [{"name": "P", "data": [{"name": "Nome", "dataset": "Nomes", "height": 5, "objects": [
              {"name": "NomeTexto", "left": 0, "top": 0, "width": 100, "height": 5, "text": "[Nomes.ID] [Nomes.NOME]"}]}]}]})")
                                           .arg(AConsulta)
                                           .toUtf8())
            .object();
    };
    TReport r(TReportTemplate::FromJson(modelo(QStringLiteral("nomes_incluidos")), QStringLiteral("inclusao"), pasta.path()));
    r.SetConnection(Connection());
    r.SetParameter(QStringLiteral("Nomes"), QStringLiteral("nome"), QStringLiteral("Bruno"));
    // Only Bruno is printed, so a parameter that sits two inclusions deep is still bound.
    EXPECT_EQ(AllTexts(*r.Prepare()), QStringList{QStringLiteral("2 Bruno")});
    EXPECT_TRUE(messageOf<EReportTemplateError>([&] {
                    // Inclusions are resolved while the template is built, so the unknown name is
                    // refused with no connection or report at hand.
                    TReportTemplate::FromJson(modelo(QStringLiteral("nomes_quebrados")), QStringLiteral("inclusao"), pasta.path());
                }).contains(QStringLiteral("\"nao_existe\" não encontrada")));
}

// A "readOnce" detail runs its statement once for the whole run; each master row picks the rows
// whose fields equal the section's params, in the statement's order. Only queries can say so.
TEST_F(ReportQueryTest, ReadOnceDetailPicksEachMastersRowsFromOneReading)
{
    // Ana now has notes 10, 11 and 13, Bruno has 12 and Carla none.
    Db->Exec(QStringLiteral("insert into T values (3, 'Carla');"
                            "insert into N values (12, 2, 3);"
                            "insert into N values (13, 1, 1);"));
    // The argument is the source of "Notas" alone, so the same template can be tried with a source
    // that may not read once. The param id_pai finds the field ID_PAI whatever the case of the
    // letters.
    const auto modelo = [](const QString &AFonte) {
        return QJsonDocument::fromJson(QStringLiteral(R"({"format": 1, "name": "uma_leitura",
            "datasets": [{"name": "Nomes", "source": "sql", "fields": ["ID", "NOME"]},
                         {"name": "Notas", "source": "%1", "readOnce": true, "fields": ["ID_PAI", "ID", "VALOR"]}],
            "pages": [{"name": "P", "data": [{"name": "Nome", "dataset": "Nomes", "height": 5, "printIfDetailEmpty": true, "objects": [
              {"name": "NomeTexto", "left": 0, "top": 0, "width": 100, "height": 5, "text": "[Nomes.ID] [Nomes.NOME]"}],
              "details": [{"name": "Nota", "dataset": "Notas", "height": 5, "params": {"id_pai": "Nomes.ID"}, "objects": [
                {"name": "NotaTexto", "left": 0, "top": 0, "width": 100, "height": 5, "text": "nota [Notas.ID]"}]}]}]}]})")
                                           .arg(AFonte)
                                           .toUtf8())
            .object();
    };
    TReport r(TReportTemplate::FromJson(modelo(QStringLiteral("sql")), QStringLiteral("uma_leitura")));
    r.SetConnection(Connection());
    r.SetQueryText(QStringLiteral("Nomes"), QStringLiteral("select ID, NOME from T order by ID"));
    // No parameter in the detail's statement: only the picking gives each name its own notes.
    r.SetQueryText(QStringLiteral("Notas"), QStringLiteral("select ID_PAI, ID, VALOR from N order by ID desc"));
    // The statement gives 13, 12, 11, 10. Ana takes 13, 11 and 10 in that order and leaves 12 to
    // Bruno. Carla is printed without notes because of printIfDetailEmpty.
    EXPECT_EQ(AllTexts(*r.Prepare()),
              (QStringList{QStringLiteral("1 Ana"), QStringLiteral("nota 13"), QStringLiteral("nota 11"), QStringLiteral("nota 10"),
                           QStringLiteral("2 Bruno"), QStringLiteral("nota 12"), QStringLiteral("3 Carla")}));
    // Without ID_PAI among the fields there is nothing to pick by, and Prepare fails instead of
    // printing names without notes.
    r.SetQueryText(QStringLiteral("Notas"), QStringLiteral("select ID, VALOR from N"));
    EXPECT_TRUE(messageOf<EReportRunError>([&] { r.Prepare(); }).contains(QStringLiteral("\"Notas\" sem o campo \"id_pai\"")));
    EXPECT_TRUE(messageOf<EReportTemplateError>([&] {
                    TReportTemplate::FromJson(modelo(QStringLiteral("memory")), QStringLiteral("uma_leitura"));
                }).contains(QStringLiteral("readOnce")));
}
