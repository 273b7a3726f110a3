/*
 * Filters digits, trims texts and pads them to a width. Both padding methods trim first, so blanks
 * around the text do not count toward the width.
 */
#include "Tarvik.Utils.h"

#include <algorithm>

namespace Tarvik {

namespace {

// Accepts ASCII digits only; QChar::isDigit would also accept the digits of other scripts.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

} // namespace

QString TStringUtils::getOnlyNumbers(const QString &Str)
{
    QString digits;
    digits.reserve(Str.size());
    for (QChar c : Str)
        if (isDigit(c))
            digits += c;
    return digits;
}

bool TStringUtils::HaveNumber(const QString &Str) { return std::any_of(Str.begin(), Str.end(), isDigit); }

QString TStringUtils::Trim(const QString &Str)
{
    qsizetype first = 0;
    qsizetype last = Str.size();
    while (first < last && Str[first].unicode() <= ' ')
        ++first;
    while (last > first && Str[last - 1].unicode() <= ' ')
        --last;
    return Str.mid(first, last - first);
}

QString TStringUtils::lpad(const QString &Str, int Count, QChar Chr)
{
    const QString trimmed = Trim(Str);
    // lpad(" 7 ", 3, '0') trims to "7" and puts two zeros in front: "007". A zero or negative
    // Count returns the trimmed text, so the fill length is always positive.
    return trimmed.size() >= Count ? trimmed : QString(Count - trimmed.size(), Chr) + trimmed;
}

QString TStringUtils::rpad(const QString &Str, int Count, QChar Chr)
{
    const QString trimmed = Trim(Str);
    return trimmed.size() >= Count ? trimmed : trimmed + QString(Count - trimmed.size(), Chr);
}

} // namespace Tarvik
