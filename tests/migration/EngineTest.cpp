/*
 * Tests the engine that moves a database from one schema version to another. Each test registers
 * numbered migrations, puts a starting version in the VERSION table, calls Migrate with a target
 * and compares three things: the steps that ran, the messages sent to the callback and the row
 * left in VERSION. That row holds the current version and a flag that is set during a run, written
 * in the checks as "version/flag". An engine has to be built before a version is stored, since
 * building it creates the table.
 */
#include "EngineTestSupport.h"
#include "Migration.Builder.h"
#include "Migration.Exception.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

class EngineTest : public MigrationStackTest {
protected:
    // An engine over the test registry whose messages are kept as text lines.
    std::unique_ptr<TEngine> NewEngine()
    {
        auto engine = std::make_unique<TEngine>(Execute.get(), Registry);
        // The callback writes to this fixture's list, so the engine must not outlive the fixture.
        engine->setNotification([this](const IMigrateMessagePtr &message) { Messages << describe(*message); });
        return engine;
    }
    // Overwrites the version and the flag straight in the table, without the engine. An UPDATE
    // needs a row to work on, so the table must already exist and hold one.
    void Store(int32_t version, int32_t updating = 0)
    {
        Db->Exec(QStringLiteral("UPDATE VERSION SET CURRENT_VERSION = %1, IS_UPDATING = %2").arg(version).arg(updating));
    }

    // Turns a message into one line of text so that whole runs can be compared as lists. The
    // start, finish and log types are tried first, and anything else is treated as an error. Both
    // strings of the error line go into a single arg() call, so a percent sign inside the class
    // name or message is not taken for a placeholder.
    static QString describe(const IMigrateMessage &message)
    {
        if (dynamic_cast<const TMessageStart *>(&message))
            return QStringLiteral("start");
        if (dynamic_cast<const TMessageFinish *>(&message))
            return QStringLiteral("finish");
        if (dynamic_cast<const TMessageLog *>(&message))
            return QStringLiteral("log %1: %2").arg(message.getVersion()).arg(message.getMessage());
        const Tarvik::Exception *error = message.getError();
        return QStringLiteral("error %1: %2: %3")
            .arg(message.getVersion())
            .arg(error ? error->ClassName() : QStringLiteral("?"), message.getMessage());
    }

    TReflection Registry;
    TMigrationTrace Trace;
    QStringList Messages;
};

} // namespace

TEST_F(EngineTest, BuildingTheEngineCreatesTheVersionTableOnlyWhenMissing)
{
    ASSERT_FALSE(Execute->TableExists("VERSION"));
    TEngine first(Execute.get(), Registry);
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("0/0")});
    EXPECT_EQ(first.getCurrentVersion(), 0);
    EXPECT_FALSE(first.isUpdating());

    // With the table present, the second engine must leave the row alone, even with the flag set;
    // resetting it would lose the version of a live database.
    Store(33, 1);
    TEngine second(Execute.get(), Registry);
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("33/1")});
    EXPECT_EQ(second.getCurrentVersion(), 33);
    EXPECT_TRUE(second.isUpdating());

    // An emptied table reads as version -1 and not updating.
    Db->Exec("DELETE FROM VERSION");
    EXPECT_EQ(second.getCurrentVersion(), -1);
    EXPECT_FALSE(second.isUpdating());
}

TEST_F(EngineTest, MigratesStepByStepRecordingEachVersion)
{
    RegisterTestMigrations(Registry, Trace, VersionRange(1, 52));
    auto engine = NewEngine();
    EXPECT_EQ(engine->getLastVersionAvailable(), 52);
    Store(47);

    // From 47 to 52 the versions 48 to 52 run. A step reads "up 48 at 47 updating 1": the
    // migration, the version recorded when it started and the flag.
    engine->Migrate(52);

    // Each migration finds the previous one recorded and the run flagged.
    EXPECT_EQ(Trace.Steps, (QStringList{"up 48 at 47 updating 1", "up 49 at 48 updating 1", "up 50 at 49 updating 1",
                                        "up 51 at 50 updating 1", "up 52 at 51 updating 1"}));
    EXPECT_EQ(Messages, (QStringList{"start", "log 48: Aplicando 48...", "log 49: Aplicando 49...",
                                     "log 50: Aplicando 50...", "log 51: Aplicando 51...", "log 52: Aplicando 52...",
                                     "finish"}));
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("52/0")});
}

