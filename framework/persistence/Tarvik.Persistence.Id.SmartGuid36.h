#pragma once
// Keys of 36-character text: a GUID whose first twelve hexadecimal digits are the local time in
// milliseconds, so that keys sort by creation time.

#include <QDateTime>
#include <QString>

namespace Tarvik {

class TSmartGuid36Generator {
public:
    // Lower-case 8-4-4-4-12 text without braces.
    static QString NewId();
    static QString NewId(const QDateTime &localNow);
};

} // namespace Tarvik
