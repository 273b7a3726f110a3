// Registration and password recovery on the login contract over HTTPS, against the test
// PostgreSQL cluster, with the notification e-mails received by an SMTP server on loopback that
// speaks implicit TLS with the test certificate: the stored requests, the link tokens, the
// refusals, the answers that do not tell which addresses are known, the attempt limits, and a
// mailing that fails without failing the operation.

#include "AcessoTestSupport.h"
#include "ServerTestSupport.h"
#include "TestSmtpServer.h"
#include "TestTls.h"

#include "Acesso.LoginService.h"
#include "Acesso.Notificacao.h"
#include "Acesso.TokenUtils.h"
#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Encryption.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Logging.Appenders.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.h"

#include <Poco/Net/MailMessage.h>
#include <Poco/Net/PartHandler.h>
#include <Poco/StreamCopier.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

using namespace Tarvik;
using namespace Tarvik::Acesso;

namespace {

// Id of the one active account SetUp inserts. The recovery test expects it as the usuario_id of
// the single stored request, so the insert and that check must share this constant.
const QString cadastroMariaId = QStringLiteral("00000000-0000-0000-0000-000000000001");

// A received message: envelope recipient, decoded subject and sender, and the HTML body.
struct TCadastroMail {
    // Comes from the RCPT TO command, not from the To header. If a session names several
    // recipients, the last one stays.
    QString Recipient;
    QString Subject;
    QString From;
    QString ContentType;
    QString Body;
    QString Token; // the text after "token=" in the body, up to the closing quote
};

// Receives the decoded parts when Poco parses a multipart message. ContentType is overwritten by
// each part, so after several parts it holds the last one's type.
class TCadastroPartCollector : public Poco::Net::PartHandler {
public:
    std::string ContentType;
    std::string Content;
    void handlePart(const Poco::Net::MessageHeader &header, std::istream &stream) override
    {
        // The default value matters: get without one throws when a part has no Content-Type. An
        // empty result makes cadastroMailOf fall back to the message's own type.
        ContentType = header.get("Content-Type", "");
        Poco::StreamCopier::copyToString(stream, Content);
    }
};

// A header's value with its encoded words (RFC 2047, "q" or "b") decoded.
QString cadastroHeader(const std::string &data, const std::string &name)
{
    // The search stops at the first blank line, so text in the body that looks like a header
    // cannot match. Without a blank line, find gives npos and the whole data counts as headers.
    const std::string head = data.substr(0, data.find("\r\n\r\n"));
    std::string unfolded;
    for (std::size_t i = 0; i < head.size(); ++i) {
        // A folded line continues after CR LF plus a blank or tab. All three characters are
        // dropped, two by the jump and one by the loop's own step, which leaves each header on a
        // single line.
        if (head.compare(i, 3, "\r\n ") == 0 || head.compare(i, 3, "\r\n\t") == 0) {
            i += 2;
            continue;
        }
        unfolded += head[i];
    }
    // The leading CR LF ties the match to the start of a line, so a name that ends with the wanted
    // one does not match. The comparison is case-sensitive.
    const std::string key = "\r\n" + name + ": ";
    // The text gets a CR LF in front so that the first header can match too.
    const std::size_t at = ("\r\n" + unfolded).find(key);
    if (at == std::string::npos)
        return QStringLiteral("<absent>");
    // The position was found in text two characters longer than unfolded, hence the minus 2. For
    // "To: x" the key has 6 characters and matches at 0, so the value starts at 4, on the x.
    const std::size_t from = at + key.size() - 2;
    // The last header has no CR LF after it, since head was cut there. find then gives npos, the
    // length becomes huge, and substr stops at the end of the text.
    QString raw = QString::fromStdString(unfolded.substr(from, unfolded.find("\r\n", from) - from));
    // Blanks between two encoded words vanish.
    raw.replace(QRegularExpression(QStringLiteral("\\?=\\s+=\\?")), QStringLiteral("?==?"));
    // Only words labelled UTF-8 in capitals are decoded; a word in another charset stays in the
    // result as received.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?([qQbB])\\?([^?]*)\\?="));
    QString result;
    qsizetype last = 0;
    for (auto it = word.globalMatch(raw); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Plain text between encoded words is copied unchanged. last marks the end of the previous
        // word, so a header without any encoded word comes back whole from the final return.
        result += raw.mid(last, m.capturedStart() - last);
        QByteArray bytes;
        if (m.captured(1).compare(QLatin1String("b"), Qt::CaseInsensitive) == 0) {
            bytes = QByteArray::fromBase64(m.captured(2).toLatin1());
        } else {
            const QByteArray text = m.captured(2).toLatin1();
            // The "q" form: "_" is a blank and "=C3" is the byte 0xC3, so "Usu=C3=A1rio" gives the
            // UTF-8 bytes of "Usuário". An "=" without two characters after it is copied as it
            // stands.
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] == '_')
                    bytes += ' ';
                else if (text[i] == '=' && i + 2 < text.size())
                    bytes += char(text.mid(i + 1, 2).toInt(nullptr, 16)), i += 2;
                else
                    bytes += text[i];
            }
        }
        // The bytes become text only when the word is complete, because one accented letter takes
        // several "=XX" groups that mean nothing separately.
        result += QString::fromUtf8(bytes);
        last = m.capturedEnd();
    }
    return result + raw.mid(last);
}

