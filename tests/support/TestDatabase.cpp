/*
 * Gives a test its own Firebird file in a temporary folder, either created empty or copied from a
 * prepared one. The main connection is made with the object, while the adapter over it is made on
 * first request and only borrows it. PreparedDatabase uses such an object to build a file once,
 * which later tests pass to the copying constructor.
 */
#include "TestDatabase.h"

#include "TestDatabaseCache.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.SqlText.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

using namespace Tarvik;

TTestFirebirdDatabase::TTestFirebirdDatabase()
{
    if (!FDir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    FPath = QDir(FDir.path()).filePath(QStringLiteral("test.fdb"));
    TFirebirdDatabaseSpec spec;
    spec.Database = FPath;
    TFirebirdApi::CreateDatabase(spec);
    // No flush to disk at every commit: a test's database is thrown away with it.
    SetAsyncWrites(FPath);
    FConnection = NewSqlConnection();
}

TTestFirebirdDatabase::TTestFirebirdDatabase(const QString &copyOf)
{
    if (!FDir.isValid())
        throw std::runtime_error("cannot create a temporary folder");
    FPath = QDir(FDir.path()).filePath(QStringLiteral("test.fdb"));
    // The copy brings along the schema, the rows and the write setting of the source, so none of
    // these is set up again.
    CopyDatabaseFile(copyOf, FPath);
    FConnection = NewSqlConnection();
}

QString PreparedDatabase(const QString &name, const std::function<void(TTestFirebirdDatabase &)> &fill)
{
    // Keyed by the test program's build: a new build of it prepares the database again.
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // The path and the modification time together identify the build, so two programs, or two
    // builds of one, never share a folder.
    const QByteArray key = (program.absoluteFilePath() + QString::number(program.lastModified().toMSecsSinceEpoch())).toUtf8();
    const QString folder = DatabaseCacheFolder(QStringLiteral("tarvik-prepared-") + name,
                                               QCryptographicHash::hash(key, QCryptographicHash::Sha256));
    return CachedDatabaseFile(QDir(folder).filePath(name + QStringLiteral(".fdb")), [&](const QString &building) {
        TTestFirebirdDatabase db;
        fill(db);
        // The main connection must be closed before the file is copied, so that the copy does not
        // miss pages the engine still holds. Connections that fill opened itself must be closed by
        // fill.
        db.SqlConnection().Close();
        if (!QFile::copy(db.Path(), building))
            throw std::runtime_error("cannot write the prepared database");
    });
}

TTestFirebirdDatabase::~TTestFirebirdDatabase()
{
    // The adapter holds a bare pointer to the connection, so it goes first. FDir, a member, is
    // destroyed after this body and removes the folder once the connection is gone.
    FAdapter.reset();
    FConnection.reset();
}

std::unique_ptr<TSqlConnection> TTestFirebirdDatabase::NewSqlConnection() const { return SqlConnectionTo(FPath); }

std::unique_ptr<TSqlConnection> TTestFirebirdDatabase::SqlConnectionTo(const QString &path)
{
    return FirebirdFileConnection(path);
}

IDBConnectionPtr TTestFirebirdDatabase::Connection()
{
    if (!FAdapter)
        FAdapter = std::make_shared<TFireDacConnectionAdapter>(FConnection.get());
    return FAdapter;
}

void TTestFirebirdDatabase::Exec(const QString &script)
{
    for (const QString &command : SplitSqlScript(script))
        TFireDacQuery::ExecuteRaw(*FConnection, command);
}
