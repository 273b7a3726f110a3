#include "Tarvik.XData.Server.Settings.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <functional>

namespace Tarvik {

namespace {

struct TKey {
    const char *Name;
    std::function<void(TServerSettings &, const QString &)> Set;
};

int toInt(const QString &key, const QString &value)
{
    bool ok = false;
    const int number = value.trimmed().toInt(&ok);
    if (!ok)
        throw EServerSettingsError(QStringLiteral("A configuração %1 deve ser um número inteiro.").arg(key));
    return number;
}

qint64 toInt64(const QString &key, const QString &value)
{
    bool ok = false;
    const qint64 number = value.trimmed().toLongLong(&ok);
    if (!ok)
        throw EServerSettingsError(QStringLiteral("A configuração %1 deve ser um número inteiro.").arg(key));
    return number;
}

bool toBool(const QString &value)
{
    const QString text = value.trimmed().toLower();
    return text == QLatin1String("1") || text == QLatin1String("true") || text == QLatin1String("yes") ||
           text == QLatin1String("sim");
}

const std::vector<TKey> &keys()
{
    static const std::vector<TKey> all = {
        {"Address", [](TServerSettings &s, const QString &v) { s.Address = v.trimmed(); }},
        {"HttpsPort", [](TServerSettings &s, const QString &v) { s.HttpsPort = toInt("HttpsPort", v); }},
        {"HttpPort", [](TServerSettings &s, const QString &v) { s.HttpPort = toInt("HttpPort", v); }},
        {"CertificateFile", [](TServerSettings &s, const QString &v) { s.CertificateFile = v; }},
        {"PrivateKeyFile", [](TServerSettings &s, const QString &v) { s.PrivateKeyFile = v; }},
        {"ConfigDatabase", [](TServerSettings &s, const QString &v) { s.ConfigDatabase = v; }},
        {"AccessDatabase", [](TServerSettings &s, const QString &v) { s.AccessDatabase = v; }},
        {"LogDatabase", [](TServerSettings &s, const QString &v) { s.LogDatabase = v; }},
        {"PoolSize", [](TServerSettings &s, const QString &v) { s.PoolSize = toInt("PoolSize", v); }},
        {"PoolWaitMs", [](TServerSettings &s, const QString &v) { s.PoolWaitMs = toInt("PoolWaitMs", v); }},
        {"Workers", [](TServerSettings &s, const QString &v) { s.Workers = toInt("Workers", v); }},
        {"UseQueue", [](TServerSettings &s, const QString &v) { s.UseQueue = toBool(v); }},
        {"JwtSecret", [](TServerSettings &s, const QString &v) { s.JwtSecret = v; }},
        {"MaxBodyBytes", [](TServerSettings &s, const QString &v) { s.MaxBodyBytes = toInt64("MaxBodyBytes", v); }},
        {"LoggedContentBytes",
         [](TServerSettings &s, const QString &v) { s.LoggedContentBytes = toInt64("LoggedContentBytes", v); }},
        {"LogFile", [](TServerSettings &s, const QString &v) { s.LogFile = v; }},
        {"LogFileMaxBytes", [](TServerSettings &s, const QString &v) { s.LogFileMaxBytes = toInt64("LogFileMaxBytes", v); }},
        {"LogFileKeptFiles", [](TServerSettings &s, const QString &v) { s.LogFileKeptFiles = toInt("LogFileKeptFiles", v); }},
        {"EventLogSocket", [](TServerSettings &s, const QString &v) { s.EventLogSocket = v; }},
        {"PasswordRecoveryMinutes",
         [](TServerSettings &s, const QString &v) { s.PasswordRecoveryMinutes = toInt("PasswordRecoveryMinutes", v); }},
        {"OpenRequestsPerMinute",
         [](TServerSettings &s, const QString &v) { s.OpenRequestsPerMinute = toInt("OpenRequestsPerMinute", v); }},
        {"LogChartMaxDays", [](TServerSettings &s, const QString &v) { s.LogChartMaxDays = toInt("LogChartMaxDays", v); }},
        {"LogQueueRecords", [](TServerSettings &s, const QString &v) { s.LogQueueRecords = toInt("LogQueueRecords", v); }},
        {"LogDrainSeconds", [](TServerSettings &s, const QString &v) { s.LogDrainSeconds = toInt("LogDrainSeconds", v); }},
        {"LoginFailuresPerName",
         [](TServerSettings &s, const QString &v) { s.LoginFailuresPerName = toInt("LoginFailuresPerName", v); }},
        {"LoginFailuresPerAddress",
         [](TServerSettings &s, const QString &v) { s.LoginFailuresPerAddress = toInt("LoginFailuresPerAddress", v); }},
        {"LoginLockMinutes", [](TServerSettings &s, const QString &v) { s.LoginLockMinutes = toInt("LoginLockMinutes", v); }},
        {"AccountRequestsPerAddress",
         [](TServerSettings &s, const QString &v) { s.AccountRequestsPerAddress = toInt("AccountRequestsPerAddress", v); }},
        {"AccountRequestsAddressMinutes",
         [](TServerSettings &s, const QString &v) {
             s.AccountRequestsAddressMinutes = toInt("AccountRequestsAddressMinutes", v);
         }},
        {"AccountRequestsPerEmail",
         [](TServerSettings &s, const QString &v) { s.AccountRequestsPerEmail = toInt("AccountRequestsPerEmail", v); }},
        {"AccountRequestsEmailMinutes",
         [](TServerSettings &s, const QString &v) { s.AccountRequestsEmailMinutes = toInt("AccountRequestsEmailMinutes", v); }},
        {"SmtpHost", [](TServerSettings &s, const QString &v) { s.SmtpHost = v.trimmed(); }},
        {"SmtpPort", [](TServerSettings &s, const QString &v) { s.SmtpPort = v.trimmed(); }},
        {"SmtpUser", [](TServerSettings &s, const QString &v) { s.SmtpUser = v.trimmed(); }},
        {"SmtpPassword", [](TServerSettings &s, const QString &v) { s.SmtpPassword = v; }},
        {"SmtpSender", [](TServerSettings &s, const QString &v) { s.SmtpSender = v.trimmed(); }},
        {"WebAppBaseUrl", [](TServerSettings &s, const QString &v) { s.WebAppBaseUrl = v.trimmed(); }},
        {"EmailTemplateFolder", [](TServerSettings &s, const QString &v) { s.EmailTemplateFolder = v; }},
        {"TenantPasswordKey", [](TServerSettings &s, const QString &v) { s.TenantPasswordKey = v.trimmed(); }},
        {"YelSyncMaxRecords", [](TServerSettings &s, const QString &v) { s.YelSyncMaxRecords = toInt("YelSyncMaxRecords", v); }},
        {"ReceitaModelo2016File", [](TServerSettings &s, const QString &v) { s.ReceitaModelo2016File = v.trimmed(); }},
        {"TenantModules", [](TServerSettings &s, const QString &v) { s.TenantModules = v; }},
        {"GlobalDatabase", [](TServerSettings &s, const QString &v) { s.GlobalDatabase = v.trimmed(); }},
    };
    return all;
}

} // namespace

QStringList TServerSettings::Keys()
{
    QStringList names;
    for (const TKey &key : keys())
        names << QString::fromLatin1(key.Name);
    return names;
}

QString TServerSettings::EnvironmentName(const QString &key)
{
    QString name = QStringLiteral("TARVIK_SERVER_");
    for (int i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (i > 0 && c.isUpper() && !key.at(i - 1).isUpper())
            name += QLatin1Char('_');
        name += c.toUpper();
    }
    return name;
}

TServerSettings TServerSettings::Load(const QString &fileName)
{
    TServerSettings settings;
    std::unique_ptr<QSettings> file;
    if (!fileName.isEmpty() && QFileInfo::exists(fileName))
        file = std::make_unique<QSettings>(fileName, QSettings::IniFormat);
    for (const TKey &key : keys()) {
        const QString name = QString::fromLatin1(key.Name);
        const QByteArray environment = EnvironmentName(name).toLatin1();
        if (qEnvironmentVariableIsSet(environment.constData()))
            key.Set(settings, qEnvironmentVariable(environment.constData()));
        else if (file && file->contains(name)) {
            // QSettings reads an unquoted value with commas as a list.
            const QVariant value = file->value(name);
            key.Set(settings, value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(','))
                                                                       : value.toString());
        }
    }
    return settings;
}