// Puts a message together from three sources: the recipient from the SMTP commands, the subject
// and sender from the raw headers through cadastroHeader, and the body and its type from Poco's
// parser, which undoes the transfer encoding.
TCadastroMail cadastroMailOf(const TSmtpSession &session)
{
    TCadastroMail mail;
    for (const std::string &command : session.Commands)
        if (command.rfind("RCPT TO:", 0) == 0)
            mail.Recipient = QString::fromStdString(command.substr(8)).remove(QLatin1Char('<')).remove(QLatin1Char('>'));
    mail.Subject = cadastroHeader(session.Data, "Subject");
    mail.From = cadastroHeader(session.Data, "From");
    Poco::Net::MailMessage message;
    std::istringstream in(session.Data);
    TCadastroPartCollector collector;
    message.read(in, collector);
    // The collector wins when it received something; otherwise the text is in the message itself.
    // This way the tests do not depend on whether the mail is sent as one part or several.
    mail.ContentType = QString::fromStdString(collector.ContentType.empty() ? message.getContentType() : collector.ContentType);
    mail.Body = QString::fromStdString(collector.Content.empty() ? message.getContent() : collector.Content);
    // "token=" has 6 characters, so with it at 10 and the closing quote at 20 the token starts at
    // 16 and is 4 long. Mails whose link carries no token leave Token empty.
    const qsizetype at = mail.Body.indexOf(QStringLiteral("token="));
    if (at >= 0)
        mail.Token = mail.Body.mid(at + 6, mail.Body.indexOf(QLatin1Char('"'), at) - at - 6);
    return mail;
}

