/*
 * Computes and tests check digits, spells amounts in Portuguese, reads dates and ages, and
 * compares versions. The helpers in the unnamed namespace hold the CNPJ and CPF rules, and the
 * public classes differ in how they treat a bad character: TFuncoes reads CNPJ and NIT digits
 * through digitOf, which raises, while TValidacao answers false. The changeable state shared here
 * is the connection provider: SetConnectionProvider stores it and Connection runs it, so it must
 * be stored before the first database call.
 */
#include "UFuncoes.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Utils.Decimal.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Money.h"
#include "Tarvik.Utils.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace {

// Limited to "0" to "9"; digits of other scripts, which Qt's own test accepts, are refused.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// True for an empty text, so callers that need content must test the length themselves.
bool onlyDigits(const QString &text) { return std::all_of(text.begin(), text.end(), isDigit); }

// One character read as a digit; anything else raises the conversion error.
int digitOf(QChar c) { return static_cast<int>(Tarvik::StrToInt(QString(c))); }

// Check digit of the CNPJ over the first `count` digits.
int cnpjCheckDigit(const std::array<int, 14> &d, int count)
{
    // Weights fall to 2 and restart at 9. For 112223330001 they run 5, 4, 3, 2, 9 ... 2 and the
    // sum is 102; 102 % 11 = 3, so the digit is 8.
    int weight = count - 7; // 5 for the first check digit, 6 for the second
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += d[i] * weight;
        weight = weight == 2 ? 9 : weight - 1;
    }
    const int r = sum % 11;
    // Remainders 0 and 1 would give 11 and 10, which are not single digits, so both become 0.
    return r < 2 ? 0 : 11 - r;
}

// The CNPJ rule on fourteen characters, each turned into a digit by `toDigit`.
template <typename ToDigit> bool cnpjValid(const QString &cnpj, ToDigit toDigit)
{
    // The length is settled before a character is converted, so a text of another length gives
    // false even with a converter that raises.
    if (cnpj.size() != 14)
        return false;
    std::array<int, 14> d{};
    for (int i = 0; i < 14; ++i)
        d[i] = toDigit(cnpj[i]);
    return cnpjCheckDigit(d, 12) == d[12] && cnpjCheckDigit(d, 13) == d[13];
}

// The CPF rule: not all one character, at least 11 characters of which the first 11 are
// examined, a non-digit among them makes it invalid.
bool cpfValid(const QString &cpf)
{
    // Repeated digits satisfy the arithmetic below (eleven ones give check digits 1 and 1), so
    // they are refused by hand. An empty text also ends here, because all_of is true for it and
    // cpf[0] is never read.
    if (std::all_of(cpf.begin(), cpf.end(), [&](QChar c) { return c == cpf[0]; }))
        return false;
    if (cpf.size() < 11)
        return false;
    const QString examined = cpf.left(11);
    if (!onlyDigits(examined))
        return false;
    // Weights run from count + 1 down to 2. For 111444777 the sum is 162 and 162 % 11 = 8, giving
    // 3. The last two remainders turn a result of 11 or 10 into 0. The second call includes the
    // first check digit in its sum.
    auto checkDigit = [&](int count) {
        int sum = 0;
        for (int i = 0; i < count; ++i)
            sum += examined[i].digitValue() * (count + 1 - i);
        return (11 - sum % 11) % 11 % 10;
    };
    return checkDigit(9) == examined[9].digitValue() && checkDigit(10) == examined[10].digitValue();
}

// ---------------------------------------------------------------------------------------------
// Amounts in words

const char16_t *const Units[] = {u"",       u"um",        u"dois",      u"três",     u"quatro",
                                 u"cinco",  u"seis",      u"sete",      u"oito",     u"nove",
                                 u"dez",    u"onze",      u"doze",      u"treze",    u"quatorze",
                                 u"quinze", u"dezesseis", u"dezessete", u"dezoito",  u"dezenove"};
// The first two entries are placeholders, since belowHundred takes numbers up to 19 from Units.
const char16_t *const Tens[] = {u"",         u"",          u"vinte",   u"trinta",  u"quarenta",
                                u"cinquenta", u"sessenta", u"setenta", u"oitenta", u"noventa"};
// "cento" serves 101 to 199; exactly 100 is "cem" and is handled in belowThousand.
const char16_t *const Hundreds[] = {u"",           u"cento",     u"duzentos",   u"trezentos", u"quatrocentos",
                                    u"quinhentos", u"seiscentos", u"setecentos", u"oitocentos", u"novecentos"};
