// The accounting module of a tenant over https on loopback: its tables, made once; opening a
// fiscal year (and refusing it again); the fiscal years' generic operations; each caller's own
// working year and month, and a failure to store it reaching the client.

#include "ServerTestSupport.h"
#include "TestPostgres.h"

#include "AcessoTestSupport.h"
#include "Modulos.Registro.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Server.h"
#include "Zar.RestModule.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <mutex>

using namespace Tarvik;

namespace {

// The errors the module logs, to show why a request failed.
class TZarModuleErrorAppender : public TTkLogAppenderBase {
public:
    QStringList Errors()
    {
        flushLogs();
        std::lock_guard lock(FMutex);
        return FErrors;
    }

protected:
    void DoSend(const TLogEvent &event) override
    {
        if (event.Level < TLogLevel::Error)
            return;
        std::lock_guard lock(FMutex);
        FErrors << event.Msg + QStringLiteral(": ") + event.ExceptionMessage;
    }

private:
    std::mutex FMutex;
    QStringList FErrors;
};

class ZarModuleTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        RegisterProductModules();
        // Every write of a request is audited, as the server manager arranges.
        RegisterAuditWriter();
        Settings = TestServerSettings(*Pg, certificate());
        SetServerSettings(Settings);
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 3, 2000);
    }

    void TearDown() override
    {
        if (Server)
            Server->Stop();
        Server.reset();
        flushLogs();
        Pool.reset();
        PostgresTest::TearDown();
    }

    std::shared_ptr<Zar::TZarModule> MakeModule()
    {
        return TTarvikXDataServerModule::Make<Zar::TZarModule>(QStringLiteral("acme"), Pool, TTkLogAppenderList{Log});
    }

    void StartServer()
    {
        Server = std::make_unique<TXDataServer>(QStringLiteral("AcmeServer"), false, TTkLogAppenderList{});
        Server->AddModule(MakeModule());
        Server->Start();
    }

    QString TokenOf(const char *usuario)
    {
        return BearerHeader(QByteArray("{\"usuario\":{\"id\":\"") + usuario + "\"},\"empresa\":{\"slug\":\"acme\"}}",
                            Settings.JwtSecret);
    }

    THttpReply Call(const QString &method, const QString &path, const char *usuario, const QByteArray &body = {})
    {
        const QList<QPair<QString, QString>> headers{{QStringLiteral("Authorization"), TokenOf(usuario)},
                                                     {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        return HttpCall(method, QStringLiteral("https://localhost:%1/acme/zar/%2").arg(Settings.HttpsPort).arg(path), body, headers,
                        &certificate());
    }

    static QString ErrorMessage(const THttpReply &reply)
    {
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }

    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }
    QStringList ZarTables()
    {
        return Rows(QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_schema = 'zar' ORDER BY 1"));
    }

    TServerSettings Settings;
    TDBConnectionPoolPtr Pool;
    std::shared_ptr<TZarModuleErrorAppender> Log = std::make_shared<TZarModuleErrorAppender>();
    std::unique_ptr<TXDataServer> Server;
};

TEST_F(ZarModuleTest, ANewTenantGetsThirtyTwoTablesOnceAndTheTenantsBaseUrl)
{
    auto module = MakeModule();
    EXPECT_EQ(module->ModuleName(), QStringLiteral("Zar"));
    EXPECT_EQ(module->ModelName(), QStringLiteral("Zar"));
    EXPECT_EQ(module->BaseUrl(), Settings.BaseUrl(QStringLiteral("https"), QStringLiteral("acme/zar")));
    const QStringList tables = ZarTables();
    EXPECT_EQ(tables.size(), 32) << tables.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(tables.contains(QStringLiteral("tb_plano_modelo"))); // the global model's
    // The model reaches the common registry, whose schema the module makes itself.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = 'comum' "
                                  "AND table_name IN ('tb_pessoa', 'tb_endereco', 'tb_conta_bancaria')")),
              QStringList{QStringLiteral("3")});

    const QString objects = QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                           "WHERE n.nspname IN ('zar', 'comum')");
    const QStringList before = Rows(objects);
    module.reset();
    MakeModule();
    EXPECT_EQ(ZarTables(), tables);
    EXPECT_EQ(Rows(objects), before);
}

