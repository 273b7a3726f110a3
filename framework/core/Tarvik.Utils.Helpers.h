#pragma once
// TMemoryUtils and TUtilsHelper: the memory trim and the GUID texts of the framework.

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
};

} // namespace Tarvik