// Indexed by the group of three digits, so the five entries cover at most 15 digits;
// ValorPorExtenso refuses longer numbers before reaching them.
const char16_t *const ScaleSingular[] = {u"", u"mil", u"milhão", u"bilhão", u"trilhão"};
const char16_t *const ScalePlural[] = {u"", u"mil", u"milhões", u"bilhões", u"trilhões"};

// 1 to 99 in words.
QString belowHundred(int n)
{
    if (n <= 19)
        return QString::fromUtf16(Units[n]);
    QString words = QString::fromUtf16(Tens[n / 10]);
    if (n % 10 != 0)
        words += QStringLiteral(" e ") + QString::fromUtf16(Units[n % 10]);
    return words;
}

// 1 to 999 in words.
QString belowThousand(int n)
{
    if (n == 100)
        return QStringLiteral("cem");
    QString words = QString::fromUtf16(Hundreds[n / 100]);
    if (n % 100 != 0) {
        // Without hundreds there is nothing to join: 45 is "quarenta e cinco", while 145 is "cento
        // e quarenta e cinco".
        if (!words.isEmpty())
            words += QStringLiteral(" e ");
        words += belowHundred(n % 100);
    }
    return words;
}

// Returns a reference so that storing and reading meet the same object, which is created on first
// use. No lock guards a replacement, so it belongs before other threads ask for a connection.
std::function<Tarvik::IDBConnectionPtr()> &connectionProvider()
{
    static std::function<Tarvik::IDBConnectionPtr()> provider;
    return provider;
}

} // namespace

QString TFuncoes::DigitoModulo10(const QString &_codigo)
{
    int sum = 0;
    int weight = 2;
    for (qsizetype i = _codigo.size() - 1; i >= 0; --i) {
        int product = digitOf(_codigo[i]) * weight;
        // A product is at most 18, so its tens digit is 1 and this adds its two digits: 18 becomes
        // 8 + 1 = 9.
        if (product > 9)
            product = product % 10 + 1;
        sum += product;
        // Swaps 2 and 1. For "79" the sum is 9 + 7 = 16, so the check digit is 4.
        weight = 3 - weight;
    }
    const int r = sum % 10;
    return QString::number(r == 0 ? 0 : 10 - r);
}

QString TFuncoes::DigitoModulo11(const QString &_codigo)
{
    // The text is read from the left, so the starting weight is chosen to make the last digit fall
    // on 2. Eleven digits start at 11 % 8 + 1 = 4 and run 4, 3, 2, 9 ... 2; eight start at 1,
    // which the loop turns into 9.
    int weight = static_cast<int>(_codigo.size() % 8) + 1;
    int sum = 0;
    for (QChar c : _codigo) {
        if (weight < 2)
            weight = 9;
        sum += digitOf(c) * weight;
        --weight;
    }
    const int digit = 11 - sum % 11;
    return QString::number(digit >= 10 ? 0 : digit);
}

bool TFuncoes::ValidaCNPJ(const QString &_CNPJ) { return cnpjValid(_CNPJ, digitOf); }

bool TFuncoes::ValidaCPF(const QString &_CPF) { return cpfValid(getSomenteNumeros(_CPF)); }

