#include "Tarvik.Persistence.Firebird.h"

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Exceptions.h"

#include <ibase.h>

#include <QByteArray>
#include <vector>

namespace Tarvik {

namespace {

QString statusText(const ISC_STATUS *status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromLocal8Bit(buffer);
    }
    return text;
}

QByteArray quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return (QLatin1Char('\'') + escaped + QLatin1Char('\'')).toUtf8();
}

} // namespace

QString TFirebirdApi::ConnectionString(const TFirebirdDatabaseSpec &spec)
{
    if (TSqlConnection::IsLocalHost(spec.Host))
        return spec.Database;
    QString server = spec.Host;
    if (spec.Port > 0)
        server += QLatin1Char('/') + QString::number(spec.Port);
    return server + QLatin1Char(':') + spec.Database;
}

void TFirebirdApi::CreateDatabase(const TFirebirdDatabaseSpec &spec)
{
    if (spec.PageSize <= 0 || !QStringLiteral("UTF8 WIN1252 ISO8859_1 NONE").split(u' ').contains(spec.CharacterSet))
        throw ETarvikPersistenceException(QStringLiteral("Parâmetros inválidos para criar o banco de dados."));
    // CREATE DATABASE takes no parameters: the path and credentials go in as quoted literals.
    const QByteArray sql = "CREATE DATABASE " + quoted(ConnectionString(spec)) + " USER " + quoted(spec.User) +
                           " PASSWORD " + quoted(spec.Password) + " PAGE_SIZE " +
                           QByteArray::number(spec.PageSize) + " DEFAULT CHARACTER SET " +
                           spec.CharacterSet.toLatin1();
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    isc_tr_handle tr = 0;
    if (isc_dsql_execute_immediate(status, &db, &tr, 0, sql.constData(), SQL_DIALECT_V6, nullptr))
        throw ETarvikPersistenceException(QStringLiteral("Falha ao criar o banco de dados \"%1\": %2")
                                              .arg(spec.Database, statusText(status)));
    isc_detach_database(status, &db);
}

void TFirebirdApi::DropDatabase(const TFirebirdDatabaseSpec &spec)
{
    const QByteArray path = ConnectionString(spec).toUtf8();
    const QByteArray user = spec.User.toUtf8();
    const QByteArray password = spec.Password.toUtf8();
    std::vector<char> dpb{isc_dpb_version1};
    auto add = [&dpb](char tag, const QByteArray &value) {
        dpb.push_back(tag);
        dpb.push_back(static_cast<char>(value.size()));
        dpb.insert(dpb.end(), value.begin(), value.end());
    };
    add(isc_dpb_user_name, user);
    if (!password.isEmpty())
        add(isc_dpb_password, password);
    ISC_STATUS_ARRAY status{};
    isc_db_handle db = 0;
    if (isc_attach_database(status, 0, path.constData(), &db, static_cast<short>(dpb.size()), dpb.data()))
        throw ETarvikPersistenceException(QStringLiteral("Falha ao abrir o banco de dados \"%1\": %2")
                                              .arg(spec.Database, statusText(status)));
    if (isc_drop_database(status, &db)) {
        const QString text = statusText(status);
        isc_detach_database(status, &db);
        throw ETarvikPersistenceException(
            QStringLiteral("Falha ao excluir o banco de dados \"%1\": %2").arg(spec.Database, text));
    }
}

} // namespace Tarvik
