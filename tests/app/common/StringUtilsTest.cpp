/*
 * Pins the exact results of the text helpers that pad, filter, capitalise, unaccent and mask
 * strings, by comparing literal inputs with literal outputs. The tests share no fixture or state,
 * so each can run alone and in any order. Longer lists of cases go through a loop that adds the
 * input to the failure message.
 */
#include "TestHelpers.h"
#include "UStringUtils.h"

#include <gtest/gtest.h>

TEST(StringUtils, FillingToAWidth)
{
    // The text is trimmed before it is measured: " 42 " becomes "42" and takes three zeros to
    // reach five. The width is a minimum, so "123456" at width 5 comes back whole.
    EXPECT_EQ(TStringUtils::PreencheZeros(" 42 ", 5), "00042");
    EXPECT_EQ(TStringUtils::PreencheZeros("123456", 5), "123456");
    EXPECT_EQ(TStringUtils::PreencheZeros("", 2), "00");
    EXPECT_EQ(TStringUtils::PreencheEspacos("ab", 4), "  ab");
    // Filling on the right trims first too: " 7" becomes "7", then "700".
    EXPECT_EQ(TStringUtils::PreencheZerosDireita(" 7", 3), "700");
    EXPECT_EQ(TStringUtils::rpad("", 3, 'x'), "xxx");
    EXPECT_EQ(TStringUtils::lpad("\t9\n", 3, '0'), "009");
}

TEST(StringUtils, Digits)
{
    EXPECT_EQ(TStringUtils::getOnlyNumbers("(86) 99999-1234"), "86999991234");
    EXPECT_EQ(TStringUtils::getOnlyNumbers(""), "");
    EXPECT_FALSE(TStringUtils::HaveNumber(""));
    EXPECT_TRUE(TStringUtils::HaveNumber("apto 3"));
}

TEST(StringUtils, PrimeiraLetraMaiuscula)
{
    // Outer spaces are trimmed but inner ones stay, as "ana  maria" shows. In "1a via" the digit
    // holds the first position, so the "a" after it stays small.
    const std::pair<const char *, const char *> cases[] = {
        {"  MARIA da silva  ", "Maria Da Silva"},
        {"ÉDSON ÁVILA", "Édson Ávila"}, // an accented first letter keeps its case
        {"JOÃO", "JoÃo"},               // and so does an accented capital inside a word
        {"ana  maria", "Ana  Maria"},
        {"x ", "X"},
        {"", ""},
        {"1a via", "1a Via"},
    };
    for (const auto &[text, expected] : cases)
        EXPECT_EQ(TStringUtils::PrimeiraLetraMaiuscula(QString::fromUtf8(text)), QString::fromUtf8(expected)) << text;
}

TEST(StringUtils, RemoveAccentedChars)
{
    EXPECT_EQ(TStringUtils::RemoveAccentedChars("Conceição nº 1"), "Conceicao no 1");
    EXPECT_EQ(TStringUtils::RemoveAccentedChars(
                  "ÀÁÂÃÄÅàáâãäåªÈÉÊËèéêëÌÍÎÏìíîïÒÓÔÕÖØòóôõöø°ºÙÚÛÜùúûüŠšŽžŸÝýÿÇçÑñ¹²³"),
              "AAAAAAaaaaaaaEEEEeeeeIIIIiiiiOOOOOOooooooooUUUUuuuuSsZzYYyyCcNn123");
    // Characters with no single base letter pass through unchanged instead of being dropped.
    EXPECT_EQ(TStringUtils::RemoveAccentedChars("Æß€ x"), "Æß€ x");
    EXPECT_EQ(TStringUtils::RemoveAccentedChars(""), "");
}

TEST(StringUtils, StrippingToAnsi)
{
    EXPECT_EQ(TStringUtils::StripNonAnsiChars("a\tb\r\nção€~"), "abo~");
    // The second argument names extra characters to keep: "ç" and "ã" survive here, while "€" is
    // dropped although it is listed.
    EXPECT_EQ(TStringUtils::StripNonAnsiChars("a\tb ção€", "çã€"), "ab ção");
    // Letters outside the target set fall back to a near one, "Ā" to "A", and the arrow, which has
    // none, becomes "?".
    EXPECT_EQ(TStringUtils::BestFit("Ação Ā ő → € “x”"), "Ação A o ? € “x”");
}

TEST(StringUtils, CpfAndCnpjLayouts)
{
    // A separator is written only when a digit follows it, so "12" stays bare and "123" gives
    // "12.3". Digits past the fourteenth are cut.
    const std::pair<const char *, const char *> cnpj[] = {
        {"12345678000195", "12.345.678/0001-95"},
        {"12.345.678/0001-95", "12.345.678/0001-95"},
        {"123456789012345", "12.345.678/9012-34"},
        {"123", "12.3"},
        {"12", "12"},
        {"", ""},
    };
    for (const auto &[text, expected] : cnpj)
        EXPECT_EQ(TFormatador::CNPJ(text), expected) << text;

    const std::pair<const char *, const char *> cpf[] = {
        {"52998224725", "529.982.247-25"},
        {"529.982.247-25", "529.982.247-25"},
        {"5299", "529.9"},
        {"529982247251", "529.982.247-25"},
    };
    for (const auto &[text, expected] : cpf)
        EXPECT_EQ(TFormatador::CPF(text), expected) << text;

    EXPECT_EQ(TFormatador::CPF_CNPJ("52998224725"), "529.982.247-25");
    EXPECT_EQ(TFormatador::CPF_CNPJ("12345678000195"), "12.345.678/0001-95");
    // Twelve digits still take the CPF layout, and the last one is cut.
    EXPECT_EQ(TFormatador::CPF_CNPJ("529982247251"), "529.982.247-25");
}
