// The main window and the backup: the automatic backup at show (local database only, unless a
// backup succeeded within a day) with its log rows and its status bar, and the backup reminder of
// the closing with the user's answers scripted.

#include "SecurityTestSupport.h"

#include "DataService.Interfaces.h"
#include "Log.Manager.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.Utils.Format.h"
#include "UArquivoINI.h"
#include "UFPrincipal.h"
#include "uGlobalConfig.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tarvik;
using TKind = TScriptedUserInteraction::TKind;

namespace {

// The main window with its menu gating left as designed.
class TFPrincipalBackupTeste : public TFPrincipal {
protected:
    void AplicarPermissoesMenu() override {}
};

// The backup dialog as the reminder's "Sim" opens it: records a backup, or not.
bool principalBackupDialogRecords = false;
int principalBackupDialogRuns = 0;
class TFBackupRestorePrincipalTeste : public QDialog {
public:
    using QDialog::QDialog;
    int exec() override
    {
        ++principalBackupDialogRuns;
        if (principalBackupDialogRecords)
            GlobalConfig().LogManager()->LogSync(false, QStringLiteral("BACKUP"), QStringLiteral("OK"),
                                                 QStringLiteral("Backup manual."));
        return principalBackupDialogRecords ? Accepted : Rejected;
    }
};

// Waits on a plain event loop, so that each notice of the run is handled as it comes.
bool principalBackupEsperar(const std::function<bool()> &ACondicao, int AMilissegundos = 300000)
{
    QEventLoop laco;
    QTimer verificar;
    QObject::connect(&verificar, &QTimer::timeout, &laco, [&] {
        if (ACondicao())
            laco.quit();
    });
    QTimer::singleShot(AMilissegundos, &laco, &QEventLoop::quit);
    verificar.start(20);
    if (!ACondicao())
        laco.exec();
    return ACondicao();
}

const QString PrincipalBackupLembrete =
    QStringLiteral("Para sua segurança, lembre-se de fazer backup de seu banco de dados periodicamente.\r\r");

} // namespace

class BackupPrincipalTest : public SecurityDatabaseTest {
protected:
    void SetUp() override
    {
        SecurityDatabaseTest::SetUp();
        TContainerManager::RegisterType<ILogService>(TRegistrationLifetimeType::rmDefault);
        InsertGrupo(QStringLiteral("ADMIN"), QStringLiteral("S"));
        InsertUsuario(QStringLiteral("ADMIN"), QStringLiteral("segredo"), QStringLiteral("ADMIN"));
        ASSERT_TRUE(UserManager()->RealizarLogin(QStringLiteral("ADMIN"), QStringLiteral("segredo")));
        UI = std::make_unique<TScriptedUserInteraction>();
        principalBackupDialogRecords = false;
        principalBackupDialogRuns = 0;
    }
    void TearDown() override
    {
        // A run still going ends before the database goes.
        principalBackupEsperar([] { return GlobalConfig().BackupThread() == nullptr; });
        Janela.reset();
        UI.reset();
        SecurityDatabaseTest::TearDown();
    }
    void Mostrar()
    {
        Janela = std::make_unique<TFPrincipalBackupTeste>();
        Janela->show();
        QApplication::setActiveWindow(Janela.get());
    }
    // A BACKUP/OK row ASeconds old by the server's clock; answers its date and time.
    QDateTime BackupAntigo(int ASeconds)
    {
        GlobalConfig().LogManager()->LogSync(false, QStringLiteral("BACKUP"), QStringLiteral("OK"), QStringLiteral("feito"));
        Exec(QStringLiteral("UPDATE LOG_GERAL SET DATA_HORA = DATEADD(:S SECOND TO CURRENT_TIMESTAMP) "
                            "WHERE ID = (SELECT MAX(ID) FROM LOG_GERAL)"),
             {{"S", -ASeconds}});
        return Value(QStringLiteral("SELECT DATA_HORA FROM LOG_GERAL WHERE ID = (SELECT MAX(ID) FROM LOG_GERAL)")).toDateTime();
    }
    QStringList Backups() { return Strings(QStringLiteral("SELECT SUBTIPO FROM LOG_GERAL WHERE TIPO = 'BACKUP' ORDER BY ID")); }
    QStringList Historicos(const QString &ASubtipo)
    {
        return Strings(QStringLiteral("SELECT HISTORICO FROM LOG_GERAL WHERE TIPO = 'BACKUP' AND SUBTIPO = :S ORDER BY ID"),
                       {{"S", ASubtipo}});
    }
    // Closes with "Sim" to the first question and AAnswer to the reminder; true when it closed.
    bool Fechar(std::optional<bool> ALembrete)
    {
        UI->AnswerQuestion(true);
        if (ALembrete)
            UI->AnswerQuestion(*ALembrete);
        return Janela->close();
    }
    std::vector<TScriptedUserInteraction::TShown> Perguntas() const { return UI->Shown(TKind::Question); }
    QString Painel(const char *AName) const
    {
        auto *painel = Janela->findChild<TPainelStatus *>(QString::fromLatin1(AName));
        return painel ? painel->Texto() : QStringLiteral("<none>");
    }

