// The access-control resources of the Acesso module in the global server on loopback over HTTPS,
// against the test PostgreSQL cluster: the module's chain, the role rules read from the token,
// replies without password digests at any depth, the own account and the metadata service.

#include "AcessoTestSupport.h"
#include "ServerTestSupport.h"

#include "Acesso.LoginService.h"
#include "Acesso.RestService.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.JsonSchema.h"
#include "Tarvik.XData.Jwt.h"
#include "Tarvik.XData.Server.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace Tarvik;
using namespace Tarvik::Acesso;

namespace {

// SHA-256 of "segredo1": a digest an account may hold.
const QString acessoSvcSegredo1 = QStringLiteral("23f2eaaea429c36528eb4db3c001dc1922b8f8110e05985ef50f2c84969a1570");
// Fixed ids let the tokens, the inserted rows and the expected replies name the same records
// without reading them back first.
const QString acessoSvcMaria = QStringLiteral("00000000-0000-0000-0000-000000000001");
const QString acessoSvcJoao = QStringLiteral("00000000-0000-0000-0000-000000000002");
const QString acessoSvcEmpresaA = QStringLiteral("00000000-0000-0000-0000-0000000000a1");
const QString acessoSvcEmpresaB = QStringLiteral("00000000-0000-0000-0000-0000000000b1");

QByteArray acessoSvcBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The member names of a JSON object as sent, in their order.
QStringList acessoSvcMemberOrder(const QByteArray &objectText)
{
    // Scans the text by hand because QJsonObject would sort the names. A string counts as a name
    // when it closes at depth 1 and a colon follows directly, so the JSON has to be compact. For
    // {"Id":"a:b","X":[{"Y":1}]} the result is Id, X: "a:b" is followed by a comma, and "Y" lies
    // at depth 3.
    QStringList names;
    int depth = 0;
    bool inString = false;
    qsizetype start = -1;
    for (qsizetype i = 0; i < objectText.size(); ++i) {
        const char c = objectText[i];
        if (inString) {
            // A backslash skips the character after it, so an escaped quote doesn't end the
            // string.
            if (c == '\\')
                ++i;
            else if (c == '"') {
                inString = false;
                // start is the position of the opening quote and i that of the closing one. In
                // {"Id":1} they are 1 and 4, so mid(2, 2) gives Id.
                if (depth == 1 && i + 1 < objectText.size() && objectText[i + 1] == ':')
                    names << QString::fromUtf8(objectText.mid(start + 1, i - start - 1));
            }
        } else if (c == '"') {
            inString = true;
            start = i;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return names;
}

// Fixture that starts the whole server for each test and fills the tables with plain SQL. Maria
// has accreditations in company A (d1) and, as administrator, in company B (d2); João is
// administrator in A (d3). Four access records, 71 to 74, spread over both users, both companies
// and no company. Both accounts are stored without the support flag, so a support role in a test
// comes from the token alone.
class AcessoServiceTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        // The core settings are shared by the whole process, so the current ones are kept here and
        // put back in TearDown for the tests that follow.
        SavedCore = CoreSettings();
        TCoreSettings fast = SavedCore;
        // Only the iteration count differs from the saved settings. The cost of an iterated
        // password hash grows with it, so it is set before the server starts.
        fast.PasswordIterations = 1000;
        SetCoreSettings(fast);
        RegisterAcessoEntities();
        RegisterAcessoServices();
        RegisterAuditWriter();
        Settings = TestServerSettings(*Pg, certificate());
        // Each call wraps a new SQL connection, so the three connections passed to the manager
        // below are separate ones.
        auto connection = [&] { return IDBConnectionPtr(std::make_shared<TFireDacConnectionAdapter>(Pg->NewSqlConnection())); };
        Manager = std::make_unique<TXDataServerManager>(Settings, connection(), connection(), connection(), TTkLogAppenderList{}, false);
        Manager->Start();
        // The Acesso module laid out the tables at start.
        Pg->Exec(QStringLiteral(
            "INSERT INTO acesso.tb_usuario (id, usuario, nome, senha, ativo, suporte, pode_alterar_senha, senha_descartavel) "
            "VALUES ('%1', 'maria.teste', 'Maria Teste', '%3', true, false, true, false), "
            "('%2', 'joao.teste', 'Joao Teste', '%3', true, false, true, false);"
            "INSERT INTO acesso.tb_usuario_email (id, email, principal, usuario_id) VALUES "
            "('00000000-0000-0000-0000-0000000000e1', 'Maria@example.test', true, '%1'), "
            "('00000000-0000-0000-0000-0000000000e2', 'joao@example.test', true, '%2');"
            "INSERT INTO acesso.tb_empresa_licenciada (id, cnpj, razao_social, slug) VALUES "
            "('%4', '11111111000111', 'Prefeitura A', 'a-slug'), ('%5', '22222222000122', 'Prefeitura B', 'b-slug');"
            "INSERT INTO acesso.tb_usuario_credenciamento (id, usuario_id, empresa_licenciada_id, data_hora_credenciamento, "
            "ativo, administrador) VALUES ('00000000-0000-0000-0000-0000000000d1', '%1', '%4', '2024-01-01 10:00', true, false), "
            "('00000000-0000-0000-0000-0000000000d2', '%1', '%5', '2024-02-01 10:00', true, true), "
            "('00000000-0000-0000-0000-0000000000d3', '%2', '%4', '2024-03-01 10:00', true, true);"
            "INSERT INTO acesso.tb_historico_acesso (id, data_hora, sistema, ip, token, usuario_id, empresa_licenciada_id) VALUES "
            "('00000000-0000-0000-0000-000000000071', '2024-05-01 10:00', 'X', '127.0.0.1', 'h1', '%1', '%5'), "
            "('00000000-0000-0000-0000-000000000072', '2024-05-03 10:00', 'X', '127.0.0.1', 'h2', '%2', '%5'), "
            "('00000000-0000-0000-0000-000000000073', '2024-05-02 10:00', 'X', '127.0.0.1', 'h3', '%1', '%4'), "
            "('00000000-0000-0000-0000-000000000074', '2024-05-04 10:00', 'X', '127.0.0.1', 'h4', '%1', NULL);")
                     .arg(acessoSvcMaria, acessoSvcJoao, acessoSvcSegredo1, acessoSvcEmpresaA, acessoSvcEmpresaB));
    }

    void TearDown() override
    {
        // The server goes first, while its database and settings are still in place. Then the log
        // is flushed, the core settings are restored, and the base class clears up the database
        // last.
        Manager.reset();
        flushLogs();
        SetCoreSettings(SavedCore);
        PostgresTest::TearDown();
    }

    // The port is filled in before the path, so a percent sign in the path can't be taken for a
    // place marker.
    QString Url(const QString &path) const { return QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path); }

