#pragma once
// Settings of the REST server: one INI file of flat keys, each key overridable from the
// environment (TARVIK_SERVER_ followed by the key in upper case with underscores, e.g.
// TARVIK_SERVER_JWT_SECRET). Secrets are never logged or shown.

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Connection.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace Tarvik {

TARVIK_EXCEPTION(EServerSettingsError, Exception)

struct TServerSettings {
    // The wildcard host of the base URLs ("+") binds here.
    QString Address = QStringLiteral("0.0.0.0");
    int HttpsPort = 443;
    int HttpPort = 2001;
    QString CertificateFile;
    QString PrivateKeyFile;
    // postgresql://user:password@host:port/database
    QString ConfigDatabase;
    QString AccessDatabase;
    QString LogDatabase;
    int PoolSize = 10;
    // How long a request waits for a free pooled connection before it is answered 503.
    int PoolWaitMs = 10000;
    // Worker threads of each listener.
    int Workers = 16;
    bool UseQueue = false;
    QString JwtSecret;
    qint64 MaxBodyBytes = 10 * 1024 * 1024;
    // Bodies are logged up to this many bytes.
    qint64 LoggedContentBytes = 64 * 1024;
    // A file of JSON lines that receives every log event, when set.
    QString LogFile;
    // The log file is rotated before it grows past this many bytes (0: never), keeping this many
    // earlier files ("<file>.1" the newest).
    qint64 LogFileMaxBytes = 10 * 1024 * 1024;
    int LogFileKeptFiles = 5;
    // Datagram socket of the system log (the event-log entries).
    QString EventLogSocket = QStringLiteral("/dev/log");
    // How long a password-recovery code stays good, in minutes.
    int PasswordRecoveryMinutes = 60;
    // Calls a minute that one client address may make to the operations open to anonymous
    // callers that cost a query over a whole table (the central log's dashboards); 0: no limit.
    int OpenRequestsPerMinute = 60;
    // The most days back the central log's chart covers (its parameter qtdDias).
    int LogChartMaxDays = 3660;
    // Log records waiting for the log database at most; beyond, the oldest go to the log file.
    int LogQueueRecords = 100000;
    // How long a stop waits for the log records still waiting to be stored, in seconds.
    int LogDrainSeconds = 10;
    // Failed logins of one account name, and from one client address, within LoginLockMinutes that
    // lock it for LoginLockMinutes (429 with Retry-After meanwhile).
    int LoginFailuresPerName = 5;
    int LoginFailuresPerAddress = 30;
    int LoginLockMinutes = 15;
    // Calls of the registration and password-recovery operations (and ExisteUsuario) that one
    // client address may make within AccountRequestsAddressMinutes, and of the two that open a
    // request for one e-mail address within AccountRequestsEmailMinutes; beyond, 429.
    int AccountRequestsPerAddress = 20;
    int AccountRequestsAddressMinutes = 15;
    int AccountRequestsPerEmail = 5;
    int AccountRequestsEmailMinutes = 60;
    // Notification e-mails: no host, no mail (a warning for each message left unsent). The
    // account user is the sender address when empty.
    QString SmtpHost;
    QString SmtpPort = QStringLiteral("465");
    QString SmtpUser;
    QString SmtpPassword;
    QString SmtpSender;
    // Scheme and host of the web application that the links of the e-mails open.
    QString WebAppBaseUrl;
    // The e-mail templates, relative to the working directory.
    QString EmailTemplateFolder = QStringLiteral("email");
    // The key of the tenant database passwords (AES-256-GCM), 64 hexadecimal characters. No
    // default: without it no tenant server is built.
    QString TenantPasswordKey;
    // Records one payroll synchronisation call may carry; beyond, 400 and nothing written.
    int YelSyncMaxRecords = 5000;
    // The 2016 revenue natures that the global accounting module loads into an empty table (UTF-8,
    // tab-separated); empty: not loaded.
    QString ReceitaModelo2016File;
    // The product modules each tenant server builds, by path, comma-separated ("comum,zar"); "*":
    // every module this server has; empty: none. They are built in a fixed order whatever the order
    // here.
    QString TenantModules = QStringLiteral("*");
    // postgresql://... of the database of the global modules of the products (the accounting
    // reference tables); empty: ConfigDatabase.
    QString GlobalDatabase;

    static constexpr int MinJwtSecretBytes = 32;

    // The keys, in the order the README lists them.
    static QStringList Keys();
    // The environment variable that overrides a key.
    static QString EnvironmentName(const QString &key);
    // Reads the file (a missing file counts as empty) and then the environment.
    static TServerSettings Load(const QString &fileName);

    // Raises EServerSettingsError naming the first setting that is missing or out of range
    // (never its value).
    void Validate() const;
    // TenantModules as a list of lower-case paths; {"*"} for every module.
    QStringList TenantModuleList() const;
    // "https://+:443/log" with the configured port for a scheme.
    QString BaseUrl(const QString &scheme, const QString &path) const;
    // A PostgreSQL connection definition from a database URL; raises for a malformed one.
    static std::unique_ptr<TSqlConnection> ConnectionFromUrl(const QString &key, const QString &url);
};

} // namespace Tarvik

namespace Tarvik {

// The settings in force in this process (a copy); set by the server host when it is built.
TServerSettings ServerSettings();
void SetServerSettings(const TServerSettings &settings);

} // namespace Tarvik