QByteArray cadastroBody(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Runs the real server against the test cluster and drives it over HTTPS. Calls go out through
// Call, mails come back through Mails, and the stored rows are read directly with Rows and Count.
// Settings is shared with the tests: a changed value takes effect when StartServer is called
// again.
class CadastroRecuperacaoTest : public PostgresTest {
protected:
    // The order matters: the SMTP server must be listening before its port goes into Settings, and
    // Settings must be complete before StartServer. A failed ASSERT here skips the test body, but
    // TearDown still runs and copes with members that are still null.
    void SetUp() override
    {
        PostgresTest::SetUp();
        // The core settings are process-wide, so the current ones are kept before the change and
        // TearDown puts them back for the tests that follow.
        SavedCore = CoreSettings();
        TCoreSettings fast = SavedCore;
        fast.PasswordIterations = 1000;
        SetCoreSettings(fast);
        // The limiter is a singleton that outlives each test. Attempts counted by an earlier test
        // would otherwise use up this one's allowance.
        TClientRateLimiter::Instance().Clear();
        RegisterAcessoEntities();
        RegisterLoginService();
        RegisterAuditWriter();
        ASSERT_TRUE(Templates.isValid());
        // The placeholders are written in differing letter cases across these templates, here
        // "usuario_email" beside "LINK_ATIVACAO", so the tests also prove that matching ignores
        // case. The lines end in a bare LF, while the mails are expected with CR LF.
        WriteTemplate(QStringLiteral("usuario_solicitacao_cadastro.html"),
                      "<p>Ol\xc3\xa1 {{usuario_email}}</p>\n<a href=\"{{LINK_ATIVACAO}}\">Ativar</a>\n");
        // The final line break is deliberate too: the expected body ends at "</a>", without it.
        WriteTemplate(QStringLiteral("usuario_confirmacao_cadastro.html"),
                      "<p>Conta de {{USUARIO_EMAIL}} criada.</p>\n<a href=\"{{Link}}\">Entrar</a>\n");
        // This one starts with a UTF-8 byte order mark and already uses CR LF. The recovery test
        // expects the body to begin at "<p>" and its line break not to be doubled.
        WriteTemplate(QStringLiteral("usuario_solicitacao_recuperacao_senha.html"),
                      "\xef\xbb\xbf<p>{{USUARIO_EMAIL}}</p>\r\n<a href=\"{{LINK_ATIVACAO}}\">Nova senha</a>\r\n");
        WriteTemplate(QStringLiteral("usuario_confirmacao_recuperacao_senha.html"),
                      "<p>Senha de {{USUARIO_EMAIL}} alterada.</p>\n<a href=\"{{LINK}}\">Entrar</a>\n");
        // Used by the content builder test alone; it has no line break at all, so the body must
        // come out as one line.
        WriteTemplate(QStringLiteral("usuario_erro_confirmacao_cadastro.html"), "<p>{{MOTIVO}}</p><a href=\"{{link}}\">x</a>");
        TSmtpScript script;
        // TLS starts with the connection itself and not through STARTTLS, which is why the server
        // needs the certificate up front.
        script.ImplicitTls = true;
        script.Extensions = {"SIZE 10485760", "8BITMIME", "AUTH PLAIN LOGIN"};
        Smtp = std::make_unique<TTestSmtpServer>(script, &certificate());
        Settings = TestServerSettings(*Pg, certificate());
        Settings.SmtpHost = QStringLiteral("127.0.0.1");
        // The port is known only once the server exists. A test that replaces Smtp must copy the
        // new port here and start the server again.
        Settings.SmtpPort = Smtp->Port();
        Settings.SmtpSender = QStringLiteral("nao-responda@tarvik.test");
        // A recognizable text, because the SMTP refusal test searches the log for it and must not
        // find it.
        Settings.SmtpPassword = QStringLiteral("senha-do-smtp");
        Settings.WebAppBaseUrl = QStringLiteral("https://central.test");
        Settings.EmailTemplateFolder = Templates.path();
        ASSERT_TRUE(LogDir.isValid());
        StartServer();
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 2000);
        // The module is built and destroyed on the spot, so just the effects of its construction
        // and destruction count. The inserts that follow need the acesso tables to exist by this
        // point.
        std::make_unique<TAcessoTestModule>(Pool, TTkLogAppenderList{}).reset();
        // Maria may recover her password; Ana's account is inactive.
        Pg->Exec(QStringLiteral(
            "INSERT INTO acesso.tb_usuario (id, usuario, nome, senha, ativo, suporte, pode_alterar_senha, senha_descartavel) "
            "VALUES ('%1', 'maria.teste', 'Maria Teste', '%2', true, false, true, false), "
            "('00000000-0000-0000-0000-000000000002', 'ana_inativa', 'Ana', '%2', false, false, true, false);"
            "INSERT INTO acesso.tb_usuario_email (id, email, principal, usuario_id) "
            "VALUES ('00000000-0000-0000-0000-0000000000e1', 'maria@example.test', true, '%1'), "
            "('00000000-0000-0000-0000-0000000000e2', 'ana@example.test', true, '00000000-0000-0000-0000-000000000002');")
                     .arg(cadastroMariaId, TEncryptionUtils::Sha256(QStringLiteral("segredo1"))));
    }

    // The server goes first, while the SMTP server and the database it uses are still there. The
    // core settings return once this server is gone, and the base class comes last because it
    // provides the cluster.
    void TearDown() override
    {
        Manager.reset();
        flushLogs();
        Smtp.reset();
        Pool.reset();
        SetCoreSettings(SavedCore);
        TClientRateLimiter::Instance().Clear();
        PostgresTest::TearDown();
    }

    // The file is opened without text mode, so the byte order mark and the line endings reach the
    // disk exactly as given. A failed ASSERT leaves this helper but does not stop the caller.
    void WriteTemplate(const QString &name, const QByteArray &text)
    {
        QFile file(QDir(Templates.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    // Starts the server with the present Settings, replacing one that is already running. Tests
    // call it again after changing a limit, a folder or a port.
    void StartServer()
    {
        // The old server must be gone before the new one starts, since both use the same HTTPS
        // port from Settings.
        Manager.reset();
        // Each call opens a connection of its own, so the three handed to the manager are
        // independent of each other.
        auto connection = [&] { return IDBConnectionPtr(std::make_shared<TFireDacConnectionAdapter>(Pg->NewSqlConnection())); };
        const TTkLogAppenderList appenders{std::make_shared<TJsonLinesFileLogAppender>(LogFile())};
        Manager = std::make_unique<TXDataServerManager>(Settings, connection(), connection(), connection(), appenders, false);
        Manager->Start();
    }

    QString LogFile() const { return QDir(LogDir.path()).filePath(QStringLiteral("server.jsonl")); }
    // The log lines written so far, as "level message".
    QStringList LogLines()
    {
        // Flushing first brings lines that were already logged into the file before it is read.
        flushLogs();
        QFile file(LogFile());
        QStringList lines;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n'))
                if (!line.isEmpty()) {
                    // An event with level WARN and message "x" becomes "WARN x", so a filter on
                    // "^WARN " tests the level and cannot match the word inside a message.
                    const QJsonObject event = QJsonDocument::fromJson(line).object();
                    lines << event.value(QStringLiteral("level")).toString() + QLatin1Char(' ') +
                                 event.value(QStringLiteral("message")).toString();
                }
        return lines;
    }
    // The whole file as text. The checks that a secret is absent use this and not LogLines, which
    // drops all fields but the level and the message.
    QString RawLog()
    {
        flushLogs();
        QFile file(LogFile());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Arguments travel as one JSON object keyed by parameter name. The port is read from Settings
    // at each call, so the same helper serves a restarted server.
    THttpReply Call(const QString &operation, const QJsonObject &args)
    {
        return HttpCall(QStringLiteral("POST"),
                        QStringLiteral("https://localhost:%1/login/LoginService/%2").arg(Settings.HttpsPort).arg(operation),
                        cadastroBody(args), {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}},
                        &certificate());
    }
    // The operation takes a single object parameter, hence the nesting under "Solicitacao". Nome
    // is fixed because no test depends on it; its accent sends text outside ASCII through the
    // request.
    THttpReply SolicitarCadastro(const QString &usuario, const QString &email)
    {
        return Call(QStringLiteral("SolicitarCadastro"),
                    {{QStringLiteral("Solicitacao"), QJsonObject{{QStringLiteral("Usuario"), usuario},
                                                                 {QStringLiteral("Nome"), QStringLiteral("João")},
                                                                 {QStringLiteral("Email"), email}}}});
    }
    // id and senha are the token's Id and Senha members; senha is the secret from the link, while
    // novaSenha is the password the new account will have.
    THttpReply Confirmar(const QString &id, const QString &senha, const QString &novaSenha = QStringLiteral("minhaSenha1"))
    {
        return Call(QStringLiteral("ConfirmarSolicitacao"), {{QStringLiteral("Id"), id},
                                                              {QStringLiteral("Senha"), senha},
                                                              {QStringLiteral("NovaSenha"), novaSenha}});
    }
    THttpReply SolicitarRecuperacao(const QString &email)
    {
        return Call(QStringLiteral("SolicitarRecuperacaoSenha"), {{QStringLiteral("Email"), email}});
    }
    // The counterpart of Confirmar for recovery, where the token calls its secret Codigo.
    THttpReply Recuperar(const QString &id, const QString &codigo, const QString &novaSenha)
    {
        return Call(QStringLiteral("RecuperarSenha"), {{QStringLiteral("Id"), id},
                                                        {QStringLiteral("Codigo"), codigo},
                                                        {QStringLiteral("NovaSenha"), novaSenha}});
    }

    // The messages received once there are count of them, and any more.
    std::vector<TCadastroMail> Mails(std::size_t count)
    {
        // count covers the whole test, not the time since the last call. The recovery test asks
        // for 1, 2 and then 3 messages and reads the newest at index 0, 1 and 2.
        std::vector<TCadastroMail> mails;
        for (const TSmtpSession &session : MailSessions(*Smtp, count))
            mails.push_back(cadastroMailOf(session));
        return mails;
    }

    // A reply without an error object gives an empty string, so a call that wrongly succeeds fails
    // the comparison with the expected message.
    static QString ErrorOf(const THttpReply &reply)
    {
        return reply.Json().value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString();
    }
    // The token's JSON text, decoded.
    static QByteArray TokenJson(const QString &token) { return QByteArray::fromBase64(token.toLatin1()); }
    // QJsonObject sorts its keys, so this form serves to read values; checks on the order of
    // members must use TokenJson.
    static QJsonObject TokenObject(const QString &token) { return QJsonDocument::fromJson(TokenJson(token)).object(); }
    QStringList Rows(const QString &sql) { return QueryColumn(*Pg, sql); }
    // A query that returns no row counts as 0.
    int Count(const QString &sql) { return Rows(sql).value(0).toInt(); }

    TCoreSettings SavedCore;
    TServerSettings Settings;
    // Both directories are deleted with their content when the fixture is destroyed. Members die
    // in reverse order of declaration, so a server still held by Manager goes before its templates
    // and log folder.
    QTemporaryDir Templates;
    QTemporaryDir LogDir;
    std::unique_ptr<TTestSmtpServer> Smtp;
    // Built together with the fixture, before SetUp runs, and kept as a member so that it lasts
    // for the whole test.
    TTrustedCertificates Trust{certificate().CertificateFile()};
    std::unique_ptr<TXDataServerManager> Manager;
    TDBConnectionPoolPtr Pool;
};

} // namespace

// Needs no fixture: the tokens are pure text. Comparing complete strings fixes the order of the
// members and the absence of blanks, which parsing the JSON would not show.
TEST(CadastroTokenUtils, MembersInOrderAsciiEscapesAndPaddedBase64)
{
    EXPECT_EQ(TTokenUtils::TokenBase64SolicitacaoCadastro(QStringLiteral("id-1"), QStringLiteral("abc")),
              QString::fromLatin1(QByteArray(R"({"Id":"id-1","Senha":"abc","TipoToken":"SolicitacaoCadastro"})").toBase64()));
    EXPECT_EQ(TTokenUtils::TokenBase64RecuperacaoSenha(QStringLiteral("id-2"), QStringLiteral("f00")),
              QString::fromLatin1(QByteArray(R"({"Id":"id-2","Codigo":"f00","TipoToken":"RecuperacaoSenha"})").toBase64()));
    // Characters outside ASCII and quotes travel as escapes; the Base64 keeps "=" padding.
    const QString token = TTokenUtils::TokenBase64RecuperacaoSenha(QStringLiteral("a\"ç"), QStringLiteral("x"));
    EXPECT_EQ(QByteArray::fromBase64(token.toLatin1()), QByteArray(R"({"Id":"a\"\u00e7","Codigo":"x","TipoToken":"RecuperacaoSenha"})"));
    // The JSON above has 62 bytes, which is 20 groups of three and 2 left over, so the Base64 ends
    // with exactly one "=". Text with a length divisible by three would prove nothing here.
    EXPECT_TRUE(token.endsWith(QLatin1Char('=')));
}

// Follows one request through all its traces: the empty reply, the row, the mail and the log. The
// row's id and digest are then matched against the token taken from the mail.
TEST_F(CadastroRecuperacaoTest, ARegistrationRequestIsStoredWithTheSecretsDigestAndMailsItsLink)
{
    const THttpReply reply = SolicitarCadastro(QStringLiteral("joao_silva"), QStringLiteral("joao@example.test"));
    EXPECT_EQ(reply.Status, 204) << reply.Body.toStdString();
    EXPECT_TRUE(reply.Body.isEmpty());
    // Rows reads a single column, so the four values are joined with "|" and split again. The
    // lifetime is computed from the two stored times, which keeps the test machine's clock out of
    // it.
    const QStringList row = Rows(QStringLiteral(
        "SELECT id || '|' || senha || '|' || extract(epoch from data_hora_expiracao - data_hora)::int || '|' || confirmado "
        "FROM acesso.tb_usuario_solicitacao_cadastro"));
    ASSERT_EQ(row.size(), 1);
    const QStringList fields = row[0].split(QLatin1Char('|'));
    // Two hours in seconds.
    EXPECT_EQ(fields[2], QStringLiteral("7200"));
    EXPECT_EQ(fields[3], QStringLiteral("false"));

    const std::vector<TCadastroMail> mails = Mails(1);
    ASSERT_EQ(mails.size(), 1u);
    const TCadastroMail &mail = mails[0];
    EXPECT_EQ(mail.Recipient, QStringLiteral("joao@example.test"));
    EXPECT_EQ(mail.Subject, QStringLiteral("[Central do Usuário] Confirmação de Registro"));
    EXPECT_TRUE(mail.From.startsWith(QStringLiteral("Tarvik Informática"))) << mail.From.toStdString();
    EXPECT_TRUE(mail.From.endsWith(QStringLiteral("<nao-responda@tarvik.test>"))) << mail.From.toStdString();
    EXPECT_TRUE(mail.ContentType.startsWith(QStringLiteral("text/html"))) << mail.ContentType.toStdString();
    // The lower-case placeholder got the address; lines joined by CR LF; the link unencoded.
    EXPECT_TRUE(mail.Body.startsWith(QStringLiteral("<p>Olá joao@example.test</p>\r\n<a href=\"https://central.test/login/#/reset?token=")))
        << mail.Body.toStdString();
    EXPECT_TRUE(Smtp->Sessions()[0].Tls);

    // The token: exactly these members, in this order; the row keeps the SHA-256 of the secret.
    const QJsonObject token = TokenObject(mail.Token);
    const QString senha = token.value(QStringLiteral("Senha")).toString();
    // The expected text combines the row's id with the token's own secret, so this also proves
    // that the link points at the stored request.
    EXPECT_EQ(TokenJson(mail.Token),
              QStringLiteral(R"({"Id":"%1","Senha":"%2","TipoToken":"SolicitacaoCadastro"})").arg(fields[0], senha).toLatin1());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(senha).hasMatch()) << senha.toStdString();
    // The digest is taken over the 64 hexadecimal characters as text, not over the bytes they
    // stand for.
    EXPECT_EQ(fields[1], TEncryptionUtils::Sha256(senha));
    EXPECT_NE(fields[1], senha);
    // Neither the secret nor the token reaches the log.
    const QString log = RawLog();
    EXPECT_FALSE(log.contains(senha));
    EXPECT_FALSE(log.contains(mail.Token));
}

// Uses one request for all refusals and then confirms it, which shows that a refused attempt does
// not consume the request.
TEST_F(CadastroRecuperacaoTest, ConfirmationRefusalsInOrderThenTheAccountAndItsMail)
{
    ASSERT_EQ(SolicitarCadastro(QStringLiteral("joao_silva"), QStringLiteral("joao@example.test")).Status, 204);
    const std::vector<TCadastroMail> first = Mails(1);
    ASSERT_EQ(first.size(), 1u);
    const QJsonObject token = TokenObject(first[0].Token);
    const QString id = token.value(QStringLiteral("Id")).toString();
    const QString senha = token.value(QStringLiteral("Senha")).toString();
    QString outra = senha;
    // Changes a single character and keeps the length and the hexadecimal alphabet: an "a" becomes
    // "b", and anything else becomes "a". The result always differs from the real secret, so the
    // refusal comes from the comparison and not from the format.
    outra[5] = outra[5] == QLatin1Char('a') ? QLatin1Char('b') : QLatin1Char('a');

    struct Case {
        QString Id, Senha, NovaSenha, Message;
    };
    // Each case has one thing wrong. An empty id is answered like an unknown one, and "curta" has
    // 5 characters, one below the minimum of 6.
    const Case refusals[] = {
        {QStringLiteral("00000000-0000-0000-0000-00000000dead"), senha, QStringLiteral("minhaSenha1"),
         QStringLiteral("Solicitação não encontrada.")},
        {QString(), senha, QStringLiteral("minhaSenha1"), QStringLiteral("Solicitação não encontrada.")},
        {id, outra, QStringLiteral("minhaSenha1"), QStringLiteral("A senha do token não confere com a senha da solicitação.")},
        {id, senha, QStringLiteral("curta"), QStringLiteral("A nova senha deve conter entre 6 e 32 caracteres.")},
    };
    for (const Case &c : refusals) {
        const THttpReply reply = Confirmar(c.Id, c.Senha, c.NovaSenha);
        EXPECT_EQ(reply.Status, 400) << c.Message.toStdString();
        EXPECT_EQ(ErrorOf(reply), c.Message);
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario WHERE usuario = 'joao_silva'")), 0);

    const THttpReply ok = Confirmar(id, senha);
    EXPECT_EQ(ok.Status, 204) << ok.Body.toStdString();
    EXPECT_EQ(Rows(QStringLiteral("SELECT e.email || '|' || e.principal FROM acesso.tb_usuario u JOIN acesso.tb_usuario_email e "
                                  "ON e.usuario_id = u.id WHERE u.usuario = 'joao_silva'")),
              QStringList{QStringLiteral("joao@example.test|true")});
    // The first mail was awaited before confirming, so the confirmation is certain to be at index
    // 1.
    const std::vector<TCadastroMail> mails = Mails(2);
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[1].Recipient, QStringLiteral("joao@example.test"));
    EXPECT_EQ(mails[1].Subject, QStringLiteral("[Central do Usuário] Confirmação de Registro"));
    EXPECT_EQ(mails[1].Body, QStringLiteral("<p>Conta de joao@example.test criada.</p>\r\n<a href=\"https://central.test/login/\">Entrar</a>"));
    // The new password logs in.
    EXPECT_EQ(Call(QStringLiteral("Login"), {{QStringLiteral("Login"), QStringLiteral("joao_silva")},
                                            {QStringLiteral("Senha"), QStringLiteral("minhaSenha1")},
                                            {QStringLiteral("Sistema"), QStringLiteral("X")}})
                  .Status,
              200);

    const THttpReply again = Confirmar(id, senha);
    EXPECT_EQ(again.Status, 400);
    EXPECT_EQ(ErrorOf(again), QStringLiteral("A Solicitação já está confirmada."));
    // Once past its expiry, even a confirmed request answers that it expired.
    Pg->Exec(QStringLiteral("UPDATE acesso.tb_usuario_solicitacao_cadastro SET data_hora_expiracao = now() - interval '1 minute'"));
    EXPECT_EQ(ErrorOf(Confirmar(id, senha)), QStringLiteral("Solicitação expirada."));
    // Still two mails: neither the refusals nor the repeated confirmations sent another.
    EXPECT_EQ(Mails(2).size(), 2u);
    // The password of a confirmation never reaches the log.
    EXPECT_FALSE(RawLog().contains(QStringLiteral("minhaSenha1")));
}

TEST_F(CadastroRecuperacaoTest, RegistrationRefusesTheUserNameButNeverTellsTheAddressIsKnown)
{
    // Names: their own answers.
    EXPECT_EQ(ErrorOf(SolicitarCadastro(QStringLiteral("ana_inativa"), QStringLiteral("nova@example.test"))),
              QStringLiteral("Usuário já cadastrado."));
    EXPECT_EQ(ErrorOf(SolicitarCadastro(QStringLiteral("x"), QStringLiteral("nova@example.test"))),
              QStringLiteral("O nome de usuário informado é inválido."));
    // This pending request is used twice: its user name is refused openly in the next call, and
    // its address is met again silently further down.
    ASSERT_EQ(SolicitarCadastro(QStringLiteral("joao_silva"), QStringLiteral("joao@example.test")).Status, 204);
    EXPECT_EQ(ErrorOf(SolicitarCadastro(QStringLiteral("joao_silva"), QStringLiteral("outro@example.test"))),
              QStringLiteral("Existe uma solicitação de cadastro pendente para esse usuário."));

    // An address with an account, or with a pending request: the answer of a new one, nothing stored or sent.
    const THttpReply nova = SolicitarCadastro(QStringLiteral("pedro_novo"), QStringLiteral("pedro@example.test"));
    // The capitals check that a known address is recognized whatever its letter case.
    const THttpReply conta = SolicitarCadastro(QStringLiteral("outro_nome"), QStringLiteral("MARIA@example.test"));
    const THttpReply pendente = SolicitarCadastro(QStringLiteral("mais_um"), QStringLiteral("joao@example.test"));
    // nova is a registration that really goes through, so its reply is the model the two silent
    // refusals have to equal.
    for (const THttpReply *reply : {&nova, &conta, &pendente}) {
        EXPECT_EQ(reply->Status, 204);
        EXPECT_EQ(reply->Body, nova.Body);
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT usuario FROM acesso.tb_usuario_solicitacao_cadastro ORDER BY usuario")),
              (QStringList{QStringLiteral("joao_silva"), QStringLiteral("pedro_novo")}));
    std::vector<TCadastroMail> mails = Mails(2);
    ASSERT_EQ(mails.size(), 2u);
    // Each mail leaves on a pool thread of its own: they may arrive in either order.
    std::sort(mails.begin(), mails.end(), [](const TCadastroMail &a, const TCadastroMail &b) { return a.Recipient < b.Recipient; });
    EXPECT_EQ(mails[0].Recipient, QStringLiteral("joao@example.test"));
    EXPECT_EQ(mails[1].Recipient, QStringLiteral("pedro@example.test"));
    // Logged at Info, without the address.
    const QStringList silent = LogLines().filter(QStringLiteral("endereço de e-mail já está em uso"));
    // One line each for the known account and the pending request.
    ASSERT_EQ(silent.size(), 2);
    for (const QString &line : silent) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("INFO "))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('@'))) << line.toStdString();
    }
}