    // A token signed with the server's secret; an empty company leaves out "empresa".
    QString Token(const QString &usuarioId, bool suporte, const QString &empresaId = {}, bool administrador = false,
                  qint64 validForSeconds = 3600) const
    {
        // Builds the claims directly, so a test can take on a role without logging in or changing
        // the account's row. Times are in seconds since the epoch. A negative validForSeconds puts
        // exp in the past: -60 gives a correctly signed token that ran out a minute ago.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QJsonObject claims{{QStringLiteral("jti"), QStringLiteral("t")},
                           {QStringLiteral("iat"), double(now)},
                           {QStringLiteral("exp"), double(now + validForSeconds)},
                           {QStringLiteral("usuario"), QJsonObject{{QStringLiteral("id"), usuarioId},
                                                                    {QStringLiteral("nome"), QStringLiteral("Teste")},
                                                                    {QStringLiteral("suporte"), suporte}}}};
        // The administrator flag travels inside the company claim, so it has no effect when no
        // company is given.
        if (!empresaId.isEmpty())
            claims.insert(QStringLiteral("empresa"), QJsonObject{{QStringLiteral("id"), empresaId},
                                                                 {QStringLiteral("slug"), QStringLiteral("s")},
                                                                 {QStringLiteral("nome"), QStringLiteral("E")},
                                                                 {QStringLiteral("administrador"), administrador}});
        return QString::fromLatin1(TJwt::Sign(claims, Settings.JwtSecret.toUtf8()));
    }
    // The three usual roles: Maria without a company, João with the support flag, and Maria as
    // administrator of company B.
    QString Plain() const { return Token(acessoSvcMaria, false); }
    QString Support() const { return Token(acessoSvcJoao, true); }
    QString AdminB() const { return Token(acessoSvcMaria, false, acessoSvcEmpresaB, true); }

    THttpReply Call(const QString &method, const QString &path, const QString &token, const QByteArray &body = {},
                    const QList<QPair<QString, QString>> &extra = {})
    {
        // An empty token leaves the Authorization header out altogether, which is how the tests
        // make an anonymous call. The client is given the same certificate the server was
        // configured with.
        QList<QPair<QString, QString>> headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        if (!token.isEmpty())
            headers << qMakePair(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
        headers << extra;
        return HttpCall(method, Url(path), body, headers, &certificate());
    }
    THttpReply Get(const QString &path, const QString &token, const QList<QPair<QString, QString>> &extra = {})
    {
        return Call(QStringLiteral("GET"), path, token, {}, extra);
    }
    THttpReply Post(const QString &path, const QString &token, const QJsonObject &body)
    {
        return Call(QStringLiteral("POST"), path, token, acessoSvcBody(body));
    }
    static QString ErrorOf(const THttpReply &reply)
    {
        // Qt returns empty values for missing members, so a reply without an error object, or with
        // a body that isn't JSON, gives an empty text and no crash. The same holds for ValueOf,
        // which then gives an empty array.
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }
    static QJsonArray ValueOf(const THttpReply &reply) { return reply.Json().value(QStringLiteral("value")).toArray(); }
    static QStringList Ids(const THttpReply &reply)
    {
        // Keeps the order of the reply, so comparing with an expected list checks the sorting as
        // well as the selection. An error reply gives an empty list.
        QStringList ids;
        for (const QJsonValue &item : ValueOf(reply))
            ids << item.toObject().value(QStringLiteral("Id")).toString();
        return ids;
    }
    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }

    TCoreSettings SavedCore;
    TServerSettings Settings;
    std::unique_ptr<TXDataServerManager> Manager;
};

} // namespace

