#pragma once
// TMemoryUtils and TUtilsHelper: the memory trim, the GUID texts and the install folder.

#include <QString>
#include <QUuid>

namespace Tarvik {

class TMemoryUtils {
public:
    // Gives the process's free heap pages back to the system, then lets the application handle
    // its pending events. Never fails.
    static void Clean();
};

class TUtilsHelper {
public:
    // The standard text of the GUID, lower case, without braces (36 characters).
    static QString GuidToString(const QUuid &AGUID);
    // A new random GUID as such a text.
    static QString NewStringGuid36();

    // The folder of the program's companion files (configuration, backups, error report), with a
    // trailing "/": the executable's folder, or the folder the environment variable TARVIK_HOME
    // names (tests, packaged installs).
    static QString InstallFolder();
    // A file of that folder.
    static QString InstallFilePath(const QString &AFileName);
    // The folder with a trailing "/" (added when missing).
    static QString WithTrailingSlash(const QString &AFolder);
};

} // namespace Tarvik
