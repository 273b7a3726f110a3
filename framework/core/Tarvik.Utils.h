#pragma once
// Small framework utilities: digit filters and padding of texts, trimming of the process's
// memory, GUID texts. The desktop has a larger TStringUtils of its own (UStringUtils).

#include <QString>
#include <QUuid>

namespace Tarvik {

class TStringUtils {
public:
    // The characters "0" to "9" of the text, in order.
    static QString getOnlyNumbers(const QString &Str);
    static bool HaveNumber(const QString &Str);
    // The text trimmed (characters up to the blank) and filled with Chr up to Count characters,
    // in front (lpad) or behind (rpad); a longer text comes back trimmed, not cut.
    static QString lpad(const QString &Str, int Count, QChar Chr);
    static QString rpad(const QString &Str, int Count, QChar Chr);
    // Trims every character up to the blank (control characters too) from both ends.
    static QString Trim(const QString &Str);
};

class TMemoryUtils {
public:
    // Gives unused heap memory back to the system and lets the application process its
    // pending events. Never fails.
    static void Clean();
};

class TUtilsHelper {
public:
    // The GUID as 36 lower-case characters without braces.
    static QString GuidToString(const QUuid &AGUID);
    // A new random GUID in the same form.
    static QString NewStringGuid36();
};

} // namespace Tarvik
