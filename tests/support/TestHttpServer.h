#pragma once
// A small HTTP server on loopback that plays a remote web service in the tests: it records every
// request (method, path, headers, body) and answers from a script, in order, or with the default
// answer once the script is used up. An answer may wait before it is sent, or drop the connection
// without a reply. Served on its own threads, so a client that waits on the test's thread is
// answered. With a certificate it speaks https.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>

class TTestCertificate;

struct TTestHttpRequest {
    QString Method;
    QString Path; // with the query, as sent
    QMap<QString, QString> Headers; // names in lower case
    QByteArray Body;
};

struct TTestHttpAnswer {
    int Status = 200;
    QByteArray Body;
    QByteArray ContentType = "application/json";
    int DelayMs = 0; // waits this long before answering
    bool DropConnection = false; // closes the connection without a reply
    bool SemContentLength = false; // chunked, the size not announced
    int Partes = 1;               // the body goes in this many pieces...
    int IntervaloPartesMs = 0;    // ...with this pause after each (a slow download)

    static TTestHttpAnswer Json(const QByteArray &AJson, int AStatus = 200);
    static TTestHttpAnswer Vazia(int AStatus = 204);
};

class TTestHttpServer {
public:
    // Listens on a free port of 127.0.0.1; https with the certificate when one is given.
    explicit TTestHttpServer(const TTestCertificate *ACertificate = nullptr);
    ~TTestHttpServer();
    TTestHttpServer(const TTestHttpServer &) = delete;
    TTestHttpServer &operator=(const TTestHttpServer &) = delete;

    int Port() const;
    // "http://127.0.0.1:<port>" (or https) + APath.
    QString Url(const QString &APath = QString()) const;

    // Appends answers to the script.
    void Responder(const TTestHttpAnswer &AAnswer);
    // The answer to every request for APath (without the query), ahead of the script; a HEAD
    // gets its headers only.
    void ResponderCaminho(const QString &APath, const TTestHttpAnswer &AAnswer);
    // The answer once the script is used up (at first: 404 with an empty body).
    void RespostaPadrao(const TTestHttpAnswer &AAnswer);

    QList<TTestHttpRequest> Requisicoes() const;
    int QtdRequisicoes() const;
    // Forgets the record and the script; the answers by path stay.
    void Limpar();

    // The script and the record, shared with the server's threads.
    struct TEstado;

private:
    std::shared_ptr<TEstado> FEstado;
    class TImpl;
    std::unique_ptr<TImpl> FImpl;
    bool FHttps = false;
};
