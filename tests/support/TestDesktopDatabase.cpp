#include "TestDesktopDatabase.h"

#include "Entidades.Klv.h"
#include "Entidades.Log.h"
#include "Entidades.Security.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.Dialect.h"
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

namespace {

void createDesktopDatabase(const QString &file)
{
    TFirebirdDatabaseSpec spec;
    spec.Database = file;
    TFirebirdApi::CreateDatabase(spec);
    TSqlConnection connection;
    connection.SetParam(QStringLiteral("DriverID"), QStringLiteral("FB"));
    connection.SetParam(QStringLiteral("Database"), file);
    connection.SetParam(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    connection.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
    {
        auto adapter = std::make_shared<TFireDacConnectionAdapter>(&connection);
        TSchemaCreator(*DesktopMapping()).CreateSchema(adapter);
        CreateKlvSequences(adapter);
    }
    connection.Close();
}

// The template beside the test program, named after the schema and the program's build, so that
// the test processes of one run make it once and a rebuild makes it again.
QString templatePath()
{
    const QFileInfo program(QCoreApplication::applicationFilePath());
    QCryptographicHash hash(QCryptographicHash::Md5);
    hash.addData(TSchemaCreator(*DesktopMapping()).Statements(TSqlDialect::Firebird).join(QLatin1Char('\n')).toUtf8());
    hash.addData(program.filePath().toUtf8());
    hash.addData(QByteArray::number(program.lastModified().toMSecsSinceEpoch()));
    const QString name = QStringLiteral("desktop-schema-") + QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".fdb");
    const QDir folder = program.absoluteDir();
    const QString path = folder.filePath(name);
    if (QFile::exists(path))
        return path;
    for (const QString &stale : folder.entryList({QStringLiteral("desktop-schema-*.fdb")}, QDir::Files))
        QFile::remove(folder.filePath(stale));
    const QString building = path + QStringLiteral(".") + QString::number(QCoreApplication::applicationPid());
    QFile::remove(building);
    createDesktopDatabase(building);
    if (!QFile::rename(building, path)) // another test process finished first
        QFile::remove(building);
    return path;
}

} // namespace

void CopyDesktopDatabase(const QString &path)
{
    static const QString source = templatePath();
    if (!QFile::copy(source, path))
        throw std::runtime_error("cannot copy the desktop database");
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