TEST_F(CadastroRecuperacaoTest, RecoveryAnswersAlikeForKnownAndUnknownAddressesAndSetsThePasswordOnce)
{
    const THttpReply maria = SolicitarRecuperacao(QStringLiteral("Maria@Example.test"));
    const THttpReply nobody = SolicitarRecuperacao(QStringLiteral("nobody@example.test"));
    // Ana has an account, but it is inactive, so she must be treated like an unknown address.
    const THttpReply inativa = SolicitarRecuperacao(QStringLiteral("ana@example.test"));
    for (const THttpReply *reply : {&maria, &nobody, &inativa}) {
        EXPECT_EQ(reply->Status, 204) << reply->Body.toStdString();
        EXPECT_EQ(reply->Body, maria.Body);
        // The content type is compared as well, since a difference in a header would tell the
        // cases apart as surely as the body.
        EXPECT_EQ(reply->Headers.value(QStringLiteral("content-type")), maria.Headers.value(QStringLiteral("content-type")));
    }
    EXPECT_EQ(Rows(QStringLiteral("SELECT usuario_id FROM acesso.tb_usuario_recuperacao_senha")), QStringList{cadastroMariaId});

    const std::vector<TCadastroMail> mails = Mails(1);
    ASSERT_EQ(mails.size(), 1u);
    // To the address as typed, with a byte-order-marked template.
    EXPECT_EQ(mails[0].Recipient, QStringLiteral("Maria@Example.test"));
    EXPECT_EQ(mails[0].Subject, QStringLiteral("[Central do Usuário] Recuperação de Senha"));
    EXPECT_TRUE(mails[0].Body.startsWith(QStringLiteral("<p>Maria@Example.test</p>\r\n<a href=\"https://central.test/login/#/reset?token=")))
        << mails[0].Body.toStdString();
    const QJsonObject token = TokenObject(mails[0].Token);
    // keys() comes back in alphabetical order, so this checks which members exist; the two checks
    // on the raw text that follow cover their real order.
    EXPECT_EQ(token.keys(), (QStringList{QStringLiteral("Codigo"), QStringLiteral("Id"), QStringLiteral("TipoToken")}));
    EXPECT_TRUE(TokenJson(mails[0].Token).startsWith("{\"Id\":\""));
    EXPECT_TRUE(TokenJson(mails[0].Token).endsWith(",\"TipoToken\":\"RecuperacaoSenha\"}"));
    const QString id = token.value(QStringLiteral("Id")).toString();
    const QString codigo = token.value(QStringLiteral("Codigo")).toString();

    const THttpReply ok = Recuperar(id, codigo, QStringLiteral("novaSenha1"));
    EXPECT_EQ(ok.Status, 204) << ok.Body.toStdString();
    EXPECT_EQ(Call(QStringLiteral("Login"), {{QStringLiteral("Login"), QStringLiteral("maria.teste")},
                                            {QStringLiteral("Senha"), QStringLiteral("novaSenha1")},
                                            {QStringLiteral("Sistema"), QStringLiteral("X")}})
                  .Status,
              200);
    // The confirmation goes to the account's main address.
    const std::vector<TCadastroMail> after = Mails(2);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].Recipient, QStringLiteral("maria@example.test"));
    EXPECT_EQ(after[1].Subject, QStringLiteral("[Central do Usuário] Recuperação de Senha"));
    EXPECT_EQ(after[1].Body,
              QStringLiteral("<p>Senha de maria@example.test alterada.</p>\r\n<a href=\"https://central.test/login/\">Entrar</a>"));

    // A different new password with the same code: the request is spent, whatever password comes
    // with it.
    const THttpReply again = Recuperar(id, codigo, QStringLiteral("outraSenha2"));
    EXPECT_EQ(again.Status, 400);
    EXPECT_EQ(ErrorOf(again), QStringLiteral("A senha já foi recuperada"));

    // A request opened 61 minutes ago has expired.
    ASSERT_EQ(SolicitarRecuperacao(QStringLiteral("maria@example.test")).Status, 204);
    const std::vector<TCadastroMail> third = Mails(3);
    ASSERT_EQ(third.size(), 3u);
    const QJsonObject velho = TokenObject(third[2].Token);
    // The age is counted from the time of the request; there is no expiry column as for
    // registrations. The id is needed because the table also holds the request already used.
    Pg->Exec(QStringLiteral("UPDATE acesso.tb_usuario_recuperacao_senha SET data_hora_solicitacao = now() - interval '61 minutes' "
                            "WHERE id = '%1'")
                 .arg(velho.value(QStringLiteral("Id")).toString()));
    const THttpReply expirada = Recuperar(velho.value(QStringLiteral("Id")).toString(),
                                          velho.value(QStringLiteral("Codigo")).toString(), QStringLiteral("outraSenha2"));
    EXPECT_EQ(expirada.Status, 400);
    EXPECT_EQ(ErrorOf(expirada), QStringLiteral("Solicitação expirada."));
    // No fourth mail: the expired attempt sent no confirmation.
    EXPECT_EQ(Mails(3).size(), 3u);
    const QString log = RawLog();
    EXPECT_FALSE(log.contains(codigo));
    EXPECT_FALSE(log.contains(QStringLiteral("novaSenha1")));
    const QStringList silent = LogLines().filter(QStringLiteral("Recuperação de senha não aberta"));
    // One line for the unknown address and one for the inactive account.
    ASSERT_EQ(silent.size(), 2);
    for (const QString &line : silent) {
        EXPECT_TRUE(line.startsWith(QStringLiteral("INFO "))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1Char('@'))) << line.toStdString();
    }
}

