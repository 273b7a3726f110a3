/*
 * Plays an SMTP server on loopback whose replies a test scripts, and records each session's
 * commands, message data and error. One thread accepts and serves clients one after another; a
 * session is added to FSessions under FMutex only when it has ended, and FSessionEnded then wakes
 * a waiting test. Finish() stops and joins that thread, after which no further client is served.
 */
#include "TestSmtpServer.h"

#include <Poco/Net/DialogSocket.h>
#include <Poco/Net/SecureStreamSocket.h>

#include <algorithm>
#include <cctype>

namespace {

const Poco::Timespan timeout(20, 0);

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

} // namespace

// The thread starts once every member is ready. The listener is bound by then, so Port() is valid
// at once and an early client waits in the backlog.
TTestSmtpServer::TTestSmtpServer(TSmtpScript script, const TTestCertificate *certificate)
    : FScript(std::move(script)), FCertificate(certificate),
      FListener(Poco::Net::SocketAddress("127.0.0.1", 0))
{
    FThread = std::thread([this] { run(); });
}

TTestSmtpServer::~TTestSmtpServer() { Finish(); }

QString TTestSmtpServer::Port() const { return QString::number(FListener.address().port()); }

// May be called again, as the destructor does: once the thread is joined, only the first session
// is returned, or an empty one when there was none. Should the wake-up connection fail, an idle
// run() still sees FStopping after its poll of 0.1 seconds.
TSmtpSession TTestSmtpServer::Finish()
{
    if (FThread.joinable()) {
        FStopping = true;
        try {
            // Wakes a listener still waiting; a finished session leaves it in the backlog.
            Poco::Net::StreamSocket wake;
            wake.connect(FListener.address(), timeout);
            FThread.join();
        } catch (...) {
            FThread.join();
        }
    }
    std::lock_guard lock(FMutex);
    return FSessions.empty() ? TSmtpSession() : FSessions.front();
}

// Returns what there is when the wait runs out, so the caller has to check the size.
std::vector<TSmtpSession> TTestSmtpServer::WaitForSessions(std::size_t count, std::chrono::milliseconds wait)
{
    std::unique_lock lock(FMutex);
    FSessionEnded.wait_for(lock, wait, [&] { return FSessions.size() >= count; });
    return FSessions;
}

// A session counts in FAccepted when accepted and in FSessions when ended, so equal counts mean
// none is in progress. Before the first client, 0 >= 0 returns at once.
std::vector<TSmtpSession> TTestSmtpServer::WaitForIdle(std::chrono::milliseconds wait)
{
    std::unique_lock lock(FMutex);
    FSessionEnded.wait_for(lock, wait, [&] { return FSessions.size() >= FAccepted; });
    return FSessions;
}

std::vector<TSmtpSession> TTestSmtpServer::Sessions() const
{
    std::lock_guard lock(FMutex);
    return FSessions;
}

void TTestSmtpServer::run()
{
    const Poco::Timespan poll(0, 100000);
    while (!FStopping) {
        TSmtpSession session;
        try {
            if (!FListener.poll(poll, Poco::Net::Socket::SELECT_READ))
                continue;
            Poco::Net::StreamSocket socket = FListener.acceptConnection();
            // The connection Finish() makes to wake the thread ends here and is not recorded.
            if (FStopping)
                return;
            {
                std::lock_guard lock(FMutex);
                ++FAccepted;
            }
            serve(socket, session);
        } catch (const Poco::Exception &e) {
            session.Error = e.displayText();
        } catch (const std::exception &e) {
            session.Error = e.what();
        }
        std::lock_guard lock(FMutex);
        FSessions.push_back(std::move(session));
        FSessionEnded.notify_all();
    }
}

// A reply scripted for the whole line goes before one for the verb, so a script can refuse one
// recipient and accept the others. The line has to match as sent; the verb is in upper case.
std::string TTestSmtpServer::replyTo(const std::string &line, const std::string &verb, const std::string &usual) const
{
    if (auto found = FScript.Replies.find(line); found != FScript.Replies.end())
        return found->second;
    if (auto found = FScript.Replies.find(verb); found != FScript.Replies.end())
        return found->second;
    return usual;
}

