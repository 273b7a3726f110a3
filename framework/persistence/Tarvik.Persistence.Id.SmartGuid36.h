#pragma once
// Text keys of 36 characters that sort by creation time: a random (version 4) GUID whose first
// twelve hexadecimal digits are replaced by a millisecond count of the local clock.

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace Tarvik {

class TSmartGuid36Generator {
public:
    // A new key for an entity being saved (the entity and the connection are not consulted).
    QVariant GenerateId() const;
    // The key for the given local time: lower case, groups 8-4-4-4-12, no braces.
    static QString NewKey(const QDateTime &ALocalNow);
};

} // namespace Tarvik
