#pragma once
// An SMTP server played by the test on loopback: it takes one connection, answers each command
// from a small script and records what the client said. Bounded by socket timeouts, so a client
// that goes silent cannot hang the test.

#include "TestTls.h"

#include <Poco/Net/ServerSocket.h>

#include <QString>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

struct TSmtpScript {
    std::string Greeting = "220 teste.local ESMTP";
    // Lines of the EHLO reply after the first ("SIZE 1000", "AUTH PLAIN LOGIN", ...).
    std::vector<std::string> Extensions = {"SIZE 10485760", "8BITMIME"};
    // Replies that replace the usual one: by the whole command line, or by its verb ("MAIL",
    // "QUIT"); "." is the reply to the end of the message data. "\r\n" inside makes a
    // multi-line reply.
    std::map<std::string, std::string> Replies;
    bool OfferStartTls = false;
    bool ImplicitTls = false;
};

struct TSmtpSession {
    bool Connected = false;
    bool Tls = false;
    std::vector<std::string> Commands; // every line outside the message data, authentication lines too
    std::string Data;                  // the message as sent, dot-stuffing undone
    std::string Error;                 // how the session ended, when not by QUIT or a closed connection
};

class TTestSmtpServer {
public:
    explicit TTestSmtpServer(TSmtpScript script, const TTestCertificate *certificate = nullptr);
    ~TTestSmtpServer();

    QString Port() const;
    // Waits for the session to end (or ends the wait for a client that never came) and answers it.
    TSmtpSession Finish();

private:
    void run();
    void serve(Poco::Net::StreamSocket socket);
    std::string replyTo(const std::string &line, const std::string &verb, const std::string &usual) const;

    TSmtpScript FScript;
    const TTestCertificate *FCertificate;
    Poco::Net::ServerSocket FListener;
    std::atomic<bool> FStopping{false};
    TSmtpSession FSession;
    std::thread FThread;
};
