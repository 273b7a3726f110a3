/*
 * Builds a MIME message and delivers it through a blocking SMTP session. EnviarEmail checks the
 * header values, renders the whole message in memory and only then opens a TSmtpDialogue, which
 * sends the commands and keeps the last reply. The order is fixed by the protocol: greeting, EHLO,
 * optional STARTTLS with a second EHLO, login, envelope, DATA, QUIT. A step that the server
 * refuses or the network breaks ends in failStep, which throws and so abandons the session. The
 * only mutable state shared between calls is the flag that permits a login without encryption.
 */
#include "Tarvik.Email.Client.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Net.Tls.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Base64Encoder.h>
#include <Poco/Environment.h>
#include <Poco/HMACEngine.h>
#include <Poco/MD5Engine.h>
#include <Poco/Net/DialogSocket.h>
#include <Poco/Net/FilePartSource.h>
#include <Poco/Net/MailMessage.h>
#include <Poco/Net/MailRecipient.h>
#include <Poco/Net/MailStream.h>
#include <Poco/Net/NetException.h>
#include <Poco/Net/SecureStreamSocket.h>
#include <Poco/Net/StringPartSource.h>

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <sstream>

namespace Tarvik {

namespace {

// Atomic because one thread may set it while another is sending; authenticate reads it just before
// a login.
std::atomic<bool> allowAuthWithoutEncryption{false};

// Sixty seconds, applied to the connect and to each single send or receive, so a whole session can
// last much longer.
const Poco::Timespan smtpTimeout(60, 0);

std::string utf8(const QString &text) { return text.toStdString(); }

// What a header or an SMTP command receives must stay on one line.
void requireSingleLine(const QString &value, const QString &field)
{
    // Either character alone is refused, since a break inside a command or header would start a
    // new line that is read separately.
    if (value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('\n')))
        throw Exception(QStringLiteral("E-mail não enviado: o campo \"%1\" contém quebra de linha.").arg(field));
}

// The meaning of an enhanced status code (RFC 3463) found at the start of the reply's last line.
QString enhancedStatusDescription(const QString &reply)
{
    // The trailing [^\n]*$ ties the match to the last line of a multi-line reply. For "550 5.1.1
    // No such user" it captures 5, 1 and 1, which become "Permanent Failure - Addressing Status:
    // Bad destination mailbox address".
    static const QRegularExpression code(QStringLiteral("(?:^|\\n)\\d{3}[ -]([245])\\.(\\d{1,3})\\.(\\d{1,3})[^\\n]*$"));
    const QRegularExpressionMatch match = code.match(reply);
    // Replies without an enhanced code, and the plain explanations that failStep also receives,
    // give an empty description.
    if (!match.hasMatch())
        return QString();
    static const QHash<QString, QString> classes = {
        {"2", "Success"}, {"4", "Persistent Transient Failure"}, {"5", "Permanent Failure"}};
    static const QHash<QString, QString> subjects = {
        {"0", "Other or Undefined Status"}, {"1", "Addressing Status"},   {"2", "Mailbox Status"},
        {"3", "Mail System Status"},        {"4", "Network and Routing Status"},
        {"5", "Mail Delivery Protocol Status"}, {"6", "Message Content or Media Status"},
        {"7", "Security or Policy Status"}};
    static const QHash<QString, QString> details = {
        {"0.0", "Other undefined Status"},
        {"1.0", "Other address status"},
        {"1.1", "Bad destination mailbox address"},
        {"1.2", "Bad destination system address"},
        {"1.3", "Bad destination mailbox address syntax"},
        {"1.4", "Destination mailbox address ambiguous"},
        {"1.5", "Destination address valid"},
        {"1.6", "Destination mailbox has moved, No forwarding address"},
        {"1.7", "Bad sender's mailbox address syntax"},
        {"1.8", "Bad sender's system address"},
        {"2.0", "Other or undefined mailbox status"},
        {"2.1", "Mailbox disabled, not accepting messages"},
        {"2.2", "Mailbox full"},
        {"2.3", "Message length exceeds administrative limit"},
        {"2.4", "Mailing list expansion problem"},
        {"3.0", "Other or undefined mail system status"},
        {"3.1", "Mail system full"},
        {"3.2", "System not accepting network messages"},
        {"3.3", "System not capable of selected features"},
        {"3.4", "Message too big for system"},
        {"3.5", "System incorrectly configured"},
        {"4.0", "Other or undefined network or routing status"},
        {"4.1", "No answer from host"},
        {"4.2", "Bad connection"},
        {"4.3", "Directory server failure"},
        {"4.4", "Unable to route"},
        {"4.5", "Mail system congestion"},
        {"4.6", "Routing loop detected"},
        {"4.7", "Delivery time expired"},
        {"5.0", "Other or undefined protocol status"},
        {"5.1", "Invalid command"},
        {"5.2", "Syntax error"},
        {"5.3", "Too many recipients"},
        {"5.4", "Invalid command arguments"},
        {"5.5", "Wrong protocol version"},
        {"6.0", "Other or undefined media error"},
        {"6.1", "Media not supported"},
        {"6.2", "Conversion required and prohibited"},
        {"6.3", "Conversion required but not supported"},
        {"6.4", "Conversion with loss performed"},
        {"6.5", "Conversion Failed"},
        {"7.0", "Other or undefined security status"},
        {"7.1", "Delivery not authorized, message refused"},
        {"7.2", "Mailing list expansion prohibited"},
        {"7.3", "Security conversion required but not possible"},
        {"7.4", "Security features not supported"},
        {"7.5", "Cryptographic failure"},
        {"7.6", "Cryptographic algorithm not supported"},
        {"7.7", "Message integrity failure"}};
    // The pattern admits just 2, 4 and 5 as class, so that lookup needs no fallback. The subject
    // can be another number: 5.8.1 gives "Permanent Failure - Unknown Status" with no detail after
    // it.
    QString text = classes.value(match.captured(1)) + QStringLiteral(" - ") +
                   subjects.value(match.captured(2), QStringLiteral("Unknown Status"));
    const QString detail = details.value(match.captured(2) + QLatin1Char('.') + match.captured(3));
    if (!detail.isEmpty())
        text += QStringLiteral(": ") + detail;
    return text;
}

// The failed step's prefix, the enhanced status description, a line break and the server's last
// reply (or, when there is no reply to show, why the step failed).
[[noreturn]] void failStep(const char *prefix, const QString &reply)
{
    throw Exception(QString::fromLatin1(prefix) + enhancedStatusDescription(reply) + QStringLiteral("\r\n") + reply);
}

const char *const stepLogin = "SMTP ERROR: Login: ";
const char *const stepMailFrom = "SMTP ERROR: MailFrom: ";
const char *const stepMailTo = "SMTP ERROR: MailTo: ";
const char *const stepMailData = "SMTP ERROR: MailData: ";
const char *const stepLogout = "SMTP ERROR: Logout: ";

// The SMTP dialogue over one connection. On failure the connection is just dropped.
class TSmtpDialogue {
public:
    // Connects at once but leaves the greeting unread: the caller must fetch it with an empty
    // Expect before sending anything.
    TSmtpDialogue(const QString &host, const QString &port, bool implicitTls) : FHost(utf8(host))
    {
        bool portOk = false;
        const uint port16 = port.trimmed().toUInt(&portOk);
        // The range test keeps the later cast to 16 bits from wrapping, as 65561 would become port
        // 25.
        if (!portOk || port16 == 0 || port16 > 65535)
            failStep(stepLogin, QStringLiteral("Porta SMTP inválida: \"%1\".").arg(port));
        try {
            // Built inside the try because it may have to resolve the host name; a failed lookup
            // is then reported as a Login failure, like a refused connection.
            const Poco::Net::SocketAddress address(FHost, static_cast<Poco::UInt16>(port16));
            if (implicitTls) {
                Poco::Net::SecureStreamSocket secure(NewClientTlsContext());
                // Set before connecting, so that the handshake can use the host name the caller
                // gave.
                secure.setPeerHostName(FHost);
                secure.connect(address, smtpTimeout);
                // Poco sockets are handles to a shared, reference-counted implementation, so
                // FSocket keeps the connection open after this local is gone.
                FSocket = secure;
                FEncrypted = true;
            } else {
                Poco::Net::StreamSocket plain;
                plain.connect(address, smtpTimeout);
                FSocket = plain;
            }
            FSocket.setReceiveTimeout(smtpTimeout);
            FSocket.setSendTimeout(smtpTimeout);
        } catch (const Poco::Exception &e) {
            failStep(stepLogin, QString::fromStdString(e.displayText()));
        }
    }