// Goes through the refusals without a valid token, then logs in for a real token and reads the own
// account with it.
TEST_F(AcessoServiceTest, TheModuleRefusesCallersWithoutAValidTokenAndServesTheOwnAccount)
{
    const QString minhaConta = QStringLiteral("/acesso/MinhaContaService/MinhaConta");
    const THttpReply anonymous = Get(minhaConta, {});
    // These refusals are plain text and not the JSON error object, so the body is compared as
    // bytes, with the space at the end of "Unauthorized ".
    EXPECT_EQ(anonymous.Status, 401);
    EXPECT_TRUE(anonymous.Headers.value(QStringLiteral("content-type")).startsWith(QStringLiteral("text/plain")));
    EXPECT_EQ(anonymous.Body, QByteArray("Unauthorized "));
    // The signature is correct and only the expiry is past, so the different text shows that the
    // two cases are told apart.
    const THttpReply expired = Get(minhaConta, Token(acessoSvcMaria, false, {}, false, -60));
    EXPECT_EQ(expired.Status, 401);
    EXPECT_EQ(expired.Body, QByteArray("Expired Token"));

    // Maria's token from the Login module.
    const QJsonObject credentials{{QStringLiteral("Login"), QStringLiteral("maria.teste")},
                                  {QStringLiteral("Senha"), QStringLiteral("segredo1")},
                                  {QStringLiteral("Sistema"), QStringLiteral("X")}};
    // The same login contract is reached by two paths. Under /acesso even a login needs a token
    // first, so correct credentials alone get 401; under /login they are enough.
    const THttpReply onAcesso = Post(QStringLiteral("/acesso/LoginService/Login"), {}, credentials);
    EXPECT_EQ(onAcesso.Status, 401);
    EXPECT_EQ(onAcesso.Body, QByteArray("Unauthorized "));
    const THttpReply login = Post(QStringLiteral("/login/LoginService/Login"), {}, credentials);
    // An ASSERT, because the rest of the test depends on the token from this reply.
    ASSERT_EQ(login.Status, 200) << login.Body.toStdString();
    const QString token = login.Json().value(QStringLiteral("value")).toString();

    const THttpReply conta = Get(minhaConta, token);
    ASSERT_EQ(conta.Status, 200) << conta.Body.toStdString();
    // Exactly these six members in this order, read from the raw body. A member added to the
    // account record has to be added here too.
    EXPECT_EQ(acessoSvcMemberOrder(conta.Body),
              (QStringList{QStringLiteral("Id"), QStringLiteral("Usuario"), QStringLiteral("Nome"), QStringLiteral("Celular"),
                           QStringLiteral("Emails"), QStringLiteral("SolicitacoesCredenciamento")}));
    EXPECT_EQ(conta.Json().value(QStringLiteral("Id")).toString(), acessoSvcMaria);
    // The default "null" is returned when the member is missing or not a string, so only a real
    // empty string passes. The inserted row has no phone number, which means the database null is
    // sent as "".
    EXPECT_EQ(conta.Json().value(QStringLiteral("Celular")).toString(QStringLiteral("null")), QString());
    EXPECT_FALSE(conta.Body.contains("Senha")) << conta.Body.toStdString();

    // The login contract is also served here, with a token.
    EXPECT_EQ(Post(QStringLiteral("/acesso/LoginService/Login"), token, credentials).Status, 200);
    // No entity set of the module answers with data, also to a support user.
    EXPECT_EQ(Get(QStringLiteral("/acesso/Usuario"), Support()).Status, 404);
    EXPECT_EQ(Get(QStringLiteral("/acesso/EmpresaLicenciada"), Support()).Status, 404);
}

