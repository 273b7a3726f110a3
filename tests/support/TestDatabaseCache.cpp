/*
 * Keeps built database files in folders under the system's temporary folder and hands out their
 * paths. DatabaseCacheFolder picks the folder from a key, and CachedDatabaseFile builds the file
 * there under a lock if it is missing. The remaining functions copy such a file, change its write
 * setting or connect to it.
 */
#include "TestDatabaseCache.h"

#include "Tarvik.Persistence.Firebird.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>

#include <cstdio>
#include <stdexcept>

QString DatabaseCacheFolder(const QString &AKind, const QByteArray &AKey)
{
    const QDir root(QDir(QDir::tempPath()).filePath(AKind));
    // Sixteen hex digits are the first 8 bytes of the key, enough to tell builds apart in a short
    // folder name.
    const QString name = QString::fromLatin1(AKey.toHex().left(16));
    // Old folders are cleared out only when a new one is about to be made, so callers that find
    // theirs skip the scan.
    if (!root.exists(name)) {
        for (const QFileInfo &old : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
            if (old.lastModified().secsTo(QDateTime::currentDateTime()) > 24 * 3600)
                QDir(old.absoluteFilePath()).removeRecursively();
    }
    root.mkpath(name);
    return root.filePath(name);
}

QString CachedDatabaseFile(const QString &APath, const std::function<void(const QString &)> &ABuild)
{
    if (QFileInfo::exists(APath))
        return APath;
    // A builder that died leaves a stale lock, which the next one takes over.
    QLockFile lock(APath + QStringLiteral(".lock"));
    // Ten minutes in milliseconds. With Qt's default of 30 seconds, a waiting process could take
    // the lock from a slow build that is still running.
    lock.setStaleLockTime(10 * 60 * 1000);
    lock.lock();
    // Checked again under the lock, because another process may have built the file while this one
    // waited.
    if (QFileInfo::exists(APath))
        return APath;
    // The process id and a random number keep builders apart, and staying in the same folder lets
    // the rename work within one file system.
    const QString building =
        APath + QStringLiteral(".%1-%2").arg(QCoreApplication::applicationPid()).arg(QRandomGenerator::global()->generate());
    try {
        ABuild(building);
    } catch (...) {
        QFile::remove(building);
        throw;
    }
    // Atomic: a concurrent builder's file is replaced by an equal one.
    if (std::rename(QFile::encodeName(building).constData(), QFile::encodeName(APath).constData()) != 0) {
        QFile::remove(building);
        if (!QFileInfo::exists(APath))
            throw std::runtime_error("cannot store the built database");
    }
    return APath;
}

void CopyDatabaseFile(const QString &ASource, const QString &ATarget)
{
    // QFile::copy does not overwrite, so a target that already exists raises too.
    if (!QFile::copy(ASource, ATarget))
        throw std::runtime_error("cannot copy the test database");
    // The copy takes over the permissions of the source, which may be read-only.
    QFile(ATarget).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

void SetAsyncWrites(const QString &APath)
{
    Tarvik::TFirebirdDatabaseSpec spec;
    spec.Database = APath;
    Tarvik::TFirebirdApi::SetForcedWrites(spec, false);
}

std::unique_ptr<Tarvik::TSqlConnection> FirebirdFileConnection(const QString &APath)
{
    auto connection = std::make_unique<Tarvik::TSqlConnection>();
    connection->SetParam(QStringLiteral("DriverID"), Tarvik::DriverIdFirebird);
    connection->SetParam(QStringLiteral("Server"), QString());
    connection->SetParam(QStringLiteral("Port"), QStringLiteral("0"));
    connection->SetParam(QStringLiteral("Database"), APath);
    connection->SetParam(QStringLiteral("User_Name"), QStringLiteral("SYSDBA"));
    connection->SetParam(QStringLiteral("Password"), QString());
    connection->SetParam(QStringLiteral("Protocol"), QStringLiteral("TCPIP"));
    connection->SetParam(QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
    return connection;
}

std::unique_ptr<Tarvik::TSqlConnection> OpenFirebirdFile(const QString &APath)
{
    auto connection = FirebirdFileConnection(APath);
    connection->Open();
    return connection;
}
