/*
 * Runs the e-mail client against a scripted local SMTP server and checks both sides of the
 * conversation. A test fills a TEmail, sends it through failureOf, which turns an exception into
 * text, and then calls Finish on the server to get the recorded session. That session holds the
 * commands, which verbs reduces to their first words, and the message data, which is read raw by
 * rawHeader or decoded into parts by parse. The cases cover message layout, header encoding,
 * refused input, server errors, authentication and TLS.
 */
#include "TestHelpers.h"
#include "TestSmtpServer.h"
#include "TestTls.h"

#include "Tarvik.Email.Client.h"
#include "Tarvik.Exceptions.h"

#include <Poco/Net/MailMessage.h>
#include <Poco/Net/PartHandler.h>
#include <Poco/StreamCopier.h>

#include <QFile>
#include <QMessageAuthenticationCode>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <sstream>

using namespace Tarvik;

namespace {

// One set of arguments for a send, with defaults that make a valid minimal message, so each test
// sets only what it is about. Port has no usable default and must come from the test server.
struct TEmail {
    QString Host = "127.0.0.1";
    QString Port;
    QString User;
    QString Password;
    QString From = "tributos@prefeitura.test";
    QString To = "contribuinte@exemplo.test";
    QString Subject = "Aviso de cadastro";
    std::optional<QStringList> Body;
    bool SSL = false;
    std::optional<QStringList> CC;
    std::optional<QStringList> Files;
    QString SenderName;
    bool TLS = false;
    std::optional<QByteArray> Stream;
    QString StreamName;
    bool Html = false;