void TServerSettings::Validate() const
{
    if (JwtSecret.toUtf8().size() < MinJwtSecretBytes)
        throw EServerSettingsError(
            QStringLiteral("A configuração JwtSecret é obrigatória e deve ter pelo menos %1 bytes.").arg(MinJwtSecretBytes));
    auto port = [](const char *key, int value) {
        if (value < 1 || value > 65535)
            throw EServerSettingsError(QStringLiteral("A configuração %1 deve ser uma porta entre 1 e 65535.")
                                           .arg(QString::fromLatin1(key)));
    };
    port("HttpsPort", HttpsPort);
    port("HttpPort", HttpPort);
    auto positive = [](const char *key, qint64 value) {
        if (value < 1)
            throw EServerSettingsError(
                QStringLiteral("A configuração %1 deve ser maior que zero.").arg(QString::fromLatin1(key)));
    };
    positive("PoolSize", PoolSize);
    positive("PoolWaitMs", PoolWaitMs);
    positive("Workers", Workers);
    positive("PasswordRecoveryMinutes", PasswordRecoveryMinutes);
    positive("MaxBodyBytes", MaxBodyBytes);
    positive("LoggedContentBytes", LoggedContentBytes);
    positive("LogChartMaxDays", LogChartMaxDays);
    positive("LogQueueRecords", LogQueueRecords);
    positive("LoginFailuresPerName", LoginFailuresPerName);
    positive("LoginFailuresPerAddress", LoginFailuresPerAddress);
    positive("LoginLockMinutes", LoginLockMinutes);
    positive("AccountRequestsPerAddress", AccountRequestsPerAddress);
    positive("AccountRequestsAddressMinutes", AccountRequestsAddressMinutes);
    positive("AccountRequestsPerEmail", AccountRequestsPerEmail);
    positive("AccountRequestsEmailMinutes", AccountRequestsEmailMinutes);
    positive("YelSyncMaxRecords", YelSyncMaxRecords);
    if (OpenRequestsPerMinute < 0)
        throw EServerSettingsError(QStringLiteral("A configuração OpenRequestsPerMinute não pode ser negativa."));
    if (LogDrainSeconds < 0)
        throw EServerSettingsError(QStringLiteral("A configuração LogDrainSeconds não pode ser negativa."));
}

