/*
 * Trims the heap, formats GUID texts and works out the install folder. The folder is worked out
 * anew at each call, so a changed environment variable takes effect at once.
 */
#include "Tarvik.Utils.Helpers.h"

#include <QCoreApplication>
#include <QDir>

#include <malloc.h>

namespace Tarvik {

void TMemoryUtils::Clean()
{
    malloc_trim(0);
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

QString TUtilsHelper::GuidToString(const QUuid &AGUID)
{
    return AGUID.toString(QUuid::WithoutBraces).toLower();
}

QString TUtilsHelper::NewStringGuid36()
{
    return GuidToString(QUuid::createUuid());
}

QString TUtilsHelper::InstallFolder()
{
    QString folder = qEnvironmentVariable("TARVIK_HOME");
    // A variable set to an empty text counts as unset. applicationDirPath needs the application
    // object, hence the current folder without one.
    if (folder.isEmpty())
        folder = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    // cleanPath drops a final slash except at the root, so "/opt/x" becomes "/opt/x/" while "/"
    // stays "/".
    return WithTrailingSlash(QDir::cleanPath(QDir(folder).absolutePath()));
}

QString TUtilsHelper::WithTrailingSlash(const QString &AFolder)
{
    return AFolder.endsWith(QLatin1Char('/')) ? AFolder : AFolder + QLatin1Char('/');
}

QString TUtilsHelper::InstallFilePath(const QString &AFileName)
{
    return InstallFolder() + AFileName;
}

} // namespace Tarvik