// Each change is checked in the table or through MinhaConta, since a success status 204 brings no
// content to compare.
TEST_F(AcessoServiceTest, AlterarNomeStoresTheNameAsSentAndRefusesAnEmptyOneOrAVanishedAccount)
{
    const QString path = QStringLiteral("/acesso/MinhaContaService/AlterarNome");
    const THttpReply empty = Post(path, Plain(), {{QStringLiteral("Nome"), QString()}});
    EXPECT_EQ(empty.Status, 400);
    EXPECT_EQ(ErrorOf(empty), QStringLiteral("Informe o nome do usuário"));
    EXPECT_EQ(Rows(QStringLiteral("SELECT nome FROM acesso.tb_usuario WHERE id = '%1'").arg(acessoSvcMaria)),
              QStringList{QStringLiteral("Maria Teste")});

    // A single blank is not empty, so it is accepted and stored. The brackets in the query below
    // make the blank visible in the result.
    EXPECT_EQ(Post(path, Plain(), {{QStringLiteral("Nome"), QStringLiteral(" ")}}).Status, 204);
    EXPECT_EQ(Rows(QStringLiteral("SELECT '[' || nome || ']' FROM acesso.tb_usuario WHERE id = '%1'").arg(acessoSvcMaria)),
              QStringList{QStringLiteral("[ ]")});
    // The blanks around the name must survive the round trip: nothing is trimmed on the way in or
    // out.
    EXPECT_EQ(Post(path, Plain(), {{QStringLiteral("Nome"), QStringLiteral("  Maria Nova ")}}).Status, 204);
    EXPECT_EQ(Get(QStringLiteral("/acesso/MinhaContaService/MinhaConta"), Plain()).Json().value(QStringLiteral("Nome")).toString(),
              QStringLiteral("  Maria Nova "));

    // A well-signed token whose user id has no row. It gets past the token check, and the account
    // lookup then answers 400 with its own message, for the write as well as for the read.
    const QString gone = Token(QStringLiteral("00000000-0000-0000-0000-0000000000ff"), false);
    for (const THttpReply &reply : {Post(path, gone, {{QStringLiteral("Nome"), QStringLiteral("X")}}),
                                    Get(QStringLiteral("/acesso/MinhaContaService/MinhaConta"), gone)}) {
        EXPECT_EQ(reply.Status, 400);
        EXPECT_EQ(ErrorOf(reply), QStringLiteral("Usuário não localizado na base de dados."));
    }
}

// First shows that an ordinary user is refused, then collects six replies that could contain an
// account at some depth and searches each for the digest.
TEST_F(AcessoServiceTest, AccountsAreForSupportUsersOnlyAndNoReplyCarriesAPasswordDigest)
{
    const THttpReply plainList = Get(QStringLiteral("/acesso/UsuarioService/List"), Plain());
    EXPECT_EQ(plainList.Status, 403);
    EXPECT_EQ(ErrorOf(plainList), QStringLiteral("Permissão negada."));
    const QString findByEmail = QStringLiteral("/acesso/UsuarioService/FindByEmail");
    // The address is Maria's own and she is the caller, yet the answer is 403: the role decides
    // here, not whose account it is.
    const THttpReply ownAddress = Post(findByEmail, Plain(), {{QStringLiteral("Email"), QStringLiteral("maria@example.test")}});
    EXPECT_EQ(ownAddress.Status, 403);
    EXPECT_EQ(ErrorOf(ownAddress), QStringLiteral("Permissão negada."));

    // Asks for nested entities to be written out, so accounts inside other records appear in the
    // replies and can be searched.
    const QList<QPair<QString, QString>> expand{{QStringLiteral("XData-ExpandLevel"), QStringLiteral("3")}};
    const THttpReply list = Get(QStringLiteral("/acesso/UsuarioService/List"), Support(), expand);
    ASSERT_EQ(list.Status, 200) << list.Body.toStdString();
    EXPECT_EQ(Ids(list), (QStringList{acessoSvcMaria, acessoSvcJoao}));
    EXPECT_TRUE(list.Body.contains("\"Emails\"")) << list.Body.toStdString();
    const THttpReply found = Post(findByEmail, Support(), {{QStringLiteral("Email"), QStringLiteral("MARIA@example.test")}});
    ASSERT_EQ(found.Status, 200) << found.Body.toStdString();
    EXPECT_EQ(found.Json().value(QStringLiteral("Id")).toString(), acessoSvcMaria);
    const THttpReply missing = Post(findByEmail, Support(), {{QStringLiteral("Email"), QStringLiteral("nada@example.test")}});
    // An unknown address is answered with 400 and a message, not with 404.
    EXPECT_EQ(missing.Status, 400);
    EXPECT_EQ(ErrorOf(missing), QStringLiteral("Usuário não encontrado."));
    // Accounts nested in other entities, and registration requests.
    Pg->Exec(QStringLiteral("INSERT INTO acesso.tb_usuario_solicitacao_cadastro (id, data_hora, usuario, nome, email, senha, confirmado, "
                            "data_hora_expiracao) VALUES ('00000000-0000-0000-0000-000000000051', now(), 'novo', 'Novo', "
                            "'novo@example.test', 'segredo-digest', false, now() + interval '1 hour')"));
    const THttpReply history = Get(QStringLiteral("/acesso/HistoricoAcessoService/List"), Support(), expand);
    const THttpReply solicitacoes = Get(QStringLiteral("/acesso/UsuarioSolicitacaoCadastroService/List"), Support(), expand);
    // Called with Maria's ordinary token, since this list shows the caller's own accreditations
    // and needs no support role.
    const THttpReply accreditations = Get(QStringLiteral("/acesso/UsuarioCredenciamentoService/MeusCredenciamentos"), Plain(), expand);
    const THttpReply one = Get(QStringLiteral("/acesso/UsuarioService/Get?Id=") + acessoSvcMaria, Support(), expand);
    for (const THttpReply *reply : {&list, &found, &history, &solicitacoes, &accreditations, &one}) {
        // The status is checked first because an error reply would contain no digest either. Then
        // both the member name and the digest value are searched for, so a digest sent under
        // another name is found too.
        EXPECT_EQ(reply->Status, 200) << reply->Body.toStdString();
        EXPECT_FALSE(reply->Body.contains("\"Senha\"")) << reply->Body.toStdString();
        EXPECT_FALSE(reply->Body.contains(acessoSvcSegredo1.toLatin1())) << reply->Body.toStdString();
    }
    // Shows that the account really was written out inside the access record; without this the
    // search above would prove little for that reply.
    EXPECT_TRUE(history.Body.contains("\"Usuario\":{\"Id\"")) << history.Body.toStdString();
    EXPECT_EQ(Ids(solicitacoes), QStringList{QStringLiteral("00000000-0000-0000-0000-000000000051")});
    EXPECT_FALSE(solicitacoes.Body.contains("segredo-digest"));
    // Being administrator of a company is not enough for registration requests.
    EXPECT_EQ(Get(QStringLiteral("/acesso/UsuarioSolicitacaoCadastroService/List"), AdminB()).Status, 403);
}

