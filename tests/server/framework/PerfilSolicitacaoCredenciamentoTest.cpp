// Profiles with the permission tree and accreditation requests (self-requests, invitations,
// authorisation, denial) on the Acesso module over HTTPS on loopback, against the test PostgreSQL
// cluster, with the registration e-mails received by an SMTP server on loopback.

#include "AcessoTestSupport.h"
#include "ServerTestSupport.h"
#include "TestSmtpServer.h"
#include "TestTls.h"

#include "Acesso.LoginService.h"
#include "Acesso.RestService.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.XData.Jwt.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.h"

#include <Poco/Net/MailMessage.h>
#include <Poco/Net/MessageHeader.h>
#include <Poco/Net/PartHandler.h>
#include <Poco/StreamCopier.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace Tarvik;
using namespace Tarvik::Acesso;

namespace {

// Fixed ids let the tests compare database rows and replies literally. SetUp inserts these nine
// rows; its other ids stay as literals in the SQL because no test refers to them. The id ending in
// ff is never inserted, so tests use it as an id that does not exist.
const QString perfilSolMaria = QStringLiteral("00000000-0000-0000-0000-000000000001");
const QString perfilSolJoao = QStringLiteral("00000000-0000-0000-0000-000000000002");
const QString perfilSolCarla = QStringLiteral("00000000-0000-0000-0000-000000000003");
const QString perfilSolSuporte = QStringLiteral("00000000-0000-0000-0000-000000000004");
const QString perfilSolEmpresaA = QStringLiteral("00000000-0000-0000-0000-0000000000a1");
const QString perfilSolEmpresaB = QStringLiteral("00000000-0000-0000-0000-0000000000b1");
const QString perfilSolPerfilA = QStringLiteral("00000000-0000-0000-0000-0000000000f1");
const QString perfilSolPerfilB = QStringLiteral("00000000-0000-0000-0000-0000000000f2");
// The id of profile A's 'acesso' key. It has a name of its own because the merge test sends it
// back in a PUT and then checks that the row with this id is still there.
const QString perfilSolChaveAcessoA = QStringLiteral("00000000-0000-0000-0000-0000000000c1");

// Poco hands the parts of a multipart message to a PartHandler instead of keeping them in the
// message. This one gathers their text in Content, so the link can be searched for without knowing
// which part holds it.
class TPerfilSolPartCollector : public Poco::Net::PartHandler {
public:
    std::string Content;
    void handlePart(const Poco::Net::MessageHeader &, std::istream &stream) override
    {
        // copyToString appends, so with several parts Content holds their text one after the
        // other.
        Poco::StreamCopier::copyToString(stream, Content);
    }
};

// A received message: envelope recipient, decoded subject and the token of its link.
struct TPerfilSolMail {
    QString Recipient;
    QString Subject;
    QString Token;
};

// Turns one recorded SMTP session into the three values the tests look at. The recipient comes
// from the envelope commands, the subject and token from the message data. A value that is not
// found stays empty, so the comparison in the test fails instead of the parsing.
TPerfilSolMail perfilSolMailOf(const TSmtpSession &session)
{
    TPerfilSolMail mail;
    for (const std::string &command : session.Commands)
        if (command.rfind("RCPT TO:", 0) == 0)
            mail.Recipient = QString::fromStdString(command.substr(8)).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    // Reading with a handler has two outcomes in Poco: a multipart message goes to the collector,
    // while a single-part message is stored in the message itself and the collector stays empty.
    // The body below is therefore taken from whichever of the two was filled.
    Poco::Net::MailMessage message;
    std::istringstream in(session.Data);
    TPerfilSolPartCollector collector;
    message.read(in, collector);
    // A subject with accents travels as encoded words and has to be decoded before it can be
    // compared with Portuguese text. The default value keeps a message without a Subject from
    // throwing.
    mail.Subject = QString::fromStdString(Poco::Net::MessageHeader::decodeWord(message.get("Subject", "")));
    const QString body = QString::fromStdString(collector.Content.empty() ? message.getContent() : collector.Content);
    const qsizetype at = body.indexOf(QStringLiteral("token="));
    // The token runs from after "token=" (6 characters) up to the closing quote of the href. With
    // the match at 10 and the quote at 20, mid(16, 4) takes characters 16 to 19. This depends on
    // the templates written in SetUp putting the link in double quotes.
    if (at >= 0)
        mail.Token = body.mid(at + 6, body.indexOf(QLatin1Char('"'), at) - at - 6);
    return mail;
}

// Every node of a permission tree reply, depth first.
void perfilSolVisitar(const QJsonObject &node, const std::function<void(const QJsonObject &)> &visit)
{
    // The node itself is visited before its children, so a count includes the node the walk starts
    // from. A node without a Permissoes array yields an empty array, which ends the recursion
    // there.
    visit(node);
    for (const QJsonValue &child : node.value(QStringLiteral("Permissoes")).toArray())
        perfilSolVisitar(child.toObject(), visit);
}

// Fixture that gives each test its own HTTPS server, SMTP server, template folder and seeded rows.
// Tests act through Perfil and Solicitacao with a signed token, then check the reply, the tables
// through Rows, and the mails through Mails. The seeded counts (two profiles, Joao accredited
// once, no requests) are the baseline for the count checks, so a row added to SetUp can change
// expected values in several tests.
class PerfilSolicitacaoCredenciamentoTest : public PostgresTest {
protected:
    void SetUp() override
    {
        // The base class goes first because Pg is used further down for the server settings, the
        // connections and the inserts.
        PostgresTest::SetUp();
        // The core settings are shared by the whole process, so the current ones are kept here and
        // put back by TearDown. Otherwise the lowered iteration count would leak into tests of
        // other fixtures.
        SavedCore = CoreSettings();
        TCoreSettings fast = SavedCore;
        // A low iteration count keeps password hashing cheap; confirming a registration sets a new
        // password.
        fast.PasswordIterations = 1000;
        SetCoreSettings(fast);
        // The limiter is a singleton that outlives a test, and the tests' requests all come from
        // loopback. Clearing it here and in TearDown keeps the calls of one test from counting
        // against the next.
        TClientRateLimiter::Instance().Clear();
        RegisterAcessoEntities();
        RegisterAcessoServices();
        RegisterAuditWriter();
        // A temporary folder that could not be created ends SetUp at this point. Googletest still
        // calls TearDown then, where resetting the empty pointers does nothing.
        ASSERT_TRUE(Templates.isValid());
        // The placeholder sits inside a double-quoted href, and perfilSolMailOf needs that closing
        // quote to find the end of the token.
        WriteTemplate(QStringLiteral("usuario_solicitacao_cadastro.html"), "<p>{{USUARIO_EMAIL}}</p><a href=\"{{LINK_ATIVACAO}}\">Ativar</a>");
        WriteTemplate(QStringLiteral("usuario_confirmacao_cadastro.html"), "<p>{{USUARIO_EMAIL}}</p><a href=\"{{LINK}}\">Entrar</a>");
        TSmtpScript script;
        // TLS starts with the connection itself rather than through a STARTTLS command, using the
        // same test certificate as the HTTPS side.
        script.ImplicitTls = true;
        script.Extensions = {"SIZE 10485760", "8BITMIME", "AUTH PLAIN LOGIN"};
        // The SMTP server has to exist before the settings are filled in, because its port is
        // known only then and is copied into SmtpPort below.
        Smtp = std::make_unique<TTestSmtpServer>(script, &certificate());
        Settings = TestServerSettings(*Pg, certificate());
        Settings.SmtpHost = QStringLiteral("127.0.0.1");
        Settings.SmtpPort = Smtp->Port();
        Settings.SmtpSender = QStringLiteral("nao-responda@tarvik.test");
        Settings.SmtpPassword = QStringLiteral("senha-do-smtp");
        Settings.WebAppBaseUrl = QStringLiteral("https://central.test");
        Settings.EmailTemplateFolder = Templates.path();
        // Each call opens a new connection to the test database, so the manager gets three
        // separate connections and not one shared three times.
        auto connection = [&] { return IDBConnectionPtr(std::make_shared<TFireDacConnectionAdapter>(Pg->NewSqlConnection())); };
        Manager = std::make_unique<TXDataServerManager>(Settings, connection(), connection(), connection(), TTkLogAppenderList{}, false);
        // Rows are inserted with the server already running; the first request is made later, in
        // the test body, so it finds them all.
        Manager->Start();
        // Maria: plain user of A, administrator of B. Joao: administrator of A. Carla: an account
        // in no company. A support user in no company. One profile per company.
        Pg->Exec(QStringLiteral(
            "INSERT INTO acesso.tb_usuario (id, usuario, nome, senha, ativo, suporte, pode_alterar_senha, senha_descartavel) "
            "VALUES ('%1', 'maria.teste', 'Maria Teste', 'x', true, false, true, false), "
            "('%2', 'joao.teste', 'Joao Teste', 'x', true, false, true, false), "
            "('%3', 'carla.teste', 'Carla Teste', 'x', true, false, true, false), "
            "('%4', 'suporte.teste', 'Suporte', 'x', true, true, true, false);"
            "INSERT INTO acesso.tb_usuario_email (id, email, principal, usuario_id) VALUES "
            "('00000000-0000-0000-0000-0000000000e1', 'maria@example.test', true, '%1'), "
            "('00000000-0000-0000-0000-0000000000e2', 'joao@example.test', true, '%2'), "
            "('00000000-0000-0000-0000-0000000000e3', 'carla@example.test', true, '%3');"
            "INSERT INTO acesso.tb_empresa_licenciada (id, cnpj, razao_social, slug) VALUES "
            "('%5', '11111111000111', 'Prefeitura A', 'a-slug'), ('%6', '22222222000122', 'Prefeitura B', 'b-slug');"
            "INSERT INTO acesso.tb_usuario_credenciamento (id, usuario_id, empresa_licenciada_id, data_hora_credenciamento, "
            "ativo, administrador) VALUES ('00000000-0000-0000-0000-0000000000d1', '%1', '%5', '2024-01-01 10:00', true, false), "
            "('00000000-0000-0000-0000-0000000000d2', '%1', '%6', '2024-02-01 10:00', true, true), "
            "('00000000-0000-0000-0000-0000000000d3', '%2', '%5', '2024-03-01 10:00', true, true);"
            "INSERT INTO acesso.tb_perfil (id, perfil, descricao, administrativo, empresa_licenciada_id) VALUES "
            "('%7', 'CAIXA', 'Caixa', false, '%5'), ('%8', 'FISCAL', 'Fiscal', false, '%6');"
            "INSERT INTO acesso.tb_perfil_permissao (id, permissao, perfil_id) VALUES "
            "('%9', 'acesso', '%7'), ('00000000-0000-0000-0000-0000000000c2', 'klv', '%7'), "
            "('00000000-0000-0000-0000-0000000000c3', 'klv', '%8');")
                     .arg(perfilSolMaria, perfilSolJoao, perfilSolCarla, perfilSolSuporte, perfilSolEmpresaA,
                          perfilSolEmpresaB, perfilSolPerfilA, perfilSolPerfilB, perfilSolChaveAcessoA));
    }

