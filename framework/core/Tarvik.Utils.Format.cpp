/*
 * Turns numbers, dates and masked values into text, and text back into numbers and dates, by
 * settings fixed in the code. FormatFloat picks a section of its pattern, rounds the value as a
 * TDecimal to that section's decimals and lets the parsed section render the digits. The
 * FormatDateTime overloads share one pattern walker, which calls itself for the tokens that stand
 * for a whole stored format. FormatMaskText first lists the mask's positions, then fills them from
 * the value. Each Try function reports failure by its result, and its throwing partner turns that
 * into EConvertError. The number patterns kept by each thread are the only state that changes
 * between calls.
 */
#include "Tarvik.Utils.Format.h"

#include "Tarvik.Utils.Decimal.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace Tarvik {

const TFormatSettings &FormatSettings()
{
    // The values are matched to the fields of TFormatSettings by position alone. Two neighbours of
    // the same type, such as the short and long formats, can be swapped without a compile error,
    // so keep the order of the struct.
    static const TFormatSettings settings{
        QLatin1Char('.'),
        QLatin1Char(','),
        2,
        QLatin1Char('/'),
        QLatin1Char(':'),
        QStringLiteral("dd/mm/yyyy"),
        QStringLiteral("dddd, d' de 'mmmm' de 'yyyy"),
        QStringLiteral("hh:mm"),
        QStringLiteral("hh:mm:ss"),
        QStringLiteral("AM"),
        QStringLiteral("PM"),
        {QStringLiteral("jan"), QStringLiteral("fev"), QStringLiteral("mar"), QStringLiteral("abr"),
         QStringLiteral("mai"), QStringLiteral("jun"), QStringLiteral("jul"), QStringLiteral("ago"),
         QStringLiteral("set"), QStringLiteral("out"), QStringLiteral("nov"), QStringLiteral("dez")},
        {QStringLiteral("janeiro"), QStringLiteral("fevereiro"), QStringLiteral("março"), QStringLiteral("abril"),
         QStringLiteral("maio"), QStringLiteral("junho"), QStringLiteral("julho"), QStringLiteral("agosto"),
         QStringLiteral("setembro"), QStringLiteral("outubro"), QStringLiteral("novembro"),
         QStringLiteral("dezembro")},
        {QStringLiteral("dom"), QStringLiteral("seg"), QStringLiteral("ter"), QStringLiteral("qua"),
         QStringLiteral("qui"), QStringLiteral("sex"), QStringLiteral("sáb")},
        {QStringLiteral("domingo"), QStringLiteral("segunda-feira"), QStringLiteral("terça-feira"),
         QStringLiteral("quarta-feira"), QStringLiteral("quinta-feira"), QStringLiteral("sexta-feira"),
         QStringLiteral("sábado")},
    };
    return settings;
}

// ---------------------------------------------------------------------------------------------
// Numbers

namespace {

bool isQuote(QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('\''); }

// Splits a number pattern at the ";" that lie outside quotes.
QStringList numberSections(const QString &pattern)
{
    // There is always at least one section, even for an empty pattern, so index 0 can be used
    // without a check.
    QStringList sections{QString()};
    // A null quote means outside quotes. Otherwise it holds the character that opened the text,
    // and only that same character closes it, so "'" may stand inside double quotes.
    QChar quote;
    for (QChar c : pattern) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << QString();
            continue;
        }
        // The quotes stay in the section text, because TNumberPattern needs them to tell literals
        // from placeholders.
        sections.last() += c;
    }
    return sections;
}

// One section of a number pattern, read into the pieces the output is built from.
struct TNumberPattern {
    enum class Kind { Literal, Digit, Point };
    struct Piece {
        Kind kind;
        QString text;     // literal text
        bool zero = false; // "0" rather than "#"
    };
    // Kept in pattern order, so literals between placeholders come out at their place: "00-00"
    // shows 1234 as "12-34".
    std::vector<Piece> pieces;
    int integerPlaceholders = 0;
    int forcedIntegerDigits = 0;
    int maxDecimals = 0;
    int minDecimals = 0;
    bool grouping = false;

