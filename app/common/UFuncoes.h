#pragma once
// The desktop's general functions, as classes of static functions without state: check digits,
// CPF/CNPJ/NIT validation, amounts in words, rounding, dates, regular expressions.
// TFormatador (CPF and CNPJ layouts) comes with UStringUtils.

#include "Tarvik.Persistence.Connection.h"
#include "UStringUtils.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <concepts>
#include <cstdint>
#include <functional>

class QLineEdit;

class TFuncoes {
public:
    // Check digits. A character other than a digit raises Tarvik::EConvertError.
    // Modulus 10 with weights 2, 1, 2, 1 ... from the last digit (collection bar codes).
    static QString DigitoModulo10(const QString &_codigo);
    // Modulus 11 with weights 2 to 9 from the last digit, again from 2 after 9.
    static QString DigitoModulo11(const QString &_codigo);

    // 14 digits with valid check digits; another length gives false, a non-digit raises.
    static bool ValidaCNPJ(const QString &_CNPJ);
    // The CPF test on the digits of the text (a formatted CPF passes).
    static bool ValidaCPF(const QString &_CPF);
    // NIT/PIS: 11 characters, weights 3, 2, 9 ... 2 over the first ten; a non-digit raises.
    static bool ValidaNITPIS(const QString &NITPIS);

    static QString getSomenteNumeros(const QString &Str);
    // True when every character is a digit (also for the empty text).
    static bool temSomenteNumeros(const QString &Str);
    static QString RetiraPrimeiroZero(const QString &Str);

    // Amount in Portuguese words with "real"/"reais" and "centavo(s)".
    static QString ValorPorExtenso(double vlr);
    // A whole number in words, without currency words.
    template <std::integral T> static QString ValorPorExtenso(T vlr)
    {
        return ValorPorExtenso(static_cast<double>(vlr), false);
    }
    static QString ValorPorExtenso(double vlr, bool monetario);

    // Money steps: cut toward zero, or round with ties to even, at that many decimals.
    static double TruncarValor(double Valor, int DecimalPlaces);
    static double ArredondarValor(double Valor, int DecimalPlaces);

    // "dd/mm/yyyy", "yyyy-mm-dd", "dd.mm.yyyy" ... (separators "-", "." and "/").
    static QDate DateFromString(const QString &s);
    // The edit's text as a date in the short date format; raises Tarvik::EConvertError.
    static QDate dataMaskEdit(const QLineEdit *obj);
    static bool dataValidaMaskEdit(const QLineEdit *obj);
    // Whole days between two dates, never negative.
    static int64_t QtdDiasEntre(const QDate &data1, const QDate &data2);
    static int64_t QtdDiasEntre(const QDateTime &data1, const QDateTime &data2);
    // Age in whole years of a birth date typed in the short date format: "1 ano ", "42 anos ",
    // empty for a text that is no date, a date after today, or an age of 0.
    static QString CalcularIdade(const QString &data);
    static QString CalcularIdade(const QString &data, const QDate &hoje);

    // The database functions (server clock, codes, SELIC ...) run on the calling thread's
    // connection, which the shell hands out; it installs the provider at start-up.
    using TConnectionProvider = std::function<Tarvik::IDBConnectionPtr()>;
    static void SetConnectionProvider(TConnectionProvider provider);
    // The calling thread's connection; raises Tarvik::ETarvikCoreException before the shell
    // installed the provider.
    static Tarvik::IDBConnectionPtr Connection();
};

// CPF and CNPJ tests on the text as given: a non-digit makes it invalid, never raises.
class TValidacao {
public:
    static bool ValidaCNPJ(const QString &_CNPJ);
    static bool ValidaCPF(const QString &_CPF);
};

// Formatting while typing.
class TDigitador {
public:
    // Lays the edit's text out as a CNPJ when it is not already; the caret goes to the end.
    static void CNPJ(QLineEdit *edit);
};

class TExpressaoRegular {
public:
    // True when the expression finds a match in the text (false for an invalid expression).
    static bool match(const QString &Expr, const QString &Texto);
};

class TFuncoesData {
public:
    // Whole days between two dates or date-times, whatever their order.
    static int64_t DiasEntre(const QDate &data1, const QDate &data2);
    static int64_t DiasEntre(const QDateTime &data1, const QDateTime &data2);
};

class TFuncoesVersao {
public:
    // The version of this build.
    static QString VersaoSistema();
    // True when the dotted version is newer than this build's, part by part as integers; parts
    // missing from a shorter version read as 0, parts beyond this build's count are not looked
    // at. A part that is no number raises Tarvik::EConvertError.
    static bool IsNewVersion(const QString &version);
    // The build number given at build time (TARVIK_BUILD_NUMBER), 0 by default.
    static int getBuildNumber();
};