    // Undoes SetUp from the server outwards. The manager uses the SMTP server, the template folder
    // and the database, so it must stop before those go away, and the base class, which owns the
    // database side, comes last.
    void TearDown() override
    {
        Manager.reset();
        // Flushed after the manager is gone, when no request can add further entries.
        flushLogs();
        Smtp.reset();
        // Restored only after the server has stopped, so no request runs with changed settings
        // halfway through.
        SetCoreSettings(SavedCore);
        TClientRateLimiter::Instance().Clear();
        PostgresTest::TearDown();
    }

    // ASSERT_TRUE returns from the function it stands in, which therefore has to return void. The
    // file is closed, and its content flushed, when the QFile goes out of scope.
    void WriteTemplate(const QString &name, const QByteArray &text)
    {
        QFile file(QDir(Templates.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Signs a token with the secret the server was given, so the tests act as any user without
    // logging in; the seeded password 'x' is never used. The claims are not read from the
    // database, so each combination has to agree with the seeded accreditations to describe a real
    // user.
    QString Token(const QString &usuarioId, bool suporte, const QString &empresaId = {}, bool administrador = false) const
    {
        // iat and exp count in seconds, giving the token one hour. JSON numbers are doubles, which
        // hold such values exactly.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QJsonObject claims{{QStringLiteral("jti"), QStringLiteral("t")},
                           {QStringLiteral("iat"), double(now)},
                           {QStringLiteral("exp"), double(now + 3600)},
                           {QStringLiteral("usuario"), QJsonObject{{QStringLiteral("id"), usuarioId},
                                                                    {QStringLiteral("nome"), QStringLiteral("Teste")},
                                                                    {QStringLiteral("suporte"), suporte}}}};
        // With no company id the whole empresa claim is left out and the administrador argument
        // has no effect. This is how the support token comes to belong to no company.
        if (!empresaId.isEmpty())
            claims.insert(QStringLiteral("empresa"), QJsonObject{{QStringLiteral("id"), empresaId},
                                                                 {QStringLiteral("slug"), QStringLiteral("s")},
                                                                 {QStringLiteral("nome"), QStringLiteral("E")},
                                                                 {QStringLiteral("administrador"), administrador}});
        return QString::fromLatin1(TJwt::Sign(claims, Settings.JwtSecret.toUtf8()));
    }
    QString AdminA() const { return Token(perfilSolJoao, false, perfilSolEmpresaA, true); }
    // AdminB and Plain are the same person, Maria, with tokens for different companies. Comparing
    // them shows that rights follow the company in the token: she is an administrator in B and a
    // plain user in A.
    QString AdminB() const { return Token(perfilSolMaria, false, perfilSolEmpresaB, true); }
    QString Plain() const { return Token(perfilSolMaria, false, perfilSolEmpresaA, false); }
    QString Support() const { return Token(perfilSolSuporte, true); }

    // Sends one request to the server under test. An empty token leaves out the Authorization
    // header, and an empty body object sends no bytes at all rather than "{}", which suits GET and
    // DELETE.
    THttpReply Call(const QString &method, const QString &path, const QString &token, const QJsonObject &body = {})
    {
        QList<QPair<QString, QString>> headers{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
        if (!token.isEmpty())
            headers << qMakePair(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
        return HttpCall(method, QStringLiteral("https://localhost:%1%2").arg(Settings.HttpsPort).arg(path),
                        body.isEmpty() ? QByteArray() : QJsonDocument(body).toJson(QJsonDocument::Compact), headers,
                        &certificate());
    }
    // The operation may carry its query string, as in "Get?Id=...", since it is appended to the
    // path unchanged. The ids used here need no escaping.
    THttpReply Perfil(const QString &method, const QString &operation, const QString &token, const QJsonObject &body = {})
    {
        return Call(method, QStringLiteral("/acesso/PerfilService/") + operation, token, body);
    }
    THttpReply Solicitacao(const QString &method, const QString &operation, const QString &token,
                           const QJsonObject &body = {})
    {
        return Call(method, QStringLiteral("/acesso/UsuarioSolicitacaoCredenciamentoService/") + operation, token, body);
    }
    // Reads error.message from a reply. A missing level gives an empty string, so a reply of
    // another shape fails the text comparison and does not crash the test.
    static QString ErrorOf(const THttpReply &reply)
    {
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }
    // Collects the ids of a List reply in the order they were sent. A reply without a value array
    // also gives an empty list.
    static QStringList Ids(const THttpReply &reply)
    {
        QStringList ids;
        for (const QJsonValue &item : reply.Json().value(QStringLiteral("value")).toArray())
            ids << item.toObject().value(QStringLiteral("Id")).toString();
        return ids;
    }
    // An association is sent as an object holding just the Id of the company it refers to.
    static QJsonObject Empresa(const QString &id) { return {{QStringLiteral("Id"), id}}; }
    // Values come back as strings, which is why counts are compared with "1" or "2" and several
    // columns are joined with '|' into one value.
    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }

    // The messages received once there are count of them, and any more.
    std::vector<TPerfilSolMail> Mails(std::size_t count)
    {
        std::vector<TPerfilSolMail> mails;
        // Each session is read as carrying a single message, so the size of the result is the
        // number of mails sent.
        for (const TSmtpSession &session : MailSessions(*Smtp, count))
            mails.push_back(perfilSolMailOf(session));
        return mails;
    }

    TCoreSettings SavedCore;
    // Token and Call read the secret and the HTTPS port from this same object, so it must keep the
    // values the manager was built with.
    TServerSettings Settings;
    // QTemporaryDir deletes the folder when it is destroyed. It is declared before Manager, so it
    // outlives the server that was given its path.
    QTemporaryDir Templates;
    std::unique_ptr<TTestSmtpServer> Smtp;
    // Not read by the tests. It is built with the fixture, before SetUp runs, and lasts as long as
    // the fixture does.
    TTrustedCertificates Trust{certificate().CertificateFile()};
    // Declared last so that it is destroyed first, ahead of the SMTP server and the template
    // folder it uses, even if TearDown has not released it.
    std::unique_ptr<TXDataServerManager> Manager;
};

} // namespace

// An administrator and a support user get the same tree, while a plain user is refused. Here the
// support user passes, unlike on the profile operations of the next test.
TEST_F(PerfilSolicitacaoCredenciamentoTest, PermissoesAnswersBothCataloguesUnderAnEmptyRootUnselected)
{
    for (const QString &token : {AdminA(), Support()}) {
        const THttpReply reply = Perfil(QStringLiteral("GET"), QStringLiteral("Permissoes"), token);
        ASSERT_EQ(reply.Status, 200) << reply.Body.toStdString();
        const QJsonObject raiz = reply.Json();
        // Comparing QJsonValue objects is stricter than toString(): a missing member is Undefined
        // and differs from an empty string, whereas toString() would give an empty string for
        // both.
        EXPECT_EQ(raiz.value(QStringLiteral("Permissao")), QJsonValue(QString()));
        EXPECT_EQ(raiz.value(QStringLiteral("Descricao")), QJsonValue(QString()));
        const QJsonArray filhos = raiz.value(QStringLiteral("Permissoes")).toArray();
        ASSERT_EQ(filhos.size(), 2);
        EXPECT_EQ(filhos[0].toObject().value(QStringLiteral("Permissao")).toString(), QStringLiteral("acesso"));
        EXPECT_EQ(filhos[1].toObject().value(QStringLiteral("Permissao")).toString(), QStringLiteral("klv"));
        // The totals cover the root, so 251 nodes are 1 root, 33 under acesso (that node included)
        // and 217 under klv. Adding or removing a permission in a catalogue changes these numbers.
        int nos = 0, selecionados = 0, donos = 0, acesso = 0;
        perfilSolVisitar(raiz, [&](const QJsonObject &no) {
            ++nos;
            // The comparison adds 1 unless the member is exactly false. A node lacking the member
            // is counted as well, so a total of 0 also proves that each node carries it.
            selecionados += no.value(QStringLiteral("Selecionado")) != QJsonValue(false);
            donos += no.value(QStringLiteral("OwnsObjects")) != QJsonValue(false);
        });
        perfilSolVisitar(filhos[0].toObject(), [&](const QJsonObject &) { ++acesso; });
        EXPECT_EQ(nos, 251);
        EXPECT_EQ(acesso, 33);
        EXPECT_EQ(selecionados, 0);
        EXPECT_EQ(donos, 0);
        // The members in the catalogue's order.
        EXPECT_TRUE(reply.Body.startsWith(R"({"Permissao":"","Descricao":"","Selecionado":false,"Permissoes":[)"))
            << reply.Body.left(80).toStdString();
        // Start and end are checked on the raw text because QJsonObject sorts its keys and loses
        // the order in which they were sent.
        EXPECT_TRUE(reply.Body.endsWith(R"(],"OwnsObjects":false})")) << reply.Body.right(80).toStdString();
    }
    const THttpReply plain = Perfil(QStringLiteral("GET"), QStringLiteral("Permissoes"), Plain());
    EXPECT_EQ(plain.Status, 403);
    EXPECT_EQ(ErrorOf(plain), QStringLiteral("Permissão negada."));
}

// The administrator's view is limited to the company in the token, and the three operations tried
// here are closed to users who are not administrators.
TEST_F(PerfilSolicitacaoCredenciamentoTest, ProfilesAreReadOnlyInTheAdministratorsCompany)
{
    const THttpReply list = Perfil(QStringLiteral("GET"), QStringLiteral("List"), AdminA());
    ASSERT_EQ(list.Status, 200) << list.Body.toStdString();
    // Comparing the complete list also proves that B's profile is absent, not merely that A's is
    // present.
    EXPECT_EQ(Ids(list), QStringList{perfilSolPerfilA});
    const THttpReply proprio = Perfil(QStringLiteral("GET"), QStringLiteral("Get?Id=") + perfilSolPerfilA, AdminA());
    ASSERT_EQ(proprio.Status, 200) << proprio.Body.toStdString();
    EXPECT_EQ(proprio.Json().value(QStringLiteral("Perfil")).toString(), QStringLiteral("CAIXA"));
    // Another company's profile: no entity and no error.
    const THttpReply alheio = Perfil(QStringLiteral("GET"), QStringLiteral("Get?Id=") + perfilSolPerfilB, AdminA());
    // Reading another company's profile looks like reading one that does not exist. Writing or
    // deleting it is answered with 403 instead, as the next tests show.
    EXPECT_EQ(alheio.Status, 204);
    EXPECT_TRUE(alheio.Body.isEmpty());

    // Neither a plain user nor a support user is an administrator.
    for (const QString &token : {Plain(), Support()}) {
        for (const QString &operation : {QStringLiteral("List"), QStringLiteral("Get?Id=") + perfilSolPerfilA}) {
            const THttpReply reply = Perfil(QStringLiteral("GET"), operation, token);
            EXPECT_EQ(reply.Status, 403) << operation.toStdString();
            EXPECT_EQ(ErrorOf(reply), QStringLiteral("Permissão negada."));
        }
        // The delete names an existing profile of A, so the refusal depends on the caller and not
        // on the profile. The count after the loop confirms that both rows survived the two
        // attempts.
        const THttpReply delecao = Perfil(QStringLiteral("DELETE"), QStringLiteral("Delete?Id=") + perfilSolPerfilA, token);
        EXPECT_EQ(delecao.Status, 403);
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_perfil")), QStringList{QStringLiteral("2")});
}

// PUT requires the body to name the token's company, whereas PATCH and POST take the company from
// the token whatever the body says. In both cases a profile cannot end up in a company other than
// the caller's.
TEST_F(PerfilSolicitacaoCredenciamentoTest, PutRefusesAnotherCompanyWhilePatchAndPostStoreUnderTheTokensCompany)
{
    // The new description "Caixa geral" serves as a marker: it shows in the table whether a write
    // went through. It is absent after the refused PUTs and present after the PATCH.
    const QJsonObject outraEmpresa{{QStringLiteral("Id"), perfilSolPerfilA},
                                   {QStringLiteral("Perfil"), QStringLiteral("CAIXA")},
                                   {QStringLiteral("Descricao"), QStringLiteral("Caixa geral")},
                                   {QStringLiteral("EmpresaLicenciada"), Empresa(perfilSolEmpresaB)}};
    const THttpReply put = Perfil(QStringLiteral("PUT"), QStringLiteral("Put"), AdminA(), outraEmpresa);
    EXPECT_EQ(put.Status, 400);
    EXPECT_EQ(ErrorOf(put), QStringLiteral("Empresa do token diferente da informada na entidade."));
    // The same body with an explicit null as company. It gets a message of its own, so a missing
    // company is told apart from a different one.
    QJsonObject semEmpresa = outraEmpresa;
    semEmpresa.insert(QStringLiteral("EmpresaLicenciada"), QJsonValue::Null);
    const THttpReply putSemEmpresa = Perfil(QStringLiteral("PUT"), QStringLiteral("Put"), AdminA(), semEmpresa);
    EXPECT_EQ(putSemEmpresa.Status, 400);
    EXPECT_EQ(ErrorOf(putSemEmpresa), QStringLiteral("Empresa não informada na entidade."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT descricao FROM acesso.tb_perfil WHERE id = '%1'").arg(perfilSolPerfilA)),
              QStringList{QStringLiteral("Caixa")});

    // The body that PUT refused is accepted here. The description changes while the company column
    // still holds A, so naming B does not move the profile.
    const THttpReply patch = Perfil(QStringLiteral("PATCH"), QStringLiteral("Patch"), AdminA(), outraEmpresa);
    ASSERT_EQ(patch.Status, 200) << patch.Body.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT descricao || '|' || empresa_licenciada_id FROM acesso.tb_perfil WHERE id = '%1'")
                       .arg(perfilSolPerfilA)),
              QStringList{QStringLiteral("Caixa geral|") + perfilSolEmpresaA});

    // B's profile, named as A's, is still B's: refused on every write.
    QJsonObject perfilDeB{{QStringLiteral("Id"), perfilSolPerfilB},
                          {QStringLiteral("Perfil"), QStringLiteral("FISCAL")},
                          {QStringLiteral("Descricao"), QStringLiteral("Tomado")},
                          {QStringLiteral("EmpresaLicenciada"), Empresa(perfilSolEmpresaA)}};
    // The body names A, which matches the token, so the company check of PUT has nothing to object
    // to. The 403 comes from the owner of the stored row, which is B.
    for (const QString &method : {QStringLiteral("PUT"), QStringLiteral("PATCH")}) {
        const THttpReply reply = Perfil(method, method == QLatin1String("PUT") ? QStringLiteral("Put") : QStringLiteral("Patch"),
                                        AdminA(), perfilDeB);
        EXPECT_EQ(reply.Status, 403) << method.toStdString();
        EXPECT_EQ(ErrorOf(reply), QStringLiteral("Permissão negada."));
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT descricao || '|' || empresa_licenciada_id FROM acesso.tb_perfil WHERE id = '%1'")
                       .arg(perfilSolPerfilB)),
              QStringList{QStringLiteral("Fiscal|") + perfilSolEmpresaB});

    // A new profile naming B is stored under A, with its keys.
    const QJsonObject novo{{QStringLiteral("Perfil"), QStringLiteral("ATENDENTE")},
                           {QStringLiteral("Descricao"), QStringLiteral("Atendente")},
                           {QStringLiteral("EmpresaLicenciada"), Empresa(perfilSolEmpresaB)},
                           {QStringLiteral("Permissoes"), QJsonArray{QJsonObject{{QStringLiteral("Permissao"), QStringLiteral("klv")}}}}};
    const THttpReply post = Perfil(QStringLiteral("POST"), QStringLiteral("Post"), AdminA(), novo);
    ASSERT_EQ(post.Status, 200) << post.Body.toStdString();
    // The join returns one row per key, so a single row proves both that one profile was created
    // and that it has exactly the one key sent. The profile is looked up by name because the body
    // gave no Id.
    EXPECT_EQ(Rows(QStringLiteral("SELECT p.empresa_licenciada_id || '|' || k.permissao FROM acesso.tb_perfil p "
                                  "JOIN acesso.tb_perfil_permissao k ON k.perfil_id = p.id WHERE p.perfil = 'ATENDENTE'")),
              QStringList{perfilSolEmpresaA + QStringLiteral("|klv")});
}

// Profile A starts with the keys 'acesso' and 'klv'. The PUT sends 'acesso' with its Id, a new
// 'klv.cadastro' without one, and no 'klv', which covers keeping, inserting and deleting in one
// write.
TEST_F(PerfilSolicitacaoCredenciamentoTest, WritesMergeThePermissionKeysAndDeleteTheOnesLeftOut)
{
    const QJsonObject perfil{{QStringLiteral("Id"), perfilSolPerfilA},
                             {QStringLiteral("Perfil"), QStringLiteral("CAIXA")},
                             {QStringLiteral("Descricao"), QStringLiteral("Caixa")},
                             {QStringLiteral("EmpresaLicenciada"), Empresa(perfilSolEmpresaA)},
                             {QStringLiteral("Permissoes"),
                              QJsonArray{QJsonObject{{QStringLiteral("Id"), perfilSolChaveAcessoA}, {QStringLiteral("Permissao"), QStringLiteral("acesso")}},
                                         QJsonObject{{QStringLiteral("Permissao"), QStringLiteral("klv.cadastro")}}}}};
    const THttpReply put = Perfil(QStringLiteral("PUT"), QStringLiteral("Put"), AdminA(), perfil);
    ASSERT_EQ(put.Status, 200) << put.Body.toStdString();
    // string_agg with ORDER BY folds the keys into one row with a fixed order, so the comparison
    // does not depend on how the rows are stored.
    const QString chaves = QStringLiteral("SELECT string_agg(permissao, ',' ORDER BY permissao) FROM acesso.tb_perfil_permissao "
                                          "WHERE perfil_id = '%1'")
                               .arg(perfilSolPerfilA);
    EXPECT_EQ(Rows(chaves), QStringList{QStringLiteral("acesso,klv.cadastro")});
    // The key list alone would look the same had the row been deleted and inserted again under a
    // new id. Finding the old id shows that the existing key was matched by it.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_perfil_permissao WHERE id = '%1'").arg(perfilSolChaveAcessoA)),
              QStringList{QStringLiteral("1")});
    // B's keys are untouched.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_perfil_permissao WHERE perfil_id = '%1'").arg(perfilSolPerfilB)),
              QStringList{QStringLiteral("1")});
}

