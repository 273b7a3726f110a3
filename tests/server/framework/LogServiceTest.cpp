// The central log service: uploads, dashboards and the guarded reading of stored records, in the
// global server on loopback over the test PostgreSQL cluster; and a tenant's log module.

#include "ServerTestSupport.h"

#include "Log.DataService.h"
#include "Log.RestModule.h"
#include "Log.RestService.h"
#include "Tarvik.XData.Jwt.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.h"

#include <QJsonArray>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <ctime>

using namespace Tarvik;

namespace {

const QByteArray upload = "{\"ALog\":{\"Id\":123,\"DataHora\":\"2025-01-02T10:00:00\",\"Usuario\":\"ana\",\"Tipo\":\"LOGIN\","
                          "\"Historico\":\"a\\tb\\u0000c\\r\\nd\",\"Sistema\":\"KLV27R\",\"Erro\":\"N\"}}";

// The date the chart counts in: the database's now in the time zone 'BRT'.
QDate chartToday()
{
    return QDateTime::currentDateTimeUtc().addSecs(-3 * 3600).date();
}

class LogServiceTest : public PostgresTest {
protected:
    void SetUp() override
    {
        // The chart counts days in Brasília time while uploads are stamped with the server's local
        // clock and the summaries compare with the session's date: run the process and its database
        // sessions in Brasília, as a municipality's server does, so the tests hold at any hour.
        qputenv("TZ", "America/Sao_Paulo");
        qputenv("PGTZ", "America/Sao_Paulo");
        tzset();
        PostgresTest::SetUp();
        Settings = TestServerSettings(*Pg, certificate());
        auto connection = [&] { return IDBConnectionPtr(std::make_shared<TFireDacConnectionAdapter>(Pg->NewSqlConnection())); };
        Manager = std::make_unique<TXDataServerManager>(Settings, connection(), connection(), connection(), TTkLogAppenderList{}, false);
        Manager->Start();
        Support = BearerHeader("{\"usuario\":{\"id\":\"s1\",\"suporte\":true}}", Settings.JwtSecret);
        Plain = BearerHeader("{\"usuario\":{\"id\":\"u1\",\"suporte\":false}}", Settings.JwtSecret);
    }

    void TearDown() override
    {
        Manager.reset();
        flushLogs();
        PostgresTest::TearDown();
    }

    THttpReply Call(const QString &method, const QString &path, const QByteArray &body = {}, const QString &token = {})
    {
        QList<QPair<QString, QString>> headers;
        if (!token.isEmpty())
            headers << qMakePair(QStringLiteral("Authorization"), token);
        return HttpCall(method, QStringLiteral("http://127.0.0.1:%1/logservice%2").arg(Settings.HttpPort).arg(path), body, headers);
    }
    THttpReply Secure(const QString &method, const QString &path, const QByteArray &body = {})
    {
        return HttpCall(method, QStringLiteral("https://localhost:%1/logservice%2").arg(Settings.HttpsPort).arg(path), body, {},
                        &certificate());
    }
    QString ErrorOf(const THttpReply &reply)
    {
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }
    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }
    int Stored() { return Rows(QStringLiteral("SELECT count(*) FROM log.log_geral")).value(0).toInt(); }
    // A record stored straight in the table: product, error flag, intake time.
    void Store(const QString &sistema, const QString &erro, const QString &intake)
    {
        Pg->Exec(QStringLiteral("INSERT INTO log.log_geral (id, data_hora, usuario, tipo, sistema, erro, sync_data_hora) "
                                "VALUES (nextval('log.log_geral_id_seq'), now(), 'x', 'T', '%1', %2, %3)")
                     .arg(sistema, erro, intake));
    }

    TServerSettings Settings;
    std::unique_ptr<TXDataServerManager> Manager;
    QString Support, Plain;
};

} // namespace

