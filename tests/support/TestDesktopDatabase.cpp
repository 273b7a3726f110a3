/*
 * Builds the desktop schema from the entity mappings into a Firebird file and reads a database's
 * catalogue back as text that tests can compare. DesktopMapping comes first: both the schema and
 * the cache key are derived from it. DesktopDatabaseFile then builds the file through the shared
 * cache, and CopyDesktopDatabase gives each test a copy. FirebirdColumns and FirebirdSequences
 * work on any open connection, not just on these files.
 */
#include "TestDesktopDatabase.h"

#include "TestDatabaseCache.h"

#include "Entidades.Klv.h"
#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.Dialect.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

using namespace Tarvik;

std::shared_ptr<TMappingExplorer> DesktopMapping()
{
    // The static runs this once per process, even with several threads. The entities are
    // registered before the explorer is made from their model names, and every later call returns
    // the same explorer.
    static const std::shared_ptr<TMappingExplorer> explorer = [] {
        RegisterKlvEntities();
        RegisterSecurityEntities();
        RegisterLogEntities();
        auto made = std::make_shared<TMappingExplorer>(
            QStringList{QStringLiteral("Klv"), QStringLiteral("Security"), QStringLiteral("Log")},
            std::vector{&TEntityCatalog::Register<TParametroLogomarca>(), &TEntityCatalog::Register<TUsuarioProxyLogin>()},
            QStringLiteral("Desktop"));
        TMappingExplorer::SetDefault(made);
        return made;
    }();
    return explorer;
}

void CreateDesktopDatabase(const QString &file)
{
    TFirebirdDatabaseSpec spec;
    spec.Database = file;
    TFirebirdApi::CreateDatabase(spec);
    SetAsyncWrites(file);
    auto connection = FirebirdFileConnection(file);
    {
        // The adapter only borrows the connection, so this block ends its use before the
        // connection is closed.
        auto adapter = std::make_shared<TFireDacConnectionAdapter>(connection.get());
        TSchemaCreator(*DesktopMapping()).CreateSchema(adapter);
        CreateKlvSequences(adapter);
    }
    connection->Close();
}

QString DesktopDatabaseFile()
{
    // Built once per schema and build of the test program, in the shared cache of test databases.
    static const QString source = [] {
        const QFileInfo program(QCoreApplication::applicationFilePath());
        QCryptographicHash hash(QCryptographicHash::Sha256);
        // Hashing the DDL itself means that a changed mapping gives another folder, so a file with
        // an outdated schema is not picked up.
        hash.addData(TSchemaCreator(*DesktopMapping()).Statements(TSqlDialect::Firebird).join(QLatin1Char('\n')).toUtf8());
        hash.addData(program.absoluteFilePath().toUtf8());
        hash.addData(QByteArray::number(program.lastModified().toMSecsSinceEpoch()));
        const QString folder = DatabaseCacheFolder(QStringLiteral("tarvik-desktop-schema"), hash.result());
        // CreateDesktopDatabase receives the temporary path here, and the finished file is renamed
        // to desktop.fdb afterwards.
        return CachedDatabaseFile(QDir(folder).filePath(QStringLiteral("desktop.fdb")), CreateDesktopDatabase);
    }();
    return source;
}

void CopyDesktopDatabase(const QString &path) { CopyDatabaseFile(DesktopDatabaseFile(), path); }

QString FirebirdType(int type, int subType, int precision, int scale, int length)
{
    // Firebird keeps NUMERIC and DECIMAL in integer types, told apart by a sub-type or a scale,
    // and stores the scale as a negative number. Type 16 with sub-type 1, precision 15 and scale
    // -2 gives "NUMERIC(15,2)", while type 16 with both at 0 falls through to "BIGINT". A DECIMAL
    // column is also written as NUMERIC.
    const bool exact = (type == 7 || type == 8 || type == 16) && (subType != 0 || scale != 0);
    if (exact)
        return QStringLiteral("NUMERIC(%1,%2)").arg(precision).arg(-scale);
    switch (type) {
    case 7:
        return QStringLiteral("SMALLINT");
    case 8:
        return QStringLiteral("INTEGER");
    case 16:
        return QStringLiteral("BIGINT");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 14:
        return QStringLiteral("CHAR(%1)").arg(length);
    case 23:
        return QStringLiteral("BOOLEAN");
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(length);
    case 261:
        return subType == 1 ? QStringLiteral("BLOB SUB_TYPE TEXT") : QStringLiteral("BLOB");
    }
    // A type not listed above keeps its number in the text, so it still shows up in a comparison
    // instead of raising.
    return QStringLiteral("TYPE %1").arg(type);
}

std::map<QString, QString> FirebirdColumns(const IDBConnectionPtr &connection)
{
    IQueryPtr query = TFireDacQuery::New(connection);
    // System tables are left out by their flag, and views by having a RDB$VIEW_BLR. The length is
    // read in characters rather than bytes, so a VARCHAR(20) in UTF8 is reported as 20 and not 80.
    query->SQL() << QStringLiteral(
        "SELECT R.RDB$RELATION_NAME, R.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, F.RDB$FIELD_PRECISION, "
        "F.RDB$FIELD_SCALE, F.RDB$CHARACTER_LENGTH, R.RDB$NULL_FLAG "
        "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
        "JOIN RDB$RELATIONS T ON T.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
        "WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 AND T.RDB$VIEW_BLR IS NULL");
    query->Open();
    std::map<QString, QString> columns;
    for (TDataSet &data = query->getDataset(); !data.Eof(); data.Next()) {
        const TFields &f = data.Fields();
        // Catalogue names can come padded with blanks, which would otherwise end up inside the
        // key. The map sorts by this key, so the order of the rows does not matter.
        columns[f[0].AsString().trimmed() + QLatin1Char('.') + f[1].AsString().trimmed()] =
            FirebirdType(f[2].AsInteger(), f[3].AsInteger(), f[4].AsInteger(), f[5].AsInteger(), f[6].AsInteger()) +
            (f[7].AsInteger() == 1 ? QStringLiteral(" NOT NULL") : QStringLiteral(" NULL"));
    }
    return columns;
}

QStringList FirebirdSequences(const IDBConnectionPtr &connection)
{
    IQueryPtr query = TFireDacQuery::New(connection);
    // A null system flag counts as 0, so such sequences are listed as the user's own.
    query->SQL() << QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0");
    query->Open();
    QStringList sequences;
    for (TDataSet &data = query->getDataset(); !data.Eof(); data.Next())
        sequences << data.Fields()[0].AsString().trimmed();
    return sequences;
}