// Creates an account with a password in the body, changes Maria's with PUT and PATCH, and compares
// the stored columns after each step.
TEST_F(AcessoServiceTest, AccountWritesBySupportNeverTakeAPasswordFromTheBody)
{
    const THttpReply created =
        Post(QStringLiteral("/acesso/UsuarioService/Post"), Support(),
             {{QStringLiteral("Usuario"), QStringLiteral("ana")}, {QStringLiteral("Nome"), QStringLiteral("Ana")},
              {QStringLiteral("Senha"), QStringLiteral("segredo1")}, {QStringLiteral("SenhaDescartavel"), false}});
    ASSERT_EQ(created.Status, 200) << created.Body.toStdString();
    EXPECT_FALSE(created.Body.contains("\"Senha\""));
    const QString id = created.Json().value(QStringLiteral("Id")).toString();
    // The two columns are joined into one text, with the boolean appearing as "true" or "false".
    // The body asked for SenhaDescartavel false, and the expected ending "|true" shows that the
    // server sets the flag itself.
    const QStringList stored = Rows(QStringLiteral("SELECT senha || '|' || senha_descartavel FROM acesso.tb_usuario WHERE id = '%1'").arg(id));
    ASSERT_EQ(stored.size(), 1);
    EXPECT_TRUE(stored[0].endsWith(QStringLiteral("|true"))) << stored[0].toStdString();
    EXPECT_FALSE(stored[0].startsWith(QStringLiteral("segredo1|")));
    // "|true" takes 5 characters, so more than 20 in total means that a password value of at least
    // 16 characters was stored although the one from the body was not used.
    EXPECT_GT(stored[0].size(), 20);
    // The random digest lets nobody in.
    const THttpReply login = Post(QStringLiteral("/login/LoginService/Login"), {},
                                  {{QStringLiteral("Login"), QStringLiteral("ana")}, {QStringLiteral("Senha"), QString()},
                                   {QStringLiteral("Sistema"), QStringLiteral("X")}});
    EXPECT_EQ(login.Status, 400);

    // The method's name doubles as the new account name, so each pass proves its own write: after
    // PUT the row reads "PUT|" followed by Maria's old digest. The password "nova" is ignored
    // without an error, and the reply is still 200.
    for (const QString &method : {QStringLiteral("PUT"), QStringLiteral("PATCH")}) {
        const THttpReply changed =
            Call(method, QStringLiteral("/acesso/UsuarioService/") + (method == QLatin1String("PUT") ? "Put" : "Patch"), Support(),
                 acessoSvcBody({{QStringLiteral("Id"), acessoSvcMaria}, {QStringLiteral("Nome"), method},
                                {QStringLiteral("Senha"), QStringLiteral("nova")}}));
        EXPECT_EQ(changed.Status, 200) << changed.Body.toStdString();
        EXPECT_EQ(Rows(QStringLiteral("SELECT nome || '|' || senha FROM acesso.tb_usuario WHERE id = '%1'").arg(acessoSvcMaria)),
                  QStringList{method + QLatin1Char('|') + acessoSvcSegredo1});
    }
    // Deleting by a plain user is refused and leaves the account.
    EXPECT_EQ(Call(QStringLiteral("DELETE"), QStringLiteral("/acesso/UsuarioService/Delete?Id=") + id, Plain()).Status, 403);
    // The same request that got 403 with an ordinary token now gets 204, and the row is gone from
    // the table.
    EXPECT_EQ(Call(QStringLiteral("DELETE"), QStringLiteral("/acesso/UsuarioService/Delete?Id=") + id, Support()).Status, 204);
    EXPECT_TRUE(Rows(QStringLiteral("SELECT id FROM acesso.tb_usuario WHERE id = '%1'").arg(id)).isEmpty());
}