TEST_F(LogServiceTest, AnUploadIsCleanedStampedAndStoredUnderTheSequence)
{
    const THttpReply reply = Call(QStringLiteral("POST"), QStringLiteral("/XLogService/Log"), upload);
    ASSERT_EQ(reply.Status, 200) << reply.Body.toStdString();
    EXPECT_EQ(reply.Body, QByteArray("{\"value\":true}"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT (id <> 123)::text || '|' || historico || '|' || ip_externo || '|' || "
                                  "(sync_data_hora IS NOT NULL)::text || '|' || data_hora || '|' || usuario || '|' || "
                                  "sistema FROM log.log_geral")),
              QStringList{QStringLiteral("true|abc\r\nd|127.0.0.1|true|2025-01-02 10:00:00|ana|KLV27R")});

    // Over TLS too; an address sent by the client is not taken, the serial is cleaned as well.
    const THttpReply secure = Secure(QStringLiteral("POST"), QStringLiteral("/XLogService/Log"),
                                     "{\"ALog\":{\"DataHora\":\"2025-01-03T08:00:00\",\"Usuario\":\"bia\",\"Tipo\":\"BACKUP\","
                                     "\"IpExterno\":\"8.8.8.8\",\"EstacaoSerialHd\":\"\\u0001SN-1\\u001f\",\"Erro\":\"S\"}}");
    EXPECT_EQ(secure.Status, 200) << secure.Body.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT ip_externo || '|' || estacao_serial_hd FROM log.log_geral WHERE usuario = 'bia'")),
              QStringList{QStringLiteral("127.0.0.1|SN-1")});
    EXPECT_EQ(Stored(), 2);
}

TEST_F(LogServiceTest, RefusedUploadsStoreNothing)
{
    struct Case {
        QByteArray Body;
        int Status;
    };
    const Case cases[] = {
        {"{\"ALog\":{\"DataHora\":\"2025-01-02T10:00:00\",\"Usuario\":\"123456789012345678901\",\"Tipo\":\"T\"}}", 400},
        {"{\"ALog\":{\"DataHora\":\"2025-01-02T10:00:00\",\"Usuario\":\"a\\u0000b\",\"Tipo\":\"T\"}}", 400},
        {"{\"ALog\":{\"DataHora\":\"ontem\",\"Usuario\":\"a\",\"Tipo\":\"T\"}}", 400},
        {"{\"ALog\":{\"Usuario\":\"a\",\"Tipo\":\"T\",\"VersaoBanco\":\"31\"}}", 400},
        {"{\"ALog\":{\"Usuario\":\"a\",\"Tipo\":\"T\",\"Id\":4294967296}}", 400},
        {"{\"ALog\":[]}", 400},
        {"{}", 400},
        {"nada", 400},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/XLogService/Log"), c.Body).Status, c.Status) << c.Body.toStdString();
    EXPECT_EQ(Stored(), 0);
}

TEST_F(LogServiceTest, TheChartCountsUploadsPerProductAndDay)
{
    ASSERT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/XLogService/Log"), upload).Status, 200);
    const THttpReply chart = Call(QStringLiteral("POST"), QStringLiteral("/XLogService/getGraficosLogLine"), "{\"qtdDias\":6}");
    ASSERT_EQ(chart.Status, 200) << chart.Body.toStdString();
    const QJsonArray rows = chart.Json().value(QStringLiteral("value")).toArray();
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(rows.last().toObject().value(QStringLiteral("Data")).toString(), chartToday().toString(Qt::ISODate));
    EXPECT_TRUE(chart.Body.contains("{\"Data\":\"" + chartToday().toString(Qt::ISODate).toLatin1() +
                                    "\",\"SistQuanterra\":0,\"SistPux\":0,\"SistZar\":0,\"SistYel\":0,\"SistKlv\":1,\"SistKestrone\":0}"))
        << chart.Body.toStdString();
    int klv = 0;
    for (const QJsonValue &row : rows)
        klv += row.toObject().value(QStringLiteral("SistKlv")).toInt();
    EXPECT_EQ(klv, 1);

    const QList<QPair<QByteArray, int>> days{{"{\"qtdDias\":0}", 1}, {"{\"qtdDias\":-1}", 0}};
    for (const auto &day : days)
        EXPECT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/XLogService/getGraficosLogLine"), day.first)
                      .Json().value(QStringLiteral("value")).toArray().size(),
                  day.second);
    for (const QByteArray body : {QByteArray("{\"qtdDias\":\"6\"}"), QByteArray("{\"qtdDias\":2147483648}"),
                                  QByteArray("{\"qtdDias\":1.5}"), QByteArray("{}")})
        EXPECT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/XLogService/getGraficosLogLine"), body).Status, 400) << body.toStdString();
    EXPECT_EQ(TLogGeralSyncDataService::GraficosLogsLineSql(6).count(QStringLiteral("'6 day'::interval")), 1);
}

