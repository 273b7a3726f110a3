#pragma once
// Test fixtures of the shell: a temporary install folder (TARVIK_HOME) and scrambler and salt
// values of the tests' own, both restored afterwards.

#include "Tarvik.Core.Settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

class TInstallFolderGuard {
public:
    TInstallFolderGuard() : FSaved(qgetenv("TARVIK_HOME")), FHadValue(qEnvironmentVariableIsSet("TARVIK_HOME"))
    {
        qputenv("TARVIK_HOME", FDir.path().toUtf8());
    }
    ~TInstallFolderGuard()
    {
        if (FHadValue)
            qputenv("TARVIK_HOME", FSaved);
        else
            qunsetenv("TARVIK_HOME");
    }
    // The install folder with a trailing "/".
    QString Folder() const { return FDir.path() + QLatin1Char('/'); }
    QString FilePath(const QString &name) const { return FDir.filePath(name); }

private:
    QTemporaryDir FDir;
    QByteArray FSaved;
    bool FHadValue;
};

class TCoreSettingsGuard {
public:
    explicit TCoreSettingsGuard(const Tarvik::TCoreSettings &settings) : FSaved(Tarvik::CoreSettings())
    {
        Tarvik::SetCoreSettings(settings);
    }
    ~TCoreSettingsGuard() { Tarvik::SetCoreSettings(FSaved); }

private:
    Tarvik::TCoreSettings FSaved;
};

// The tests' own salt and scrambler values.
inline Tarvik::TCoreSettings TestCoreSettings()
{
    Tarvik::TCoreSettings settings;
    settings.PrivateSalt = QStringLiteral("TestSalt-0123456");
    settings.ScramblerInitialKey = 1234;
    settings.ScramblerMultiplier = 4321;
    settings.ScramblerAddend = 777;
    settings.PasswordIterations = 1000;
    return settings;
}

// A fresh install folder and the tests' settings for each test.
class InstallFolderTest : public ::testing::Test {
protected:
    TCoreSettingsGuard Settings{TestCoreSettings()};
    TInstallFolderGuard Home;
};

// Switches the main window's connectivity monitor off: the tests never probe public hosts.
void SemMonitorInternet();

// An install folder whose config.ini (the defaults) names a database file "dados/klv.fdb", the
// shell's services registered and the connection module loaded from that file. The database is
// the desktop schema (DesktopSchema true) or an empty one.
class ShellDatabaseTest : public InstallFolderTest {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual bool DesktopSchema() const { return true; }

    QString DatabasePath() const { return Home.FilePath(QStringLiteral("dados/klv.fdb")); }
    // A query's first value on the main connection.
    QVariant Value(const QString &sql, const QVariantMap &params = {});
    // The first column of every row, as texts.
    QStringList Strings(const QString &sql, const QVariantMap &params = {});
    void Exec(const QString &sql, const QVariantMap &params = {});
    // The municipality's parameters row "P1" (desktop schema), next certificate number 1.
    void InsertParametros();
};
