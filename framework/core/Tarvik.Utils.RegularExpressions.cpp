#include "Tarvik.Utils.RegularExpressions.h"

#include "Tarvik.Exceptions.h"

#include <QRegularExpression>

namespace Tarvik {

namespace {

QRegularExpression compile(const QString &pattern)
{
    QRegularExpression expression(pattern);
    if (!expression.isValid())
        throw ETarvikCoreException(QStringLiteral("Expressão regular inválida (posição %1): %2")
                                       .arg(expression.patternErrorOffset())
                                       .arg(expression.errorString()));
    return expression;
}

// The whole input, to its very end: "$" alone would also accept a final line feed.
QRegularExpression wholeInput(const QString &pattern)
{
    return compile(QRegularExpression::anchoredPattern(pattern));
}

} // namespace

bool TRegularExpressionsUtils::IsMatch(const QString &AExpr, const QString &AInput)
{
    // Empty matches do not count: look for a non-empty one among all matches.
    QRegularExpressionMatchIterator matches = compile(AExpr).globalMatch(AInput);
    while (matches.hasNext()) {
        if (matches.next().capturedLength() > 0)
            return true;
    }
    return false;
}

bool TRegularExpressionsUtils::IsEmail(const QString &AEmail)
{
    static const QRegularExpression email = wholeInput(QStringLiteral("^[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+$"));
    return email.match(AEmail).hasMatch();
}

bool TRegularExpressionsUtils::IsUsername(const QString &AUsername)
{
    static const QRegularExpression username = wholeInput(QStringLiteral("^[a-z0-9_-]{6,20}$"));
    return username.match(AUsername).hasMatch();
}

} // namespace Tarvik