TEST_F(LogServiceTest, TheChartRefusesMoreDaysThanItsLimitBeforeAnyQuery)
{
    // While another session holds the table, any query on it would wait: the refusal must not.
    auto holder = Pg->NewSqlConnection();
    holder->Open();
    QSqlQuery lock(holder->Database());
    ASSERT_TRUE(lock.exec(QStringLiteral("BEGIN")));
    ASSERT_TRUE(lock.exec(QStringLiteral("LOCK TABLE log.log_geral IN ACCESS EXCLUSIVE MODE")));
    const THttpReply tooMany = Call(QStringLiteral("POST"), QStringLiteral("/XLogService/getGraficosLogLine"), "{\"qtdDias\":1000000}");
    EXPECT_EQ(tooMany.Status, 400);
    EXPECT_EQ(ErrorOf(tooMany), QStringLiteral("O parâmetro qtdDias deve ser no máximo 3660."));
    ASSERT_TRUE(lock.exec(QStringLiteral("ROLLBACK")));

    const THttpReply largest = Call(QStringLiteral("POST"), QStringLiteral("/XLogService/getGraficosLogLine"), "{\"qtdDias\":3660}");
    ASSERT_EQ(largest.Status, 200) << largest.Body.left(200).toStdString();
    EXPECT_EQ(largest.Json().value(QStringLiteral("value")).toArray().size(), 3661);
}

TEST_F(LogServiceTest, TheOpenDashboardsAreLimitedPerClient)
{
    // The counts of the earlier tests' calls from this address are forgotten.
    TClientRateLimiter::Instance().Clear();
    TServerSettings limited = Settings;
    limited.OpenRequestsPerMinute = 3;
    SetServerSettings(limited);
    const QStringList dashboards{QStringLiteral("/XLogService/getResumoLogs"), QStringLiteral("/XLogService/getResumoLogData"),
                                 QStringLiteral("/XLogService/getGraficosLogLine")};
    for (const QString &path : dashboards)
        EXPECT_EQ(Call(QStringLiteral("POST"), path, "{\"qtdDias\":1}").Status, 200) << path.toStdString();
    for (const QString &path : dashboards) {
        const THttpReply refused = Call(QStringLiteral("POST"), path, "{\"qtdDias\":1}");
        EXPECT_EQ(refused.Status, 429) << path.toStdString();
        const int retryAfter = refused.Headers.value(QStringLiteral("retry-after")).toInt();
        EXPECT_GE(retryAfter, 1);
        EXPECT_LE(retryAfter, 60);
        EXPECT_EQ(ErrorOf(refused), QStringLiteral("Limite de 3 requisições por minuto excedido; tente novamente em %1 s.").arg(retryAfter));
    }
    // Uploads are not limited.
    EXPECT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/XLogService/Log"), upload).Status, 200);
}

