// The login contract in the global server on loopback over HTTPS, against the test PostgreSQL
// cluster: tokens checked with the server's secret, the access history, the tenant configuration,
// the refusals, the locks after failed logins and what reaches the log.

#include "AcessoTestSupport.h"
#include "ServerTestSupport.h"

#include "Acesso.LoginService.h"
#include "Config.DataService.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Encryption.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Jwt.h"
#include "Tarvik.XData.Server.Job.h"
#include "Tarvik.XData.Server.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Tarvik;
using namespace Tarvik::Acesso;

namespace {

// SHA-256 of "segredo1": the digest an older account holds.
const QString loginLegacySegredo1 = QStringLiteral("23f2eaaea429c36528eb4db3c001dc1922b8f8110e05985ef50f2c84969a1570");
const QString loginMariaId = QStringLiteral("00000000-0000-0000-0000-000000000001");
const QString loginEmpresaA = QStringLiteral("00000000-0000-0000-0000-0000000000a1");
const QString loginEmpresaB = QStringLiteral("00000000-0000-0000-0000-0000000000b1");

QByteArray loginBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The payload of a token as sent, members in their order.
QByteArray loginPayloadText(const QString &token)
{
    return QByteArray::fromBase64(token.section(QLatin1Char('.'), 1, 1).toLatin1(),
                                  QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// True when the names appear in this order in the text.
bool loginInOrder(const QByteArray &text, const QStringList &names)
{
    qsizetype last = -1;
    for (const QString &name : names) {
        const qsizetype at = text.indexOf(QByteArray("\"") + name.toUtf8() + "\":");
        if (at <= last)
            return false;
        last = at;
    }
    return true;
}

class LoginServiceTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        SavedCore = CoreSettings();
        TCoreSettings fast = SavedCore;
        fast.PasswordIterations = 1000;
        SetCoreSettings(fast);
        RegisterAcessoEntities();
        RegisterLoginService();
        RegisterAuditWriter();
        Settings = TestServerSettings(*Pg, certificate());
        StartServer();
        // The tables the Acesso module lays out.
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 2000);
        std::make_unique<TAcessoTestModule>(Pool, TTkLogAppenderList{}).reset();
        Pg->Exec(QStringLiteral(
            "INSERT INTO acesso.tb_usuario (id, usuario, nome, senha, ativo, suporte, pode_alterar_senha, senha_descartavel) "
            "VALUES ('%1', 'maria.teste', 'Maria Teste', '%2', true, false, true, false);"
            "INSERT INTO acesso.tb_usuario_email (id, email, principal, usuario_id) "
            "VALUES ('00000000-0000-0000-0000-0000000000e1', 'Maria@example.test', true, '%1');")
                     .arg(loginMariaId, loginLegacySegredo1));
    }

    void TearDown() override
    {
        Manager.reset();
        flushLogs();
        Pool.reset();
        SetCoreSettings(SavedCore);
        PostgresTest::TearDown();
    }

    void StartServer()
    {
        Manager.reset();
        auto connection = [&] { return IDBConnectionPtr(std::make_shared<TFireDacConnectionAdapter>(Pg->NewSqlConnection())); };
        Manager = std::make_unique<TXDataServerManager>(Settings, connection(), connection(), connection(), TTkLogAppenderList{}, false);
        Manager->Start();
    }

    // Companies A (accredited first) and B with their tenant configurations; the latest access of
    // system "X" named B.
    void SeedCompanies()
    {
        Pg->Exec(QStringLiteral(
            "INSERT INTO acesso.tb_empresa_licenciada (id, cnpj, razao_social, slug) VALUES "
            "('%1', '11111111000111', 'Prefeitura A', 'a-slug'), ('%2', '22222222000122', 'Prefeitura B', 'outro');"
            "INSERT INTO \"$config\".tb_empresa_licenciada_config (id, slug, database_name, database_user, database_password, "
            "empresa_licenciada_id) VALUES ('00000000-0000-0000-0000-0000000000f1', 'a-slug', 'banco_a', 'user_a', 'x', '%1'), "
            "('00000000-0000-0000-0000-0000000000f2', 'b-slug', 'banco_b', 'user_b', 'x', '%2');"
            "INSERT INTO acesso.tb_usuario_credenciamento (id, usuario_id, empresa_licenciada_id, data_hora_credenciamento, "
            "ativo, administrador) VALUES ('00000000-0000-0000-0000-0000000000d1', '%3', '%1', '2024-01-01 10:00', true, false), "
            "('00000000-0000-0000-0000-0000000000d2', '%3', '%2', '2024-02-01 10:00', true, true);"
            "INSERT INTO acesso.tb_historico_acesso (id, data_hora, sistema, ip, token, usuario_id, empresa_licenciada_id) "
            "VALUES ('00000000-0000-0000-0000-000000000071', now() - interval '1 day', 'X', '127.0.0.1', 'h', '%3', '%2');")
                     .arg(loginEmpresaA, loginEmpresaB, loginMariaId));
    }