    bool Encrypted() const { return FEncrypted; }
    const QString &LastReply() const { return FReply; }

    // Sends a command (or only reads, for the greeting) and answers the reply's status.
    int Command(const char *step, const std::string &command)
    {
        try {
            if (!command.empty())
                FSocket.sendMessage(command);
            std::string reply;
            const int status = FSocket.receiveStatusMessage(reply);
            // Poco joins the lines of a multi-line reply with a bare line feed and keeps the
            // status codes. Greet relies on the CRLF breaks made here.
            FReply = QString::fromStdString(reply).replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
            return status;
        } catch (const Poco::Exception &e) {
            failStep(step, QString::fromStdString(e.displayText()));
        }
    }

    void Expect(const char *step, const std::string &command, int expectedClass = 2)
    {
        // Dividing by 100 leaves the reply class: 250 gives 2, 354 gives 3, 550 gives 5. DATA and
        // the intermediate AUTH steps expect 3, by which the server asks for more input.
        if (Command(step, command) / 100 != expectedClass)
            failStep(step, FReply);
    }

    void SendData(const std::string &data)
    {
        try {
            std::size_t sent = 0;
            while (sent < data.size()) {
                // sendBytes may take fewer bytes than offered, so the loop advances by what it
                // reports. If 150000 bytes are taken in full chunks, these are 65536, 65536 and
                // 18928; the cap also keeps the size within int.
                const std::size_t chunk = std::min<std::size_t>(data.size() - sent, 65536);
                const int n = FSocket.sendBytes(data.data() + sent, static_cast<int>(chunk));
                // Thrown as a Poco exception so that the catch below turns it into a MailData
                // failure. Without the test, a result of zero would repeat the same chunk
                // endlessly.
                if (n <= 0)
                    throw Poco::Net::NetException("connection closed while sending the message");
                sent += static_cast<std::size_t>(n);
            }
        } catch (const Poco::Exception &e) {
            failStep(stepMailData, QString::fromStdString(e.displayText()));
        }
    }