// Three outcomes for one operation: 403 for another company's profile, 400 with the id in the
// message for one that does not exist, and 204 for the caller's own.
TEST_F(PerfilSolicitacaoCredenciamentoTest, DeleteRefusesAnotherCompanysProfileAndNamesAMissingOne)
{
    const THttpReply alheio = Perfil(QStringLiteral("DELETE"), QStringLiteral("Delete?Id=") + perfilSolPerfilB, AdminA());
    EXPECT_EQ(alheio.Status, 403);
    EXPECT_EQ(ErrorOf(alheio), QStringLiteral("Permissão negada."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_perfil WHERE id = '%1'").arg(perfilSolPerfilB)),
              QStringList{QStringLiteral("1")});

    const QString inexistente = QStringLiteral("00000000-0000-0000-0000-0000000000ff");
    const THttpReply ausente = Perfil(QStringLiteral("DELETE"), QStringLiteral("Delete?Id=") + inexistente, AdminA());
    EXPECT_EQ(ausente.Status, 400);
    EXPECT_EQ(ErrorOf(ausente), QStringLiteral("Entidade TPerfil de Id %1 não existe.").arg(inexistente));

    const THttpReply proprio = Perfil(QStringLiteral("DELETE"), QStringLiteral("Delete?Id=") + perfilSolPerfilA, AdminA());
    EXPECT_EQ(proprio.Status, 204) << proprio.Body.toStdString();
    // Profile A's two seeded keys must go along with it.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_perfil_permissao WHERE perfil_id = '%1'").arg(perfilSolPerfilA)),
              QStringList{QStringLiteral("0")});
    // The one row left is B's profile, which the first delete was refused.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_perfil")), QStringList{QStringLiteral("1")});
}