    THttpReply Call(const QString &operation, const QJsonObject &args, const QString &token = {})
    {
        QList<QPair<QString, QString>> headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        if (!token.isEmpty())
            headers << qMakePair(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
        return HttpCall(QStringLiteral("POST"), Url(QStringLiteral("/login/LoginService/") + operation), loginBody(args), headers,
                        &certificate());
    }
    QString Url(const QString &path) const { return QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path); }

    THttpReply Login(const QString &login, const QString &senha, const QString &sistema = QStringLiteral("X"))
    {
        return Call(QStringLiteral("Login"),
                    {{QStringLiteral("Login"), login}, {QStringLiteral("Senha"), senha}, {QStringLiteral("Sistema"), sistema}});
    }
    // The token of a good login, its claims checked against the server's secret.
    QString TokenOf(const THttpReply &reply, QJsonObject *claims = nullptr)
    {
        EXPECT_EQ(reply.Status, 200) << reply.Body.toStdString();
        const QString token = reply.Json().value(QStringLiteral("value")).toString();
        const QJsonObject verified = TJwt::Verify(token.toLatin1(), Settings.JwtSecret.toUtf8());
        if (claims)
            *claims = verified;
        return token;
    }
    static QString ErrorOf(const THttpReply &reply)
    {
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }
    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }
    int Count(const QString &sql) { return Rows(sql).value(0).toInt(); }

    TCoreSettings SavedCore;
    TServerSettings Settings;
    std::unique_ptr<TXDataServerManager> Manager;
    TDBConnectionPoolPtr Pool;
};

} // namespace

TEST_F(LoginServiceTest, ALoginWithoutAccreditationGivesTheUserTokenAndOneHistoryEntry)
{
    const THttpReply reply = Login(QStringLiteral("MARIA@example.test"), QStringLiteral("segredo1"));
    QJsonObject claims;
    const QString token = TokenOf(reply, &claims);
    EXPECT_EQ(reply.Body, QByteArray("{\"value\":\"") + token.toLatin1() + "\"}");

    const QByteArray payload = loginPayloadText(token);
    EXPECT_EQ(claims.keys().size(), 5) << payload.constData();
    EXPECT_TRUE(loginInOrder(payload, {QStringLiteral("jti"), QStringLiteral("iss"), QStringLiteral("iat"), QStringLiteral("exp"),
                                       QStringLiteral("usuario")}))
        << payload.constData();
    const QByteArray usuario = payload.mid(payload.indexOf("\"usuario\":"));
    EXPECT_TRUE(loginInOrder(usuario, {QStringLiteral("id"), QStringLiteral("nome"), QStringLiteral("suporte")})) << payload.constData();
    EXPECT_EQ(claims.value(QStringLiteral("usuario")).toObject(),
              (QJsonObject{{QStringLiteral("id"), loginMariaId}, {QStringLiteral("nome"), QStringLiteral("Maria Teste")},
                           {QStringLiteral("suporte"), false}}));
    EXPECT_EQ(claims.value(QStringLiteral("jti")).toString().size(), 36);
    EXPECT_EQ(claims.value(QStringLiteral("iss")).toString(), Url(QStringLiteral("/login/LoginService/Login")));
    const qint64 iat = qint64(claims.value(QStringLiteral("iat")).toDouble());
    const qint64 exp = qint64(claims.value(QStringLiteral("exp")).toDouble());
    EXPECT_TRUE(exp - iat == 18000 || exp - iat == 18001) << exp - iat;
    EXPECT_LE(std::abs(iat - QDateTime::currentSecsSinceEpoch()), 5);

    EXPECT_EQ(Rows(QStringLiteral("SELECT sistema || '|' || coalesce(empresa_licenciada_id, '-') || '|' || token || '|' || ip "
                                  "FROM acesso.tb_historico_acesso")),
              QStringList{QStringLiteral("X|-|%1|127.0.0.1").arg(TEncryptionUtils::Sha256(token))});

    // A wrong password: the data service's message, no history entry.
    const THttpReply wrong = Login(QStringLiteral("maria.teste"), QStringLiteral("errada"));
    EXPECT_EQ(wrong.Status, 400);
    EXPECT_EQ(ErrorOf(wrong), QStringLiteral("A senha informada é inválida."));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM acesso.tb_historico_acesso")), 1);
}