QStringList TServerSettings::TenantModuleList() const
{
    QStringList names;
    for (const QString &part : TenantModules.split(QLatin1Char(',')))
        if (const QString name = part.trimmed().toLower(); !name.isEmpty() && !names.contains(name))
            names << name;
    return names;
}

QString TServerSettings::BaseUrl(const QString &scheme, const QString &path) const
{
    const int port = scheme == QLatin1String("https") ? HttpsPort : HttpPort;
    return QStringLiteral("%1://+:%2/%3").arg(scheme).arg(port).arg(path);
}

std::unique_ptr<TSqlConnection> TServerSettings::ConnectionFromUrl(const QString &key, const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString database = parsed.path().mid(1);
    if (!parsed.isValid() || (parsed.scheme() != QLatin1String("postgresql") && parsed.scheme() != QLatin1String("postgres")) ||
        parsed.host().isEmpty() || database.isEmpty())
        throw EServerSettingsError(
            QStringLiteral("A configuração %1 deve ser um endereço postgresql://usuario:senha@servidor:porta/banco.").arg(key));
    auto connection = std::make_unique<TSqlConnection>();
    connection->SetParam(QStringLiteral("DriverID"), DriverIdPostgreSQL);
    connection->SetParam(QStringLiteral("Server"), parsed.host());
    connection->SetParam(QStringLiteral("Port"), QString::number(parsed.port(5432)));
    connection->SetParam(QStringLiteral("Database"), database);
    connection->SetParam(QStringLiteral("User_Name"), parsed.userName(QUrl::FullyDecoded));
    connection->SetParam(QStringLiteral("Password"), parsed.password(QUrl::FullyDecoded));
    connection->SetParam(QStringLiteral("ApplicationName"), QStringLiteral("tarvik_server"));
    return connection;
}

} // namespace Tarvik

#include <mutex>

namespace Tarvik {

namespace {
std::mutex settingsMutex;
TServerSettings &current()
{
    static TServerSettings settings;
    return settings;
}
} // namespace

TServerSettings ServerSettings()
{
    std::lock_guard lock(settingsMutex);
    return current();
}

void SetServerSettings(const TServerSettings &settings)
{
    std::lock_guard lock(settingsMutex);
    current() = settings;
}

} // namespace Tarvik
