/*
 * Checks that after ApplyProcessSettings() Qt's default locale and the program's own conversions
 * read and write Brazilian numbers and dates, whatever the locale was before.
 */
#include "Tarvik.Utils.Format.h"
#include "uProcessSettings.h"

#include <QApplication>
#include <QLocale>
#include <QStyle>

#include <gtest/gtest.h>

TEST(ProcessSettings, BrazilianConversionsWhateverTheSystemLocale)
{
    // Starting from C keeps a Brazilian machine from passing by its own settings.
    QLocale::setDefault(QLocale::c()); // what LANG=C gives
    ApplyProcessSettings();
    // A repeated call must change nothing.
    ApplyProcessSettings();

    const QLocale locale;
    bool ok = false;
    EXPECT_DOUBLE_EQ(locale.toDouble(QStringLiteral("1.234,56"), &ok), 1234.56);
    EXPECT_TRUE(ok);
    EXPECT_EQ(locale.toString(1234.5, 'f', 2), QStringLiteral("1.234,50"));
    EXPECT_EQ(locale.toDate(QStringLiteral("05/03/2024"), locale.dateFormat(QLocale::ShortFormat)), QDate(2024, 3, 5));
    EXPECT_EQ(locale.toString(QDate(2024, 3, 5), QLocale::ShortFormat), QStringLiteral("05/03/2024"));
    EXPECT_DOUBLE_EQ(Tarvik::StrToFloat(QStringLiteral("1.234,56")), 1234.56);
    EXPECT_EQ(Tarvik::StrToDate(QStringLiteral("05/03/2024")), QDate(2024, 3, 5));

    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), HintPause);
}
