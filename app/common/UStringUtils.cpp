/*
 * Fills, recases, filters and lays out text without changing the argument. Filling, digit
 * extraction and the digit test go straight to Tarvik::TStringUtils, and the Preenche functions
 * reach it through the two fillers with a fixed character. Accent removal, stripping and best fit
 * walk the text one UTF-16 unit at a time by their own rules. The CPF and CNPJ layouts share one
 * routine that extracts the digits first, so a number already laid out can be passed again.
 */
#include "UStringUtils.h"

#include "Tarvik.Utils.h"

#include <QHash>

#include <initializer_list>
#include <utility>

// The members are named from the global namespace: Tarvik::TStringUtils shares the class's name,
// and a file compiled before this one in the same unit may have said `using namespace Tarvik`.
// (A return type written before "::TStringUtils" would read as its member, hence "auto ... ->".)
auto ::TStringUtils::lpad(const QString &Str, int qtd, QChar caractere) -> QString
{
    return Tarvik::TStringUtils::lpad(Str, qtd, caractere);
}

auto ::TStringUtils::rpad(const QString &Str, int qtd, QChar caractere) -> QString
{
    return Tarvik::TStringUtils::rpad(Str, qtd, caractere);
}

auto ::TStringUtils::PreencheZeros(const QString &Str, int qtd) -> QString { return lpad(Str, qtd, QLatin1Char('0')); }

auto ::TStringUtils::PreencheEspacos(const QString &Str, int qtd) -> QString { return lpad(Str, qtd, QLatin1Char(' ')); }

auto ::TStringUtils::PreencheZerosDireita(const QString &Str, int qtd) -> QString { return rpad(Str, qtd, QLatin1Char('0')); }

auto ::TStringUtils::getOnlyNumbers(const QString &AString) -> QString { return Tarvik::TStringUtils::getOnlyNumbers(AString); }

bool ::TStringUtils::HaveNumber(const QString &AString) { return Tarvik::TStringUtils::HaveNumber(AString); }

auto ::TStringUtils::PrimeiraLetraMaiuscula(const QString &Str) -> QString
{
    QString text = Tarvik::TStringUtils::Trim(Str);
    auto isLowerAscii = [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); };
    // Everything goes to lower case first, so the second pass only has to raise the letters that
    // start a word. Only a space starts a new word: "ANA-MARIA" becomes "Ana-maria".
    for (QChar &c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool wordStart = i == 0 || text[i - 1] == QLatin1Char(' ');
        if (wordStart && isLowerAscii(text[i]))
            text[i] = QChar(text[i].unicode() - ('a' - 'A'));
    }
    return text;
}

auto ::TStringUtils::RemoveAccentedChars(const QString &AInput) -> QString
{
    // Built once, on the first call, and only read afterwards. Each entry maps one character to
    // one, so the length never changes; a separate combining accent after a letter is not in the
    // table and stays.
    static const QHash<QChar, QChar> plain = [] {
        QHash<QChar, QChar> map;
        const std::initializer_list<std::pair<const char16_t *, char16_t>> table = {
            {u"ÀÁÂÃÄÅ", u'A'}, {u"àáâãäåª", u'a'}, {u"ÈÉÊË", u'E'}, {u"èéêë", u'e'},
            {u"ÌÍÎÏ", u'I'},   {u"ìíîï", u'i'},    {u"ÒÓÔÕÖØ", u'O'}, {u"òóôõöø°º", u'o'},
            {u"ÙÚÛÜ", u'U'},   {u"ùúûü", u'u'},    {u"Š", u'S'},      {u"š", u's'},
            {u"Ž", u'Z'},      {u"ž", u'z'},       {u"ŸÝ", u'Y'},     {u"ýÿ", u'y'},
            {u"Ç", u'C'},      {u"ç", u'c'},       {u"Ñ", u'N'},      {u"ñ", u'n'},
            {u"¹", u'1'},      {u"²", u'2'},       {u"³", u'3'},
        };
        for (const auto &[from, to] : table)
            for (const char16_t *c = from; *c; ++c)
                map.insert(QChar(*c), QChar(to));
        return map;
    }();
    QString out = AInput;
    for (QChar &c : out)
        c = plain.value(c, c);
    return out;
}

auto ::TStringUtils::StripNonAnsiChars(const QString &AStr, const QString &AIgnoreChars) -> QString
{
    QString out;
    out.reserve(AStr.size());
    for (QChar c : AStr) {
        const char16_t code = c.unicode();
        // The second test needs both conditions: "é" (233) passes when AIgnoreChars lists it,
        // while "€" (U+20AC) is dropped even when listed.
        if ((code >= 32 && code <= 127) || (code <= 255 && AIgnoreChars.contains(c)))
            out += c;
    }
    return out;
}

namespace {

// Whether code page 1252 has the character.
bool inAnsiCodePage(QChar c)
{
    // Outside 0x80 to 0x9F the code page's values equal the Unicode ones; inside that range it
    // holds characters with higher Unicode values, hence the list.
    const char16_t code = c.unicode();
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF))
        return true;
    static const QString upper = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    return upper.contains(c);
}

} // namespace

auto ::TStringUtils::BestFit(const QString &AInput) -> QString
{
    QString out;
    out.reserve(AInput.size());
    for (QChar c : AInput) {
        if (inAnsiCodePage(c)) {
            out += c;
            continue;
        }
        // Compatibility decomposition puts the base character first: "ő" becomes "o" plus a
        // combining accent, and just the "o" is kept. The letter-or-number test turns away signs
        // such as "˝", whose decomposition starts with a space.
        const QString base = QString(c).normalized(QString::NormalizationForm_KD);
        out += !base.isEmpty() && inAnsiCodePage(base[0]) && base[0].isLetterOrNumber() ? base[0] : QLatin1Char('?');
    }
    return out;
}

namespace {

// The digits of a text with a separator put before the given digit positions (0-based).
QString layOut(const QString &text, int maxDigits, std::initializer_list<std::pair<int, QChar>> separators)
{
    const QString digits = Tarvik::TStringUtils::getOnlyNumbers(text).left(maxDigits);
    QString out;
    // A separator is written only when a digit follows it, so a partial number never ends in one:
    // as a CPF, "123" stays "123" and "1234" becomes "123.4".
    for (qsizetype i = 0; i < digits.size(); ++i) {
        for (const auto &[position, separator] : separators)
            if (position == i)
                out += separator;
        out += digits[i];
    }
    return out;
}

} // namespace

QString TFormatador::CNPJ(const QString &Str)
{
    return layOut(Str, 14, {{2, QLatin1Char('.')}, {5, QLatin1Char('.')}, {8, QLatin1Char('/')}, {12, QLatin1Char('-')}});
}

QString TFormatador::CPF(const QString &Str)
{
    return layOut(Str, 11, {{3, QLatin1Char('.')}, {6, QLatin1Char('.')}, {9, QLatin1Char('-')}});
}

QString TFormatador::CPF_CNPJ(const QString &Str)
{
    // A CNPJ with a missing or extra digit takes the CPF layout and is cut to 11 digits.
    return Tarvik::TStringUtils::getOnlyNumbers(Str).size() == 14 ? CNPJ(Str) : CPF(Str);
}