    std::unique_ptr<TScriptedUserInteraction> UI;
    std::unique_ptr<TFPrincipal> Janela;
};

TEST_F(BackupPrincipalTest, ALocalDatabaseWithoutARecentBackupIsBackedUpAtShow)
{
    Mostrar();
    auto *barra = Janela->findChild<QStatusBar *>(QStringLiteral("StatusBarBackupAutomatico"));
    ASSERT_NE(barra, nullptr);
    // The run is marked until its end; the bar shows from its start.
    EXPECT_NE(GlobalConfig().BackupThread(), nullptr);
    ASSERT_TRUE(principalBackupEsperar([&] { return barra->isVisible() || Backups().contains("OK"); }, 60000));
    EXPECT_EQ(Painel("spBackupAutomatico"), "Backup Automático:");
    ASSERT_TRUE(principalBackupEsperar([] { return GlobalConfig().BackupThread() == nullptr; }));
    EXPECT_EQ(Backups(), QStringList({"INICIO", "OK"}));
    EXPECT_EQ(Historicos("INICIO"), QStringList({"Backup Automático Iniciado."}));
    EXPECT_EQ(Historicos("OK"), QStringList({"Backup Automático Finalizado com Sucesso."}));
    EXPECT_FALSE(barra->isVisible());
    EXPECT_EQ(Painel("spBackupAutomaticoMensagem"), "Backup finalizado com sucesso!");
    const QDateTime feito = Value(QStringLiteral("SELECT DATA_HORA FROM LOG_GERAL WHERE TIPO = 'BACKUP' AND SUBTIPO = 'OK'")).toDateTime();
    EXPECT_EQ(Painel("spDataUltimoBackup"), TTextosBarraStatus::UltimoBackup(feito));
    const QStringList arquivos = QDir(Home.FilePath(QStringLiteral("backup"))).entryList(QDir::Files);
    ASSERT_EQ(arquivos.size(), 1);
    EXPECT_TRUE(arquivos[0].startsWith("BACKUP_KLV_") && arquivos[0].endsWith(".fbk.zip")) << arquivos[0].toStdString();

    // The bar while a run goes, to be looked at.
    Janela->ProcBackupAutomatico(brStart, QString());
    Janela->ProcBackupAutomatico(brLog, QStringLiteral("gbak:writing data for table TB_CONTRIBUINTE"));
    Janela->showNormal();
    Janela->resize(1100, 700);
    QCoreApplication::processEvents();
    EXPECT_TRUE(barra->isVisible());
    Janela->grab().save(QDir::temp().filePath(QStringLiteral("tarvik-FPrincipal-backup-automatico.png")));
    // A failure: its row (an error), its message, the bar hidden, the mark cleared.
    QThread marca;
    GlobalConfig().SetBackupThread(&marca);
    Janela->ProcBackupAutomatico(brError, QStringLiteral("disco cheio"));
    EXPECT_EQ(GlobalConfig().BackupThread(), nullptr);
    EXPECT_FALSE(barra->isVisible());
    EXPECT_EQ(Painel("spBackupAutomaticoMensagem"), "Erro ao realizar backup!");
    EXPECT_EQ(Historicos("ERRO"), QStringList({"Backup Automático erro: disco cheio"}));
    EXPECT_EQ(Value(QStringLiteral("SELECT ERRO FROM LOG_GERAL WHERE SUBTIPO = 'ERRO'")).toString(), "S");
}