TEST_F(CadastroRecuperacaoTest, TheSixthRequestForOneAddressWithinTheHourIsRefusedAlikeForKnownAndUnknown)
{
    for (const QString &email : {QStringLiteral("maria@example.test"), QStringLiteral("nobody@example.test")}) {
        SCOPED_TRACE(email.toStdString());
        // Ten requests from the same client must pass here, so the default limit per client has to
        // stay above that number for this test to reach the limit per address.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(SolicitarRecuperacao(email).Status, 204);
    }
    // Another letter case counts as the same address.
    const THttpReply known = SolicitarRecuperacao(QStringLiteral("MARIA@example.test"));
    const THttpReply unknown = SolicitarRecuperacao(QStringLiteral("nobody@example.test"));
    for (const THttpReply *reply : {&known, &unknown}) {
        EXPECT_EQ(reply->Status, 429);
        // The requests take seconds, so nearly the whole hour is left: between 3541 and 3600
        // seconds. If the sixth came 8 seconds after the first, 3592 would be a fitting answer.
        const int retryAfter = reply->Headers.value(QStringLiteral("retry-after")).toInt();
        EXPECT_GT(retryAfter, 59 * 60);
        EXPECT_LE(retryAfter, 60 * 60);
        EXPECT_EQ(reply->Json(), QJsonDocument::fromJson(R"({"error":{"code":"TooManyRequests","message":)"
                                                         R"("Muitas tentativas. Aguarde alguns minutos e tente novamente."}})")
                                     .object());
    }
    EXPECT_EQ(known.Body, unknown.Body);
    // All five are Maria's: the unknown address and the sixth request sent nothing.
    EXPECT_EQ(Mails(5).size(), 5u);
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_recuperacao_senha")), 5);
}

