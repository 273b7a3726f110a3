#pragma once
// Regular-expression checks of user input.

#include <QString>

namespace Tarvik {

class TRegularExpressionsUtils {
public:
    // True when AExpr (PCRE, case-sensitive) has a non-empty match anywhere in AInput.
    // An invalid expression raises ETarvikCoreException with the engine's error.
    static bool IsMatch(const QString &AExpr, const QString &AInput);
    // The whole text must be an e-mail address / a user name: a trailing line feed fails.
    static bool IsEmail(const QString &AEmail);
    static bool IsUsername(const QString &AUsername);
};

} // namespace Tarvik
