#pragma once
// Display and conversion of numbers, dates and masked texts, always with the Brazilian
// settings whatever the machine's locale: "." groups thousands, "," separates decimals,
// dates are dd/mm/yyyy with Portuguese month and day names.
//
// The patterns are the ones stored in forms, grids and report templates:
//   numbers    "#,0.00", ",0.00", "000000", "##0.00 %", "R$ ,0.00", "#,0.##", "pos;neg;zero"
//   dates      "dd/mm/yyyy", "hh:mm", "HH:nn\"h\"", "yyyy-mm-dd_HH-nn-ss", "dd 'de' mmmm 'de' yyyy"
//   edit masks "99.999.999/9999-99;0", "!999.999.999-99;1;_", "\(99\)\ 99999\-9999;1;_"
// Every form, grid and report formats through here; nothing else formats by hand.

#include "Tarvik.Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

namespace Tarvik {

// A text that does not convert to the number or date asked for.
TARVIK_EXCEPTION(EConvertError, Exception)

struct TFormatSettings {
    QChar ThousandSeparator;
    QChar DecimalSeparator;
    int CurrencyDecimals;
    QChar DateSeparator;
    QChar TimeSeparator;
    QString ShortDateFormat;
    QString LongDateFormat;
    QString ShortTimeFormat;
    QString LongTimeFormat;
    QString TimeAMString;
    QString TimePMString;
    QStringList ShortMonthNames; // january first
    QStringList LongMonthNames;
    QStringList ShortDayNames;   // sunday first
    QStringList LongDayNames;
};

// The process's one set of settings (Brazilian).
const TFormatSettings &FormatSettings();

// Number by a pattern: "0" digit or zero, "#" digit if any, first "." the decimal separator,
// any "," in the integer part asks for thousands groups, quoted text and other characters are
// copied; up to three sections "positive;negative;zero". The value is rounded half away from
// zero at the pattern's decimals. An empty pattern gives FloatToStr.
QString FormatFloat(const QString &pattern, double value);
// The shortest text of the value with 15 significant digits ("1,5", "1E20").
QString FloatToStr(double value);

// Date and time by a pattern: d dd ddd dddd ddddd dddddd, m mm mmm mmmm (minutes right after
// an hour), yy yyyy, h hh, n nn, s ss, z zzz, t tt, c, am/pm a/p ampm, "/" ":", quoted text.
// An invalid (null) value gives the empty text.
QString FormatDateTime(const QString &pattern, const QDateTime &value);
QString FormatDateTime(const QString &pattern, const QDate &value);
QString FormatDateTime(const QString &pattern, const QTime &value);

// An edit mask applied to a value: the value's characters fill the mask's input positions in
// order and the mask's literals are put in between (a value that already holds a literal at its
// place keeps it once). Missing characters show as blanks, at the start with "!".
QString FormatMaskText(const QString &editMask, const QString &value);

// Text to number with "," for decimals and optional "." thousands groups ("1.234,56").
bool TryStrToFloat(const QString &text, double &value);
double StrToFloat(const QString &text);
// Text in the short date format ("dd/mm/yyyy"; a two-digit year falls within 50 years of
// today, a missing year is this year).
bool TryStrToDate(const QString &text, QDate &value);
QDate StrToDate(const QString &text);
// Decimal integer (optional sign); raises EConvertError.
int64_t StrToInt(const QString &text);

} // namespace Tarvik
