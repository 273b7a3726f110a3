/*
 * Tests the connection file config.ini and the per-login profile.ini. Building a TArquivoINI reads
 * the file and adds defaults that are absent, while salvar() writes the current fields for the
 * next reader. Section, keys and values of config.ini are scrambled with the core settings in
 * force, so writer and reader must run under the same ones; profile.ini is plain text. Each test
 * works in the install folder that its fixture provides.
 */
#include "ShellTestSupport.h"
#include "TestHelpers.h"

#include "Tarvik.Utils.Encryption.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.IniFile.h"
#include "UArquivoINI.h"

#include <QFile>

using namespace Tarvik;

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so callers make sure
// of the file by other means first.
QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Writes config.ini's values, scrambled with the settings in force, in the order given.
void writeConfig(const QString &path, const QList<QPair<QString, QString>> &values, const char *lineEnd = "\n")
{
    // The name, each key and each value are encoded separately while the brackets and '=' stay
    // plain, so the result can still be parsed as an INI file.
    QByteArray text = "[" + TEncryptionUtils::Encode(QStringLiteral("Conexao")).toLatin1() + "]" + lineEnd;
    for (const auto &[key, value] : values)
        text += TEncryptionUtils::Encode(key).toLatin1() + "=" + TEncryptionUtils::Encode(value).toLatin1() + lineEnd;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class ArquivoIniTest : public InstallFolderTest {
protected:
    QString ConfigPath() const { return Home.FilePath(QStringLiteral("config.ini")); }
};

TEST_F(ArquivoIniTest, FirstReaderWritesTheScrambledDefaults)
{
    // The defaults are written when the file is absent, so a file left in the folder would defeat
    // the test.
    ASSERT_FALSE(QFile::exists(ConfigPath()));
    TArquivoINI ini;
    EXPECT_EQ(ini.HostName, QStringLiteral("localhost"));
    EXPECT_EQ(ini.Folder, Home.Folder() + QStringLiteral("dados/"));
    EXPECT_EQ(ini.User, QStringLiteral("SYSDBA"));
    EXPECT_EQ(ini.Password, QStringLiteral("quillfern"));
    EXPECT_EQ(ini.Port, 3055);

    ASSERT_TRUE(QFile::exists(ConfigPath()));
    // The file holds the database password, so its owner alone may read and write it.
    EXPECT_EQ(FileMode(ConfigPath()), 0600);
    const QByteArray raw = contentsOf(ConfigPath());
    for (const char *plain : {"Conexao", "HostName", "localhost", "Folder", "SYSDBA", "quillfern", "3055"})
        EXPECT_FALSE(raw.contains(plain)) << plain;
    // The section is looked up by its encoded name, which works because encoding the same text
    // under the same settings gives the same result. The five keys are host, folder, user,
    // password and port.
    EXPECT_EQ(TIniFile(ConfigPath()).ReadSection(TEncryptionUtils::Encode(QStringLiteral("Conexao"))).size(), 5);

    // A second reader finds the same values and writes nothing.
    TArquivoINI again;
    EXPECT_EQ(again.Folder, ini.Folder);
    EXPECT_EQ(contentsOf(ConfigPath()), raw);
}

TEST_F(ArquivoIniTest, ExistingFileInAnyOrderWithCrLfGainsOnlyThePort)
{
    // The keys come in reverse order and without a port, to show that they are found by name and
    // not by position.
    writeConfig(ConfigPath(),
                {{QStringLiteral("Password"), QStringLiteral("segredo")},
                 {QStringLiteral("User"), QStringLiteral("TRIBUTOS")},
                 {QStringLiteral("Folder"), QStringLiteral("/srv/db")},
                 {QStringLiteral("HostName"), QStringLiteral("servidor")}},
                "\r\n");
    TArquivoINI ini;
    EXPECT_EQ(ini.HostName, QStringLiteral("servidor"));
    // The folder is kept as written, without a slash added at its end.
    EXPECT_EQ(ini.Folder, QStringLiteral("/srv/db"));
    EXPECT_EQ(ini.User, QStringLiteral("TRIBUTOS"));
    EXPECT_EQ(ini.Password, QStringLiteral("segredo"));
    EXPECT_EQ(ini.Port, 3055);

    const QStringList keys = TIniFile(ConfigPath()).ReadSection(TEncryptionUtils::Encode(QStringLiteral("Conexao")));
    ASSERT_EQ(keys.size(), 5);
    // The missing port is appended after the four existing keys, whose order does not change.
    EXPECT_EQ(TEncryptionUtils::Decode(keys.first()), QStringLiteral("Password"));
    EXPECT_EQ(TEncryptionUtils::Decode(keys.last()), QStringLiteral("Port"));
}

TEST_F(ArquivoIniTest, SalvarWritesWhatTheNextReaderSees)
{
    {
        TArquivoINI ini;
        ini.HostName = QStringLiteral("192.168.0.10");
        ini.Folder = QStringLiteral("C:\\Sistema\\dados\\");
        ini.User = QStringLiteral("ADMIN");
        // Accented letters, ';' and '=' could upset plain INI text; they must come back unchanged.
        ini.Password = QStringLiteral("pá;ss=word");
        ini.Port = 3050;
        ini.salvar();
    }
    TArquivoINI ini;
    EXPECT_EQ(ini.HostName, QStringLiteral("192.168.0.10"));
    EXPECT_EQ(ini.Folder, QStringLiteral("C:\\Sistema\\dados\\"));
    EXPECT_EQ(ini.User, QStringLiteral("ADMIN"));
    EXPECT_EQ(ini.Password, QStringLiteral("pá;ss=word"));
    EXPECT_EQ(ini.Port, 3050);
    EXPECT_EQ(FileMode(ConfigPath()), 0600);
}

TEST_F(ArquivoIniTest, OtherScramblerValuesDoNotReadItBack)
{
    { TArquivoINI ini; }
    TCoreSettings other = TestCoreSettings();
    other.ScramblerInitialKey = 999;
    // The guard has to be in force before the reader is built, since the constructor does the
    // decoding. The wrong key raises no error; the fields just come out as other text.
    TCoreSettingsGuard guard(other);
    TArquivoINI ini;
    EXPECT_NE(ini.HostName, QStringLiteral("localhost"));
    EXPECT_NE(ini.Folder, Home.Folder() + QStringLiteral("dados/"));
}

TEST_F(ArquivoIniTest, PortThatIsNoNumberFailsAndWritesNothing)
{
    writeConfig(ConfigPath(), {{QStringLiteral("HostName"), QStringLiteral("localhost")},
                               {QStringLiteral("Folder"), QStringLiteral("/srv/db/")},
                               {QStringLiteral("Port"), QStringLiteral("30a0")}});
    // User and password are absent too, yet the file must stay byte for byte the same: the bad
    // port stops the constructor before any default is written. "30a0" is refused whole, not read
    // as 30.
    const QByteArray before = contentsOf(ConfigPath());
    EXPECT_EQ(messageOf<EConvertError>([] { TArquivoINI ini; }), QStringLiteral("'30a0' não é um valor inteiro válido"));
    EXPECT_EQ(contentsOf(ConfigPath()), before);
}

TEST_F(ArquivoIniTest, ProfileKeepsOneSectionPerLogin)
{
    {
        TArquivoINI_Preferencias joao(QStringLiteral("JOAO"));
        EXPECT_EQ(joao.PathUltimoBackup, QString());
        joao.PathUltimoBackup = QStringLiteral("/backups/joao");
        joao.salvar();
        TArquivoINI_Preferencias maria(QStringLiteral("MARIA"));
        EXPECT_EQ(maria.PathUltimoBackup, QString());
        maria.PathUltimoBackup = QStringLiteral("/mnt/pendrive");
        // Saving the second login must keep the section of the first, which the readers below
        // check.
        maria.salvar();
    }
    EXPECT_EQ(TArquivoINI_Preferencias(QStringLiteral("JOAO")).PathUltimoBackup, QStringLiteral("/backups/joao"));
    EXPECT_EQ(TArquivoINI_Preferencias(QStringLiteral("MARIA")).PathUltimoBackup, QStringLiteral("/mnt/pendrive"));
    const QString profile = Home.FilePath(QStringLiteral("profile.ini"));
    EXPECT_EQ(TIniFile(profile).ReadSections(), (QStringList{QStringLiteral("JOAO"), QStringLiteral("MARIA")}));
    EXPECT_EQ(FileMode(profile), 0600);
    // Readable as it is: profile.ini is not scrambled.
    EXPECT_TRUE(contentsOf(profile).contains("PathUltimoBackup=/mnt/pendrive"));
}