bool TFuncoes::ValidaNITPIS(const QString &NITPIS)
{
    if (NITPIS.size() <= 10)
        return false;
    const bool elevenEqual = std::all_of(NITPIS.begin(), NITPIS.begin() + 11, [&](QChar c) { return c == NITPIS[0]; });
    if (elevenEqual && !(NITPIS.size() > 11 && NITPIS[11] == NITPIS[0]))
        return false;
    // The same weights DigitoModulo11 would give ten digits, whose start is 10 % 8 + 1 = 3. The
    // eleventh character is the check digit and stays out of the sum.
    static const int weights[10] = {3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    int sum = 0;
    for (int i = 0; i < 10; ++i)
        sum += digitOf(NITPIS[i]) * weights[i];
    int digit = 11 - sum % 11;
    if (digit >= 10)
        digit = 0;
    return digit == digitOf(NITPIS[10]);
}

QString TFuncoes::getSomenteNumeros(const QString &Str) { return Tarvik::TStringUtils::getOnlyNumbers(Str); }

bool TFuncoes::temSomenteNumeros(const QString &Str) { return onlyDigits(Str); }

QString TFuncoes::RetiraPrimeiroZero(const QString &Str)
{
    // Drops a single zero: "007" becomes "07".
    return Str.startsWith(QLatin1Char('0')) ? Str.mid(1) : Str;
}

QString TFuncoes::ValorPorExtenso(double vlr) { return ValorPorExtenso(vlr, true); }

QString TFuncoes::ValorPorExtenso(double vlr, bool monetario)
{
    if (vlr < 0)
        return QStringLiteral("Erro: valor menor que zero.");

    // Cents that round up to a whole real are carried into the integer part.
    const Tarvik::TDecimal amount = Tarvik::TDecimal::FromDouble(vlr).Rounded(
        monetario ? 2 : 0, monetario ? Tarvik::TRoundMode::HalfEven : Tarvik::TRoundMode::TowardZero);
    // Infinity reads as zero, so it is caught before the zero test.
    const QString integer = amount.IntegerDigits();
    // Tested on the rounded amount, since rounding can add a digit. Sixteen digits would need a
    // sixth group, for which there is no scale word.
    if (integer.size() >= 16 || std::isinf(vlr))
        return QStringLiteral("Erro: valor superior a 999 trilhões.");
    // Comes out without currency words even for money, as for 0.004, which rounds to nothing.
    if (amount.IsZero())
        return QStringLiteral("zero");

    // Groups of three digits from the right: 0 units, 1 thousands, 2 millions ...
    QStringList parts;
    bool lowGroupsSpoken = false; // the units or the thousands group gave words
    // The division rounds up to count the groups. "1234567" has three, read as "1", "234" and
    // "567"; the limits on the next lines let the leftmost group be shorter than three digits.
    for (int group = static_cast<int>((integer.size() + 2) / 3) - 1; group >= 0; --group) {
        const qsizetype end = integer.size() - 3 * group;
        const int n = integer.mid(std::max<qsizetype>(0, end - 3), std::min<qsizetype>(3, end)).toInt();
        // An empty group leaves no word and no comma: 1000005 is "um milhão, cinco".
        if (n == 0)
            continue;
        QString words = belowThousand(n);
        if (group > 0)
            words += QLatin1Char(' ') + QString::fromUtf16(n == 1 ? ScaleSingular[group] : ScalePlural[group]);
        if (group <= 1)
            lowGroupsSpoken = true;
        parts << words;
    }
    QString result = parts.join(QStringLiteral(", "));

    if (!monetario)
        return result;

    // An empty result here means cents alone, so no currency word for reais is added. Round
    // millions take "de": 2000000 is "dois milhões de reais", but 2000005 is "dois milhões, cinco
    // reais".
    if (!result.isEmpty()) {
        // Only an amount of exactly one takes the singular: 1001 is "um mil, um reais".
        if (integer == QLatin1String("1"))
            result += QStringLiteral(" real");
        else if (lowGroupsSpoken)
            result += QStringLiteral(" reais");
        else
            result += QStringLiteral(" de reais");
    }

    const int cents = amount.FractionDigits(2).toInt();
    if (cents != 0) {
        if (!result.isEmpty())
            result += QStringLiteral(" e ");
        result += cents == 1 ? QStringLiteral("um centavo") : belowHundred(cents) + QStringLiteral(" centavos");
    }
    return result;
}

double TFuncoes::TruncarValor(double Valor, int DecimalPlaces) { return Tarvik::TMoney::Truncate(Valor, DecimalPlaces); }

double TFuncoes::ArredondarValor(double Valor, int DecimalPlaces) { return Tarvik::TMoney::Round(Valor, DecimalPlaces); }

QDate TFuncoes::DateFromString(const QString &s)
{
    static const QRegularExpression separators(QStringLiteral("[-./]"));
    QString text = s;
    // Spaces are removed everywhere, so "05 / 03 / 2024" is read too.
    text.remove(QLatin1Char(' '));
    const QStringList parts = text.split(separators);
    auto invalid = [] { return Tarvik::Exception(QStringLiteral("Data inválida em TFuncoes.DateFromString()!")); };
    if (parts.size() != 3)
        throw invalid();
    int numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].toInt(&ok, 10);
        if (!ok)
            throw invalid();
    }

    QDate date;
    // The part with four characters is the year and decides the order. "05/03/24" has none, so the
    // date stays invalid and raises below, as 31/02/2024 does.
    if (parts[0].size() == 4)
        date = QDate(numbers[0], numbers[1], numbers[2]);
    else if (parts[2].size() == 4)
        date = QDate(numbers[2], numbers[1], numbers[0]);
    if (!date.isValid())
        throw Tarvik::EConvertError(QStringLiteral("Argumento inválido para codificar data: %1").arg(s));
    return date;
}