    void Send() const
    {
        // Unset optionals are passed as null pointers, which keeps "not given" distinct from an
        // empty list. The pointers refer to this object's own members, so they stay valid for the
        // whole call.
        TTarvikEmailClient::EnviarEmail(Host, Port, User, Password, From, To, Subject, Body ? &*Body : nullptr, SSL,
                                        CC ? &*CC : nullptr, Files ? &*Files : nullptr, true, true, SenderName, TLS,
                                        Stream ? &*Stream : nullptr, StreamName, Html);
    }
};

// The message text of the exception Send raises, or "" when it succeeds.
QString failureOf(const TEmail &email)
{
    // Only the framework's Exception is turned into text; another exception type leaves this
    // function and fails the test on its own.
    try {
        email.Send();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QString();
}

struct TPart {
    std::string ContentType;
    std::string Disposition;
    std::string Content;
};

// Poco calls handlePart once for each MIME part while MailMessage::read is running, so Parts keeps
// the order the parts have in the message.
class TPartCollector : public Poco::Net::PartHandler {
public:
    std::vector<TPart> Parts;
    void handlePart(const Poco::Net::MessageHeader &header, std::istream &stream) override
    {
        TPart part{header.get("Content-Type", ""), header.get("Content-Disposition", ""), ""};
        // The stream belongs to the parser and ends with the part, so the content is copied out
        // here.
        Poco::StreamCopier::copyToString(stream, part.Content);
        Parts.push_back(part);
    }
};

struct TReceived {
    Poco::Net::MailMessage Message;
    std::vector<TPart> Parts;
};

// Returns the result through a pointer because Poco's MailMessage cannot be copied. The collector
// is local, so its parts are copied into the result before it goes away.
std::unique_ptr<TReceived> parse(const std::string &data)
{
    auto received = std::make_unique<TReceived>();
    std::istringstream in(data);
    TPartCollector collector;
    received->Message.read(in, collector);
    received->Parts = collector.Parts;
    return received;
}

// The header line as it was written, without its name.
std::string rawHeader(const std::string &data, const std::string &name)
{
    const std::string key = "\r\n" + name + ": ";
    // The line break in the key keeps "To" from matching inside another header's name. Prepending
    // one to the data as well lets the very first header match.
    const std::size_t start = ("\r\n" + data).find(key);
    if (start == std::string::npos)
        return "<absent>";
    // The 2 undoes the prepended line break. For data "To: x" the six-character key is found at 0,
    // so the value starts at 0 + 6 - 2 = 4. The text up to the next line break is returned, so a
    // folded header would yield only its first line.
    const std::size_t from = start + key.size() - 2;
    return data.substr(from, data.find("\r\n", from) - from);
}

std::vector<std::string> verbs(const TSmtpSession &session)
{
    std::vector<std::string> result;
    // "MAIL FROM:<a>" becomes "MAIL". A line without a space or colon, such as a base64 answer
    // during AUTH, is kept whole.
    for (const std::string &command : session.Commands)
        result.push_back(command.substr(0, command.find_first_of(" :")));
    return result;
}

// The permission is a static setting of the client, shared by all sends, so it is tied to a scope.
// The destructor switches it off instead of restoring an earlier value, so nested use would end
// the permission early.
class TAllowAuthWithoutEncryption {
public:
    TAllowAuthWithoutEncryption() { TTarvikEmailClient::SetAllowAuthWithoutEncryption(true); }
    ~TAllowAuthWithoutEncryption() { TTarvikEmailClient::SetAllowAuthWithoutEncryption(false); }
};

std::string base64(const std::string &text) { return QByteArray::fromStdString(text).toBase64().toStdString(); }

using Commands = std::vector<std::string>;

// A default script except for the extensions, which replace whatever list the script starts with.
TSmtpScript offering(std::vector<std::string> extensions)
{
    TSmtpScript script;
    script.Extensions = std::move(extensions);
    return script;
}

} // namespace

TEST(EmailClient, MessageWithCopiesBodyAndAttachments)
{
    QTemporaryDir dir;
    const QString filePath = dir.filePath("guia.pdf");
    QByteArray fileContent("%PDF\x00\x01\r\n.\r\nfim", 16);
    // Because 7 is odd, the low byte of i * 7 runs through all 256 values, so the attachment holds
    // every possible byte.
    for (int i = 0; i < 300000; ++i) // larger than one write to the socket
        fileContent.append(char(i * 7));
    {
        // The inner scope closes the file, which flushes it to disk before the client reads it by
        // path.
        QFile file(filePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(fileContent);
    }
    TTestSmtpServer server({});
    TEmail email;
    email.Port = server.Port();
    email.SenderName = "Prefeitura";
    email.CC = QStringList{"copia1@exemplo.test", "copia2@exemplo.test"};
    email.Body = QStringList{"Prezado contribuinte,", ".linha que começa com ponto", "Atenção: ação"};
    email.Stream = QByteArray("<nfe>1</nfe>");
    email.StreamName = "nfe.xml";
    email.Files = QStringList{filePath};
    EXPECT_EQ(failureOf(email), "");

    const TSmtpSession session = server.Finish();
    // One RCPT for the main recipient and one for each copy, in list order. Copies exist only in
    // this envelope, as the search for "copia" in the data confirms below.
    EXPECT_EQ(verbs(session), Commands({"EHLO", "MAIL", "RCPT", "RCPT", "RCPT", "DATA", "QUIT"}));
    // The size announced before the transfer has to equal the byte count the server records, so
    // the client must know the full encoded message before it sends MAIL.
    EXPECT_EQ(session.Commands[1], "MAIL FROM:<tributos@prefeitura.test> SIZE=" + std::to_string(session.Data.size()));
    EXPECT_EQ(session.Commands[2], "RCPT TO:<contribuinte@exemplo.test>");
    EXPECT_EQ(session.Commands[3], "RCPT TO:<copia1@exemplo.test>");
    EXPECT_EQ(session.Commands[4], "RCPT TO:<copia2@exemplo.test>");

    EXPECT_EQ(rawHeader(session.Data, "From"), "Prefeitura<tributos@prefeitura.test>");
    EXPECT_EQ(rawHeader(session.Data, "To"), "<contribuinte@exemplo.test>");
    EXPECT_EQ(rawHeader(session.Data, "Subject"), "Aviso de cadastro");
    EXPECT_EQ(session.Data.find("copia"), std::string::npos) << "copies must not appear in the message";

    const auto received = parse(session.Data);
    // A reverse search limited to position 0 can only match at the start, so this is a prefix test
    // that ignores the boundary parameter.
    EXPECT_EQ(received->Message.getContentType().rfind("multipart/mixed", 0), 0u);
    // The order is fixed: body first, then the in-memory stream, then the files.
    ASSERT_EQ(received->Parts.size(), 3u);
    EXPECT_EQ(received->Parts[0].ContentType, "text/plain; charset=UTF-8");
    // Body lines are joined with CRLF and none is added after the last. The second line starts
    // with a dot, which SMTP treats specially at the start of a line, so it must arrive with
    // exactly one.
    EXPECT_EQ(received->Parts[0].Content,
              "Prezado contribuinte,\r\n.linha que começa com ponto\r\nAtenção: ação");
    EXPECT_EQ(received->Parts[1].Disposition, "attachment; filename=nfe.xml");
    EXPECT_EQ(received->Parts[1].Content, "<nfe>1</nfe>");
    EXPECT_EQ(received->Parts[2].Disposition, "attachment; filename=guia.pdf");
    EXPECT_EQ(QByteArray::fromStdString(received->Parts[2].Content), fileContent);
}

TEST(EmailClient, HtmlBodyAndEmptyMessage)
{
    {
        TTestSmtpServer server({});
        TEmail email;
        email.Port = server.Port();
        email.Html = true;
        email.Body = QStringList{"<p>Olá</p>"};
        EXPECT_EQ(failureOf(email), "");
        const auto received = parse(server.Finish().Data);
        ASSERT_EQ(received->Parts.size(), 1u);
        EXPECT_EQ(received->Parts[0].ContentType, "text/html; charset=UTF-8");
        EXPECT_EQ(received->Parts[0].Content, "<p>Olá</p>");
    }
    {
        TTestSmtpServer server({});
        TEmail email;
        email.Port = server.Port();
        EXPECT_EQ(failureOf(email), "");
        const TSmtpSession session = server.Finish();
        EXPECT_EQ(verbs(session).back(), "QUIT");
        const std::string contentType = rawHeader(session.Data, "Content-Type");
        const std::string prefix = "multipart/mixed; boundary=";
        // An assertion that stops the test, because the boundary below is cut out of this header
        // by the length of the prefix.
        ASSERT_EQ(contentType.rfind(prefix, 0), 0u) << contentType;
        // No part: only the closing delimiter follows the headers.
        const std::string delimiter = "--" + contentType.substr(prefix.size());
        // The first two line breaks end the headers and the third belongs to the delimiter.
        // Comparing the whole remainder also proves that nothing follows the closing delimiter.
        EXPECT_EQ(session.Data.substr(session.Data.find("\r\n\r\n")), "\r\n\r\n\r\n" + delimiter + "--\r\n");
    }
}

TEST(EmailClient, SenderHeaderForms)
{
    // A name made only of spaces counts as no name and leaves the bare address, yet spaces around
    // a real name are kept. A non-ASCII name becomes a Q-encoded word, where a space turns into an
    // underscore and "ú" into its UTF-8 bytes C3 BA.
    const struct {
        QString Name;
        std::string From;
    } cases[] = {
        {"Prefeitura", "Prefeitura<tributos@prefeitura.test>"},
        {"   ", "tributos@prefeitura.test"},
        {"", "tributos@prefeitura.test"},
        {" Setor de Tributos ", " Setor de Tributos <tributos@prefeitura.test>"},
        {"Prefeitura de Itaú", "=?UTF-8?q?Prefeitura_de_Ita=C3=BA?=<tributos@prefeitura.test>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        TTestSmtpServer server({});
        TEmail email;
        email.Port = server.Port();
        email.SenderName = c.Name;
        // Set in each case so that subject encoding is checked next to both plain and encoded
        // sender names.
        email.Subject = "Notificação";
        EXPECT_EQ(failureOf(email), "");
        const TSmtpSession session = server.Finish();
        EXPECT_EQ(rawHeader(session.Data, "From"), c.From);
        EXPECT_EQ(rawHeader(session.Data, "Subject"), "=?UTF-8?q?Notifica=C3=A7=C3=A3o?=");
    }
}

TEST(EmailClient, LineBreaksInHeadersOrAddressesAreRefusedBeforeConnecting)
{
    // One server serves all the cases because none may reach it; the single check at the end
    // covers the whole loop.
    TTestSmtpServer server({});
    // CRLF, a lone LF and a lone CR are each refused, since any of them could start a new header
    // or a new SMTP command. The copy list puts the bad address second, so looking at the first
    // entry alone would not be enough.
    const std::function<void(TEmail &)> cases[] = {
        [](TEmail &e) { e.SenderName = "Prefeitura\r\nBcc: alvo@exemplo.test"; },
        [](TEmail &e) { e.SenderName = "Prefeitura\nX: y"; },
        [](TEmail &e) { e.Subject = "Aviso\r\nBcc: alvo@exemplo.test"; },
        [](TEmail &e) { e.From = "a@b.test\rRCPT TO:<alvo@exemplo.test>"; },
        [](TEmail &e) { e.To = "a@b.test>\r\nRCPT TO:<alvo@exemplo.test"; },
        [](TEmail &e) { e.CC = QStringList{"ok@exemplo.test", "x@y.test\nDATA"}; },
        [](TEmail &e) {
            // A stream is supplied too, so that the bad name belongs to an actual attachment.
            e.Stream = QByteArray("x");
            e.StreamName = "a.xml\r\nContent-Type: text/html";
        },
    };
    for (const auto &change : cases) {
        TEmail email;
        email.Port = server.Port();
        change(email);
        EXPECT_TRUE(failureOf(email).contains("contém quebra de linha")) << failureOf(email).toStdString();
    }
    EXPECT_FALSE(server.Finish().Connected);
}

TEST(EmailClient, FailedStepStopsTheDialogueWithItsError)
{
    // Key names the step whose reply is replaced. A full RCPT command picks out one recipient, and
    // "." stands for the reply after the message text. Message is the step, the meaning of the
    // enhanced status code, a line break and the server's reply unchanged. "550 usuario
    // desconhecido" carries no such code, so nothing stands before its line break. Verbs ends with
    // the step that failed: the client sends no QUIT after an error.
    const struct {
        std::string Key, Reply;
        QString Message;
        Commands Verbs;
    } cases[] = {
        {"greeting", "554 5.3.2 sem servico",
         "SMTP ERROR: Login: Permanent Failure - Mail System Status: System not accepting network messages\r\n"
         "554 5.3.2 sem servico",
         {}},
        {"MAIL", "451-4.3.0 primeira linha\r\n451 4.3.0 segunda linha",
         "SMTP ERROR: MailFrom: Persistent Transient Failure - Mail System Status: Other or undefined mail system "
         "status\r\n451-4.3.0 primeira linha\r\n451 4.3.0 segunda linha",
         {"EHLO", "MAIL"}},
        {"RCPT TO:<contribuinte@exemplo.test>", "550 usuario desconhecido", "SMTP ERROR: MailTo: \r\n550 usuario desconhecido",
         {"EHLO", "MAIL", "RCPT"}},
        {"RCPT TO:<copia2@exemplo.test>", "550 5.1.1 <copia2@exemplo.test>: caixa inexistente",
         "SMTP ERROR: MailTo: Permanent Failure - Addressing Status: Bad destination mailbox address\r\n"
         "550 5.1.1 <copia2@exemplo.test>: caixa inexistente",
         {"EHLO", "MAIL", "RCPT", "RCPT", "RCPT"}},
        {"DATA", "554 5.3.4 grande demais",
         "SMTP ERROR: MailData: Permanent Failure - Mail System Status: Message too big for system\r\n"
         "554 5.3.4 grande demais",
         {"EHLO", "MAIL", "RCPT", "RCPT", "RCPT", "DATA"}},
        {".", "554 5.6.0 conteudo recusado",
         "SMTP ERROR: MailData: Permanent Failure - Message Content or Media Status: Other or undefined media "
         "error\r\n554 5.6.0 conteudo recusado",
         {"EHLO", "MAIL", "RCPT", "RCPT", "RCPT", "DATA"}},
        {"QUIT", "500 5.5.1 nao entendi",
         "SMTP ERROR: Logout: Permanent Failure - Mail Delivery Protocol Status: Invalid command\r\n"
         "500 5.5.1 nao entendi",
         {"EHLO", "MAIL", "RCPT", "RCPT", "RCPT", "DATA", "QUIT"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Key);
        TSmtpScript script;
        // The greeting answers no command, so it has its own field in the script instead of an
        // entry in Replies.
        if (c.Key == "greeting")
            script.Greeting = c.Reply;
        else
            script.Replies[c.Key] = c.Reply;
        TTestSmtpServer server(script);
        TEmail email;
        email.Port = server.Port();
        // Two copies give three recipients, which lets one case fail on the first RCPT and another
        // on the last.
        email.CC = QStringList{"copia1@exemplo.test", "copia2@exemplo.test"};
        email.Body = QStringList{"texto"};
        EXPECT_EQ(failureOf(email), c.Message);
        const TSmtpSession session = server.Finish();
        EXPECT_EQ(verbs(session), c.Verbs);
        // Data only when the server took the DATA command; a rejected logout comes after delivery.
        EXPECT_EQ(session.Data.empty(), c.Key != "." && c.Key != "QUIT");
    }
}

TEST(EmailClient, HeloWhenEhloIsRefusedAndNoSizeWithoutTheExtension)
{
    TSmtpScript script;
    // Refusing EHLO makes the client fall back to HELO, which announces no extensions.
    script.Replies["EHLO"] = "502 5.5.1 sem ESMTP";
    TTestSmtpServer server(script);
    TEmail email;
    email.Port = server.Port();
    EXPECT_EQ(failureOf(email), "");
    const TSmtpSession session = server.Finish();
    EXPECT_EQ(verbs(session), Commands({"EHLO", "HELO", "MAIL", "RCPT", "DATA", "QUIT"}));
    // Index 2 because EHLO and HELO come first. The exact match shows that no SIZE parameter was
    // added.
    EXPECT_EQ(session.Commands[2], "MAIL FROM:<tributos@prefeitura.test>");
}

TEST(EmailClient, PasswordNeverTravelsUnencryptedUnlessAllowed)
{
    // The test relies on the permission for unencrypted login being off, which is why no
    // TAllowAuthWithoutEncryption appears here.
    TTestSmtpServer server(offering({"AUTH PLAIN LOGIN"}));
    TEmail email;
    email.Port = server.Port();
    email.User = "fiscal";
    email.Password = "s3nh@";
    email.TLS = true; // asked for, but the server offers no STARTTLS
    EXPECT_EQ(failureOf(email), "SMTP ERROR: Login: \r\nA conexão com o servidor SMTP não é criptografada: a senha "
                                "não foi enviada. Use SSL ou TLS.");
    // The dialogue ends after EHLO: neither an AUTH command nor the message itself goes out.
    EXPECT_EQ(verbs(server.Finish()), Commands({"EHLO"}));
}

TEST(EmailClient, AuthenticationMechanisms)
{
    // Has to live until the end of the test, because the refused login after the loop also runs
    // without encryption.
    TAllowAuthWithoutEncryption allow;
    // The expected answer is computed from this text, so it must be the same challenge the test
    // server issues.
    const std::string challenge = "<123456.6789@teste.local>";
    // A CRAM-MD5 answer is the user name, a space and the lowercase hex HMAC-MD5 of the challenge,
    // keyed with the password.
    const std::string cram =
        "fiscal " + QMessageAuthenticationCode::hash(QByteArray::fromStdString(challenge), "s3nh@", QCryptographicHash::Md5)
                        .toHex()
                        .toStdString();
    // CRAM-MD5 wins even when listed last, and PLAIN is preferred to LOGIN. "AUTH=LOGIN" is
    // understood like "AUTH LOGIN". With no supported mechanism the client sends the mail without
    // logging in. The PLAIN text needs its explicit length of 13 (1 + 6 + 1 + 5) because it
    // contains NUL bytes.
    const struct {
        std::string Offered;
        Commands Auth;
    } cases[] = {
        {"AUTH PLAIN LOGIN", {"AUTH PLAIN " + base64(std::string("\0fiscal\0s3nh@", 13))}},
        {"AUTH LOGIN", {"AUTH LOGIN", base64("fiscal"), base64("s3nh@")}},
        {"AUTH=LOGIN", {"AUTH LOGIN", base64("fiscal"), base64("s3nh@")}},
        {"AUTH LOGIN PLAIN CRAM-MD5", {"AUTH CRAM-MD5", base64(cram)}},
        {"AUTH GSSAPI", {}},
        {"8BITMIME", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Offered);
        TTestSmtpServer server(offering({c.Offered}));
        TEmail email;
        email.Port = server.Port();
        email.User = "fiscal";
        email.Password = "s3nh@";
        EXPECT_EQ(failureOf(email), "");
        const TSmtpSession session = server.Finish();
        // The first command and the last four are taken from the session itself, so the comparison
        // judges just the authentication lines between them.
        Commands expected = {session.Commands[0]};
        expected.insert(expected.end(), c.Auth.begin(), c.Auth.end());
        expected.insert(expected.end(), session.Commands.end() - 4, session.Commands.end());
        EXPECT_EQ(session.Commands, expected);
        // Rules out extra or overlapping commands: AUTH LOGIN sends three lines, so the total must
        // be 1 + 3 + 4 = 8.
        EXPECT_EQ(session.Commands.size(), 5 + c.Auth.size());
    }

    // Offers a mechanism but rejects the credentials; the client must stop right after AUTH.
    TSmtpScript refused = offering({"AUTH PLAIN"});
    refused.Replies["AUTH"] = "535 5.7.8 credenciais invalidas";
    TTestSmtpServer server(refused);
    TEmail email;
    email.Port = server.Port();
    email.User = "fiscal";
    email.Password = "errada";
    EXPECT_EQ(failureOf(email), "SMTP ERROR: Login: Permanent Failure - Security or Policy Status\r\n"
                                "535 5.7.8 credenciais invalidas");
    EXPECT_EQ(verbs(server.Finish()), Commands({"EHLO", "AUTH"}));
}

TEST(EmailClient, UnreadableAttachmentOrNoServer)
{
    TTestSmtpServer server({});
    TEmail email;
    email.Port = server.Port();
    // The attachment is read before the connection is opened, so a missing file leaves the server
    // untouched.
    email.Files = QStringList{"/nao/existe/guia.pdf"};
    EXPECT_EQ(failureOf(email), "E-mail não enviado: não foi possível ler o anexo \"/nao/existe/guia.pdf\".");
    EXPECT_FALSE(server.Finish().Connected);

    QString closedPort;
    {
        // Port 0 lets the system choose a free port. Leaving the scope closes the socket, so the
        // number then belongs to a port where nothing listens.
        Poco::Net::ServerSocket unused(Poco::Net::SocketAddress("127.0.0.1", 0));
        closedPort = QString::number(unused.address().port());
    }
    TEmail nobody;
    nobody.Port = closedPort;
    // Only the prefix is compared, because the rest is the connection error's own text.
    EXPECT_TRUE(failureOf(nobody).startsWith("SMTP ERROR: Login: \r\n")) << failureOf(nobody).toStdString();
    nobody.Port = "porta";
    EXPECT_EQ(failureOf(nobody), "SMTP ERROR: Login: \r\nPorta SMTP inválida: \"porta\".");
}

TEST(EmailClient, TlsUpgradeOrFromTheStartWithVerifiedCertificate)
{
    const TTestCertificate certificate;
    // Without a trusted certificate the dialogue ends at the handshake: after STARTTLS in the
    // upgrade case, before any command with implicit TLS. A successful upgrade needs a second
    // EHLO, since what the server announced before encryption no longer counts.
    const struct {
        bool Implicit, Trusted;
        Commands Verbs;
    } cases[] = {
        {false, true, {"EHLO", "STARTTLS", "EHLO", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"}},
        {true, true, {"EHLO", "AUTH", "MAIL", "RCPT", "DATA", "QUIT"}},
        {false, false, {"EHLO", "STARTTLS"}},
        {true, false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Implicit ? "implicit" : "STARTTLS") + (c.Trusted ? ", trusted" : ", untrusted"));
        // Must be in place before the send and last through the iteration. The untrusted cases
        // pass an empty path instead of the test certificate's file.
        TTrustedCertificates trust(c.Trusted ? certificate.CertificateFile() : std::string());
        TSmtpScript script = offering({"AUTH PLAIN"});
        script.OfferStartTls = !c.Implicit;
        script.ImplicitTls = c.Implicit;
        TTestSmtpServer server(script, &certificate);
        TEmail email;
        email.Host = "localhost";
        email.Port = server.Port();
        email.User = "fiscal";
        email.Password = "s3nh@";
        // Each case asks for exactly one mode: TLS upgrades a plain connection, SSL encrypts from
        // the first byte.
        email.TLS = !c.Implicit;
        email.SSL = c.Implicit;
        email.Body = QStringList{"texto"};
        const QString failure = failureOf(email);
        // Finish is called before the branch, so the session is complete in the successful and the
        // failing cases alike.
        const TSmtpSession session = server.Finish();
        EXPECT_EQ(verbs(session), c.Verbs);
        if (c.Trusted) {
            EXPECT_EQ(failure, "");
            EXPECT_TRUE(session.Tls);
            EXPECT_EQ(parse(session.Data)->Parts.at(0).Content, "texto");
        } else {
            EXPECT_TRUE(failure.startsWith("SMTP ERROR: Login: \r\n")) << failure.toStdString();
            EXPECT_TRUE(failure.contains("certificate verify failed")) << failure.toStdString();
        }
    }
}
