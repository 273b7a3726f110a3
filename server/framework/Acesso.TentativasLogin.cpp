/*
 * Counts failed logins in a database table and reports how long a login name or address stays
 * locked. Each failure updates two rows, one per key, with separate limits; a success removes only
 * the row of the name. The table made by CreateSchema must exist before the other methods run.
 */
#include "Acesso.TentativasLogin.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Encryption.h"
#include "Tarvik.XData.Server.Settings.h"

#include <QSqlQuery>
#include <QVariant>

namespace Tarvik::Acesso {

namespace {

// Trimming and lower-casing make " Ana" and "ana" share one count. The prefix keeps names apart
// from addresses in the same key column.
QString chaveLogin(const QString &Login)
{
    return QStringLiteral("u:") + TEncryptionUtils::Sha256(Login.trimmed().toLower());
}

QString chaveIp(const QString &Ip)
{
    return QStringLiteral("a:") + TEncryptionUtils::Sha256(Ip);
}

// Connects on demand and binds by position, so params must follow the order of the question marks.
// The returned query stands before its first row.
QSqlQuery executar(const IDBConnectionPtr &AConnection, const QString &sql, const QVariantList &params)
{
    if (!AConnection->IsConnected())
        AConnection->Connect();
    QSqlQuery query(RequireFireDacAdapter(AConnection).Connection().Database());
    if (!query.prepare(sql))
        RaiseQueryError(query, sql);
    for (const QVariant &param : params)
        query.addBindValue(param);
    if (!query.exec())
        RaiseQueryError(query, sql);
    return query;
}

// One failure more for a key; the count starts again once the first failure counted is older
// than the window or the lock it led to is over. The database's clock decides, one for all servers.
void registrar(const IDBConnectionPtr &AConnection, const QString &chave, int limite, int minutos)
{
    // Without a lock, bloqueado_ate is null and its comparison is not true, so the age of the
    // first failure decides alone.
    const QString reinicia = QStringLiteral("(f.primeira_falha <= now() - make_interval(mins => ?) OR f.bloqueado_ate <= now())");
    const QString falhas = QStringLiteral("CASE WHEN %1 THEN 1 ELSE f.falhas + 1 END").arg(reinicia);
    // One statement inserts or updates, so simultaneous failures are not lost. Each SET expression
    // reads the old row, so all agree on restarting. With limit 5, the fifth failure in the window
    // computes 4 + 1 = 5 and sets the lock.
    executar(AConnection,
             QStringLiteral("INSERT INTO acesso.tb_login_falha AS f (chave, falhas, primeira_falha, bloqueado_ate) "
                            "VALUES (?, 1, now(), CASE WHEN 1 >= ? THEN now() + make_interval(mins => ?) END) "
                            "ON CONFLICT (chave) DO UPDATE SET falhas = %1, "
                            "primeira_falha = CASE WHEN %2 THEN now() ELSE f.primeira_falha END, "
                            "bloqueado_ate = CASE WHEN %1 >= ? THEN now() + make_interval(mins => ?) END")
                 .arg(falhas, reinicia),
             {chave, limite, minutos, minutos, minutos, minutos, limite, minutos});
}

} // namespace

TTentativasLogin::TTentativasLogin(IDBConnectionPtr AConnection) : FConnection(std::move(AConnection)) {}

int TTentativasLogin::SegundosBloqueado(const QString &Login, const QString &Ip)
{
    QSqlQuery query = executar(FConnection,
                               QStringLiteral("SELECT ceil(extract(epoch FROM max(bloqueado_ate) - now()))::integer "
                                              "FROM acesso.tb_login_falha WHERE chave IN (?, ?) AND bloqueado_ate > now()"),
                               {chaveLogin(Login), chaveIp(Ip)});
    // With no active lock, max gives null and the result is 0. Otherwise the longer lock counts:
    // 40 and 300 seconds left give 300.
    return query.next() && !query.value(0).isNull() ? std::max(1, query.value(0).toInt()) : 0;
}

void TTentativasLogin::RegistrarFalha(const QString &Login, const QString &Ip)
{
    const TServerSettings settings = ServerSettings();
    registrar(FConnection, chaveLogin(Login), settings.LoginFailuresPerName, settings.LoginLockMinutes);
    registrar(FConnection, chaveIp(Ip), settings.LoginFailuresPerAddress, settings.LoginLockMinutes);
}

void TTentativasLogin::RegistrarSucesso(const QString &Login)
{
    // The address keeps its count, so one successful login does not erase failures made from there
    // against other names.
    executar(FConnection, QStringLiteral("DELETE FROM acesso.tb_login_falha WHERE chave = ?"), {chaveLogin(Login)});
}

void TTentativasLogin::CreateSchema(const IDBConnectionPtr &AConnection)
{
    if (!AConnection->IsConnected())
        AConnection->Connect();
    TSqlConnection &connection = RequireFireDacAdapter(AConnection).Connection();
    TFireDacQuery::ExecuteRaw(connection, QStringLiteral("CREATE SCHEMA IF NOT EXISTS acesso"));
    // 66 characters hold the two-character prefix and 64 hex digits. The primary key is what ON
    // CONFLICT relies on.
    TFireDacQuery::ExecuteRaw(connection, QStringLiteral("CREATE TABLE IF NOT EXISTS acesso.tb_login_falha ("
                                                         "chave VARCHAR(66) NOT NULL PRIMARY KEY, "
                                                         "falhas INTEGER NOT NULL, "
                                                         "primeira_falha TIMESTAMPTZ NOT NULL, "
                                                         "bloqueado_ate TIMESTAMPTZ)"));
}

} // namespace Tarvik::Acesso