void TTestSmtpServer::serve(Poco::Net::StreamSocket socket, TSmtpSession &session)
{
    session.Connected = true;
    // Here and at STARTTLS, FCertificate must not be null.
    if (FScript.ImplicitTls) {
        socket = Poco::Net::SecureStreamSocket::attach(socket, FCertificate->ServerContext());
        session.Tls = true;
    }
    Poco::Net::DialogSocket dialog(socket);
    dialog.setReceiveTimeout(timeout);
    dialog.setSendTimeout(timeout);
    auto say = [&](const std::string &reply) { dialog.sendMessage(reply); };
    auto hear = [&](std::string &line) {
        if (!dialog.receiveMessage(line))
            return false;
        session.Commands.push_back(line);
        return true;
    };

    say(FScript.Greeting);
    if (FScript.Greeting[0] != '2')
        return;
    std::string line;
    while (hear(line)) {
        const std::string verb = upper(line.substr(0, line.find(' ')));
        if (verb == "EHLO") {
            std::vector<std::string> extensions = FScript.Extensions;
            if (FScript.OfferStartTls && !session.Tls)
                extensions.push_back("STARTTLS");
            // In a multi-line reply every line but the last has "-" after the code: with SIZE and
            // STARTTLS, "250-teste.local", "250-SIZE", "250 STARTTLS"; with no extension, the
            // single line "250 teste.local".
            std::string reply = "250" + std::string(extensions.empty() ? " " : "-") + "teste.local";
            for (std::size_t i = 0; i < extensions.size(); ++i)
                reply += "\r\n250" + std::string(i + 1 < extensions.size() ? "-" : " ") + extensions[i];
            say(replyTo(line, verb, reply));
        } else if (verb == "STARTTLS") {
            const std::string reply = replyTo(line, verb, "220 2.0.0 pronto para TLS");
            say(reply);
            if (reply[0] == '2') {
                Poco::Net::SecureStreamSocket secure =
                    Poco::Net::SecureStreamSocket::attach(dialog, FCertificate->ServerContext());
                dialog = secure;
                dialog.setReceiveTimeout(timeout);
                session.Tls = true;
            }
        } else if (verb == "AUTH") {
            // The text from position 5 to the next space or the end: "AUTH PLAIN abc" has that
            // space at 10, so 10 - 5 = 5 characters give PLAIN.
            const std::string mechanism = upper(line.substr(5, line.find(' ', 5) == std::string::npos
                                                                    ? std::string::npos
                                                                    : line.find(' ', 5) - 5));
            std::string answer;
            if (mechanism == "LOGIN") {
                say("334 VXNlcm5hbWU6");
                if (!hear(answer))
                    return;
                say("334 UGFzc3dvcmQ6");
                if (!hear(answer))
                    return;
            } else if (mechanism == "CRAM-MD5") {
                say("334 PDEyMzQ1Ni42Nzg5QHRlc3RlLmxvY2FsPg=="); // <123456.6789@teste.local>
                if (!hear(answer))
                    return;
            }
            say(replyTo(line, verb, "235 2.7.0 autenticado"));
        } else if (verb == "DATA") {
            const std::string reply = replyTo(line, verb, "354 termine com <CRLF>.<CRLF>");
            say(reply);
            if (reply[0] != '3')
                continue;
            std::string dataLine;
            while (true) {
                // Read without hear(), so the message stays out of Commands.
                if (!dialog.receiveMessage(dataLine))
                    return;
                if (dataLine == ".")
                    break;
                // Clients double a dot that starts a line, so that it is not taken for the end of
                // the message; one is removed here: "..a" becomes ".a".
                session.Data += (dataLine[0] == '.' ? dataLine.substr(1) : dataLine) + "\r\n";
            }
            // The key "." scripts the answer to the finished message, apart from the one to DATA
            // itself.
            say(replyTo(".", ".", "250 2.0.0 mensagem aceita"));
        } else if (verb == "QUIT") {
            say(replyTo(line, verb, "221 2.0.0 tchau"));
            return;
        } else if (verb == "HELO" || verb == "MAIL" || verb == "RCPT" || verb == "RSET" || verb == "NOOP") {
            say(replyTo(line, verb, "250 2.1.0 ok"));
        } else {
            say(replyTo(line, verb, "500 5.5.1 comando desconhecido"));
        }
    }
}
