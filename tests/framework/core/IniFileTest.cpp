/*
 * Runs TIniFile against real files in temporary folders and compares the exact bytes it leaves on
 * disk. Reads and writes work on content held in memory, and the target is written when UpdateFile
 * is called, so each test that looks at the disk calls it first. Names match without regard to
 * case, while order, comments and blank lines survive a rewrite.
 */
#include "TestHelpers.h"

#include "Tarvik.Utils.IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs that; a failed open leaves this helper but does not stop
// the calling test. The bytes are flushed when file goes out of scope.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

TEST(IniFile, KeepsOrderCommentsAndPlacesNewKeysInTheirSection)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.ini"));
    writeFile(path, "; comment\r\n[B]\r\nz = 1\r\ny=2\r\n\r\n[A]\r\nx=3\r\n");

    TIniFile ini(path);
    EXPECT_TRUE(ini.FileExists());
    EXPECT_EQ(ini.ReadSections(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("b")), (QStringList{QStringLiteral("z"), QStringLiteral("y")}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("b"), QStringLiteral("Z"), QStringLiteral("-")), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("w"), QStringLiteral("-")), QStringLiteral("-"));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("A"), QStringLiteral("X")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("C")));

    ini.WriteString(QStringLiteral("B"), QStringLiteral("y"), QStringLiteral("20"));
    ini.WriteString(QStringLiteral("B"), QStringLiteral("w"), QStringLiteral("4"));
    ini.WriteString(QStringLiteral("C"), QStringLiteral("v"), QStringLiteral("5"));
    ini.UpdateFile();
    // Line ends become LF and the spaces around "=" in "z = 1" go. The new key w lands before the
    // blank line that closes [B], and the unknown section C is added at the end.
    EXPECT_EQ(contentsOf(path), QByteArray("; comment\n[B]\nz=1\ny=20\nw=4\n\n[A]\nx=3\n[C]\nv=5\n"));
    EXPECT_EQ(FileMode(path), 0600);
}

TEST(IniFile, MissingFileStartsEmptyAndIsCreatedOnWrite)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.ini"));
    TIniFile ini(path);
    EXPECT_FALSE(ini.FileExists());
    EXPECT_TRUE(ini.ReadSections().isEmpty());
    ini.WriteString(QStringLiteral("Usuário"), QStringLiteral("Pasta"), QStringLiteral("/home/joão"));
    ini.UpdateFile();
    EXPECT_TRUE(ini.FileExists());
    // A second object reads the file afresh, so the value must have reached the disk; the accented
    // name also matches in capitals.
    EXPECT_EQ(TIniFile(path).ReadString(QStringLiteral("USUÁRIO"), QStringLiteral("pasta"), QString()),
              QStringLiteral("/home/joão"));
    EXPECT_EQ(FileMode(path), 0600);
}

TEST(IniFile, RefusesNamesAndValuesThatWouldBreakTheFile)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath(QStringLiteral("x.ini")));
    // Each row breaks one rule: "]" in a section, "=" in a key, "[" at the start of a key, a line
    // break in a value that would open a section [x], and an empty section name.
    const QString bad[][3] = {
        {QStringLiteral("a]b"), QStringLiteral("k"), QStringLiteral("v")},
        {QStringLiteral("s"), QStringLiteral("k=1"), QStringLiteral("v")},
        {QStringLiteral("s"), QStringLiteral("[k"), QStringLiteral("v")},
        {QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v\n[x]")},
        {QStringLiteral(""), QStringLiteral("k"), QStringLiteral("v")},
    };
    for (const auto &b : bad)
        EXPECT_THROW(ini.WriteString(b[0], b[1], b[2]), EIniFileException) << b[0].toStdString() << b[1].toStdString();
}

TEST(IniFile, UnwritableTargetRaises)
{
    QTemporaryDir dir;
    TIniFile ini(dir.filePath(QStringLiteral("no/such/folder/x.ini")));
    // Writing a value succeeds even though the folder is missing; the error comes when UpdateFile
    // touches the disk.
    ini.WriteString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_THROW(ini.UpdateFile(), EIniFileException);
}