// An administrator who names no company in the request invites someone into the company of the
// token. As the invited address has no account, the request waits for the person to register, and
// the test follows it from the stored rows through the mail to the new account.
TEST_F(PerfilSolicitacaoCredenciamentoTest, AnInvitationOfAPersonWithoutAccountMailsAWorkingRegistrationLink)
{
    const QJsonObject convite{{QStringLiteral("Usuario"), QStringLiteral("pedro_novo")},
                              {QStringLiteral("Nome"), QStringLiteral("Pedro Novo")},
                              {QStringLiteral("Email"), QStringLiteral("pedro@example.test")}};
    const THttpReply reply = Solicitacao(QStringLiteral("POST"), QStringLiteral("Post"), AdminA(), convite);
    ASSERT_EQ(reply.Status, 200) << reply.Body.toStdString();
    const QString id = reply.Json().value(QStringLiteral("Id")).toString();
    // The invitation is authorised from the start, since the administrator who could decide it is
    // the one who sent it. It is not confirmed until the person uses the link.
    EXPECT_EQ(Rows(QStringLiteral("SELECT empresa_licenciada_id || '|' || autorizado || '|' || confirmado "
                                  "FROM acesso.tb_usuario_solicitacao_credenciamento WHERE id = '%1'")
                       .arg(id)),
              QStringList{perfilSolEmpresaA + QStringLiteral("|true|false")});
    // The registration is a row of its own that points to the accreditation request. Its id is
    // needed below, because the mailed token names the registration and not the request.
    const QStringList cadastro = Rows(QStringLiteral("SELECT id FROM acesso.tb_usuario_solicitacao_cadastro "
                                                     "WHERE solicitacao_credenciamento_id = '%1' AND NOT confirmado")
                                          .arg(id));
    ASSERT_EQ(cadastro.size(), 1);

    // Waits for one message; the size check then fails if more than one was sent for a single
    // invitation.
    const std::vector<TPerfilSolMail> mails = Mails(1);
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].Recipient, QStringLiteral("pedro@example.test"));
    // Blanks between encoded words are not the test's concern.
    EXPECT_EQ(mails[0].Subject.simplified(), QStringLiteral("[Central do Usuário] Confirmação de Registro"));
    // The token is Base64 of a JSON object. Its Id and Senha are what the confirmation call below
    // sends back.
    const QJsonObject token = QJsonDocument::fromJson(QByteArray::fromBase64(mails[0].Token.toLatin1())).object();
    EXPECT_EQ(token.value(QStringLiteral("Id")).toString(), cadastro[0]);
    // The reply carries neither the secret nor its digest.
    EXPECT_FALSE(reply.Body.contains("\"Senha\"")) << reply.Body.toStdString();

    // The same address again while the first is pending: refused, nothing new.
    const THttpReply repetido = Solicitacao(QStringLiteral("POST"), QStringLiteral("Post"), AdminA(),
                                            {{QStringLiteral("Usuario"), QStringLiteral("outro_nome")},
                                             {QStringLiteral("Nome"), QStringLiteral("Outro")},
                                             {QStringLiteral("Email"), QStringLiteral("pedro@example.test")}});
    // The user name differs this time, so the refusal rests on the address alone.
    EXPECT_EQ(repetido.Status, 400);
    EXPECT_EQ(ErrorOf(repetido), QStringLiteral("Já existe uma solicitação de credenciamento pendente para o email informado."));
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_solicitacao_credenciamento")),
              QStringList{QStringLiteral("1")});

    // The link confirms the registration: the account exists and is accredited to A.
    const THttpReply confirmar = HttpCall(
        QStringLiteral("POST"), QStringLiteral("https://localhost:%1/login/LoginService/ConfirmarSolicitacao").arg(Settings.HttpsPort),
        QJsonDocument(QJsonObject{{QStringLiteral("Id"), token.value(QStringLiteral("Id"))},
                                  {QStringLiteral("Senha"), token.value(QStringLiteral("Senha"))},
                                  {QStringLiteral("NovaSenha"), QStringLiteral("minhaSenha1")}})
            .toJson(QJsonDocument::Compact),
        {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}, &certificate());
    // This request carries no Authorization header. The Id and Senha taken from the mail are all
    // that identifies the person, who chooses the account's password in NovaSenha.
    EXPECT_EQ(confirmar.Status, 204) << confirmar.Body.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT c.empresa_licenciada_id FROM acesso.tb_usuario_credenciamento c "
                                  "JOIN acesso.tb_usuario u ON u.id = c.usuario_id WHERE u.usuario = 'pedro_novo'")),
              QStringList{perfilSolEmpresaA});
}

