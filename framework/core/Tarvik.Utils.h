#pragma once
// Small framework utilities: digit filters and padding of texts; the memory trim and GUID
// texts (TMemoryUtils, TUtilsHelper) come with it from Tarvik.Utils.Helpers. The desktop has a
// larger TStringUtils of its own (UStringUtils).

#include "Tarvik.Utils.Helpers.h"

#include <QString>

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

} // namespace Tarvik