TEST_F(LoginServiceTest, TheCompanyIsTheLatestOfTheSystemWhileActiveElseTheFirstAccreditation)
{
    SeedCompanies();
    QJsonObject claims;
    TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1"), QStringLiteral("X")), &claims);
    EXPECT_EQ(claims.value(QStringLiteral("empresa")).toObject(),
              (QJsonObject{{QStringLiteral("id"), loginEmpresaB}, {QStringLiteral("slug"), QStringLiteral("b-slug")},
                           {QStringLiteral("nome"), QStringLiteral("Prefeitura B")}, {QStringLiteral("administrador"), true}}));
    EXPECT_EQ(claims.value(QStringLiteral("permissoes")).toArray(), QJsonArray{QStringLiteral("*")});

    const QString tokenY = TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1"), QStringLiteral("Y")), &claims);
    EXPECT_EQ(claims.value(QStringLiteral("empresa")).toObject().value(QStringLiteral("id")).toString(), loginEmpresaA);
    EXPECT_EQ(claims.value(QStringLiteral("empresa")).toObject().value(QStringLiteral("slug")).toString(), QStringLiteral("a-slug"));
    EXPECT_FALSE(claims.value(QStringLiteral("empresa")).toObject().value(QStringLiteral("administrador")).toBool());
    const QByteArray payload = loginPayloadText(tokenY);
    EXPECT_TRUE(loginInOrder(payload, {QStringLiteral("jti"), QStringLiteral("iss"), QStringLiteral("iat"), QStringLiteral("exp"),
                                       QStringLiteral("usuario"), QStringLiteral("empresa"), QStringLiteral("permissoes")}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT empresa_licenciada_id FROM acesso.tb_historico_acesso WHERE sistema = 'Y'")),
              QStringList{loginEmpresaA});

    // B inactive: "X" falls back to A.
    Pg->Exec(QStringLiteral("UPDATE acesso.tb_usuario_credenciamento SET ativo = false WHERE empresa_licenciada_id = '%1'")
                 .arg(loginEmpresaB));
    TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1"), QStringLiteral("X")), &claims);
    EXPECT_EQ(claims.value(QStringLiteral("empresa")).toObject().value(QStringLiteral("id")).toString(), loginEmpresaA);

    // A company without tenant configuration: a token and a history entry without company.
    Pg->Exec(QStringLiteral("DELETE FROM \"$config\".tb_empresa_licenciada_config WHERE empresa_licenciada_id = '%1'").arg(loginEmpresaA));
    TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1"), QStringLiteral("Z")), &claims);
    EXPECT_FALSE(claims.contains(QStringLiteral("empresa")));
    EXPECT_FALSE(claims.contains(QStringLiteral("permissoes")));
    EXPECT_EQ(Rows(QStringLiteral("SELECT coalesce(empresa_licenciada_id, '-') FROM acesso.tb_historico_acesso WHERE sistema = 'Z'")),
              QStringList{QStringLiteral("-")});
}

TEST_F(LoginServiceTest, ChoosingACompanyNeedsATokenTheCompanyAndAnActiveAccreditation)
{
    SeedCompanies();
    const QString token = TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1"), QStringLiteral("Y")));
    const QJsonObject escolherB{{QStringLiteral("EmpresaId"), loginEmpresaB}, {QStringLiteral("Sistema"), QStringLiteral("W")}};

    struct Case {
        const char *Name;
        QJsonObject Args;
        QString Token;
        int Status;
        QString Message;
    };
    const Case refusals[] = {
        {"without token", escolherB, QString(), 401, QStringLiteral("É necessário estar logado")},
        {"unknown company", {{QStringLiteral("EmpresaId"), QStringLiteral("nenhuma")}, {QStringLiteral("Sistema"), QStringLiteral("W")}},
         token, 400, QStringLiteral("Empresa não localizada")},
    };
    for (const Case &c : refusals) {
        const THttpReply reply = Call(QStringLiteral("EscolherEmpresa"), c.Args, c.Token);
        EXPECT_EQ(reply.Status, c.Status) << c.Name;
        EXPECT_EQ(ErrorOf(reply), c.Message) << c.Name;
    }

    QJsonObject claims;
    const QString chosen = TokenOf(Call(QStringLiteral("EscolherEmpresa"), escolherB, token), &claims);
    EXPECT_EQ(claims.value(QStringLiteral("empresa")).toObject().value(QStringLiteral("slug")).toString(), QStringLiteral("b-slug"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT empresa_licenciada_id || '|' || token FROM acesso.tb_historico_acesso WHERE sistema = 'W'")),
              QStringList{loginEmpresaB + QLatin1Char('|') + TEncryptionUtils::Sha256(chosen)});

    Pg->Exec(QStringLiteral("UPDATE acesso.tb_usuario_credenciamento SET ativo = false WHERE empresa_licenciada_id = '%1'")
                 .arg(loginEmpresaB));
    const THttpReply inactive = Call(QStringLiteral("EscolherEmpresa"), escolherB, token);
    EXPECT_EQ(inactive.Status, 401);
    EXPECT_EQ(ErrorOf(inactive), QStringLiteral("Usuário não credenciado na empresa selecionada."));

    // Accredited, but the company has no tenant configuration.
    Pg->Exec(QStringLiteral("DELETE FROM \"$config\".tb_empresa_licenciada_config WHERE empresa_licenciada_id = '%1'").arg(loginEmpresaA));
    const THttpReply unconfigured = Call(QStringLiteral("EscolherEmpresa"),
                                         {{QStringLiteral("EmpresaId"), loginEmpresaA}, {QStringLiteral("Sistema"), QStringLiteral("V")}}, token);
    EXPECT_EQ(unconfigured.Status, 400);
    EXPECT_EQ(ErrorOf(unconfigured), QStringLiteral("Empresa sem configuração de acesso."));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM acesso.tb_historico_acesso WHERE sistema = 'V'")), 0);
}

TEST_F(LoginServiceTest, ChangingThePasswordNeedsTheCallerAndKeepsOlderTokens)
{
    const QJsonObject curta{{QStringLiteral("SenhaAtual"), QStringLiteral("segredo1")}, {QStringLiteral("NovaSenha"), QStringLiteral("12345")}};
    const THttpReply anonymous = Call(QStringLiteral("AlterarSenha"), curta);
    EXPECT_EQ(anonymous.Status, 401);
    EXPECT_EQ(ErrorOf(anonymous), QStringLiteral("Usuário não autenticado"));

    const QString token = TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1")));
    const THttpReply tooShort = Call(QStringLiteral("AlterarSenha"), curta, token);
    EXPECT_EQ(tooShort.Status, 400);
    EXPECT_EQ(ErrorOf(tooShort), QStringLiteral("A nova senha deve conter entre 6 e 32 caracteres."));

    const THttpReply changed = Call(QStringLiteral("AlterarSenha"),
                                    {{QStringLiteral("SenhaAtual"), QStringLiteral("segredo1")}, {QStringLiteral("NovaSenha"), QStringLiteral("segredo2")}},
                                    token);
    EXPECT_EQ(changed.Status, 204) << changed.Body.toStdString();
    EXPECT_EQ(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1")).Status, 400);
    TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo2")));
    // The token issued before the change still opens what needs a caller.
    EXPECT_EQ(Call(QStringLiteral("ExisteEmail"), {{QStringLiteral("Email"), QStringLiteral("x@y.z")}}, token).Status, 200);
}

TEST_F(LoginServiceTest, ExistenceChecksAndTheJob)
{
    const QString token = TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1")));
    EXPECT_EQ(Call(QStringLiteral("ExisteUsuario"), {{QStringLiteral("Usuario"), QStringLiteral("MARIA.TESTE")}}).Body,
              QByteArray("{\"value\":true}"));
    EXPECT_EQ(Call(QStringLiteral("ExisteUsuario"), {{QStringLiteral("Usuario"), QStringLiteral("joao")}}).Body,
              QByteArray("{\"value\":false}"));

    // Registration and recovery must not tell which addresses are known: a caller with a token only.
    const THttpReply anonymous = Call(QStringLiteral("ExisteEmail"), {{QStringLiteral("Email"), QStringLiteral("maria@example.test")}});
    EXPECT_EQ(anonymous.Status, 401);
    EXPECT_EQ(ErrorOf(anonymous), QStringLiteral("É necessário estar logado"));
    EXPECT_EQ(Call(QStringLiteral("ExisteEmail"), {{QStringLiteral("Email"), QStringLiteral("maria@example.test")}}, token).Body,
              QByteArray("{\"value\":true}"));

    // The job: a support user's token only.
    EXPECT_EQ(Call(QStringLiteral("StartJob"), {}).Status, 401);
    const THttpReply plain = Call(QStringLiteral("StartJob"), {}, token);
    EXPECT_EQ(plain.Status, 403);
    EXPECT_EQ(ErrorOf(plain), QStringLiteral("Permissão negada."));
    Pg->Exec(QStringLiteral("UPDATE acesso.tb_usuario SET suporte = true"));
    const QString support = TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1")));
    const THttpReply started = Call(QStringLiteral("StartJob"), {}, support);
    ASSERT_EQ(started.Status, 200) << started.Body.toStdString();
    const QString jobId = started.Json().value(QStringLiteral("value")).toString();
    EXPECT_EQ(jobId.size(), 36);
    ASSERT_TRUE(WaitFor([&] {
        const auto progress = TXDataJob::GetJobProgress(jobId);
        return progress && progress->WorkCountMax == 5 && progress->WorkCount >= 1;
    }, 3000));
    // The job gave its connection back before waiting: the pool's connections serve others.
    for (int i = 0; i < Settings.PoolSize + 1; ++i)
        EXPECT_EQ(Call(QStringLiteral("ExisteUsuario"), {{QStringLiteral("Usuario"), QStringLiteral("maria.teste")}}).Status, 200);
    EXPECT_TRUE(WaitFor([&] {
        const auto progress = TXDataJob::GetJobProgress(jobId);
        return !progress || progress->WorkCount == 5;
    }, 8000));
}

TEST_F(LoginServiceTest, OnlyTheOwnOperationsArePublishedAndNoSecretIsLogged)
{
    for (const QString &generic : {QStringLiteral("List"), QStringLiteral("Get")})
        EXPECT_EQ(HttpCall(QStringLiteral("GET"), Url(QStringLiteral("/login/LoginService/") + generic), {}, {}, &certificate()).Status, 404)
            << generic.toStdString();
    for (const QString &generic : {QStringLiteral("Post")})
        EXPECT_EQ(Call(generic, {{QStringLiteral("Entity"), QJsonObject{}}}).Status, 404);
    EXPECT_EQ(HttpCall(QStringLiteral("PUT"), Url(QStringLiteral("/login/LoginService/Put")), "{}", {}, &certificate()).Status, 404);
    EXPECT_EQ(HttpCall(QStringLiteral("PATCH"), Url(QStringLiteral("/login/LoginService/Patch")), "{}", {}, &certificate()).Status, 404);
    EXPECT_EQ(HttpCall(QStringLiteral("DELETE"), Url(QStringLiteral("/login/LoginService/Delete?Id=1")), {}, {}, &certificate()).Status, 404);
    // No entity set is open either.
    EXPECT_EQ(HttpCall(QStringLiteral("GET"), Url(QStringLiteral("/login/Usuario")), {}, {}, &certificate()).Status, 404);

    SeedCompanies();
    const QString token = TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1")));
    Call(QStringLiteral("AlterarSenha"),
         {{QStringLiteral("SenhaAtual"), QStringLiteral("segredo1")}, {QStringLiteral("NovaSenha"), QStringLiteral("segredo9")}}, token);
    Manager->Stop();
    flushLogs();
    EXPECT_EQ(Rows(QStringLiteral("SELECT '[' || r.content || ']' FROM log.log_http_request r WHERE r.uri_path = '/login/LoginService/Login'")),
              QStringList{QStringLiteral("[]")});
    EXPECT_EQ(Rows(QStringLiteral("SELECT '[' || r.content || ']' FROM log.log_http_response r JOIN log.log l ON l.id = r.log_id "
                                  "WHERE l.logger_name = 'Login' AND r.status_code = 200")),
              QStringList{QStringLiteral("[]")});
    // The tenant configuration's lookup is logged by the host, with its parameter (after the
    // host's own read of every record at start, which has none).
    EXPECT_EQ(Rows(QStringLiteral("SELECT s.params FROM log.log_sql s JOIN log.log l ON l.id = s.log_id "
                                  "WHERE l.logger_name = 'ServerManager' AND s.command LIKE '%TB_EMPRESA_LICENCIADA_CONFIG%' "
                                  "ORDER BY l.datetime, l.id")),
              (QStringList{QString(), QStringLiteral("EMPRESA_LICENCIADA_ID = \"%1\" (ftString)\r\n").arg(loginEmpresaB)}));
    const QString jti = TJwt::Verify(token.toLatin1(), Settings.JwtSecret.toUtf8()).value(QStringLiteral("jti")).toString();
    for (const QString &table : {QStringLiteral("log"), QStringLiteral("log_http_request"), QStringLiteral("log_http_response"),
                                 QStringLiteral("log_sql"), QStringLiteral("log_audit_data")})
        for (const QString &secret : {QStringLiteral("segredo1"), QStringLiteral("segredo9"), token.section(QLatin1Char('.'), 2), jti})
            EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM log.%1 t WHERE t::text LIKE '%%2%'").arg(table, secret)), 0)
                << table.toStdString() << " " << secret.toStdString();
}

TEST_F(LoginServiceTest, RepeatedFailuresLockTheNameAlikeForKnownAndUnknownAccounts)
{
    auto lockedAfterFiveFailures = [&](const QString &login) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(Login(login, QStringLiteral("errada")).Status, 400) << login.toStdString() << " " << i;
        return Login(login, QStringLiteral("errada"));
    };
    const THttpReply known = lockedAfterFiveFailures(QStringLiteral("maria.teste"));
    const THttpReply unknown = lockedAfterFiveFailures(QStringLiteral("ninguem.aqui"));
    for (const THttpReply *reply : {&known, &unknown}) {
        EXPECT_EQ(reply->Status, 429);
        const int retryAfter = reply->Headers.value(QStringLiteral("retry-after")).toInt();
        EXPECT_GT(retryAfter, 14 * 60);
        EXPECT_LE(retryAfter, 15 * 60);
    }
    EXPECT_EQ(known.Body, unknown.Body);
    EXPECT_EQ(ErrorOf(known), QStringLiteral("Muitas tentativas de acesso sem sucesso. Tente novamente mais tarde."));

    // The right password waits for the lock to end, in any letter case of the name.
    EXPECT_EQ(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1")).Status, 429);
    EXPECT_EQ(Login(QStringLiteral("Maria.Teste"), QStringLiteral("segredo1")).Status, 429);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM acesso.tb_historico_acesso")), 0);
    // Another account from the same address is not locked by these.
    EXPECT_EQ(Login(QStringLiteral("outra.pessoa"), QStringLiteral("errada")).Status, 400);

    // Fifteen minutes later (the lock moved into the past): the right password works and clears the count.
    Pg->Exec(QStringLiteral("UPDATE acesso.tb_login_falha SET bloqueado_ate = now() - interval '1 second', "
                            "primeira_falha = primeira_falha - interval '16 minutes'"));
    TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1")));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Login(QStringLiteral("maria.teste"), QStringLiteral("errada")).Status, 400);
    TokenOf(Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1")));
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM acesso.tb_login_falha WHERE chave = 'u:%1'")
                        .arg(TEncryptionUtils::Sha256(QStringLiteral("maria.teste")))),
              0);
}

TEST_F(LoginServiceTest, RepeatedFailuresFromOneAddressLockItForEveryName)
{
    Settings.LoginFailuresPerAddress = 3;
    StartServer();
    EXPECT_EQ(Login(QStringLiteral("a1"), QStringLiteral("errada")).Status, 400);
    EXPECT_EQ(Login(QStringLiteral("a2"), QStringLiteral("errada")).Status, 400);
    EXPECT_EQ(Login(QStringLiteral("a3"), QStringLiteral("errada")).Status, 400);
    const THttpReply locked = Login(QStringLiteral("maria.teste"), QStringLiteral("segredo1"));
    EXPECT_EQ(locked.Status, 429);
    EXPECT_TRUE(locked.Headers.contains(QStringLiteral("retry-after")));
}

TEST_F(LoginServiceTest, TheTenantConfigurationTableAndItsLookup)
{
    SeedCompanies();
    // Its layout: unique slug, database name, user and company; the password is not unique.
    EXPECT_EQ(Rows(QStringLiteral("SELECT column_name || ' ' || data_type || ' ' || coalesce(character_maximum_length, 0) || ' ' || "
                                  "is_nullable FROM information_schema.columns WHERE table_schema = '$config' "
                                  "AND table_name = 'tb_empresa_licenciada_config' ORDER BY column_name")),
              (QStringList{QStringLiteral("database_name character varying 50 NO"), QStringLiteral("database_password character varying 255 NO"),
                           QStringLiteral("database_user character varying 20 NO"), QStringLiteral("empresa_licenciada_id character varying 36 NO"),
                           QStringLiteral("id character varying 36 NO"), QStringLiteral("slug character varying 30 NO")}));
    Pg->Exec(QStringLiteral("INSERT INTO acesso.tb_empresa_licenciada (id, cnpj, razao_social, slug) VALUES "
                            "('00000000-0000-0000-0000-0000000000c3', '33333333000133', 'Prefeitura C', 'c')"));
    struct Case {
        const char *Column;
        QString Values;
        bool Refused;
    };
    const Case cases[] = {
        {"slug", QStringLiteral("'a-slug', 'banco_c', 'user_c', 'y', '00000000-0000-0000-0000-0000000000c3'"), true},
        {"database_name", QStringLiteral("'c-slug', 'banco_a', 'user_c', 'y', '00000000-0000-0000-0000-0000000000c3'"), true},
        {"database_user", QStringLiteral("'c-slug', 'banco_c', 'user_a', 'y', '00000000-0000-0000-0000-0000000000c3'"), true},
        {"company", QStringLiteral("'c-slug', 'banco_c', 'user_c', 'y', '%1'").arg(loginEmpresaA), true},
        {"missing company", QStringLiteral("'c-slug', 'banco_c', 'user_c', 'y', 'nenhuma'"), true},
        {"same password", QStringLiteral("'c-slug', 'banco_c', 'user_c', 'x', '00000000-0000-0000-0000-0000000000c3'"), false},
    };
    for (const Case &c : cases) {
        bool refused = false;
        try {
            Pg->Exec(QStringLiteral("INSERT INTO \"$config\".tb_empresa_licenciada_config (id, slug, database_name, database_user, "
                                    "database_password, empresa_licenciada_id) VALUES (gen_random_uuid()::text, %1)")
                         .arg(c.Values));
        } catch (const std::exception &) {
            refused = true;
        }
        EXPECT_EQ(refused, c.Refused) << c.Column;
    }

    const auto connection = Pool->GetConnection();
    Config::TEmpresaLicenciadaConfigDataService configuracoes(connection);
    const auto config = configuracoes.GetConfigByEmpresaId(loginEmpresaB);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->Slug, QStringLiteral("b-slug"));
    Acesso::TEmpresaLicenciada *empresa = config->EmpresaLicenciada.Get();
    ASSERT_NE(empresa, nullptr);
    EXPECT_EQ(empresa->Slug, QStringLiteral("outro"));
    EXPECT_EQ(config->EmpresaLicenciada.Get(), empresa);
    EXPECT_FALSE(configuracoes.GetConfigByEmpresaId(QStringLiteral("nenhuma")));

    // Starting again leaves the existing table and its rows alone.
    StartServer();
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM \"$config\".tb_empresa_licenciada_config")), 3);
}