// When the invited person already has an account there is nothing to register, so the
// accreditation is created within the same request.
TEST_F(PerfilSolicitacaoCredenciamentoTest, AnInvitationOfAPersonWithAccountAccreditsAtOnceWithoutMail)
{
    const THttpReply reply = Solicitacao(QStringLiteral("POST"), QStringLiteral("Post"), AdminA(),
                                         {{QStringLiteral("Usuario"), QStringLiteral("carla.teste")},
                                          {QStringLiteral("Nome"), QStringLiteral("Carla Teste")},
                                          {QStringLiteral("Email"), QStringLiteral("carla@example.test")}});
    ASSERT_EQ(reply.Status, 200) << reply.Body.toStdString();
    // Carla was seeded in no company, so this single row can only come from the invitation.
    EXPECT_EQ(Rows(QStringLiteral("SELECT empresa_licenciada_id FROM acesso.tb_usuario_credenciamento WHERE usuario_id = '%1'")
                       .arg(perfilSolCarla)),
              QStringList{perfilSolEmpresaA});
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_solicitacao_cadastro")), QStringList{QStringLiteral("0")});
    // Zero as the count means there is no message to wait for; whatever had been received would
    // still be returned and fail the check.
    EXPECT_TRUE(Mails(0).empty());

    // Only an administrator invites; a request naming the token's company is no request.
    const THttpReply naoAdmin = Solicitacao(QStringLiteral("POST"), QStringLiteral("Post"), Plain(),
                                            {{QStringLiteral("Usuario"), QStringLiteral("x.y")},
                                             {QStringLiteral("Nome"), QStringLiteral("X")},
                                             {QStringLiteral("Email"), QStringLiteral("x@example.test")}});
    // A plain user cannot invite, so leaving out the company does not fall back to the token's
    // company as it does for an administrator. The request is treated as incomplete, hence 400 and
    // not 403.
    EXPECT_EQ(naoAdmin.Status, 400);
    EXPECT_EQ(ErrorOf(naoAdmin), QStringLiteral("EmpresaLicenciada não informada na solicitação."));
    const THttpReply mesmaEmpresa = Solicitacao(QStringLiteral("POST"), QStringLiteral("Post"), Plain(),
                                                {{QStringLiteral("EmpresaLicenciada"), Empresa(perfilSolEmpresaA)}});
    EXPECT_EQ(mesmaEmpresa.Status, 400);
    EXPECT_EQ(ErrorOf(mesmaEmpresa), QStringLiteral("Empresa já credenciada."));
    // The one row is Carla's invitation; neither of the refused requests left a row behind.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_solicitacao_credenciamento")),
              QStringList{QStringLiteral("1")});
}