TEST_F(CadastroRecuperacaoTest, TheClientAddressIsLimitedAcrossTheOperations)
{
    // The server takes the limit from Settings at its start, hence the restart. SetUp makes no
    // request, so the count begins at zero.
    Settings.AccountRequestsPerAddress = 4;
    StartServer();
    EXPECT_EQ(Call(QStringLiteral("ExisteUsuario"), {{QStringLiteral("Usuario"), QStringLiteral("maria.teste")}}).Status, 200);
    // Refused calls use up the allowance too: the four calls here, two of them answered with 400,
    // together reach the limit of 4.
    EXPECT_EQ(Confirmar(QStringLiteral("nenhuma"), QStringLiteral("x")).Status, 400);
    EXPECT_EQ(Recuperar(QStringLiteral("nenhuma"), QStringLiteral("x"), QStringLiteral("novaSenha1")).Status, 400);
    EXPECT_EQ(SolicitarRecuperacao(QStringLiteral("a@example.test")).Status, 204);
    for (const THttpReply &reply : {SolicitarCadastro(QStringLiteral("joao_silva"), QStringLiteral("joao@example.test")),
                                    Call(QStringLiteral("ExisteUsuario"), {{QStringLiteral("Usuario"), QStringLiteral("x")}})}) {
        EXPECT_EQ(reply.Status, 429);
        EXPECT_TRUE(reply.Headers.contains(QStringLiteral("retry-after")));
    }
    // The limit is applied before the registration is stored.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_solicitacao_cadastro")), 0);
}

