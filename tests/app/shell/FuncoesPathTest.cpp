/*
 * Checks how a database path is built from the folder saved in the INI file and a database name,
 * and how the parent of a folder is derived. The fixture stores the folder through TArquivoINI,
 * and getConnectionUrl(), which takes no folder argument, is called after that. Both path tests
 * run tables of inputs and expected results.
 */
#include "ShellTestSupport.h"
#include "TestHelpers.h"

#include "UArquivoINI.h"
#include "UExcecoes.h"
#include "UFuncoesPath.h"

class FuncoesPathTest : public InstallFolderTest {
protected:
    void SetFolder(const QString &folder)
    {
        TArquivoINI ini;
        ini.Folder = folder;
        ini.salvar();
    }
};

TEST_F(FuncoesPathTest, ConnectionUrlFromTheConfiguredFolder)
{
    // The last flag moves the file one folder up: "/srv/db/" with "sistema" gives
    // "/srv/sistema.fdb". Names are lower-cased and gain ".fdb" when it is absent, and the
    // separator follows the style of the folder.
    const struct {
        const char *folder;
        const char *banco;
        bool sistema;
        const char *expected;
    } cases[] = {
        {"C:\\Sistema\\dados", "klv.fdb", false, "C:\\Sistema\\dados\\klv.fdb"},
        {"C:\\Sistema\\dados\\", "klv.fdb", false, "C:\\Sistema\\dados\\klv.fdb"},
        {"/srv/db", "klv.fdb", false, "/srv/db/klv.fdb"},
        {"srv/db/", "klv.fdb", false, "/srv/db/klv.fdb"},
        {"/srv/db", "KLV", false, "/srv/db/klv.fdb"},
        {"/srv/base.fdb/", "klv.fdb", false, "/srv/base.fdb/klv.fdb"},
        {"C:\\Sistema\\dados\\", "Sistema.FDB", true, "C:\\Sistema\\sistema.fdb"},
        {"/srv/db/", "sistema", true, "/srv/sistema.fdb"},
    };
    for (const auto &c : cases) {
        SetFolder(QString::fromUtf8(c.folder));
        EXPECT_EQ(TFuncoesPath::getConnectionUrl(QString::fromUtf8(c.banco), c.sistema), QString::fromUtf8(c.expected))
            << c.folder << " " << c.banco;
    }
}

TEST_F(FuncoesPathTest, EmptyFolderIsAConfigurationToComplete)
{
    SetFolder(QString());
    EXPECT_EQ(messageOf<EConnection>([] { TFuncoesPath::getConnectionUrl(QStringLiteral("klv.fdb"), false); }),
              QStringLiteral("A pasta do banco de dados não está configurada.\r"
                             "Complete a configuração da conexão antes de conectar."));
}

TEST(FuncoesPath, PastaAnterior)
{
    // Results end in a separator or are empty. Unix paths lose their leading slash and doubled
    // slashes count once, so "/srv//db" gives "srv/".
    const struct {
        const char *path;
        const char *expected;
    } cases[] = {
        {"C:\\Sistema\\dados\\", "C:\\Sistema\\"},
        {"C:\\Sistema\\dados", "C:\\Sistema\\"},
        {"C:", ""},
        {"/srv/db/", "srv/"},
        {"/srv//db", "srv/"},
        {"C:\\ Sistema\\dados", "C:\\Sistema\\"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TFuncoesPath::PastaAnterior(QString::fromUtf8(c.path)), QString::fromUtf8(c.expected)) << c.path;
}