// Naming another company turns the request into one for the caller personally, even when the
// caller is an administrator elsewhere. Joao asks to join B, and the test follows the request
// through refused decisions to its authorisation.
TEST_F(PerfilSolicitacaoCredenciamentoTest, ASelfRequestTakesTheCallersAccountAndWaitsForBsAdministrator)
{
    // The name, user and address in the body are false on purpose. The stored row must show Joao's
    // account data in their place, so nobody can file a request under another identity.
    const THttpReply reply = Solicitacao(QStringLiteral("POST"), QStringLiteral("Post"), AdminA(),
                                         {{QStringLiteral("Usuario"), QStringLiteral("impostor")},
                                          {QStringLiteral("Nome"), QStringLiteral("Impostor")},
                                          {QStringLiteral("Email"), QStringLiteral("impostor@example.test")},
                                          {QStringLiteral("EmpresaLicenciada"), Empresa(perfilSolEmpresaB)}});
    ASSERT_EQ(reply.Status, 200) << reply.Body.toStdString();
    const QString id = reply.Json().value(QStringLiteral("Id")).toString();
    // autorizado is NULL while nobody has decided. In SQL a NULL operand makes the whole
    // concatenation NULL, so coalesce substitutes a readable word that the comparison can check.
    EXPECT_EQ(Rows(QStringLiteral("SELECT usuario || '|' || email || '|' || nome || '|' || empresa_licenciada_id || '|' || "
                                  "coalesce(autorizado::text, 'indeciso') FROM acesso.tb_usuario_solicitacao_credenciamento "
                                  "WHERE id = '%1'")
                       .arg(id)),
              QStringList{QStringLiteral("joao.teste|joao@example.test|Joao Teste|%1|indeciso").arg(perfilSolEmpresaB)});
    EXPECT_TRUE(Mails(0).empty());

    // B's request is listed and read by B's administrator only.
    EXPECT_EQ(Ids(Solicitacao(QStringLiteral("GET"), QStringLiteral("List"), AdminB())), QStringList{id});
    // Joao made the request himself, yet as administrator of A he does not see it: the list
    // follows the company that was asked, not the person asking.
    EXPECT_TRUE(Ids(Solicitacao(QStringLiteral("GET"), QStringLiteral("List"), AdminA())).isEmpty());
    EXPECT_EQ(Solicitacao(QStringLiteral("GET"), QStringLiteral("Get?Id=") + id, AdminA()).Status, 204);
    // Plain is Maria, who does administer B, but this token is for A, where she is a plain user.
    // The token's company decides.
    EXPECT_EQ(Solicitacao(QStringLiteral("GET"), QStringLiteral("List"), Plain()).Status, 403);

    // Deciding: the administrator of another company, a plain user, an unknown id.
    const THttpReply autorizarA = Solicitacao(QStringLiteral("POST"), QStringLiteral("Autorizar"), AdminA(), {{QStringLiteral("Id"), id}});
    EXPECT_EQ(autorizarA.Status, 403);
    EXPECT_EQ(ErrorOf(autorizarA),
              QStringLiteral("Você deve ser o administrador da empresa para autorizar a solicitacação de credenciamento."));
    const THttpReply negarA = Solicitacao(QStringLiteral("POST"), QStringLiteral("Negar"), AdminA(), {{QStringLiteral("Id"), id}});
    EXPECT_EQ(negarA.Status, 403);
    EXPECT_EQ(ErrorOf(negarA), QStringLiteral("Você deve ser o administrador da empresa para negar a solicitacação de credenciamento."));
    // A plain user gets the general refusal, while an administrator of the wrong company gets a
    // message naming the decision. The two messages show which of the checks stopped the call.
    const THttpReply plain = Solicitacao(QStringLiteral("POST"), QStringLiteral("Autorizar"), Plain(), {{QStringLiteral("Id"), id}});
    EXPECT_EQ(plain.Status, 403);
    EXPECT_EQ(ErrorOf(plain), QStringLiteral("Permissão negada."));
    // One id is well formed but unknown, the other is no id at all. Both must give the same
    // not-found answer, so malformed text does not surface as a conversion error.
    for (const QString &desconhecido : {QStringLiteral("00000000-0000-0000-0000-0000000000ff"), QStringLiteral("nada")}) {
        const THttpReply ausente =
            Solicitacao(QStringLiteral("POST"), QStringLiteral("Autorizar"), AdminB(), {{QStringLiteral("Id"), desconhecido}});
        EXPECT_EQ(ausente.Status, 400) << desconhecido.toStdString();
        EXPECT_EQ(ErrorOf(ausente), QStringLiteral("Solicitação de credenciamento não encontrada"));
    }
    // Joao still has only his seeded accreditation to A, so none of the refused decisions had an
    // effect.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_credenciamento WHERE usuario_id = '%1'").arg(perfilSolJoao)),
              QStringList{QStringLiteral("1")});

    // B's administrator authorises: Joao is accredited to B. Authorising again breaks a business
    // rule, answered as such, and nothing changes.
    const THttpReply autorizar = Solicitacao(QStringLiteral("POST"), QStringLiteral("Autorizar"), AdminB(), {{QStringLiteral("Id"), id}});
    EXPECT_EQ(autorizar.Status, 204) << autorizar.Body.toStdString();
    // ORDER BY puts the id ending in a1 before the one ending in b1. The extra parentheses around
    // the expected list are needed because the macro would otherwise split its argument at the
    // comma inside the braces.
    EXPECT_EQ(Rows(QStringLiteral("SELECT empresa_licenciada_id FROM acesso.tb_usuario_credenciamento WHERE usuario_id = '%1' "
                                  "ORDER BY empresa_licenciada_id")
                       .arg(perfilSolJoao)),
              (QStringList{perfilSolEmpresaA, perfilSolEmpresaB}));
    const THttpReply outraVez = Solicitacao(QStringLiteral("POST"), QStringLiteral("Autorizar"), AdminB(), {{QStringLiteral("Id"), id}});
    EXPECT_EQ(outraVez.Status, 400) << outraVez.Body.toStdString();
    EXPECT_EQ(ErrorOf(outraVez), QStringLiteral("Usuário já credenciado na empresa."));
    // Two rows, for A and B: the repeated authorisation did not add a second accreditation to B.
    EXPECT_EQ(Rows(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_credenciamento WHERE usuario_id = '%1'").arg(perfilSolJoao)),
              QStringList{QStringLiteral("2")});
}