TEST_F(EngineTest, AFailingMigrationStopsTheRunAtThePreviousVersion)
{
    RegisterTestMigrations(Registry, Trace, VersionRange(1, 52));
    // Migration 50 creates a table, then fails on a missing one: the table stays.
    Trace.OnUp = [](int32_t version, TExecute &execute) {
        if (version != 50)
            return;
        execute.CreateTable(NewTable("TB_PARCIAL", {NewColumn("ID", TDefine::dtINTEGER)}));
        execute.AddColumn(NewColumn("OBS", TDefine::dtVARCHAR, 10), "TB_INEXISTENTE");
    };
    auto engine = NewEngine();
    Store(47);

    // Migrate returns normally although a migration failed. The failure reaches the caller as an
    // error message with the version, and no "finish" follows.
    engine->Migrate(52);

    EXPECT_EQ(Trace.Steps, (QStringList{"up 48 at 47 updating 1", "up 49 at 48 updating 1", "up 50 at 49 updating 1"}));
    EXPECT_EQ(Messages, (QStringList{"start", "log 48: Aplicando 48...", "log 49: Aplicando 49...",
                                     "log 50: Aplicando 50...", "error 50: ETableNotExist: "}));
    // Version 50 is not recorded because it did not complete, and 51 and 52 are not tried. The
    // flag is cleared even so, leaving 49/0.
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("49/0")});
    EXPECT_TRUE(Execute->TableExists("TB_PARCIAL"));
}

TEST_F(EngineTest, DatabaseErrorsOfAMigrationAreReportedWithTheirText)
{
    RegisterTestMigrations(Registry, Trace, {1, 2});
    Trace.OnUp = [](int32_t version, TExecute &execute) {
        if (version == 2)
            execute.ExecuteScript("INSERT INTO TB_INEXISTENTE (ID) VALUES (1)");
    };
    auto engine = NewEngine();
    engine->Migrate(2);

    // The four messages are start, two logs and the error. The log of a migration is sent before
    // it runs, so the failing one has its log as well.
    ASSERT_EQ(Messages.size(), 4);
    EXPECT_TRUE(Messages.last().startsWith(QStringLiteral("error 2: Exception: ")));
    EXPECT_TRUE(Messages.last().contains(QStringLiteral("TB_INEXISTENTE")));
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("1/0")});
}

TEST_F(EngineTest, OnlyRegisteredVersionsRunAndTheLastOneIsRecorded)
{
    RegisterTestMigrations(Registry, Trace, {10, 12});
    auto engine = NewEngine();
    Store(9);

    // The target 11 is not a registered version. From 9, version 10 lies within the range and 12
    // lies above it, so 10 alone runs, and 10 is recorded rather than the requested 11.
    engine->Migrate(11);

    EXPECT_EQ(Trace.Steps, QStringList{QStringLiteral("up 10 at 9 updating 1")});
    EXPECT_EQ(Messages, (QStringList{"start", "log 10: Aplicando 10...", "finish"}));
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("10/0")});
}

TEST_F(EngineTest, MigratingDownRunsDownInReverseAndRecordsTheVersionBelow)
{
    RegisterTestMigrations(Registry, Trace, VersionRange(1, 5));
    auto engine = NewEngine();
    Store(5);

    // From 5 to 2 the down steps of 5, 4 and 3 run, and 2 itself stays applied. Each step still
    // finds its own version recorded; the lower one is written after it. Going down sends no log
    // messages, just start and finish.
    engine->Migrate(2);

    EXPECT_EQ(Trace.Steps, (QStringList{"down 5 at 5 updating 1", "down 4 at 4 updating 1", "down 3 at 3 updating 1"}));
    EXPECT_EQ(Messages, (QStringList{"start", "finish"}));
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("2/0")});

    // Undoing the lowest registered migration leaves no migration recorded.
    engine->Migrate(0);
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("0/0")});
}

TEST_F(EngineTest, NothingToMigrateIsReportedAsAnError)
{
    RegisterTestMigrations(Registry, Trace, VersionRange(1, 52));
    auto engine = NewEngine();
    Store(52);

    // The target equals the current version, so no migration is selected. The error carries
    // version -1 because it belongs to no migration, and the stored row stays as it was.
    engine->Migrate(52);

    EXPECT_TRUE(Trace.Steps.isEmpty());
    EXPECT_EQ(Messages, (QStringList{"start", "error -1: ENoClassMigrationDetected: "}));
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("52/0")});
}