TEST_F(LogServiceTest, AnUploadWithANulIsRefusedAndItsLogRecordsAreAllStored)
{
    const QByteArray body = "{\"ALog\":{\"DataHora\":\"2025-01-02T10:00:00\",\"Usuario\":\"a\\u0000b'\\\\c\",\"Tipo\":\"T\"}}";
    // Only the history and the disk serial are cleaned of control characters: a NUL elsewhere is
    // refused before any statement runs.
    const THttpReply refused = Call(QStringLiteral("POST"), QStringLiteral("/XLogService/Log"), body);
    EXPECT_EQ(refused.Status, 400);
    EXPECT_TRUE(refused.Body.contains("ALog.Usuario")) << refused.Body.constData();
    flushLogs();
    EXPECT_EQ(Stored(), 0);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM log.log_http_request WHERE uri_path = '/logservice/XLogService/Log'")),
              QStringList{QStringLiteral("1")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM log.log_http_response WHERE status_code = 400")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM log.log_sql WHERE command LIKE 'INSERT INTO log.LOG_GERAL%'")),
              QStringList{QStringLiteral("0")});
}

TEST_F(LogServiceTest, APlusInTheQueryIsABlank)
{
    ASSERT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/XLogService/Log"), upload).Status, 200);
    ASSERT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/XLogService/Log"),
                   "{\"ALog\":{\"DataHora\":\"2025-01-02T11:00:00\",\"Usuario\":\"u1\",\"Tipo\":\"A+B\"}}")
                  .Status,
              200);
    ASSERT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/XLogService/Log"),
                   "{\"ALog\":{\"DataHora\":\"2025-01-02T12:00:00\",\"Usuario\":\"u1\",\"Tipo\":\"C\"}}")
                  .Status,
              200);
    auto tipos = [&](const QByteArray &path) {
        const THttpReply reply = Call(QStringLiteral("GET"), path, {}, Support);
        EXPECT_EQ(reply.Status, 200) << path.toStdString() << reply.Body.toStdString();
        QStringList found;
        for (const QJsonValue &row : reply.Json().value(QStringLiteral("value")).toArray())
            found << row.toObject().value(QStringLiteral("Tipo")).toString();
        return found;
    };
    EXPECT_EQ(tipos("/XLogService/List?$filter=Usuario+eq+'u1'&$orderby=Id+desc"), (QStringList{QStringLiteral("C"), QStringLiteral("A+B")}));
    EXPECT_EQ(tipos("/LogGeralSync?$filter=Usuario+eq+'u1'+and+Tipo+eq+'A%2BB'"), QStringList{QStringLiteral("A+B")});
}

TEST_F(LogServiceTest, SummariesCountErrorsAndOthersPerPeriod)
{
    Store(QStringLiteral("KLV27R"), QStringLiteral("'S'"), QStringLiteral("now()"));
    Store(QStringLiteral("KLV27R"), QStringLiteral("'N'"), QStringLiteral("now()"));
    Store(QStringLiteral("KLV27R"), QStringLiteral("'N'"), QStringLiteral("current_date - interval '1 day' + interval '1 hour'"));
    Store(QStringLiteral("KLV27R"), QStringLiteral("''"), QStringLiteral("now()"));
    Store(QStringLiteral("KLV27R"), QStringLiteral("NULL"), QStringLiteral("now()"));
    Store(QStringLiteral("OUTRO"), QStringLiteral("'S'"), QStringLiteral("current_date - interval '2 months'"));

    const THttpReply resumo = Call(QStringLiteral("POST"), QStringLiteral("/XLogService/getResumoLogs"), {});
    ASSERT_EQ(resumo.Status, 200) << resumo.Body.toStdString();
    QStringList lines;
    for (const QJsonValue &row : resumo.Json().value(QStringLiteral("value")).toArray())
        lines << QString::fromUtf8(TJsonText(row).Bytes());
    lines.sort();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("{\"QtdErroNao\":0,\"QtdErroSim\":1,\"Sistema\":\"OUTRO\",\"TotalErros\":1}"),
                                  QStringLiteral("{\"QtdErroNao\":2,\"QtdErroSim\":1,\"Sistema\":\"KLV27R\",\"TotalErros\":3}")}));
    EXPECT_TRUE(resumo.Body.contains("{\"Sistema\":\"KLV27R\",\"QtdErroNao\":2,\"QtdErroSim\":1,\"TotalErros\":3}"));

    const THttpReply periodos = Call(QStringLiteral("POST"), QStringLiteral("/XLogService/getResumoLogData"), "{}");
    ASSERT_EQ(periodos.Status, 200) << periodos.Body.toStdString();
    EXPECT_EQ(periodos.Body, QByteArray("{\"value\":[{\"Sistema\":\"KLV27R\",\"QtdErroDiaSim\":1,\"QtdErroDiaNao\":1,"
                                        "\"QtdErroOntemSim\":1,\"QtdErroOntemNao\":2,\"QtdErroSemanaSim\":1,\"QtdErroSemanaNao\":2,"
                                        "\"QtdErroMesSim\":1,\"QtdErroMesNao\":2}]}"));
    // Records of other products only: the chart has every day with zeros.
    const QJsonArray chart = Call(QStringLiteral("POST"), QStringLiteral("/XLogService/getGraficosLogLine"), "{\"qtdDias\":1}")
                                 .Json().value(QStringLiteral("value")).toArray();
    ASSERT_EQ(chart.size(), 2);
    EXPECT_EQ(chart.first().toObject().value(QStringLiteral("SistKlv")).toInt() + chart.last().toObject().value(QStringLiteral("SistKlv")).toInt(), 5);
}

