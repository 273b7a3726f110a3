#pragma once
// An SMTP server played by the test on loopback: it takes connections one after the other until
// it is finished, answers each command from a small script and records what each client said.
// Bounded by socket timeouts, so a client that goes silent cannot hang the test.

#include "TestTls.h"

#include <Poco/Net/ServerSocket.h>

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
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
    // Stops taking connections once the current session ends and answers the first session (an
    // empty one when no client came).
    TSmtpSession Finish();
    // The sessions ended so far, once there are at least count of them or the wait is over.
    std::vector<TSmtpSession> WaitForSessions(std::size_t count,
                                              std::chrono::milliseconds wait = std::chrono::seconds(20));
    std::vector<TSmtpSession> Sessions() const;
    // The sessions once every connection taken so far has ended (its client done with it).
    std::vector<TSmtpSession> WaitForIdle(std::chrono::milliseconds wait = std::chrono::seconds(20));

private:
    void run();
    void serve(Poco::Net::StreamSocket socket, TSmtpSession &session);
    std::string replyTo(const std::string &line, const std::string &verb, const std::string &usual) const;

    TSmtpScript FScript;
    const TTestCertificate *FCertificate;
    Poco::Net::ServerSocket FListener;
    std::atomic<bool> FStopping{false};
    mutable std::mutex FMutex;
    std::condition_variable FSessionEnded;
    std::vector<TSmtpSession> FSessions;
    std::size_t FAccepted = 0;
    std::thread FThread;
};