TEST_F(EngineTest, MissingVersionColumnIsReportedMissingTableEscapes)
{
    RegisterTestMigrations(Registry, Trace, {1});
    auto engine = NewEngine();

    // Without the version column the read fails and is reported; the flag is cleared.
    Db->Exec("DROP TABLE VERSION; CREATE TABLE VERSION (IS_UPDATING INTEGER NOT NULL);"
             "INSERT INTO VERSION (IS_UPDATING) VALUES (0)");
    // The new table has the flag column but no version column, so the engine can mark the run and
    // clear it again, yet fails when it reads the version in between.
    engine->Migrate(1);
    EXPECT_EQ(Messages, (QStringList{"start", "error -1: EColumnNotExist: Não foi possível obter a versão atual do "
                                              "banco de dados, pois o campo \"CURRENT_VERSION\" não existe na "
                                              "tabela \"VERSION\"."}));

    // Without the table, clearing the flag after the failure fails too, and that error escapes.
    Messages.clear();
    Db->Exec("DROP TABLE VERSION");
    EXPECT_EQ(messageOf<ETableNotExist>([&] { engine->Migrate(1); }), QString());
    // The run got as far as its start message; the error left as an exception and was not sent to
    // the callback.
    EXPECT_EQ(Messages, QStringList{QStringLiteral("start")});
    EXPECT_TRUE(Trace.Steps.isEmpty());
}

TEST_F(EngineTest, WithoutCallbackMessagesAreDroppedAndTheRunGoesOn)
{
    RegisterTestMigrations(Registry, Trace, {1, 2});
    TEngine engine(Execute.get(), Registry);
    engine.Migrate(2);
    EXPECT_EQ(Trace.Steps, (QStringList{"up 1 at 0 updating 1", "up 2 at 1 updating 1"}));
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("2/0")});

    // The callback set later reaches migrations of later runs; an empty one clears it.
    RegisterTestMigrations(Registry, Trace, {3});
    engine.setNotification([this](const IMigrateMessagePtr &message) { Messages << describe(*message); });
    engine.Migrate(3);
    EXPECT_EQ(Messages, (QStringList{"start", "log 3: Aplicando 3...", "finish"}));
    engine.setNotification(nullptr);
    // Going from 3 down to 2 would send start and finish; with the callback cleared the list stays
    // at its three entries.
    engine.Migrate(2);
    EXPECT_EQ(Messages.size(), 3);
}

TEST_F(EngineTest, StaleFlagClearedThroughTheEngine)
{
    auto engine = NewEngine();
    // A flag left set with no run in progress is the state after an interrupted run. Clearing it
    // returns true and keeps version 20.
    Store(20, 1);
    EXPECT_TRUE(engine->isUpdating());
    EXPECT_TRUE(engine->clearStaleUpdating());
    EXPECT_FALSE(engine->isUpdating());
    EXPECT_EQ(VersionRows(), QStringList{QStringLiteral("20/0")});
}

TEST_F(EngineTest, AMigrationFailingInsideItsOwnTransactionLeavesThePreviousVersionForEveryone)
{
    RegisterTestMigrations(Registry, Trace, {1, 2, 3});
    Db->Exec("CREATE TABLE TB_DADOS (ID INTEGER NOT NULL)");
    // Migration 3 opens a transaction, writes a row and fails with the transaction open; a
    // framework-foreign exception is handled the same way.
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign);
        // In the first round the failure comes from a framework database error, in the second from
        // a plain std::runtime_error; all the checks below must hold for both.
        Trace.OnUp = [foreign](int32_t version, TExecute &execute) {
            if (version != 3)
                return;
            execute.Connection()->StartTransaction();
            execute.ExecuteScript("INSERT INTO TB_DADOS (ID) VALUES (3)");
            if (foreign)
                throw std::runtime_error("falha externa");
            execute.ExecuteScript("INSERT INTO TB_INEXISTENTE (ID) VALUES (1)");
        };
        auto engine = NewEngine();
        // Puts the version back to 1 for each round, so that migration 2 succeeds and is recorded
        // before 3 fails.
        Store(1);
        engine->Migrate(3);

        // The migration left its transaction open, so the engine has to end it; otherwise the
        // cleared flag would be written inside a transaction that may still be undone.
        EXPECT_FALSE(Connection()->InTransaction());
        // Read by another attachment: version 2 recorded, the flag cleared, the row undone.
        auto other = Db->NewSqlConnection();
        auto adapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(other.get());
        Tarvik::IQueryPtr query = Tarvik::TFireDacQuery::New(adapter);
        query->SQL() << "SELECT CURRENT_VERSION, IS_UPDATING, (SELECT COUNT(*) FROM TB_DADOS) FROM VERSION";
        query->Open();
        EXPECT_EQ(query->Fields()[0].AsInteger(), 2);
        EXPECT_EQ(query->Fields()[1].AsInteger(), 0);
        EXPECT_EQ(query->Fields()[2].AsInteger(), 0);
        EXPECT_FALSE(NewEngine()->isUpdating());
    }
}