TEST_F(ZarModuleTest, OpeningAFiscalYearWritesItWithItsMonthsAndRefusesItAgain)
{
    StartServer();
    const THttpReply opened = Call(QStringLiteral("POST"), QStringLiteral("ExercicioService/AbrirNovoExercicio"), "u1", "{\"Ano\":2025}");
    EXPECT_EQ(opened.Status, 204) << Log->Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT ano || ' ' || encerrado FROM zar.tb_exercicio")), QStringList{QStringLiteral("2025 false")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT string_agg(c.mes::text || ':' || c.encerrado::text || ':' || e.ano, ',' ORDER BY c.mes) "
                                  "FROM zar.tb_competencia c JOIN zar.tb_exercicio e ON e.id = c.exercicio_id")),
              QStringList{QStringLiteral("1:false:2025,2:false:2025,3:false:2025,4:false:2025,5:false:2025,6:false:2025,"
                                         "7:false:2025,8:false:2025,9:false:2025,10:false:2025,11:false:2025,12:false:2025")});

    const THttpReply again = Call(QStringLiteral("POST"), QStringLiteral("ExercicioService/AbrirNovoExercicio"), "u1", "{\"Ano\":2025}");
    EXPECT_EQ(again.Status, 400);
    EXPECT_EQ(ErrorMessage(again), QStringLiteral("Exercício 2025 já existe."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_exercicio")), QStringList{QStringLiteral("1")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_competencia")), QStringList{QStringLiteral("12")});

    const THttpReply notANumber =
        Call(QStringLiteral("POST"), QStringLiteral("ExercicioService/AbrirNovoExercicio"), "u1", "{\"Ano\":\"2026\"}");
    EXPECT_EQ(notANumber.Status, 400);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_exercicio")), QStringList{QStringLiteral("1")});
}