    explicit TNumberPattern(const QString &section)
    {
        // Placeholders before the first "." count as integer digits, those after it as decimals.
        bool afterPoint = false;
        int firstIntegerZero = -1;
        QChar quote;
        // Neighbouring literal characters are joined into one piece. The quote marks themselves
        // never get here, so they do not show.
        auto literal = [this](QChar c) {
            if (pieces.empty() || pieces.back().kind != Kind::Literal)
                pieces.push_back({Kind::Literal, QString()});
            pieces.back().text += c;
        };
        for (QChar c : section) {
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
                else
                    literal(c);
            } else if (isQuote(c)) {
                quote = c;
            } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
                const bool zero = c == QLatin1Char('0');
                pieces.push_back({Kind::Digit, QString(), zero});
                if (afterPoint) {
                    ++maxDecimals;
                    // Ends as the position of the last "0" after the point: "0.0#" gives at least
                    // 1 and at most 2 decimals, while "0.#0" always gives 2.
                    if (zero)
                        minDecimals = maxDecimals;
                } else {
                    if (zero && firstIntegerZero < 0)
                        firstIntegerZero = integerPlaceholders;
                    ++integerPlaceholders;
                }
            } else if (c == QLatin1Char('.')) {
                if (!afterPoint)
                    pieces.push_back({Kind::Point, QString()});
                afterPoint = true; // later points are ignored
            } else if (c == QLatin1Char(',')) {
                if (!afterPoint)
                    grouping = true;
            } else {
                literal(c);
            }
        }
        // From the first "0" on, every integer place must show a digit, even where a "#" follows:
        // "##0" forces 1 digit, "0##" forces 3.
        forcedIntegerDigits = firstIntegerZero < 0 ? 0 : integerPlaceholders - firstIntegerZero;
    }

    // The absolute value of `value`, already rounded to maxDecimals.
    QString render(const TDecimal &value) const
    {
        const TFormatSettings &fs = FormatSettings();
        // A value below one may have no integer digits here. The padding then supplies the zero if
        // the pattern forces one, so 0.5 gives "0,5" with "0.0" but ",5" with "#.0".
        QString integer = value.IntegerDigits();
        if (integer.size() < forcedIntegerDigits)
            integer = QString(forcedIntegerDigits - integer.size(), QLatin1Char('0')) + integer;
        QString fraction = value.FractionDigits(maxDecimals);
        int shownDecimals = maxDecimals;
        // Drops trailing zeros that fall on "#" places, down to minDecimals. Indexing by
        // shownDecimals relies on the fraction having exactly maxDecimals characters.
        while (shownDecimals > minDecimals && fraction[shownDecimals - 1] == QLatin1Char('0'))
            --shownDecimals;

        const int count = integer.size();
        // Negative when the number has more digits than the pattern has places. With "#,0" and
        // 1234567 there are 2 places for 7 digits, so the offset is -5.
        const int offset = integerPlaceholders - count; // placeholders left without a digit
        QString out;
        auto putIntegerDigit = [&](int index) {
            out += integer[index];
            // Groups are counted from the right: a separator follows a digit when 3, 6, 9 and so
            // on are still to come, so 1234567 breaks after index 0 and index 3.
            const int remaining = count - 1 - index;
            if (grouping && remaining > 0 && remaining % 3 == 0)
                out += fs.ThousandSeparator;
        };

        int integerSlot = 0;
        int fractionSlot = 0;
        bool afterPoint = false;
        for (const Piece &piece : pieces) {
            switch (piece.kind) {
            case Kind::Literal:
                out += piece.text;
                break;
            case Kind::Point:
                afterPoint = true;
                // A pattern without integer placeholders (".00") still shows the integer digits.
                if (integerPlaceholders == 0)
                    for (int i = 0; i < count; ++i)
                        putIntegerDigit(i);
                // The separator goes when no decimals are left to show: "#,0.##" gives "5" for 5,
                // not "5,".
                if (shownDecimals > 0)
                    out += fs.DecimalSeparator;
                break;
            case Kind::Digit:
                if (afterPoint) {
                    if (fractionSlot < shownDecimals)
                        out += fraction[fractionSlot];
                    ++fractionSlot;
                } else {
                    // The first placeholder takes every digit the pattern has no room for.
                    if (integerSlot == 0 && offset < 0) {
                        // With an offset of -5 this writes indexes 0 to 5, and the second
                        // placeholder goes on at 1 + 5 = 6, the last digit.
                        for (int i = 0; i <= -offset; ++i)
                            putIntegerDigit(i);
                    } else if (integerSlot - offset >= 0) {
                        // Places to the left of the number show nothing: "##0" with 5 has an
                        // offset of 2, so only the third placeholder writes a digit.
                        putIntegerDigit(integerSlot - offset);
                    }
                    ++integerSlot;
                }
                break;
            }
        }
        return out;
    }
};

