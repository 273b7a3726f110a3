// What the SQL log shows of a statement's parameters, and the back end's audit writer.

#include "Log.Entidades.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.XData.Server.Module.h"
#include "uAuditDataLogger.h"

#include <QThreadPool>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Mapped under a model name of its own, so an explorer can be built for this entity alone. The
// expected audit text below names its table, TB_PERFIL.
struct TAuditoriaTeste : TEntity {
    int32_t Id = 0;
    QString Nome;
    QString Senha;
    static void Map(TEntityMap<TAuditoriaTeste> &m)
    {
        m.Table(QStringLiteral("TB_PERFIL")).Schema(QStringLiteral("acesso")).Model(QStringLiteral("AuditoriaTeste"));
        m.Key<&TAuditoriaTeste::Id>(QStringLiteral("ID"));
        m.Column<&TAuditoriaTeste::Nome>(QStringLiteral("NOME")).Length(50);
        // SENHA is the one column marked secret; the audit test expects its value as "***".
        m.Column<&TAuditoriaTeste::Senha>(QStringLiteral("SENHA")).Length(255).Secret();
    }
};

} // namespace

TEST(SqlLog, ParametersAreNamedAfterTheirColumns)
{
    // Count is the number of real parameters in Sql, and Names holds one expected name for each,
    // in order.
    struct Case {
        const char *Sql;
        int Count;
        QStringList Names;
    };
    // The second INSERT gives ID a nextval call instead of a parameter, so the first "?" belongs
    // to USUARIO. A quoted '?' is text and takes no name. Parameters with no column to lend a name
    // are numbered by position: P1, P2.
    const Case cases[] = {
        {"INSERT INTO acesso.TB_USUARIO (ID, USUARIO, SENHA) VALUES (?, ?, ?)", 3, {"ID", "USUARIO", "SENHA"}},
        {"INSERT INTO log.LOG_GERAL (ID, USUARIO, TIPO) VALUES (nextval('log.log_geral_id_seq'), ?, ?) RETURNING ID", 2,
         {"USUARIO", "TIPO"}},
        {"UPDATE acesso.TB_USUARIO SET NOME = ?, SENHA = ? WHERE ID = ?", 3, {"NOME", "SENHA", "ID"}},
        {"SELECT A.ID, A.NOME FROM X A WHERE A.NOME = ? AND A.UF LIKE ? AND A.IDADE >= ?", 3, {"NOME", "UF", "IDADE"}},
        {"SELECT A.ID FROM X A WHERE A.ID IN (?, ?)", 2, {"ID", "ID"}},
        {"SELECT ?, '?' FROM X WHERE COALESCE(A, ?) = 1", 2, {"P1", "P2"}},
        {"SELECT 1 FROM X", 0, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SqlParameterNames(QString::fromLatin1(c.Sql), c.Count), c.Names) << c.Sql;
}

TEST(SqlLog, EachParameterIsOneLineWithItsTypeAndSecretsAreHidden)
{
    const QString crlf = QStringLiteral("\r\n");
    // Without parameters there is no text at all, not even a line break.
    EXPECT_EQ(TTarvikXDataServerModule::RenderSqlParams({}), QString());
    // A QVariant made from a type alone is null but still knows its type, so the line can say
    // ftInteger. NULL has no quotes, which sets it apart from the text "NULL".
    EXPECT_EQ(TTarvikXDataServerModule::RenderSqlParams({QVariant(QMetaType::fromType<int>())}, {QStringLiteral("ID")}),
              QStringLiteral("ID = NULL (ftInteger)") + crlf);
    // Seven values meet five names, so the last two fall back to their positions, P6 and P7. The
    // third argument lists the secret names: a SENHA with a value becomes "***", while a null one
    // still shows as NULL. Dates are written day first, 2 January 2025 as 02/01/2025.
    EXPECT_EQ(TTarvikXDataServerModule::RenderSqlParams(
                  {QStringLiteral("maria"), QStringLiteral("0a1b"), QVariant(QMetaType::fromType<QString>()),
                   QDate(2025, 1, 2), QDateTime(QDate(2025, 1, 2), QTime(10, 5, 1)), qlonglong(7), true},
                  {QStringLiteral("USUARIO"), QStringLiteral("SENHA"), QStringLiteral("SENHA"), QStringLiteral("DIA"),
                   QStringLiteral("QUANDO")},
                  {QStringLiteral("SENHA")}),
              QStringLiteral("USUARIO = \"maria\" (ftString)") + crlf + QStringLiteral("SENHA = \"***\" (ftString)") + crlf +
                  QStringLiteral("SENHA = NULL (ftString)") + crlf + QStringLiteral("DIA = \"02/01/2025\" (ftDate)") + crlf +
                  QStringLiteral("QUANDO = \"02/01/2025 10:05:01\" (ftDateTime)") + crlf +
                  QStringLiteral("P6 = \"7\" (ftLargeint)") + crlf + QStringLiteral("P7 = \"true\" (ftBoolean)") + crlf);
}

TEST(AuditDataLogger, RecordsWhoChangedWhatWithoutSecrets)
{
    TEntityCatalog::Register<TAuditoriaTeste>();
    const TMappingExplorer explorer(QStringList{QStringLiteral("AuditoriaTeste")});
    // The appender keeps the address of this list, so the list is declared first and destroyed
    // last.
    QStringList lines;
    auto memo = std::make_shared<TMemoLogAppender>(&lines);
    TAuditDataLogger writer(QStringLiteral("demo"), {memo}, false);
    EXPECT_EQ(writer.Logger()->GetLoggerName(), QStringLiteral("AuditDataLogger"));
    EXPECT_EQ(writer.Logger()->GetSlug(), QStringLiteral("demo"));

    TAuditoriaTeste perfil;
    perfil.Id = 5;
    // The entity carries no more than its Id; the column values, the secret among them, are handed
    // over in this map.
    const QVariantMap inserted{{QStringLiteral("ID"), 5}, {QStringLiteral("NOME"), QStringLiteral("Fiscal")},
                               {QStringLiteral("SENHA"), QStringLiteral("segredo")}};
    writer.DoLog(TCommandType::ctInsert, perfil, nullptr, &inserted, nullptr, explorer, nullptr);
    writer.DoLog(TCommandType::ctInsert, perfil, nullptr, &inserted, nullptr, explorer, nullptr);
    // The update gets this one map as both states, so no column differs and its list of changes
    // must be empty.
    const QVariantMap before{{QStringLiteral("ID"), 5}, {QStringLiteral("NOME"), QStringLiteral("Fiscal")}};
    writer.DoLog(TCommandType::ctUpdate, perfil, nullptr, &before, &before, explorer, nullptr);
    // Without this wait the lines could be read before the last event was written.
    QThreadPool::globalInstance()->waitForDone();

    // The events reach the appender from the thread pool, in any order.
    const QStringList logged = memo->Lines();
    ASSERT_EQ(logged.size(), 3);
    const QStringList inserts = logged.filter(QStringLiteral("INCLUSÃO na tabela TB_PERFIL (Id 5) pelo usuário (anônimo)"));
    ASSERT_EQ(inserts.size(), 2); // equal data twice gives two records
    // An insert has no earlier state, so Old is empty; New is masked.
    EXPECT_TRUE(inserts[0].contains(QStringLiteral("{\"Column\":\"SENHA\",\"Old\":\"\",\"New\":\"***\"}"))) << inserts[0].toStdString();
    EXPECT_TRUE(logged.filter(QStringLiteral("segredo")).isEmpty());
    const QStringList updates = logged.filter(QStringLiteral("ALTERAÇÃO na tabela TB_PERFIL (Id 5)"));
    ASSERT_EQ(updates.size(), 1);
    // Trimming drops the line end after the record, leaving the empty change list as its last
    // text.
    EXPECT_TRUE(updates[0].trimmed().endsWith(QStringLiteral("Dados:\r\n[]"))) << updates[0].toStdString();

    // List values are joined with "|", and an empty list gives empty text.
    EXPECT_EQ(AuditValueText(QVariantList{1, QStringLiteral("a")}), QStringLiteral("1|a"));
    EXPECT_EQ(AuditValueText(QVariantList{}), QString());
}