int64_t TFuncoes::QtdDiasEntre(const QDate &data1, const QDate &data2) { return TFuncoesData::DiasEntre(data1, data2); }

int64_t TFuncoes::QtdDiasEntre(const QDateTime &data1, const QDateTime &data2)
{
    return TFuncoesData::DiasEntre(data1, data2);
}

QString TFuncoes::CalcularIdade(const QString &data) { return CalcularIdade(data, QDate::currentDate()); }

QString TFuncoes::CalcularIdade(const QString &data, const QDate &hoje)
{
    QDate nascimento;
    if (!Tarvik::TryStrToDate(data, nascimento) || nascimento > hoje)
        return {};
    int year = hoje.year();
    int month = hoje.month();
    // A day not yet reached means the current month is incomplete, so it is not counted; in
    // January that steps back to December of the year before. Born 20/05/2000, on 10/05/2024 the
    // month becomes 4, which is before 5, so the year becomes 2023 and the age 23.
    if (hoje.day() < nascimento.day()) {
        if (month == 1) {
            month = 12;
            --year;
        } else {
            --month;
        }
    }
    if (month < nascimento.month())
        --year;
    const int anos = year - nascimento.year();
    if (anos == 0)
        return {};
    return QString::number(anos) + (anos == 1 ? QStringLiteral(" ano ") : QStringLiteral(" anos "));
}

void TFuncoes::SetConnectionProvider(TConnectionProvider provider) { connectionProvider() = std::move(provider); }

Tarvik::IDBConnectionPtr TFuncoes::Connection()
{
    if (!connectionProvider())
        throw Tarvik::ETarvikCoreException(QStringLiteral("A conexão com o banco de dados não foi configurada."));
    // The second pair of parentheses runs the provider. Nothing is kept between calls, so the
    // provider can answer for whichever thread is asking.
    return connectionProvider()();
}

bool TValidacao::ValidaCNPJ(const QString &_CNPJ)
{
    // The digit test comes first, so digitValue gives 0 to 9 for the characters it meets.
    return onlyDigits(_CNPJ) && cnpjValid(_CNPJ, [](QChar c) { return c.digitValue(); });
}

bool TValidacao::ValidaCPF(const QString &_CPF) { return cpfValid(_CPF); }

bool TExpressaoRegular::match(const QString &Expr, const QString &Texto)
{
    const QRegularExpression expression(Expr);
    // A match anywhere in the text is enough; an expression meant for the whole text needs its own
    // anchors.
    return expression.isValid() && expression.match(Texto).hasMatch();
}

int64_t TFuncoesData::DiasEntre(const QDate &data1, const QDate &data2) { return std::llabs(data1.daysTo(data2)); }

int64_t TFuncoesData::DiasEntre(const QDateTime &data1, const QDateTime &data2)
{
    // Counted on the calendar and the clock as shown, so a change of summer time adds no hour.
    constexpr int64_t msecsPerDay = 24 * 60 * 60 * 1000;
    // The clock part can be negative: from the 10th at 23:00 to the 12th at 22:00 is two days
    // minus one hour, 47 hours, which counts as 1 whole day.
    const int64_t msecs = data1.date().daysTo(data2.date()) * msecsPerDay + data1.time().msecsTo(data2.time());
    return std::llabs(msecs) / msecsPerDay;
}

// Must stay dotted integers, because IsNewVersion converts these parts and their number sets how
// many are compared.
QString TFuncoesVersao::VersaoSistema() { return QStringLiteral("1.34.0"); }

bool TFuncoesVersao::IsNewVersion(const QString &version)
{
    const QStringList given = version.split(QLatin1Char('.'));
    const QStringList running = VersaoSistema().split(QLatin1Char('.'));
    const auto partOf = [](const QStringList &parts, qsizetype i) -> int64_t {
        return i < parts.size() ? Tarvik::StrToInt(parts.at(i)) : 0;
    };
    for (qsizetype i = 0; i < running.size(); ++i) {
        const int64_t mine = partOf(running, i);
        const int64_t theirs = partOf(given, i);
        // The first difference decides and later parts are not converted. Compared as numbers,
        // 1.9.0 is older than 1.34.0, though as text it would sort after it.
        if (mine != theirs)
            return mine < theirs;
    }
    return false;
}

#ifndef TARVIK_BUILD_NUMBER
#define TARVIK_BUILD_NUMBER 0
#endif

int TFuncoesVersao::getBuildNumber() { return TARVIK_BUILD_NUMBER; }