// A number pattern's sections read into their pieces. Kept for the patterns a thread used last:
// a report formats row after row with the same few.
struct TNumberSections {
    QString Pattern;
    QStringList Texts;
    std::vector<TNumberPattern> Pieces;
};

// The reference points into the thread's list, and the next call on the same thread may clear or
// move that list. Finish with the result before asking for another pattern.
const TNumberSections &numberPattern(const QString &pattern)
{
    // One list for each thread, so it needs no lock.
    thread_local std::vector<TNumberSections> recent;
    for (const TNumberSections &known : recent)
        if (known.Pattern == pattern)
            return known;
    // The seventeenth different pattern empties the whole list rather than pushing out one entry,
    // which keeps the linear search short and the memory bounded.
    if (recent.size() >= 16)
        recent.clear();
    TNumberSections read{pattern, numberSections(pattern), {}};
    // Pieces and Texts run in parallel: the same index means the same section in both.
    for (const QString &section : read.Texts)
        read.Pieces.emplace_back(section);
    recent.push_back(std::move(read));
    return recent.back();
}

} // namespace

QString FloatToStr(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    const TDecimal d = TDecimal::FromDouble(value);
    if (d.IsZero())
        return QStringLiteral("0");

    const QChar decimalSeparator = FormatSettings().DecimalSeparator;
    const QString digits = d.Digits();
    const int point = d.PointPos();
    QString out = d.Negative() ? QStringLiteral("-") : QString();
    // The point position is the number of digits before the separator, zero or negative for values
    // below 0.1 or so. 0.00001 has position -4 and prints as "0,00001"; 0.000001 has -5 and prints
    // as "1E-6"; 1E15 has 16 and prints as "1E15".
    if (point <= TDecimal::SignificantDigits && point >= -4) {
        const QString integer = d.IntegerDigits();
        out += integer.isEmpty() ? QStringLiteral("0") : integer;
        const int decimals = static_cast<int>(digits.size()) - point;
        if (decimals > 0)
            out += decimalSeparator + d.FractionDigits(decimals);
    } else {
        // One digit stands before the separator, so the exponent is one less than the point
        // position.
        out += digits[0];
        if (digits.size() > 1)
            out += decimalSeparator + digits.mid(1);
        out += QLatin1Char('E') + QString::number(point - 1);
    }
    return out;
}

// The section is chosen by the sign of the exact value and then checked again after rounding. With
// "#,0.00;(#,0.00)", -1234.5 takes the second section and gives "(1.234,50)"; with "#,0.00" alone
// it gives "-1.234,50".
QString FormatFloat(const QString &pattern, double value)
{
    if (!std::isfinite(value) || pattern.isEmpty())
        return FloatToStr(value);

    const TNumberSections &sections = numberPattern(pattern);
    // A section that is absent or empty falls back to the first, so "0.00;;" treats negative and
    // zero values by "0.00".
    auto sectionOr0 = [&sections](int index) {
        return index < sections.Texts.size() && !sections.Texts[index].isEmpty() ? index : 0;
    };

    const TDecimal exact = TDecimal::FromDouble(value);
    int section = sectionOr0(exact.IsZero() ? 2 : (exact.Negative() ? 1 : 0));
    const TNumberPattern *format = &sections.Pieces[section];
    TDecimal rounded = exact.Rounded(format->maxDecimals, TRoundMode::HalfAwayFromZero);
    if (rounded.IsZero() && section != sectionOr0(2)) {
        // Rounded to nothing: shown as zero, by the zero section when there is one.
        section = sectionOr0(2);
        format = &sections.Pieces[section];
        // Rounded again from the exact value, because the section now in use may have another
        // number of decimals.
        rounded = exact.Rounded(format->maxDecimals, TRoundMode::HalfAwayFromZero);
    }

    // A negative value takes a sign only where no section of its own was written for it.
    const bool sign = rounded.Negative() && !rounded.IsZero() && section == 0;
    return (sign ? QStringLiteral("-") : QString()) + format->render(rounded);
}

// ---------------------------------------------------------------------------------------------
// Dates and times

