#include "TestPostgres.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <stdexcept>

using namespace Tarvik;

namespace {

QSqlQuery AdminQuery(TSqlConnection &admin, const QString &sql, const QVariantList &params)
{
    QSqlQuery query(admin.Database());
    query.prepare(sql);
    for (const QVariant &param : params)
        query.addBindValue(param);
    if (!query.exec())
        RaiseQueryError(query, sql);
    return query;
}

bool DatabaseExists(TSqlConnection &admin, const QString &name)
{
    return AdminQuery(admin, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {name}).next();
}

QString FreshDatabaseName()
{
    return QStringLiteral("test_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

// Keyed by the test program's build, which holds the layout's steps.
QString TemplateName(const TPostgresLayout &layout)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z_][a-z0-9_]{0,40}$"));
    if (!plain.match(layout.Name).hasMatch())
        throw std::invalid_argument("a layout's name is lower case letters, digits and _, at most 41 of them");
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QByteArray key =
        (program.absoluteFilePath() + QString::number(program.lastModified().toMSecsSinceEpoch()) + layout.Name).toUtf8();
    return QStringLiteral("layout_%1_%2")
        .arg(layout.Name, QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(12)));
}

// A server started during the build logged that run into the log store's schema: records, not
// schema, which its tables and sequences forget.
void ForgetLogRecords(TTestPostgresDatabase &database)
{
    const QString sql = QStringLiteral(
        "SELECT 'TRUNCATE ' || string_agg(format('%I.%I', schemaname, tablename), ', ') FROM pg_tables "
        "WHERE schemaname = 'log' HAVING count(*) > 0 "
        "UNION ALL SELECT 'ALTER SEQUENCE ' || format('%I.%I', schemaname, sequencename) || ' RESTART' FROM pg_sequences "
        "WHERE schemaname = 'log'");
    QSqlQuery statements(database.SqlConnection().Database());
    if (!statements.exec(sql))
        RaiseQueryError(statements, sql);
    QStringList script;
    while (statements.next())
        script << statements.value(0).toString();
    for (const QString &statement : script)
        TFireDacQuery::ExecuteRaw(database.SqlConnection(), statement);
}

} // namespace

// The templates of the layouts, built once per test run. Test processes run side by side: one
// builds a template under a temporary name while an advisory lock keeps the others waiting (a
// builder that dies releases it with its connection), and renames it into place when whole.
class TPostgresTemplates {
public:
    static QString Of(const TPostgresLayout &layout)
    {
        static std::mutex guard;
        static QSet<QString> ready;
        const std::lock_guard<std::mutex> lock(guard);
        const QString name = TemplateName(layout);
        if (ready.contains(name))
            return name;
        auto admin = TTestPostgresDatabase::NewAdminConnection();
        if (!DatabaseExists(*admin, name)) {
            AdminQuery(*admin, QStringLiteral("SELECT pg_advisory_lock(hashtext(?))"), {name});
            if (!DatabaseExists(*admin, name))
                Build(*admin, layout, name);
            AdminQuery(*admin, QStringLiteral("SELECT pg_advisory_unlock(hashtext(?))"), {name});
        }
        ready.insert(name);
        return name;
    }

private:
    static void Build(TSqlConnection &admin, const TPostgresLayout &layout, const QString &name)
    {
        TTestPostgresDatabase building;
        layout.Build(building);
        ForgetLogRecords(building);
        building.Disconnect();
        // A copy needs its template without sessions: connections a server's threads may still
        // hold are ended, and none can come again.
        TFireDacQuery::ExecuteRaw(admin, QStringLiteral("ALTER DATABASE %1 WITH ALLOW_CONNECTIONS false").arg(building.FName));
        AdminQuery(admin, QStringLiteral("SELECT pg_terminate_backend(pid, 10000) FROM pg_stat_activity WHERE datname = ?"),
                   {building.FName});
        TFireDacQuery::ExecuteRaw(admin, QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building.FName, name));
        building.FName.clear();
    }
};