TEST_F(LogServiceTest, StoredRecordsAreReadOnlyAndOnlyForSupportUsers)
{
    ASSERT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/XLogService/Log"), upload).Status, 200);
    const QString id = Rows(QStringLiteral("SELECT id FROM log.log_geral")).value(0);

    const THttpReply post = Call(QStringLiteral("POST"), QStringLiteral("/XLogService/Post"), "{\"Entity\":{}}", Support);
    EXPECT_EQ(post.Status, 403);
    EXPECT_EQ(ErrorOf(post), QStringLiteral("Permissão negada."));
    const THttpReply create = Call(QStringLiteral("POST"), QStringLiteral("/LogGeralSync"), "{\"Usuario\":\"x\"}");
    EXPECT_EQ(create.Status, 403);
    EXPECT_EQ(ErrorOf(create), QStringLiteral("CreateEntity not implemented"));
    EXPECT_EQ(Call(QStringLiteral("DELETE"), QStringLiteral("/XLogService/Delete?Id=") + id.toLatin1(), {}, Support).Status, 403);
    EXPECT_EQ(Stored(), 1);

    struct Case {
        QString Path;
        QString Token;
        int Status;
        QString Message;
    };
    const QList<Case> cases{
        {QStringLiteral("/XLogService/List"), {}, 401, QStringLiteral("É necessário estar logado")},
        {QStringLiteral("/XLogService/List"), Plain, 403, QStringLiteral("Permissão negada.")},
        {QStringLiteral("/XLogService/Get?Id=") + id, {}, 401, QStringLiteral("É necessário estar logado")},
        {QStringLiteral("/XLogService/Get?Id=") + id, Plain, 403, QStringLiteral("Permissão negada.")},
        {QStringLiteral("/LogGeralSync"), {}, 401, QStringLiteral("É necessário estar logado")},
        {QStringLiteral("/LogGeralSync(") + id + QLatin1Char(')'), Plain, 403, QStringLiteral("Permissão negada.")},
    };
    for (const Case &c : cases) {
        const THttpReply reply = Call(QStringLiteral("GET"), c.Path.toLatin1(), {}, c.Token);
        EXPECT_EQ(reply.Status, c.Status) << c.Path.toStdString();
        EXPECT_EQ(ErrorOf(reply), c.Message) << c.Path.toStdString();
    }
    const THttpReply list = Call(QStringLiteral("GET"), "/XLogService/List", {}, Support);
    ASSERT_EQ(list.Status, 200) << list.Body.toStdString();
    const QJsonArray records = list.Json().value(QStringLiteral("value")).toArray();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toObject().value(QStringLiteral("Historico")).toString(), QStringLiteral("abc\r\nd"));
    EXPECT_EQ(Call(QStringLiteral("GET"), ("/XLogService/Get?Id=" + id).toLatin1(), {}, Support).Json().value(QStringLiteral("Usuario")).toString(),
              QStringLiteral("ana"));
    EXPECT_EQ(Call(QStringLiteral("GET"), "/LogGeralSync?$filter=Sistema%20eq%20'KLV27R'", {}, Support)
                  .Json().value(QStringLiteral("value")).toArray().size(),
              1);
}

