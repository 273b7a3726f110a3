/*
 * Checks the event log against a real database table: what one logged event stores, where an event
 * goes when the program's connection is closed, and how the service picks the last good backup.
 * The fixture registers the manager and the service in the container, and the tests read the rows
 * back with plain SQL through the base class's Value and Exec. The last test needs no database and
 * checks only the text form of a generated GUID.
 */
#include "ShellTestSupport.h"

#include "DataService.Interfaces.h"
#include "Log.Manager.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "UFuncoesGUID.h"
#include "uDatabaseUtils.h"
#include "uDMConnection.h"
#include "uGlobalConfig.h"

#include <QRegularExpression>

using namespace Tarvik;

class LogManagerTest : public ShellDatabaseTest {
protected:
    void SetUp() override
    {
        ShellDatabaseTest::SetUp();
        // Registered as a singleton, in line with the test below that expects two calls of
        // GlobalConfig().LogManager() to give the same object.
        TContainerManager::RegisterType<ILogManager>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<ILogService>(TRegistrationLifetimeType::rmDefault);
    }
    // Columns of the newest row, "|"-joined.
    QString LastRow(const QString &columns)
    {
        // Newest means the highest ID, not the latest DATA_HORA. The columns text is pasted into
        // the statement, so it must be a valid SQL expression.
        return Value(QStringLiteral("SELECT FIRST 1 ") + columns + QStringLiteral(" FROM LOG_GERAL ORDER BY ID DESC")).toString();
    }
    void InsertBackup(const QString &subtipo, const QString &when)
    {
        // The time is pasted in as an SQL expression, so the server's clock works it out; only the
        // subtype travels as a parameter.
        Exec(QStringLiteral("INSERT INTO LOG_GERAL (ID, DATA_HORA, USUARIO, TIPO, SUBTIPO, HISTORICO) VALUES "
                            "(GEN_ID(LOG_GERAL_PK, 1), ") + when + QStringLiteral(", 'JOAO', 'BACKUP', :S, 'x')"),
             {{"S", subtipo}});
    }
};