namespace {

QString padded(int number, int width) { return QString::number(number).rightJustified(width, QLatin1Char('0')); }

// A day or month by the length of its letter run: 1 the number, 2 two digits, 3 the short
// name, 4 or more the long name.
QString numberOrName(int count, int number, const QString &shortName, const QString &longName)
{
    switch (count) {
    case 1:
        return QString::number(number);
    case 2:
        return padded(number, 2);
    case 3:
        return shortName;
    default:
        return longName;
    }
}

// Whether an am/pm marker follows in the pattern (outside quotes): then hours count to 12.
bool twelveHourClock(const QString &pattern, int from)
{
    // Tracks quotes as the pattern walker does, so that an "am/pm" inside quoted text does not
    // change the clock.
    QChar quote;
    for (int i = from; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (isQuote(c)) {
            quote = c;
        } else if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0
                   || pattern.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0
                   || pattern.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Takes the pattern as runs of one repeated character, the run's length choosing the form. The
// tokens ddddd, dddddd, t and c call this function again with a stored format, so those formats
// must not hold the same tokens, or the calls would never end.
void appendDateTime(QString &out, const QString &pattern, const QDate &date, const QTime &time)
{
    const TFormatSettings &fs = FormatSettings();
    QChar lastToken;
    int i = 0;
    while (i < pattern.size()) {
        const QChar start = pattern[i];
        int count = 1;
        while (i + count < pattern.size() && pattern[i + count] == start)
            ++count;
        QChar token = start.toUpper();
        if (token.isLetter() && token.unicode() < 128) {
            // Only letters change lastToken, so the ":" in "hh:mm" does not hide the hour. The
            // minutes are then remembered as "N", so a further "mm" is the month again.
            if (token == QLatin1Char('M') && lastToken == QLatin1Char('H'))
                token = QLatin1Char('N');
            lastToken = token;
        }

        switch (token.unicode()) {
        case 'Y':
            out += count <= 2 ? padded(date.year() % 100, 2) : padded(date.year(), 4);
            break;
        case 'M':
            out += numberOrName(count, date.month(), fs.ShortMonthNames[date.month() - 1],
                                fs.LongMonthNames[date.month() - 1]);
            break;
        case 'D':
            // Qt numbers the days from Monday as 1 to Sunday as 7; the remainder by 7 moves Sunday
            // to 0, where the name lists start.
            if (count <= 4)
                out += numberOrName(count, date.day(), fs.ShortDayNames[date.dayOfWeek() % 7],
                                    fs.LongDayNames[date.dayOfWeek() % 7]);
            else if (count == 5)
                appendDateTime(out, fs.ShortDateFormat, date, time);
            else
                appendDateTime(out, fs.LongDateFormat, date, time);
            break;
        case 'H': {
            int hour = time.hour();
            // Looks only ahead of this hour run. "hh:nn am/pm" shows 13:05 as "01:05 pm".
            if (twelveHourClock(pattern, i + count)) {
                // Both midnight and noon leave 0 here and are shown as 12.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            out += count == 1 ? QString::number(hour) : padded(hour, 2);
            break;
        }
        case 'N':
            out += count == 1 ? QString::number(time.minute()) : padded(time.minute(), 2);
            break;
        case 'S':
            out += count == 1 ? QString::number(time.second()) : padded(time.second(), 2);
            break;
        case 'Z':
            out += count >= 3 ? padded(time.msec(), 3) : QString::number(time.msec());
            break;
        case 'T':
            appendDateTime(out, count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, date, time);
            break;
        case 'C':
            appendDateTime(out, fs.ShortDateFormat, date, time);
            // At exactly midnight only the date is written, which is also what a plain QDate
            // gives, since its overload passes 00:00.
            if (time != QTime(0, 0)) {
                out += QLatin1Char(' ');
                appendDateTime(out, fs.LongTimeFormat, date, time);
            }
            break;
        // The marker is matched from the pattern text, not from the run length. "ampm" writes the
        // strings of the settings, while "am/pm" and "a/p" copy their own letters and so keep the
        // case typed in the pattern.
        case 'A': {
            const bool pm = time.hour() >= 12;
            const QString rest = pattern.mid(i);
            if (rest.startsWith(QLatin1String("ampm"), Qt::CaseInsensitive)) {
                out += pm ? fs.TimePMString : fs.TimeAMString;
                i += 4;
            } else if (rest.startsWith(QLatin1String("am/pm"), Qt::CaseInsensitive)) {
                out += pm ? rest.mid(3, 2) : rest.mid(0, 2);
                i += 5;
            } else if (rest.startsWith(QLatin1String("a/p"), Qt::CaseInsensitive)) {
                out += pm ? rest.mid(2, 1) : rest.mid(0, 1);
                i += 3;
            } else {
                out += start;
                i += 1;
            }
            // This branch has already moved past what it used, so it must skip the step by count
            // at the end of the loop.
            continue;
        }
        case '"':
        case '\'': {
            // Searches from the very next character, whatever the run length, so a doubled quote
            // is an empty text. Without a closing quote the text runs to the end of the pattern.
            const int close = pattern.indexOf(start, i + 1);
            const int end = close < 0 ? pattern.size() : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        case '/':
            out += QString(count, fs.DateSeparator);
            break;
        case ':':
            out += QString(count, fs.TimeSeparator);
            break;
        default:
            out += QString(count, start);
            break;
        }
        i += count;
    }
}

// The day the date-time count starts from, for values that carry only a time.
const QDate &zeroDate()
{
    static const QDate date(1899, 12, 30);
    return date;
}

} // namespace

QString FormatDateTime(const QString &pattern, const QDateTime &value)
{
    if (!value.isValid())
        return {};
    QString out;
    appendDateTime(out, pattern, value.date(), value.time());
    return out;
}

QString FormatDateTime(const QString &pattern, const QDate &value)
{
    if (!value.isValid())
        return {};
    QString out;
    appendDateTime(out, pattern, value, QTime(0, 0));
    return out;
}

QString FormatDateTime(const QString &pattern, const QTime &value)
{
    if (!value.isValid())
        return {};
    QString out;
    appendDateTime(out, pattern, zeroDate(), value);
    return out;
}

// ---------------------------------------------------------------------------------------------
// Edit masks

namespace {

struct TMaskPosition {
    bool input;
    QChar literal;
    int caseMode; // -1 lower, 0 as typed, 1 upper
};

bool isMaskInput(QChar c)
{
    switch (c.unicode()) {
    case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': case '0': case '9': case '#':
        return true;
    default:
        return false;
    }
}

} // namespace

QString FormatMaskText(const QString &editMask, const QString &value)
{
    // Fields: mask ; keep-literals ; blank. A ";" escaped with "\" belongs to the mask.
    int maskEnd = editMask.size();
    {
        int fields = 0;
        // Read from the end, so that at most two fields are cut off and a third unescaped ";"
        // further left stays in the mask. For "!999.999.999-99;1;_" the mask ends before ";1".
        for (int i = editMask.size() - 1; i >= 0 && fields < 2; --i) {
            if (editMask[i] == QLatin1Char(';') && (i == 0 || editMask[i - 1] != QLatin1Char('\\'))) {
                maskEnd = i;
                ++fields;
            }
        }
    }

    std::vector<TMaskPosition> positions;
    bool leadingBlanks = false;
    int caseMode = 0;
    for (int i = 0; i < maskEnd; ++i) {
        const QChar c = editMask[i];
        if (c == QLatin1Char('!')) {
            leadingBlanks = true;
        } else if (c == QLatin1Char('<') && i + 1 < maskEnd && editMask[i + 1] == QLatin1Char('>')) {
            // "<>" has to be tested before "<" alone, or it would switch to lower case and then to
            // upper.
            caseMode = 0;
            ++i;
        } else if (c == QLatin1Char('<')) {
            caseMode = -1;
        } else if (c == QLatin1Char('>')) {
            caseMode = 1;
        } else if (c == QLatin1Char('\\') && i + 1 < maskEnd) {
            // The escaped character becomes a literal even where it is a mask code, so "\9" shows
            // a 9 and takes nothing from the value.
            positions.push_back({false, editMask[++i], 0});
        } else if (isMaskInput(c)) {
            positions.push_back({true, QChar(), caseMode});
        } else if (c == QLatin1Char('_')) {
            positions.push_back({false, QLatin1Char(' '), 0});
        } else {
            positions.push_back({false, c, 0});
        }
    }

    // The characters that fill the input positions.
    QString raw;
    int inputCount = 0;
    {
        int v = 0;
        for (const TMaskPosition &p : positions) {
            if (p.input) {
                ++inputCount;
                if (v < value.size())
                    raw += value[v++];
            } else if (v < value.size() && value[v] == p.literal) {
                ++v;
            }
        }
    }
    // Padding in front moves a short value to the right: "!999" shows "12" as " 12", while "999"
    // shows it as "12 ".
    if (leadingBlanks && raw.size() < inputCount)
        raw = QString(inputCount - raw.size(), QLatin1Char(' ')) + raw;

    QString out;
    int r = 0;
    for (const TMaskPosition &p : positions) {
        if (!p.input) {
            out += p.literal;
            continue;
        }
        QChar c = r < raw.size() ? raw[r] : QLatin1Char(' ');
        ++r;
        if (p.caseMode > 0)
            c = c.toUpper();
        else if (p.caseMode < 0)
            c = c.toLower();
        out += c;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// Conversions from text

bool TryStrToFloat(const QString &text, double &value)
{
    // Captures sign, integer part, decimals and exponent. A "." is taken only in complete groups
    // of three, so "1.234" is 1234 and "1.5" does not convert.
    static const QRegularExpression number(
        QStringLiteral("^([+-]?)(\\d{1,3}(?:\\.\\d{3})+|\\d*)(?:,(\\d*))?(?:[eE]([+-]?\\d+))?$"));
    const QRegularExpressionMatch m = number.match(text.trimmed());
    // Every part of the expression is optional, so a text without any digit before the exponent,
    // such as "", "-" or ",", has to be refused here.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return false;
    // Rebuilds the number with "." for decimals, the form from_chars reads: "1.234,56" becomes
    // "1234.56" and ",5" becomes "0.5".
    QString c = m.captured(1) + m.captured(2).remove(QLatin1Char('.'));
    if (m.captured(2).isEmpty())
        c += QLatin1Char('0');
    if (!m.captured(3).isEmpty())
        c += QLatin1Char('.') + m.captured(3);
    if (!m.captured(4).isEmpty())
        c += QLatin1Char('e') + m.captured(4);
    const std::string s = c.toStdString();
    // from_chars accepts a leading "-" but not a leading "+".
    const char *first = s.data() + (s[0] == '+' ? 1 : 0);
    const auto result = std::from_chars(first, s.data() + s.size(), value);
    // A number too large for a double comes back as a range error, and value then keeps what the
    // caller had in it.
    return result.ec == std::errc() && std::isfinite(value);
}

double StrToFloat(const QString &text)
{
    double value = 0;
    if (!TryStrToFloat(text, value))
        throw EConvertError(QStringLiteral("'%1' não é um número válido").arg(text));
    return value;
}

bool TryStrToDate(const QString &text, QDate &value)
{
    const QStringList parts = text.trimmed().split(FormatSettings().DateSeparator);
    if (parts.size() < 2 || parts.size() > 3)
        return false;
    // Day, month and year in the order typed. The year set here remains when only two parts are
    // given, so "29/2" is valid only in a leap year.
    int numbers[3] = {0, 0, QDate::currentDate().year()};
    for (int i = 0; i < parts.size(); ++i) {
        const QString part = parts[i].trimmed();
        static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
        if (!digits.match(part).hasMatch())
            return false;
        numbers[i] = part.toInt();
        if (i == 2 && part.size() <= 2) {
            // Two-digit years fall within the fifty years before today or after.
            const int windowStart = QDate::currentDate().year() - 50;
            // Puts the year in the century where the window starts, then moves it on by 100 if it
            // falls before the window. If today were in 2024 the window would start at 1974: "80"
            // gives 1980, and "30" gives 1930, then 2030.
            numbers[2] += windowStart / 100 * 100;
            if (numbers[2] < windowStart)
                numbers[2] += 100;
        }
    }
    // QDate checks the calendar, so "31/02/2020" fails here, and the caller's value is left as it
    // was.
    const QDate date(numbers[2], numbers[1], numbers[0]);
    if (!date.isValid())
        return false;
    value = date;
    return true;
}

QDate StrToDate(const QString &text)
{
    QDate date;
    if (!TryStrToDate(text, date))
        throw EConvertError(QStringLiteral("'%1' não é uma data válida").arg(text));
    return date;
}

int64_t StrToInt(const QString &text)
{
    bool ok = false;
    const QString trimmed = text.trimmed();
    // A number outside the 64-bit range clears ok just as stray characters do, so it raises the
    // error instead of being cut short.
    const qlonglong value = trimmed.toLongLong(&ok, 10);
    if (!ok || trimmed.isEmpty())
        throw EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(text));
    return value;
}

} // namespace Tarvik