// A denial is stored as a decision and the request is kept. Afterwards neither the company's
// administrator nor a support user can change or delete it through the generic write operations.
TEST_F(PerfilSolicitacaoCredenciamentoTest, NegarDecidesAgainstAndTheMarkRefusesChanges)
{
    const THttpReply reply = Solicitacao(QStringLiteral("POST"), QStringLiteral("Post"), Plain(),
                                         {{QStringLiteral("EmpresaLicenciada"), Empresa(perfilSolEmpresaB)}});
    // Maria is already accredited to B, but may still ask; the decision is B's administrator's.
    ASSERT_EQ(reply.Status, 200) << reply.Body.toStdString();
    const QString id = reply.Json().value(QStringLiteral("Id")).toString();
    // The same Maria now acts with her token for B, where she is an administrator, so she may
    // decide the request she filed as a plain user of A.
    const THttpReply negar = Solicitacao(QStringLiteral("POST"), QStringLiteral("Negar"), AdminB(), {{QStringLiteral("Id"), id}});
    EXPECT_EQ(negar.Status, 204) << negar.Body.toStdString();
    // Denied is false and not NULL, which sets it apart from undecided, and the decision time is
    // filled in for a denial too.
    EXPECT_EQ(Rows(QStringLiteral("SELECT autorizado::text || '|' || (data_hora_autorizacao IS NOT NULL)::text "
                                  "FROM acesso.tb_usuario_solicitacao_credenciamento WHERE id = '%1'")
                       .arg(id)),
              QStringList{QStringLiteral("false|true")});

    const QJsonObject mudanca{{QStringLiteral("Id"), id}, {QStringLiteral("Nome"), QStringLiteral("Outro")}};
    for (const QString &token : {AdminB(), Support()}) {
        // Each entry pairs an HTTP method with its operation. DELETE names the request in the
        // query string and is sent without a body; PUT and PATCH carry the changed name.
        for (const auto &[method, operation] : {std::pair{QStringLiteral("PUT"), QStringLiteral("Put")},
                                                std::pair{QStringLiteral("PATCH"), QStringLiteral("Patch")},
                                                std::pair{QStringLiteral("DELETE"), QStringLiteral("Delete?Id=") + id}}) {
            const THttpReply recusa = Solicitacao(method, operation, token, method == QLatin1String("DELETE") ? QJsonObject() : mudanca);
            EXPECT_EQ(recusa.Status, 403) << operation.toStdString();
            EXPECT_EQ(ErrorOf(recusa), QStringLiteral("Permissão negada."));
        }
    }
    // The request gave no name, so "Maria Teste" comes from her account. Finding it unchanged
    // proves both that no write got through and that the row outlived the two delete attempts.
    EXPECT_EQ(Rows(QStringLiteral("SELECT nome FROM acesso.tb_usuario_solicitacao_credenciamento WHERE id = '%1'").arg(id)),
              QStringList{QStringLiteral("Maria Teste")});
}
