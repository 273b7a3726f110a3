#pragma once
// The desktop's text functions: filling to a width (fixed-width fields of the DIRF file and of
// bar codes), digits, accents, capitalisation, stripping to ANSI; and the CPF and CNPJ layouts.
// The framework's smaller namesake is Tarvik::TStringUtils.

#include <QString>

class TStringUtils {
public:
    // The text trimmed and filled with `caractere` up to `qtd` characters, in front (lpad) or
    // behind (rpad); a longer text comes back trimmed, not cut.
    static QString lpad(const QString &Str, int qtd, QChar caractere);
    static QString rpad(const QString &Str, int qtd, QChar caractere);
    static QString PreencheZeros(const QString &Str, int qtd);
    static QString PreencheEspacos(const QString &Str, int qtd);
    static QString PreencheZerosDireita(const QString &Str, int qtd);

    static QString getOnlyNumbers(const QString &AString);
    static bool HaveNumber(const QString &AString);

    // "  MARIA da silva " -> "Maria Da Silva". Only the letters A-Z change case: accented
    // letters stay as they were.
    static QString PrimeiraLetraMaiuscula(const QString &Str);
    // Accented Latin letters, ordinal indicators, the degree sign and superscript 1-3 become
    // their plain letter or digit; nothing else changes.
    static QString RemoveAccentedChars(const QString &AInput);
    // Keeps the characters 32 to 127 and those of AIgnoreChars that lie below 256.
    static QString StripNonAnsiChars(const QString &AStr, const QString &AIgnoreChars = QString());
    // The text reduced to the Windows ANSI code page (1252): a character it lacks becomes its
    // base letter when it has one ("Ā" -> "A", "ő" -> "o"), else "?".
    static QString BestFit(const QString &AInput);
};

// CPF and CNPJ laid out from the digits of a text, as far as the digits go.
class TFormatador {
public:
    // 99.999.999/9999-99; digits after the 14th are dropped.
    static QString CNPJ(const QString &Str);
    // 999.999.999-99; digits after the 11th are dropped.
    static QString CPF(const QString &Str);
    // CNPJ for exactly 14 digits, CPF otherwise.
    static QString CPF_CNPJ(const QString &Str);
};