    // EHLO, or HELO for an older server; answers the extensions the server announced.
    QStringList Greet()
    {
        const std::string name = Poco::Environment::nodeName();
        // Command is used instead of Expect because a refusal is not fatal here. After HELO the
        // list is empty, so STARTTLS, SIZE and AUTH all count as not offered.
        if (Command(stepLogin, "EHLO " + name) / 100 == 2) {
            QStringList lines = FReply.split(QStringLiteral("\r\n"));
            // The first line holds the server's own greeting, not an extension. From the others
            // mid(4) cuts the code and separator, so "250-size 1000" becomes "SIZE 1000"; the
            // upper case lets offers and authenticate compare directly.
            lines.removeFirst();
            for (QString &line : lines)
                line = line.mid(4).trimmed().toUpper();
            return lines;
        }
        Expect(stepLogin, "HELO " + name);
        return {};
    }

    // Upgrades the open connection in place. The extensions read before belong to the unencrypted
    // session, so the caller must call Greet again afterwards.
    void StartTls()
    {
        Expect(stepLogin, "STARTTLS");
        try {
            FSocket = Poco::Net::SecureStreamSocket::attach(FSocket, FHost, NewClientTlsContext());
            // attach returns a different socket object over the same connection, so the timeouts
            // are set again.
            FSocket.setReceiveTimeout(smtpTimeout);
            FSocket.setSendTimeout(smtpTimeout);
            FEncrypted = true;
        } catch (const Poco::Exception &e) {
            failStep(stepLogin, QString::fromStdString(e.displayText()));
        }
    }

private:
    std::string FHost;
    Poco::Net::DialogSocket FSocket;
    QString FReply;
    bool FEncrypted = false;
};

std::string base64(const std::string &data)
{
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    // By default the encoder breaks its output into lines, which would split an SMTP command in
    // two.
    encoder.rdbuf()->setLineLength(0);
    encoder << data;
    // Closing writes the last incomplete group with its padding, so it must come before out is
    // read.
    encoder.close();
    return out.str();
}

std::string fromBase64(const std::string &data)
{
    std::istringstream in(data);
    Poco::Base64Decoder decoder(in);
    return std::string(std::istreambuf_iterator<char>(decoder), std::istreambuf_iterator<char>());
}

bool offers(const QStringList &extensions, const QString &name)
{
    // The whole keyword must match: SIZE is found in "SIZE" and "SIZE 1000" but not in "SIZES".
    for (const QString &line : extensions)
        if (line == name || line.startsWith(name + QLatin1Char(' ')))
            return true;
    return false;
}

// Authenticates with the strongest mechanism both sides know; the server not asking for
// authentication, or knowing none of them, leaves the session unauthenticated.
void authenticate(TSmtpDialogue &smtp, const QStringList &extensions, const std::string &user,
                  const std::string &password)
{
    QStringList mechanisms;
    // Both prefixes have five characters, so mid(5) fits either: "AUTH PLAIN LOGIN" yields PLAIN
    // and LOGIN.
    for (const QString &line : extensions)
        if (line.startsWith(QStringLiteral("AUTH ")) || line.startsWith(QStringLiteral("AUTH=")))
            mechanisms += line.mid(5).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const bool cram = mechanisms.contains(QStringLiteral("CRAM-MD5"));
    const bool plain = mechanisms.contains(QStringLiteral("PLAIN"));
    const bool login = mechanisms.contains(QStringLiteral("LOGIN"));
    if (!cram && !plain && !login)
        return;
    // Tested before a mechanism is chosen, so it stops CRAM-MD5 too, although that one does not
    // send the password itself.
    if (!smtp.Encrypted() && !TTarvikEmailClient::AllowAuthWithoutEncryption())
        failStep(stepLogin, QStringLiteral("A conexão com o servidor SMTP não é criptografada: a senha não foi "
                                           "enviada. Use SSL ou TLS."));
    if (cram) {
        smtp.Expect(stepLogin, "AUTH CRAM-MD5", 3);
        // The reply is "334 " and the encoded challenge; mid(4) drops the code. The answer is the
        // user name, a space and the hex HMAC-MD5 of the decoded challenge, keyed with the
        // password.
        const std::string challenge = fromBase64(utf8(smtp.LastReply().mid(4).trimmed()));
        Poco::HMACEngine<Poco::MD5Engine> hmac(password);
        hmac.update(challenge);
        smtp.Expect(stepLogin, base64(user + ' ' + Poco::DigestEngine::digestToHex(hmac.digest())));
    } else if (plain) {
        // PLAIN carries an empty authorization identity, the user and the password, separated by
        // NUL bytes. The first NUL needs the counted constructor, because a "\0" literal would
        // convert to an empty string.
        smtp.Expect(stepLogin, "AUTH PLAIN " + base64(std::string(1, '\0') + user + '\0' + password));
    } else {
        smtp.Expect(stepLogin, "AUTH LOGIN", 3);
        // The server asks for the user and then for the password, so only the reply to the
        // password is of class 2.
        smtp.Expect(stepLogin, base64(user), 3);
        smtp.Expect(stepLogin, base64(password));
    }
}

// The whole message as it goes after DATA, before dot-stuffing.
std::string buildMessage(const QString &sFrom, const QString &sTo, const QString &sAssunto,
                         const QStringList *sMensagem, const QStringList *Anexos, const QString &NomeRemetente,
                         const QByteArray *StreamNFe, const QString &NomeArq, bool HTML)
{
    using Poco::Net::MailMessage;
    // MailMessage takes ownership of the part sources, so they are created with new and not
    // deleted here. The copy recipients are not passed in, which keeps them out of the headers.
    MailMessage message;
    message.setContentType("multipart/mixed");
    if (sMensagem)
        message.addContent(new Poco::Net::StringPartSource(
                               utf8(sMensagem->join(QStringLiteral("\r\n"))),
                               HTML ? "text/html; charset=UTF-8" : "text/plain; charset=UTF-8"),
                           MailMessage::ENCODING_QUOTED_PRINTABLE);
    if (StreamNFe)
        message.addAttachment(utf8(NomeArq),
                              new Poco::Net::StringPartSource(StreamNFe->toStdString(), "application/octet-stream",
                                                              utf8(NomeArq)),
                              MailMessage::ENCODING_BASE64);
    if (Anexos) {
        for (const QString &path : *Anexos) {
            const QFileInfo file(path);
            // Checked first so that the error can name the path. This is not a Poco exception, so
            // it passes the catch in EnviarEmail unchanged.
            if (!file.isFile() || !file.isReadable())
                throw Exception(QStringLiteral("E-mail não enviado: não foi possível ler o anexo \"%1\".").arg(path));
            // File names are taken from the paths, so the checks in EnviarEmail have not covered
            // them.
            requireSingleLine(file.fileName(), QStringLiteral("anexo"));
            auto *source = new Poco::Net::FilePartSource(utf8(path));
            message.addAttachment(source->filename(), source, MailMessage::ENCODING_BASE64);
        }
    }
    message.addRecipient(Poco::Net::MailRecipient(Poco::Net::MailRecipient::PRIMARY_RECIPIENT, utf8(sTo)));
    // A blank name leaves the bare address as sender; otherwise only the name is encoded and the
    // address follows in angle brackets.
    if (NomeRemetente.trimmed().isEmpty())
        message.setSender(utf8(sFrom));
    else
        message.setSender(MailMessage::encodeWord(utf8(NomeRemetente)) + '<' + utf8(sFrom) + '>');
    message.setSubject(MailMessage::encodeWord(utf8(sAssunto)));
    std::ostringstream out;
    message.write(out);
    return out.str();
}

// The stream doubles a dot that starts a line, so ".x" goes out as "..x", and on close it writes
// the line with a single dot that ends DATA.
std::string dotStuffed(const std::string &data)
{
    std::ostringstream out;
    Poco::Net::MailOutputStream stream(out);
    stream << data;
    stream.close();
    return out.str();
}

} // namespace

