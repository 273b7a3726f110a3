/*
 * Exercises the shell's global configuration against a test database: parameters and logos,
 * settings, per-thread data access, a change of database, and scripts run in the background. The
 * tests change the data or the INI file first and then ask GlobalConfig() again, so they show
 * which answers are read anew and which objects are kept. Connections and schema objects belong to
 * a thread, which is why one test compares addresses across two threads.
 */
#include "ShellTestSupport.h"
#include "TestHelpers.h"

#include "Entidades.Klv.h"
#include "Migration.Engine.h"
#include "TestDesktopDatabase.h"
#include "UArquivoINI.h"
#include "uDMConnection.h"
#include "UFuncoes.h"
#include "uGlobalConfig.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QThread>

using namespace Tarvik;

namespace {

QByteArray picture(int width, int height, const char *format)
{
    // RGB32 has no alpha channel, so the same image can be encoded as JPG or as PNG.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace

class GlobalConfigTest : public ShellDatabaseTest {
protected:
    void SetLogo(const char *column, const QByteArray &bytes)
    {
        // A column name cannot be a bound parameter, so it is put into the text and must be a
        // literal from the test. The bytes are bound as :B.
        Exec(QStringLiteral("UPDATE TB_PARAMETROS SET %1 = :B").arg(QLatin1String(column)), {{"B", bytes}});
    }
};

TEST_F(GlobalConfigTest, ParametersAreReadAfreshAndImagesAreNewCopies)
{
    EXPECT_EQ(GlobalConfig().Parametros(), nullptr);
    EXPECT_TRUE(GlobalConfig().Logomarca1().isNull());

    InsertParametros();
    EXPECT_EQ(Parametros()->Nome, QStringLiteral("Prefeitura"));
    Exec(QStringLiteral("UPDATE TB_PARAMETROS SET NOME = 'Prefeitura Municipal'"));
    EXPECT_EQ(Parametros()->Nome, QStringLiteral("Prefeitura Municipal"));

    EXPECT_TRUE(GlobalConfig().Logomarca1().isNull());
    SetLogo("LOGOMARCA1", picture(40, 20, "JPG"));
    SetLogo("ASSINATURA_NOTA_IMG", picture(30, 10, "PNG"));
    const QImage first = GlobalConfig().Logomarca1();
    EXPECT_EQ(first.size(), QSize(40, 20));
    EXPECT_TRUE(GlobalConfig().Logomarca2().isNull());
    EXPECT_EQ(GlobalConfig().AssinaturaNotaImg().size(), QSize(30, 10));

    // The first image was returned by value, so it stays 40 x 20 after the column receives a 60 x
    // 30 picture, while a new call reads the new one.
    SetLogo("LOGOMARCA1", picture(60, 30, "PNG"));
    EXPECT_EQ(first.size(), QSize(40, 20));
    EXPECT_EQ(GlobalConfig().Logomarca1().size(), QSize(60, 30));

    // Bytes that cannot be decoded raise an error, unlike a missing picture, which gives a null
    // image.
    SetLogo("LOGOMARCA2", QByteArray("no picture"));
    EXPECT_THROW(GlobalConfig().Logomarca2(), EBusinessException);
}

TEST_F(GlobalConfigTest, ConfigurationAndConnectionParameters)
{
    EXPECT_EQ(GlobalConfig().ApplicationConfig()->SistemaVersao(), QStringLiteral("1.34.0"));
    EXPECT_EQ(GlobalConfig().XDataConfig()->ProdPort(), 2001);
    EXPECT_EQ(GlobalConfig().UIConfig()->CorBorda(), 0x3399FFu);
    const RDBConnectionParams params = GlobalConfig().DBConnectionParams();
    EXPECT_EQ(params.Hostname, QStringLiteral("localhost"));
    EXPECT_EQ(params.Database, DatabasePath());
    EXPECT_EQ(params.Port, 3055);
    EXPECT_EQ(params.User, QStringLiteral("SYSDBA"));
}

TEST_F(GlobalConfigTest, SchemaObjectsAndDataAccessBelongToTheCallingThread)
{
    TExecute &mine = GlobalConfig().Execute();
    EXPECT_EQ(&GlobalConfig().Execute(), &mine);
    EXPECT_EQ(mine.Connection(), GlobalConfig().DBConnection());
    EXPECT_GE(GlobalConfig().Engine().getCurrentVersion(), 0);

    // The worker fills these locals by reference and the test reads them after wait(), so no lock
    // is needed. The pointer is then compared as an address and not dereferenced, because the
    // thread it was obtained on has ended.
    TExecute *theirs = nullptr;
    IDBConnectionPtr theirConnection;
    bool tableSeen = false;
    QThread *worker = QThread::create([&] {
        theirs = &GlobalConfig().Execute();
        theirConnection = theirs->Connection();
        tableSeen = theirs->TableExists(QStringLiteral("TB_PARAMETROS"));
        // Replaces the connection stored above, so the later comparison checks the one used by the
        // DAO.
        theirConnection = GlobalConfig().GenericDAO<TCidade>()->Connection();
    });
    worker->start();
    // A QThread must have finished before it is deleted, and the lambda still refers to locals of
    // this test.
    worker->wait();
    delete worker;
    EXPECT_NE(theirs, &mine);
    EXPECT_NE(theirConnection, GlobalConfig().DBConnection());
    EXPECT_TRUE(tableSeen);
}

TEST_F(GlobalConfigTest, SchemaObjectsFollowTheConnectionToAnotherDatabase)
{
    EXPECT_GE(GlobalConfig().Engine().getCurrentVersion(), 0); // makes the version table here
    // The 7 marks this database, so that a later answer shows which database the engine is
    // reading.
    Exec(QStringLiteral("UPDATE VERSION SET CURRENT_VERSION = 7"));
    EXPECT_EQ(GlobalConfig().Engine().getCurrentVersion(), 7);

    // The settings now name another database: the engine of this thread is made for that one.
    const QString other = Home.FilePath(QStringLiteral("outra/klv.fdb"));
    QDir().mkpath(QFileInfo(other).absolutePath());
    CopyDesktopDatabase(other);
    TArquivoINI ini;
    ini.Folder = QFileInfo(other).absolutePath() + QLatin1Char('/');
    ini.salvar();
    dmConnection().CarregarConfiguracoes();
    EXPECT_EQ(GlobalConfig().Execute().Connection(), GlobalConfig().DBConnection());
    // The answer is 0 and not the 7 written above, so the engine has left the first database.
    EXPECT_EQ(GlobalConfig().Engine().getCurrentVersion(), 0);
    EXPECT_TRUE(GlobalConfig().Execute().TableExists(QStringLiteral("VERSION")));
}

TEST_F(GlobalConfigTest, ABackgroundStatementIsOwnedAndTellsItsCallerOfItsFailure)
{
    Exec(QStringLiteral("INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF) VALUES (1, '2211001', 'Teresina', 'PI')"));
    // The second statement of the block fails (duplicate key), so the first one is rolled back too.
    const TExecucaoScriptPtr failing = TBDProcedures::ExecuteScriptThread(QStringLiteral(
        "EXECUTE BLOCK AS BEGIN UPDATE TC_CIDADE SET DESCRICAO = 'Alterada'; "
        "INSERT INTO TC_CIDADE (ID_CIDADE, CODIGO, DESCRICAO, UF) VALUES (1, '0', 'X', 'PI'); END"));
    ASSERT_TRUE(failing);
    // Aguardar() waits for the run to end and returns the failure text, which is empty on success.
    const QString falha = failing->Aguardar();
    EXPECT_FALSE(falha.isEmpty());
    EXPECT_TRUE(failing->Terminada());
    // The block's UPDATE had set 'Alterada' before the duplicate ID 1 failed; the old name proves
    // that it was undone.
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCRICAO FROM TC_CIDADE")).toString(), QStringLiteral("Teresina"));

    const TExecucaoScriptPtr working = TBDProcedures::ExecuteScriptThread(QStringLiteral("UPDATE TC_CIDADE SET DESCRICAO = 'Nova'"));
    EXPECT_EQ(working->Aguardar(), QString());
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCRICAO FROM TC_CIDADE")).toString(), QStringLiteral("Nova"));

    // A run nobody holds is waited for by the orderly end, which answers its failure.
    TBDProcedures::AguardarScripts();
    // The returned pointers are dropped at once, so these two runs have no holder. The call before
    // them clears whatever earlier runs left, which keeps the count of one failure exact.
    TBDProcedures::ExecuteScriptThread(QStringLiteral("UPDATE TC_CIDADE SET DESCRICAO = 'Final'"));
    TBDProcedures::ExecuteScriptThread(QStringLiteral("UPDATE TABELA_QUE_NAO_EXISTE SET X = 1"));
    const QStringList falhas = TBDProcedures::AguardarScripts();
    ASSERT_EQ(falhas.size(), 1);
    EXPECT_TRUE(falhas[0].contains(QStringLiteral("TABELA_QUE_NAO_EXISTE"))) << qPrintable(falhas[0]);
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCRICAO FROM TC_CIDADE")).toString(), QStringLiteral("Final"));
    // Failures are handed over once: a second call has nothing left to report.
    EXPECT_TRUE(TBDProcedures::AguardarScripts().isEmpty());
}
