#include "TestHelpers.h"
#include "Tarvik.Utils.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Tarvik;

TEST(FrameworkStringUtils, DigitsAndPadding)
{
    EXPECT_EQ(TStringUtils::getOnlyNumbers("(86) 3222-1234 ramal 5"), "86322212345");
    EXPECT_EQ(TStringUtils::getOnlyNumbers(""), "");
    EXPECT_TRUE(TStringUtils::HaveNumber("rua 7"));
    EXPECT_FALSE(TStringUtils::HaveNumber("rua sete"));
    EXPECT_FALSE(TStringUtils::HaveNumber(""));

    EXPECT_EQ(TStringUtils::lpad(" 42 ", 5, '0'), "00042");
    EXPECT_EQ(TStringUtils::lpad("\t42\r\n", 4, '*'), "**42");
    EXPECT_EQ(TStringUtils::lpad(" 123456 ", 5, '0'), "123456");
    EXPECT_EQ(TStringUtils::rpad("ab", 4, 'x'), "abxx");
    EXPECT_EQ(TStringUtils::rpad("", 3, 'x'), "xxx");
    EXPECT_EQ(TStringUtils::rpad("abcdef", 3, 'x'), "abcdef");
}

TEST(FrameworkUtilsHelper, GuidTexts)
{
    const QRegularExpression form("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$");
    const QString a = TUtilsHelper::NewStringGuid36();
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_NE(a, TUtilsHelper::NewStringGuid36());
    EXPECT_EQ(TUtilsHelper::GuidToString(QUuid("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")),
              "6f9619ff-8b86-d011-b42d-00c04fc964ff");
}

TEST(FrameworkMemoryUtils, CleanNeverFails) { EXPECT_NO_THROW(TMemoryUtils::Clean()); }