TEST_F(BackupPrincipalTest, ARemoteDatabaseOrARecentBackupStartsNoAutomaticBackup)
{
    {
        TArquivoINI ini;
        ini.HostName = QStringLiteral("srv-db");
        ini.salvar();
    }
    Mostrar();
    EXPECT_EQ(GlobalConfig().BackupThread(), nullptr);
    Janela.reset();
    {
        TArquivoINI ini;
        ini.HostName = QStringLiteral("localhost");
        ini.salvar();
    }
    // A backup 23 hours old: the mark is cleared and nothing runs.
    BackupAntigo(23 * 3600);
    QThread marca;
    GlobalConfig().SetBackupThread(&marca);
    Mostrar();
    // The window decides while it is shown: the mark cleared is the decision, no run started.
    EXPECT_EQ(GlobalConfig().BackupThread(), nullptr);
    EXPECT_EQ(Backups(), QStringList({"OK"}));
    EXPECT_FALSE(QDir(Home.FilePath(QStringLiteral("backup"))).exists());
}

TEST_F(BackupPrincipalTest, TheReminderComesAfterThirtyWholeMinutes)
{
    // 30 whole minutes: no reminder, the window closes.
    BackupAntigo(30 * 60 + 10);
    Mostrar();
    EXPECT_TRUE(Fechar(std::nullopt));
    EXPECT_EQ(Perguntas().size(), 1u);
    EXPECT_EQ(Backups(), QStringList({"OK"}));

    // 31: the reminder with the date and the time; "Não" logs the refusal and closes.
    Janela->show();
    Exec(QStringLiteral("DELETE FROM LOG_GERAL"));
    const QDateTime antigo = BackupAntigo(31 * 60 + 10);
    EXPECT_TRUE(Fechar(false));
    const QString aviso = QStringLiteral("Seu último backup foi no dia %1 às %2.")
                              .arg(antigo.toString("dd/MM/yyyy"), antigo.toString("HH:mm") + "h");
    ASSERT_EQ(Perguntas().size(), 3u);
    EXPECT_EQ(Perguntas()[2].Title, "Alerta de backup");
    EXPECT_EQ(Perguntas()[2].Text, PrincipalBackupLembrete + aviso + "\r\rDeseja fazer outro agora?");
    EXPECT_EQ(Perguntas()[2].Default, bYes);
    EXPECT_EQ(Backups(), QStringList({"OK", "AVISO", "RECUSA"}));
    EXPECT_EQ(Historicos("AVISO"), QStringList({"Aviso ao sair do sistema: " + aviso}));
    EXPECT_EQ(Historicos("RECUSA"), QStringList({"Aviso ao sair do sistema: " + aviso}));
}

TEST_F(BackupPrincipalTest, WithoutABackupRecordTheReminderAsksAndARefusalIsLogged)
{
    BackupAntigo(3600); // no automatic backup at show
    Mostrar();
    Exec(QStringLiteral("DELETE FROM LOG_GERAL"));
    const QString aviso = QStringLiteral("Não foi encontrado registro do último backup da base de dados!");

    // "Não": AVISO, then RECUSA, and the window closes.
    EXPECT_TRUE(Fechar(false));
    ASSERT_EQ(Perguntas().size(), 2u);
    EXPECT_EQ(Perguntas()[1].Title, "Alerta de backup!");
    EXPECT_EQ(Perguntas()[1].Text, PrincipalBackupLembrete + aviso + "\r\rDeseja realizar o backup da base de dados agora?");
    EXPECT_EQ(Backups(), QStringList({"AVISO", "RECUSA"}));
    EXPECT_EQ(Historicos("RECUSA"), QStringList({"Aviso ao sair do sistema: " + aviso}));

    // "Sim" and the backup dialog cancelled: the refusal is logged and the window stays open.
    TFormManager::RegisterFormClass(QStringLiteral("TFBackupRestore"),
                                    [](QWidget *AOwner) { return new TFBackupRestorePrincipalTeste(AOwner); });
    Janela->show();
    EXPECT_FALSE(Fechar(true));
    EXPECT_EQ(principalBackupDialogRuns, 1);
    EXPECT_TRUE(Janela->isVisible());
    EXPECT_EQ(Backups(), QStringList({"AVISO", "RECUSA", "AVISO", "RECUSA"}));

    // "Sim" and a backup made: the window closes without a refusal.
    principalBackupDialogRecords = true;
    EXPECT_TRUE(Fechar(true));
    EXPECT_EQ(principalBackupDialogRuns, 2);
    EXPECT_EQ(Backups(), QStringList({"AVISO", "RECUSA", "AVISO", "RECUSA", "AVISO", "OK"}));
    EXPECT_EQ(UI->Messages(), QStringList());
}
