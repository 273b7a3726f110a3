#pragma once
// Helpers of the REST server tests: free loopback ports, an HTTP(S) client, a system-log
// receiver, waiting for log records, and settings for a server on the test PostgreSQL cluster.

#include "TestPostgres.h"
#include "TestSmtpServer.h"
#include "TestTls.h"

#include "Tarvik.Persistence.Mapping.h"
#include "Tarvik.XData.Server.Settings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

int FreePort();

struct THttpReply {
    int Status = 0;
    QString Reason;
    QMap<QString, QString> Headers; // names in lower case
    QByteArray Body;
    QJsonObject Json() const;
};

// One request on a new connection; https trusts the given certificate only.
THttpReply HttpCall(const QString &method, const QString &url, const QByteArray &body = {},
                    const QList<QPair<QString, QString>> &headers = {}, const TTestCertificate *certificate = nullptr);

// Polls until the condition holds or the time is up; answers the last result.
bool WaitFor(const std::function<bool()> &condition, int timeoutMs = 5000);

// The system log as a datagram socket in a temporary folder.
class TTestSyslog {
public:
    TTestSyslog();
    ~TTestSyslog();
    QString Path() const;
    // Datagrams received so far (and within a short wait for the first).
    QList<QByteArray> Read(int waitMs = 200);

private:
    QTemporaryDir FDir;
    int FSocket = -1;
};

// One system-log receiver for the whole test program: threads keep the socket they opened first.
TTestSyslog &SharedSyslog();

// Settings of a server on loopback: free ports, the certificate, a valid secret, the database.
Tarvik::TServerSettings TestServerSettings(const TTestPostgresDatabase &database, const TTestCertificate &certificate);
// The URL of a database of the test cluster.
QString DatabaseUrl(const TTestPostgresDatabase &database);

// An "Authorization" header value carrying the payload signed with the secret.
QString BearerHeader(const QByteArray &payload, const QString &secret);

// Rows of a one-column query on the database.
QStringList QueryColumn(TTestPostgresDatabase &database, const QString &sql);

// A test-only entity of the model "RestTest", schema "resttest".
struct TRestTestItem : Tarvik::TEntity {
    int32_t Id = 0;
    QString Nome;
    static void Map(Tarvik::TEntityMap<TRestTestItem> &m);
};

// The sessions of the test SMTP server once there are count of them, and any more that mailings
// under way make: the server's mailings run on the global pool, each started by its request's
// commit before the reply, and the test server records a session as soon as it answers the QUIT.
std::vector<TSmtpSession> MailSessions(TTestSmtpServer &smtp, std::size_t count);

// One self-signed certificate for the whole test program.
const TTestCertificate &certificate();
// Waits until every log event handed to the loggers so far was delivered.
void flushLogs();