TEST_F(CadastroRecuperacaoTest, AMissingTemplateFolderStillStoresTheRequestAndLogsAWarning)
{
    // A path inside the temporary directory that is never created, so it is certain to be missing.
    Settings.EmailTemplateFolder = QDir(Templates.path()).filePath(QStringLiteral("nao-existe"));
    StartServer();
    const THttpReply reply = SolicitarCadastro(QStringLiteral("joao_silva"), QStringLiteral("joao@example.test"));
    EXPECT_EQ(reply.Status, 204) << reply.Body.toStdString();
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_solicitacao_cadastro")), 1);
    QStringList warnings;
    QElapsedTimer timer;
    timer.start();
    // The mailing runs apart from the request, so the warning may be written after the 204 has
    // arrived. The loop reads the log again every 10 ms for up to 10 seconds.
    while (warnings.isEmpty() && timer.elapsed() < 10000) {
        QThread::msleep(10);
        warnings = LogLines().filter(QRegularExpression(QStringLiteral("^WARN ")));
    }
    ASSERT_EQ(warnings.size(), 1) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Confirmação de Registro"))) << warnings[0].toStdString();
    EXPECT_FALSE(warnings[0].contains(QStringLiteral("token"))) << warnings[0].toStdString();
    // The failure comes before any connection to the SMTP server.
    EXPECT_TRUE(Smtp->Sessions().empty());
}