void TTarvikEmailClient::SetAllowAuthWithoutEncryption(bool AAllow) { allowAuthWithoutEncryption = AAllow; }

bool TTarvikEmailClient::AllowAuthWithoutEncryption() { return allowAuthWithoutEncryption; }

void TTarvikEmailClient::EnviarEmail(const QString &sSmtpHost, const QString &sSmtpPort, const QString &sSmtpUser,
                                     const QString &sSmtpPasswd, const QString &sFrom, const QString &sTo,
                                     const QString &sAssunto, const QStringList *sMensagem, bool SSL,
                                     const QStringList *sCC, const QStringList *Anexos, bool, bool,
                                     const QString &NomeRemetente, bool TLS, const QByteArray *StreamNFe,
                                     const QString &NomeArq, bool HTML)
{
    requireSingleLine(NomeRemetente, QStringLiteral("nome do remetente"));
    requireSingleLine(sFrom, QStringLiteral("remetente"));
    requireSingleLine(sTo, QStringLiteral("destinatário"));
    requireSingleLine(sAssunto, QStringLiteral("assunto"));
    requireSingleLine(NomeArq, QStringLiteral("nome do anexo"));
    if (sCC)
        for (const QString &copy : *sCC)
            requireSingleLine(copy, QStringLiteral("cópia"));

    // Built before a connection is opened, so an unreadable attachment fails without contacting
    // the server.
    std::string data;
    try {
        data = buildMessage(sFrom, sTo, sAssunto, sMensagem, Anexos, NomeRemetente, StreamNFe, NomeArq, HTML);
    } catch (const Poco::Exception &e) {
        throw Exception(QStringLiteral("E-mail não enviado: falha ao montar a mensagem (%1).")
                            .arg(QString::fromStdString(e.displayText())));
    }

    TSmtpDialogue smtp(sSmtpHost, sSmtpPort, SSL);
    // An empty command sends nothing and just reads the server's greeting.
    smtp.Expect(stepLogin, std::string());
    QStringList extensions = smtp.Greet();
    // With SSL the session is encrypted already and this is skipped. When TLS is asked for but not
    // offered, the session continues unencrypted, and authenticate decides whether a login may
    // follow.
    if (TLS && !smtp.Encrypted() && offers(extensions, QStringLiteral("STARTTLS"))) {
        smtp.StartTls();
        extensions = smtp.Greet();
    }
    if (!sSmtpUser.isEmpty())
        authenticate(smtp, extensions, utf8(sSmtpUser), utf8(sSmtpPasswd));

    std::string mailFrom = "MAIL FROM:<" + utf8(sFrom) + '>';
    // Announces the size before dot-stuffing, since the server removes the added dots again.
    if (offers(extensions, QStringLiteral("SIZE")))
        mailFrom += " SIZE=" + std::to_string(data.size());
    smtp.Expect(stepMailFrom, mailFrom);
    // sTo goes in whole as one recipient, and each copy gets a command of its own. One refusal
    // throws before DATA, so nobody receives the message.
    smtp.Expect(stepMailTo, "RCPT TO:<" + utf8(sTo) + '>');
    if (sCC)
        for (const QString &copy : *sCC)
            smtp.Expect(stepMailTo, "RCPT TO:<" + utf8(copy) + '>');
    smtp.Expect(stepMailData, "DATA", 3);
    smtp.SendData(dotStuffed(data));
    // dotStuffed already included the final dot, so this reads the server's verdict on the whole
    // message.
    smtp.Expect(stepMailData, std::string());
    // The message has been accepted by now, so a Logout failure does not mean that it was not
    // sent.
    smtp.Expect(stepLogout, "QUIT");
}

} // namespace Tarvik
