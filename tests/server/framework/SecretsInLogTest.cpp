// No password of a request reaches any log: the log tables, the JSON-lines file, standard error.

#include "AcessoTestSupport.h"
#include "ServerTestSupport.h"

#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Logging.Appenders.h"
#include "Tarvik.XData.Logging.Store.h"
#include "Tarvik.XData.Reflection.h"
#include "Tarvik.XData.Server.Service.h"
#include "Tarvik.XData.Server.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <unistd.h>

using namespace Tarvik;
using namespace Tarvik::Acesso;

namespace {

class TUsuarioTesteService : public TAbstractRestDataService<TUsuario> {};

class TAcessoHttpModule : public TTarvikXDataServerModule {
public:
    TAcessoHttpModule(const QString &baseUrl, IDBConnectionPoolPtr pool, const TTkLogAppenderList &appenders)
        : TTarvikXDataServerModule(QString(), QStringLiteral("AcessoTeste"), baseUrl, pool, QStringLiteral("Acesso"), appenders)
    {
        UpdateDatabase();
    }
};

// What the process writes to standard error while it lives.
class TCapturedStderr {
public:
    TCapturedStderr() : FFile(FDir.filePath(QStringLiteral("stderr")))
    {
        std::fflush(stderr);
        FSaved = ::dup(2);
        FFile.open(QIODevice::WriteOnly);
        ::dup2(FFile.handle(), 2);
    }
    ~TCapturedStderr() { Restore(); }
    QByteArray Restore()
    {
        if (FSaved >= 0) {
            std::fflush(stderr);
            ::dup2(FSaved, 2);
            ::close(FSaved);
            FSaved = -1;
            FFile.close();
        }
        QFile read(FFile.fileName());
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray();
    }

private:
    QTemporaryDir FDir;
    QFile FFile;
    int FSaved = -1;
};

class SecretsInLogTest : public PostgresTest {};

} // namespace

TEST_F(SecretsInLogTest, APostedPasswordReachesNoLog)
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterAcessoEntities();
        TTarvikXDataReflection::RegisterContract<TUsuario, TUsuarioTesteService>(
            QStringLiteral("IUsuarioService"), QStringLiteral("Acesso"), EntitySetPermissions(EntitySetPermissionsAll()));
    });
    RegisterAuditWriter();
    const TServerSettings settings = TestServerSettings(*Pg, certificate());
    SetServerSettings(settings);
    const auto logPool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 2000);
    TLogStore::UpdateSchema(logPool->GetConnection());
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("server.log"));
    const TTkLogAppenderList appenders{std::make_shared<TSaveLogInDatabaseAppender>(logPool),
                                       std::make_shared<TJsonLinesFileLogAppender>(logFile)};
    const auto pool = TDBConnectionPool::Create(Pg->SqlConnection(), 3, 2000);
    auto server = std::make_unique<TXDataServer>(QStringLiteral("TestServer"), false, appenders);
    server->AddModule(TTarvikXDataServerModule::Make<TAcessoHttpModule>(
        settings.BaseUrl(QStringLiteral("http"), QStringLiteral("acesso")), pool, appenders));
    server->Start();

    TCapturedStderr captured;
    const QString base = QStringLiteral("http://127.0.0.1:%1/acesso/UsuarioService/").arg(settings.HttpPort);
    const QList<QPair<QString, QString>> cookie{{QStringLiteral("Cookie"), QStringLiteral("sessao=segredo123")}};
    const THttpReply post = HttpCall(QStringLiteral("POST"), base + QStringLiteral("Post"),
                                     "{\"Entity\":{\"Usuario\":\"u1\",\"Nome\":\"Usuário Um\",\"Senha\":\"segredo123\","
                                     "\"Ativo\":true,\"Suporte\":false,\"PodeAlterarSenha\":true,\"SenhaDescartavel\":false}}",
                                     cookie);
    EXPECT_NE(post.Status, 0);
    // A bare entity, and a body that does not read as JSON.
    HttpCall(QStringLiteral("PATCH"), base + QStringLiteral("Patch"), "{\"Id\":\"x\",\"Senha\":\"segredo123\"}");
    EXPECT_EQ(HttpCall(QStringLiteral("PUT"), base + QStringLiteral("Put"), "{\"Entity\":{\"Senha\":\"segredo123\"").Status, 400);
    server.reset();
    flushLogs();
    const QByteArray errors = captured.Restore();

    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.log_http_request WHERE uri_path LIKE '/acesso/%'")),
              QStringList{QStringLiteral("3")});
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT content FROM log.log_http_request WHERE method = 'POST'")).value(0),
              QStringLiteral("{\"Entity\":{\"Ativo\":true,\"Nome\":\"Usuário Um\",\"PodeAlterarSenha\":true,\"Senha\":\"***\","
                             "\"SenhaDescartavel\":false,\"Suporte\":false,\"Usuario\":\"u1\"}}"));
    for (const QString &table : {QStringLiteral("log"), QStringLiteral("log_http_request"), QStringLiteral("log_http_response"),
                                 QStringLiteral("log_sql"), QStringLiteral("log_audit_data")})
        EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.%1 t WHERE t::text LIKE '%segredo123%'").arg(table)),
                  QStringList{QStringLiteral("0")})
            << table.toStdString();
    QFile file(logFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray lines = file.readAll();
    EXPECT_TRUE(lines.contains("UsuarioService/Post"));
    EXPECT_FALSE(lines.contains("segredo123"));
    EXPECT_FALSE(errors.contains("segredo123")) << errors.constData();
}