int TTestPostgresDatabase::ServerPort()
{
    QFile file(QStringLiteral(TARVIK_PG_DIR "/port"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("PostgreSQL test cluster is not running (no " TARVIK_PG_DIR "/port); run the tests through ctest");
    return QString::fromLatin1(file.readAll()).trimmed().toInt();
}

std::unique_ptr<TSqlConnection> TTestPostgresDatabase::NewAdminConnection()
{
    auto connection = std::make_unique<TSqlConnection>();
    connection->SetParam(QStringLiteral("DriverID"), Tarvik::DriverIdPostgreSQL);
    connection->SetParam(QStringLiteral("Server"), QStringLiteral("127.0.0.1"));
    connection->SetParam(QStringLiteral("Port"), QString::number(ServerPort()));
    connection->SetParam(QStringLiteral("Database"), QStringLiteral("postgres"));
    connection->SetParam(QStringLiteral("User_Name"), QStringLiteral("postgres"));
    connection->SetParam(QStringLiteral("Password"), QString());
    return connection;
}

TTestPostgresDatabase::TTestPostgresDatabase() : FName(FreshDatabaseName())
{
    auto admin = NewAdminConnection();
    TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("CREATE DATABASE ") + FName);
    FConnection = NewSqlConnection();
}

TTestPostgresDatabase::TTestPostgresDatabase(const TPostgresLayout &layout) : FName(FreshDatabaseName())
{
    const QString source = TPostgresTemplates::Of(layout);
    const QByteArray strategy = qgetenv("TARVIK_PG_CLONE_STRATEGY");
    auto admin = NewAdminConnection();
    TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("CREATE DATABASE %1 TEMPLATE %2%3")
                                          .arg(FName, source, strategy.isEmpty() ? QString() : QStringLiteral(" STRATEGY ") + QString::fromLatin1(strategy)));
    FConnection = NewSqlConnection();
}

TTestPostgresDatabase::~TTestPostgresDatabase()
{
    Disconnect();
    if (FName.isEmpty())
        return;
    try {
        auto admin = NewAdminConnection();
        TFireDacQuery::ExecuteRaw(*admin, QStringLiteral("DROP DATABASE IF EXISTS ") + FName + QStringLiteral(" WITH (FORCE)"));
    } catch (...) {
    }
}

void TTestPostgresDatabase::Disconnect()
{
    FAdapter.reset();
    FConnection.reset();
}

std::unique_ptr<TSqlConnection> TTestPostgresDatabase::NewSqlConnection() const
{
    auto connection = NewAdminConnection();
    connection->SetParam(QStringLiteral("Database"), FName);
    return connection;
}

IDBConnectionPtr TTestPostgresDatabase::Connection()
{
    if (!FAdapter)
        FAdapter = std::make_shared<TFireDacConnectionAdapter>(FConnection.get());
    return FAdapter;
}

void TTestPostgresDatabase::Exec(const QString &script)
{
    for (const QString &command : SplitSqlScript(script))
        TFireDacQuery::ExecuteRaw(*FConnection, command);
}

bool PostgresTest::RunningTestIsOneOf(std::initializer_list<const char *> names)
{
    const ::testing::UnitTest &unit = *::testing::UnitTest::GetInstance();
    const ::testing::TestSuite *suite = unit.current_test_suite();
    const ::testing::TestInfo *running = unit.current_test_info();
    if (!suite || !running)
        return false;
    // A name that is no test of the fixture (misspelt, renamed) would quietly leave that test on a copy.
    for (const char *name : names) {
        bool known = false;
        for (int i = 0; i < suite->total_test_count() && !known; ++i)
            known = std::strcmp(suite->GetTestInfo(i)->name(), name) == 0;
        if (!known)
            throw std::invalid_argument(std::string("no test of ") + suite->name() + " is named " + name);
    }
    return std::any_of(names.begin(), names.end(), [&](const char *name) { return std::strcmp(running->name(), name) == 0; });
}