TEST_F(CadastroRecuperacaoTest, AnSmtpRefusalIsLoggedWithoutTheBodyAndTheOperationSucceeds)
{
    Smtp.reset();
    TSmtpScript script;
    script.ImplicitTls = true;
    script.Extensions = {"AUTH PLAIN LOGIN"};
    // The refusal comes at the recipient, after the login, so the SMTP password has been in use by
    // the time the error is logged.
    script.Replies["RCPT"] = "550 5.1.1 caixa inexistente";
    Smtp = std::make_unique<TTestSmtpServer>(script, &certificate());
    Settings.SmtpPort = Smtp->Port();
    StartServer();
    EXPECT_EQ(SolicitarRecuperacao(QStringLiteral("maria@example.test")).Status, 204);
    // Proves that the mail was really attempted, so the warning stems from the server's refusal
    // and not from a failed connection.
    ASSERT_EQ(Smtp->WaitForSessions(1).size(), 1u);
    QStringList warnings;
    QElapsedTimer timer;
    timer.start();
    while (warnings.isEmpty() && timer.elapsed() < 10000) {
        QThread::msleep(10);
        warnings = LogLines().filter(QRegularExpression(QStringLiteral("^WARN ")));
    }
    ASSERT_EQ(warnings.size(), 1) << LogLines().join('\n').toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("SMTP ERROR"))) << warnings[0].toStdString();
    EXPECT_FALSE(RawLog().contains(QStringLiteral("reset?token=")));
    EXPECT_FALSE(RawLog().contains(QStringLiteral("senha-do-smtp")));
    // The stored request survives the failed mail.
    EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM acesso.tb_usuario_recuperacao_senha")), 1);
}

TEST_F(CadastroRecuperacaoTest, ContentBuildersAnswerTheFinishedBody)
{
    // Nothing is passed in, yet the bodies carry the template texts and the base address, so the
    // object depends on the configuration left in place by SetUp's server start.
    TNotificacao notificacao;
    EXPECT_EQ(notificacao.getConteudoEmailConfirmacaoCadastro(QStringLiteral("id"), QStringLiteral("a@b.test")),
              QStringLiteral("<p>Conta de a@b.test criada.</p>\r\n<a href=\"https://central.test/login/\">Entrar</a>"));
    // The link of the error mail leads to "/central/", unlike the "/login/" of the confirmations.
    EXPECT_EQ(notificacao.getConteudoEmailErroConfirmacaoCadastro(QStringLiteral("Prazo vencido")),
              QStringLiteral("<p>Prazo vencido</p><a href=\"https://central.test/central/\">x</a>"));
}

TEST_F(CadastroRecuperacaoTest, AMailingStartsOnlyAfterTheCommitAndNeverAfterARollback)
{
    const std::unique_ptr<TSqlConnection> conexao = Pg->NewSqlConnection();
    // Atomic because a callback may run on another thread. Each stage adds a different amount, so
    // the total names the culprit: 12 would mean the rolled-back mailing ran, and 202 that the
    // committed one ran twice.
    std::atomic<int> started{0};
    // Waits up to 5 seconds for the expected total, then 100 ms more so that a start too many can
    // still show up. When the total is already reached, that pause is the whole check.
    auto wait = [&](int expected) {
        QElapsedTimer timer;
        timer.start();
        while (started < expected && timer.elapsed() < 5000)
            QThread::msleep(10);
        QThread::msleep(100);
        return started.load();
    };
    // No transaction: at once.
    IniciarAposCommit(conexao.get(), [&] { ++started; });
    // A null connection counts as having no transaction.
    IniciarAposCommit(nullptr, [&] { ++started; });
    EXPECT_EQ(wait(2), 2);
    // Rolled back: never.
    conexao->StartTransaction();
    IniciarAposCommit(conexao.get(), [&] { started += 10; });
    EXPECT_EQ(wait(2), 2);
    conexao->Rollback();
    EXPECT_EQ(wait(2), 2);
    // Committed: then, once; a later transaction does not start it again.
    conexao->StartTransaction();
    IniciarAposCommit(conexao.get(), [&] { started += 100; });
    // Still 2 with the transaction open: registering the mailing does not start it.
    EXPECT_EQ(wait(2), 2);
    conexao->Commit();
    EXPECT_EQ(wait(102), 102);
    // An empty transaction on the same connection would start the mailing again if it were still
    // registered there.
    conexao->StartTransaction();
    conexao->Commit();
    EXPECT_EQ(wait(102), 102);
}