TEST_F(LogManagerTest, RowsCarryTheEventTheVersionsAndTheUploadMarks)
{
    Value(QStringLiteral("SELECT 1 FROM RDB$DATABASE")); // the program's connection is open when it logs
    const auto log = GlobalConfig().LogManager();
    EXPECT_EQ(GlobalConfig().LogManager(), log);

    log->LogSync(false, QStringLiteral("BACKUP"), QStringLiteral("x"));
    // In SQL one null operand makes a whole concatenation null, hence the COALESCE calls. The
    // empty second field shows that a call without a subtype stores an empty string, since a null
    // would read "<null>".
    EXPECT_EQ(LastRow(QStringLiteral("TIPO || '|' || COALESCE(SUBTIPO, '<null>') || '|' || HISTORICO || '|' || ERRO || '|' || "
                                     "SYNC_ATIVADO || '|' || SYNC_REALIZADO || '|' || SYNC_QTD_TENTATIVAS || '|' || "
                                     "VERSAO_SISTEMA || '|' || VERSAO_SISTEMA_BUILD || '|' || "
                                     "COALESCE(SYNC_DATA_HORA, '<null>')")),
              QStringLiteral("BACKUP||x|N|S|N|0|1.34.0|0|<null>"));
    EXPECT_TRUE(Value(QStringLiteral("SELECT FIRST 1 ABS(DATEDIFF(SECOND FROM DATA_HORA TO CURRENT_TIMESTAMP)) < 60 "
                                     "FROM LOG_GERAL ORDER BY ID DESC"))
                    .toBool());
    EXPECT_FALSE(LastRow(QStringLiteral("ESTACAO_HOSTNAME")).isEmpty());
    EXPECT_EQ(LastRow(QStringLiteral("PATH_BANCO")), QStringLiteral("localhost/3055:") + DatabasePath());

    // Log and LogSync differ here in the upload mark: Log leaves SYNC_ATIVADO at N, LogSync sets
    // S. The first argument decides ERRO.
    log->Log(true, QStringLiteral("RESTORE"), QStringLiteral("ERRO"), QStringLiteral("falhou"));
    EXPECT_EQ(LastRow(QStringLiteral("TIPO || '|' || SUBTIPO || '|' || ERRO || '|' || SYNC_ATIVADO")),
              QStringLiteral("RESTORE|ERRO|S|N"));
    log->LogSync(true, QStringLiteral("LOGIN"), QStringLiteral("OK"), QString(300, QLatin1Char('h')));
    EXPECT_EQ(LastRow(QStringLiteral("ERRO || SYNC_ATIVADO || CHAR_LENGTH(HISTORICO)")), QStringLiteral("SS300"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM LOG_GERAL")).toInt(), 3);
}

TEST_F(LogManagerTest, ClosedConnectionLosesNoEventSilently)
{
    dmConnection().Connection().Close();
    testing::internal::CaptureStderr();
    GlobalConfig().LogManager()->LogSync(false, QStringLiteral("BACKUP"), QStringLiteral("INICIO"), QStringLiteral("y"));
    const std::string written = testing::internal::GetCapturedStderr();
    // With no open connection the event is written to the error output as type, subtype and text,
    // and no row appears in the table.
    EXPECT_NE(written.find("BACKUP INICIO: y"), std::string::npos);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM LOG_GERAL")).toInt(), 0);
}

TEST_F(LogManagerTest, LastBackupWithinTheLast24Hours)
{
    const auto service = GlobalContainer().Resolve<ILogService>();
    EXPECT_EQ(service->UltimoBackup(), nullptr);
    EXPECT_FALSE(service->PossuiBackupNasUltimas24horas());

    // The limit is exclusive: exactly 1440 minutes (24 hours) is too old, 1439 still counts. The
    // newer ERRO row must not count as a backup.
    InsertBackup(QStringLiteral("OK"), QStringLiteral("DATEADD(-1440 MINUTE TO CURRENT_TIMESTAMP)"));
    InsertBackup(QStringLiteral("ERRO"), QStringLiteral("CURRENT_TIMESTAMP"));
    EXPECT_FALSE(GlobalContainer().Resolve<ILogService>()->PossuiBackupNasUltimas24horas());
    InsertBackup(QStringLiteral("OK"), QStringLiteral("DATEADD(-1439 MINUTE TO CURRENT_TIMESTAMP)"));
    EXPECT_TRUE(GlobalContainer().Resolve<ILogService>()->PossuiBackupNasUltimas24horas());
    Exec(QStringLiteral("DELETE FROM LOG_GERAL"));
    // A backup dated ten hours ahead still counts, so only the age limit is tested, not whether
    // the date lies in the future.
    InsertBackup(QStringLiteral("OK"), QStringLiteral("DATEADD(600 MINUTE TO CURRENT_TIMESTAMP)"));
    EXPECT_TRUE(GlobalContainer().Resolve<ILogService>()->PossuiBackupNasUltimas24horas());
    // The word BACKUP now stands only in SUBTIPO; a lookup that did not go by TIPO would still
    // find this row.
    Exec(QStringLiteral("UPDATE LOG_GERAL SET TIPO = 'RESTORE', SUBTIPO = 'BACKUP'"));
    EXPECT_EQ(GlobalContainer().Resolve<ILogService>()->UltimoBackup(), nullptr);
}

TEST(FuncoesGUID, RegistryForm)
{
    const QString guid = TFuncoesGUID::GenerateGUID();
    // The digits must be upper case; the lowercase text that QUuid::toString gives would not
    // match.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}$"))
                    .match(guid)
                    .hasMatch())
        << guid.toStdString();
    EXPECT_NE(TFuncoesGUID::GenerateGUID(), guid);
}