TEST_F(LogServiceTest, ASecondStartCreatesNothingAndTheTablesAreLowerCase)
{
    const QString objects = QStringLiteral(
        "SELECT (SELECT count(*) FROM information_schema.tables WHERE table_schema = 'log') || ':' || "
        "(SELECT count(*) FROM information_schema.sequences WHERE sequence_schema = 'log') || ':' || "
        "(SELECT count(*) FROM pg_extension WHERE extname = 'tablefunc') || ':' || "
        "(SELECT count(*) FROM information_schema.columns WHERE table_schema = 'log' AND table_name = 'log_geral')");
    const QStringList before = Rows(objects);
    EXPECT_EQ(Rows(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns "
                                  "WHERE table_schema = 'log' AND table_name = 'log_geral' AND column_name = 'ip_externo'")),
              QStringList{"64"});
    EXPECT_TRUE(before.value(0).endsWith(QStringLiteral(":1:27"))) << before.value(0).toStdString();
    ASSERT_EQ(Call(QStringLiteral("POST"), QStringLiteral("/XLogService/Log"), upload).Status, 200);
    Manager.reset();
    auto connection = [&] { return IDBConnectionPtr(std::make_shared<TFireDacConnectionAdapter>(Pg->NewSqlConnection())); };
    Manager = std::make_unique<TXDataServerManager>(Settings, connection(), connection(), connection(), TTkLogAppenderList{}, false);
    EXPECT_NO_THROW(Manager->Start());
    EXPECT_EQ(Rows(objects), before);
    EXPECT_EQ(Stored(), 1);
}

TEST_F(LogServiceTest, ATenantLogModuleLetsOnlyItsCompanyThrough)
{
    const TDBConnectionPoolPtr pool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 2000);
    TXDataServer server(QStringLiteral("TenantServer"), false, {});
    server.AddModule(TTarvikXDataServerModule::Make<TLogModule>(QStringLiteral("demo"), pool, TTkLogAppenderList{}));
    server.Start();
    auto get = [&](const QString &token) {
        QList<QPair<QString, QString>> headers;
        if (!token.isEmpty())
            headers << qMakePair(QStringLiteral("Authorization"), token);
        return HttpCall(QStringLiteral("GET"), QStringLiteral("https://localhost:%1/demo/log/Nada").arg(Settings.HttpsPort), {},
                        headers, &certificate());
    };
    EXPECT_EQ(get({}).Status, 401);
    EXPECT_EQ(get(BearerHeader("{\"usuario\":{\"id\":\"u\"},\"empresa\":{\"slug\":\"outra\"}}", Settings.JwtSecret)).Status, 403);
    EXPECT_EQ(get(BearerHeader("{\"usuario\":{\"id\":\"u\"},\"empresa\":{\"slug\":\"demo\"},\"exp\":1}", Settings.JwtSecret)).Status, 401);
    const THttpReply passed = get(BearerHeader("{\"usuario\":{\"id\":\"u\"},\"empresa\":{\"slug\":\"demo\"}}", Settings.JwtSecret));
    EXPECT_EQ(passed.Status, 404);
    EXPECT_EQ(passed.Headers.value(QStringLiteral("access-control-allow-origin")), QStringLiteral("*"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM information_schema.schemata WHERE schema_name = 'log'")), QStringList{"1"});
    server.Stop();
}