// Compares what the three roles see of the companies, then a table of single reads, and last the
// refused writes.
TEST_F(AcessoServiceTest, CompaniesAreListedByRoleAndReadOnlyForEveryone)
{
    const THttpReply plain = Get(QStringLiteral("/acesso/EmpresaLicenciadaService/List"), Plain());
    ASSERT_EQ(plain.Status, 200) << plain.Body.toStdString();
    ASSERT_EQ(ValueOf(plain).size(), 2);
    // An ordinary user gets a short form with three members. keys() returns them sorted, so the
    // order in which they are sent, Id before Cnpj, is checked on the raw body further down.
    for (const QJsonValue &item : ValueOf(plain))
        EXPECT_EQ(item.toObject().keys(), (QStringList{QStringLiteral("Cnpj"), QStringLiteral("Id"), QStringLiteral("RazaoSocial")}));
    EXPECT_EQ(acessoSvcMemberOrder(QJsonDocument(ValueOf(plain)[0].toObject()).toJson(QJsonDocument::Compact)).size(), 3);
    EXPECT_TRUE(plain.Body.contains("{\"Id\":\"" + acessoSvcEmpresaA.toLatin1() + "\",\"Cnpj\":\"11111111000111\",\"RazaoSocial\":"))
        << plain.Body.toStdString();

    const THttpReply admin = Get(QStringLiteral("/acesso/EmpresaLicenciadaService/List"), AdminB());
    // Maria is accredited in both companies, but as administrator she gets the one named in her
    // token, in the full form that includes the slug.
    EXPECT_EQ(Ids(admin), QStringList{acessoSvcEmpresaB});
    EXPECT_EQ(ValueOf(admin)[0].toObject().value(QStringLiteral("Slug")).toString(), QStringLiteral("b-slug"));
    const THttpReply support = Get(QStringLiteral("/acesso/EmpresaLicenciadaService/List"), Support());
    EXPECT_EQ(Ids(support), (QStringList{acessoSvcEmpresaA, acessoSvcEmpresaB}));
    EXPECT_TRUE(support.Body.contains("\"Slug\""));

    struct Case {
        QString Token, Id;
        int Status;
        QString Message;
    };
    const QString absent = QStringLiteral("00000000-0000-0000-0000-0000000000c9");
    // Id "absent" has no row and gives the administrator 404, while the existing company A gives
    // the same token 403, so the two cases stay distinct. The fifth case names company A in the
    // token but without the administrator flag, which is refused like no company at all.
    for (const Case &c : {Case{AdminB(), acessoSvcEmpresaB, 200, {}}, Case{AdminB(), acessoSvcEmpresaA, 403, QStringLiteral("Permissão negada.")},
                          Case{AdminB(), absent, 404, QStringLiteral("Registro não localizado")},
                          Case{Plain(), acessoSvcEmpresaA, 403, QStringLiteral("Permissão negada.")},
                          Case{Token(acessoSvcMaria, false, acessoSvcEmpresaA, false), acessoSvcEmpresaA, 403, QStringLiteral("Permissão negada.")},
                          Case{Support(), acessoSvcEmpresaA, 200, {}}}) {
        const THttpReply reply = Get(QStringLiteral("/acesso/EmpresaLicenciadaService/Get?Id=") + c.Id, c.Token);
        EXPECT_EQ(reply.Status, c.Status) << c.Id.toStdString() << reply.Body.toStdString();
        if (c.Status == 200)
            EXPECT_EQ(reply.Json().value(QStringLiteral("Id")).toString(), c.Id);
        else
            EXPECT_EQ(ErrorOf(reply), c.Message);
    }
    // Writes are outside the mark, for support users too; nothing changes.
    for (const QString &resource : {QStringLiteral("EmpresaLicenciadaService"), QStringLiteral("UsuarioCredenciamentoService"),
                                    QStringLiteral("HistoricoAcessoService")}) {
        const QString base = QStringLiteral("/acesso/") + resource;
        const QByteArray body = acessoSvcBody({{QStringLiteral("Id"), acessoSvcEmpresaA}});
        // Four writes on each of three resources make twelve refused calls. The id sent is that of
        // company A, which exists neither as an accreditation nor as an access record, and still
        // the answer is 403 and not a message about a missing row.
        for (const THttpReply &reply :
             {Call(QStringLiteral("POST"), base + QStringLiteral("/Post"), Support(), body),
              Call(QStringLiteral("PUT"), base + QStringLiteral("/Put"), AdminB(), body),
              Call(QStringLiteral("PATCH"), base + QStringLiteral("/Patch"), Support(), body),
              Call(QStringLiteral("DELETE"), base + QStringLiteral("/Delete?Id=") + acessoSvcEmpresaA, Support())}) {
            EXPECT_EQ(reply.Status, 403) << resource.toStdString() << reply.Body.toStdString();
            EXPECT_EQ(ErrorOf(reply), QStringLiteral("Permissão negada."));
        }
    }
    // Record 71 exists, and a support user may list the history, but reading a single record is
    // refused.
    const THttpReply historyGet = Get(QStringLiteral("/acesso/HistoricoAcessoService/Get?Id=00000000-0000-0000-0000-000000000071"), Support());
    EXPECT_EQ(historyGet.Status, 403);
    EXPECT_EQ(ErrorOf(historyGet), QStringLiteral("Permissão negada."));
    // Both companies are still there and none was added, so the refused calls had no effect on
    // this table.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_empresa_licenciada")), QStringList{QStringLiteral("2")});
}

