/*
 * Pins down digit extraction, digit detection and padding, including what empty input gives.
 */
#include "TestHelpers.h"
#include "Tarvik.Utils.h"

#include <gtest/gtest.h>

using namespace Tarvik;

TEST(FrameworkStringUtils, DigitsAndPadding)
{
    EXPECT_EQ(TStringUtils::getOnlyNumbers("(86) 3222-1234 ramal 5"), "86322212345");
    EXPECT_EQ(TStringUtils::getOnlyNumbers(""), "");
    EXPECT_TRUE(TStringUtils::HaveNumber("rua 7"));
    EXPECT_FALSE(TStringUtils::HaveNumber("rua sete"));
    EXPECT_FALSE(TStringUtils::HaveNumber(""));

    // lpad trims whitespace first: " 42 " shrinks to two characters, so three zeros fill the width
    // of 5.
    EXPECT_EQ(TStringUtils::lpad(" 42 ", 5, '0'), "00042");
    EXPECT_EQ(TStringUtils::lpad("\t42\r\n", 4, '*'), "**42");
    // Text longer than the width is kept whole, not cut.
    EXPECT_EQ(TStringUtils::lpad(" 123456 ", 5, '0'), "123456");
    EXPECT_EQ(TStringUtils::rpad("ab", 4, 'x'), "abxx");
    EXPECT_EQ(TStringUtils::rpad("", 3, 'x'), "xxx");
    EXPECT_EQ(TStringUtils::rpad("abcdef", 3, 'x'), "abcdef");
}