TEST_F(ZarModuleTest, FiscalYearsAreReadButNeverWrittenThroughTheGenericOperations)
{
    StartServer();
    const THttpReply posted = Call(QStringLiteral("POST"), QStringLiteral("ExercicioService/Post"), "u1", "{\"Entity\":{\"Ano\":2030}}");
    EXPECT_EQ(posted.Status, 403);
    EXPECT_EQ(ErrorMessage(posted), QStringLiteral("Permissão negada."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_exercicio WHERE ano = 2030")), QStringList{QStringLiteral("0")});

    ASSERT_EQ(Call(QStringLiteral("POST"), QStringLiteral("ExercicioService/AbrirNovoExercicio"), "u1", "{\"Ano\":2025}").Status, 204);
    const QString id = Rows(QStringLiteral("SELECT id FROM zar.tb_exercicio")).value(0);
    const THttpReply one = Call(QStringLiteral("GET"), QStringLiteral("ExercicioService/Get?Id=") + id, "u1");
    EXPECT_EQ(one.Status, 200);
    EXPECT_EQ(one.Json().value(QStringLiteral("Ano")).toInt(), 2025);
    const THttpReply missing = Call(QStringLiteral("GET"), QStringLiteral("ExercicioService/Get?Id=nenhum"), "u1");
    EXPECT_EQ(missing.Status, 404);
    EXPECT_EQ(ErrorMessage(missing), QStringLiteral("Registro não localizado"));
    const THttpReply list = Call(QStringLiteral("GET"), QStringLiteral("ExercicioService/List"), "u1");
    EXPECT_EQ(list.Status, 200);
    EXPECT_EQ(list.Json().value(QStringLiteral("value")).toArray().size(), 1);
    EXPECT_EQ(Call(QStringLiteral("DELETE"), QStringLiteral("ExercicioService/Delete?Id=") + id, "u1").Status, 403);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_exercicio")), QStringList{QStringLiteral("1")});
}

TEST_F(ZarModuleTest, EachCallerReadsAndChangesOnlyItsOwnWorkingMonth)
{
    StartServer();
    const QString minhas = QStringLiteral("UsuarioPreferenciaService/MinhasPreferencias");
    const QString alterar = QStringLiteral("UsuarioPreferenciaService/AlterarCompetencia");
    EXPECT_EQ(Call(QStringLiteral("GET"), minhas, "u1").Status, 204);

    EXPECT_EQ(Call(QStringLiteral("POST"), alterar, "u1", "{\"Mes\":3,\"Ano\":2025}").Status, 204);
    THttpReply mine = Call(QStringLiteral("GET"), minhas, "u1");
    EXPECT_EQ(mine.Status, 200);
    EXPECT_EQ(mine.Json().value(QStringLiteral("Id")).toString(), QStringLiteral("u1"));
    EXPECT_EQ(mine.Json().value(QStringLiteral("ExercicioAtual")).toInt(), 2025);
    EXPECT_EQ(mine.Json().value(QStringLiteral("CompetenciaAtual")).toInt(), 3);

    EXPECT_EQ(Call(QStringLiteral("POST"), alterar, "u1", "{\"Mes\":4,\"Ano\":2025}").Status, 204);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_usuario_preferencia WHERE id = 'u1'")), QStringList{QStringLiteral("1")});
    // Another caller's call, whatever its body says, reaches its own row only.
    EXPECT_EQ(Call(QStringLiteral("POST"), alterar, "u2", "{\"Mes\":11,\"Ano\":2024,\"Id\":\"u1\"}").Status, 204);
    EXPECT_EQ(Rows(QStringLiteral("SELECT id || ' ' || exercicio_atual || ' ' || competencia_atual FROM zar.tb_usuario_preferencia "
                                  "ORDER BY id")),
              (QStringList{QStringLiteral("u1 2025 4"), QStringLiteral("u2 2024 11")}));
    mine = Call(QStringLiteral("GET"), minhas, "u1");
    EXPECT_EQ(mine.Json().value(QStringLiteral("CompetenciaAtual")).toInt(), 4);
}

TEST_F(ZarModuleTest, AFailureToStoreTheWorkingMonthReachesTheClient)
{
    StartServer();
    const QString alterar = QStringLiteral("UsuarioPreferenciaService/AlterarCompetencia");
    ASSERT_EQ(Call(QStringLiteral("POST"), alterar, "u1", "{\"Mes\":3,\"Ano\":2025}").Status, 204);
    // The database refuses the new month: the client learns it, and the old choice stays.
    Pg->Exec(QStringLiteral("ALTER TABLE zar.tb_usuario_preferencia ADD CONSTRAINT zar_test_mes CHECK (competencia_atual <= 12)"));
    const THttpReply refused = Call(QStringLiteral("POST"), alterar, "u1", "{\"Mes\":13,\"Ano\":2025}");
    EXPECT_EQ(refused.Status, 500);
    EXPECT_FALSE(ErrorMessage(refused).isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT exercicio_atual || ' ' || competencia_atual FROM zar.tb_usuario_preferencia")),
              QStringList{QStringLiteral("2025 3")});
    const THttpReply fresh = Call(QStringLiteral("POST"), alterar, "u9", "{\"Mes\":13,\"Ano\":2025}");
    EXPECT_EQ(fresh.Status, 500);
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM zar.tb_usuario_preferencia WHERE id = 'u9'")), QStringList{QStringLiteral("0")});
}

TEST_F(ZarModuleTest, TheChainRefusesCallersOfAnotherTenant)
{
    StartServer();
    const THttpReply other = HttpCall(
        QStringLiteral("GET"), QStringLiteral("https://localhost:%1/acme/zar/UsuarioPreferenciaService/MinhasPreferencias").arg(Settings.HttpsPort),
        {}, {{QStringLiteral("Authorization"), BearerHeader("{\"usuario\":{\"id\":\"u1\"},\"empresa\":{\"slug\":\"outra\"}}", Settings.JwtSecret)}},
        &certificate());
    EXPECT_EQ(other.Status, 403);
}

} // namespace