// Follows the inserted rows through the lists: the company in the token selects for an
// administrator, the user in the token for the personal lists.
TEST_F(AcessoServiceTest, AccessHistoryAndAccreditationsFollowTheTokensCompanyAndUser)
{
    const THttpReply plain = Get(QStringLiteral("/acesso/HistoricoAcessoService/List"), Plain());
    EXPECT_EQ(plain.Status, 403);
    // This message has no full stop at the end, unlike the refusals of the other resources, and is
    // compared exactly.
    EXPECT_EQ(ErrorOf(plain), QStringLiteral("Permissão negada"));
    // Records 71 (1 May) and 72 (3 May) belong to company B and come newest first. Record 73
    // belongs to A and 74 to no company, so both are left out, while 71 and 72 have different
    // users.
    EXPECT_EQ(Ids(Get(QStringLiteral("/acesso/HistoricoAcessoService/List"), AdminB())),
              (QStringList{QStringLiteral("00000000-0000-0000-0000-000000000072"), QStringLiteral("00000000-0000-0000-0000-000000000071")}));
    // A support user also gets record 74, which has no company.
    EXPECT_EQ(Ids(Get(QStringLiteral("/acesso/HistoricoAcessoService/List"), Support())).size(), 4);
    // Maria's records by date, newest first: 74 (4 May), 73 (2 May), 71 (1 May), whatever their
    // company. Record 72 is João's.
    EXPECT_EQ(Ids(Get(QStringLiteral("/acesso/HistoricoAcessoService/MeusAcessos"), Plain())),
              (QStringList{QStringLiteral("00000000-0000-0000-0000-000000000074"), QStringLiteral("00000000-0000-0000-0000-000000000073"),
                           QStringLiteral("00000000-0000-0000-0000-000000000071")}));
    // The limit applies after sorting, so the single row is the newest one.
    EXPECT_EQ(Ids(Get(QStringLiteral("/acesso/HistoricoAcessoService/MeusAcessos?$top=1"), Plain())),
              QStringList{QStringLiteral("00000000-0000-0000-0000-000000000074")});

    const QString credenciamentos = QStringLiteral("/acesso/UsuarioCredenciamentoService/");
    EXPECT_EQ(Ids(Get(credenciamentos + QStringLiteral("List"), AdminB())), QStringList{QStringLiteral("00000000-0000-0000-0000-0000000000d2")});
    // The token has the support flag but no administrator flag for its company, and is refused:
    // support does not open this list.
    const THttpReply notAdmin = Get(credenciamentos + QStringLiteral("List"), Token(acessoSvcMaria, true, acessoSvcEmpresaA, false));
    EXPECT_EQ(notAdmin.Status, 403);
    EXPECT_EQ(ErrorOf(notAdmin), QStringLiteral("Permissão negada."));
    EXPECT_EQ(Get(credenciamentos + QStringLiteral("Get?Id=00000000-0000-0000-0000-0000000000d2"), AdminB()).Status, 200);
    // Accreditation d3 exists but belongs to company A. The administrator of B gets the same kind
    // of answer as for a missing record, 400 with "não localizado", and not 403.
    const THttpReply otherCompany = Get(credenciamentos + QStringLiteral("Get?Id=00000000-0000-0000-0000-0000000000d3"), AdminB());
    EXPECT_EQ(otherCompany.Status, 400);
    EXPECT_EQ(ErrorOf(otherCompany), QStringLiteral("Credenciamento não localizado"));
    // Both of Maria's accreditations, whichever company the token names.
    for (const QString &token : {Plain(), AdminB(), Token(acessoSvcMaria, false, acessoSvcEmpresaA, false)})
        EXPECT_EQ(Ids(Get(credenciamentos + QStringLiteral("MeusCredenciamentos"), token)),
                  (QStringList{QStringLiteral("00000000-0000-0000-0000-0000000000d1"), QStringLiteral("00000000-0000-0000-0000-0000000000d2")}));
}

// Fetches the schema of the account class, checks its main parts and compares it with the text the
// schema writer gives directly. The class is asked for without its leading T.
TEST_F(AcessoServiceTest, TheMetadataServiceAnswersTheSchemaOfAClassByNameInAnyCase)
{
    const THttpReply upper = Get(QStringLiteral("/acesso/MetadataService/jsonSchema?EntityName=USUARIO"), Plain());
    const THttpReply lower = Get(QStringLiteral("/acesso/MetadataService/jsonSchema?EntityName=usuario"), Plain());
    ASSERT_EQ(upper.Status, 200) << upper.Body.toStdString();
    EXPECT_EQ(upper.Body, lower.Body);
    // The schema arrives as a text inside "value" and not as a nested object, so it has to be
    // parsed a second time.
    const QString text = upper.Json().value(QStringLiteral("value")).toString();
    const QJsonObject schema = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(schema.value(QStringLiteral("title")).toString(), QStringLiteral("TUsuario"));
    EXPECT_EQ(schema.value(QStringLiteral("type")).toString(), QStringLiteral("object"));
    const QJsonObject properties = schema.value(QStringLiteral("properties")).toObject();
    EXPECT_TRUE(properties.contains(QStringLiteral("Usuario")));
    EXPECT_FALSE(properties.contains(QStringLiteral("Senha")));
    // Searching the whole text covers the list of required members too, where the name could
    // remain even after the property is gone.
    EXPECT_FALSE(text.contains(QStringLiteral("\"Senha\"")));
    EXPECT_EQ(properties.value(QStringLiteral("Emails")).toObject().value(QStringLiteral("type")).toString(), QStringLiteral("array"));
    // A nullable property has an array as its type, with "null" as one of the entries, and not a
    // single type name.
    EXPECT_TRUE(properties.value(QStringLiteral("Celular")).toObject().value(QStringLiteral("type")).toArray().contains(QStringLiteral("null")));
    EXPECT_TRUE(schema.value(QStringLiteral("required")).toArray().contains(QStringLiteral("Usuario")));
    // The order is taken from the text, which works because the schema is written without blanks
    // before the colons.
    EXPECT_EQ(acessoSvcMemberOrder(text.toUtf8()),
              (QStringList{QStringLiteral("$schema"), QStringLiteral("title"), QStringLiteral("type"), QStringLiteral("properties"),
                           QStringLiteral("required")}));
    // The same writer over the model's own mapping.
    EXPECT_EQ(TJsonSchemaUtils::GetStrSchema(typeid(TUsuario), QStringLiteral("Acesso")), text);
    const QJsonObject historico = QJsonDocument::fromJson(Get(QStringLiteral("/acesso/MetadataService/jsonSchema?EntityName=historicoacesso"), Plain())
                                                              .Json().value(QStringLiteral("value")).toString().toUtf8()).object();
    // JSON has no date type, so a moment is recognised by the format "date-time" on its property.
    const QJsonObject dataHora = historico.value(QStringLiteral("properties")).toObject().value(QStringLiteral("DataHora")).toObject();
    EXPECT_EQ(dataHora.value(QStringLiteral("format")).toString(), QStringLiteral("date-time"));

    const THttpReply none = Get(QStringLiteral("/acesso/MetadataService/jsonSchema?EntityName=nada"), Plain());
    EXPECT_EQ(none.Status, 404);
    // The message repeats the name that was asked for.
    EXPECT_EQ(ErrorOf(none), QStringLiteral("Entidade não encontrada: nada"));
}
