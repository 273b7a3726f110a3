/*
 * Checks the registry that maps version numbers to migration classes, the base class of
 * migrations, and the messages they send. Registration takes a class and a name; from then on the
 * registry works out which versions to run between two points, creates migration objects on
 * request and tells which version to record after a step. Migrations report progress through a
 * callback, and the message objects carry version, text and error to whoever listens. The small
 * classes at the top supply the cases a normal migration would not: no version, and an inherited
 * one.
 */
#include "EngineTestSupport.h"
#include "Migration.Exception.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Leaves VersionAttribute as the base class has it, so the registry sees a migration without a
// version.
class TMigrationWithoutVersion : public TMigration {
public:
    void Up() override {}
    void Down() override {}
};

// Names the version of its class for a migration object built outside a registry.
class TMigration_07 : public TMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(7); }
    void Up() override {}
    void Down() override {}
    // Opens Notify to the tests, which otherwise could not send a message from outside the class.
    void Send(const QString &text) { Notify(std::make_shared<TMessageLog>(7, text)); }
};

// A class derived from a registered migration inherits its version.
class TMigration_07_Derived : public TMigration_07 {};

} // namespace

TEST(MigrationRegistryTest, VersionListsFollowTheDirectionAndSkipGaps)
{
    TReflection registry;
    TMigrationTrace trace;
    RegisterTestMigrations(registry, trace, {1, 2, 3, 4, 5, 10, 12});

    struct TCase {
        int32_t Current, Target;
        std::vector<int32_t> Expected;
    };
    // Going up, the list holds versions above Current up to and including Target, ascending. Going
    // down, it starts at Current and stops just above Target, since Target itself stays applied: 5
    // to 2 gives 5, 4, 3. The end points need not be registered: 9 to 11 finds only 10, and 6 to 9
    // lies inside a gap and finds nothing.
    const std::vector<TCase> cases = {
        {0, 3, {1, 2, 3}},        {2, 5, {3, 4, 5}},   {9, 11, {10}},     {4, 52, {5, 10, 12}},
        {5, 2, {5, 4, 3}},        {12, 0, {12, 10, 5, 4, 3, 2, 1}},       {3, 3, {}},
        {12, 52, {}},             {-1, 1, {1}},        {6, 9, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Current << " -> " << c.Target);
        EXPECT_EQ(registry.getVersionList(c.Current, c.Target), c.Expected);
    }
    EXPECT_EQ(registry.getLastVersionAvailable(), 12);
    // An empty registry answers -1, which cannot be mistaken for version 0, the state with no
    // migration applied.
    EXPECT_EQ(TReflection().getLastVersionAvailable(), -1);
}

TEST(MigrationRegistryTest, OnlyNamedVersionedClassesRegisterAndVersionsAreUnique)
{
    TReflection registry;
    EXPECT_TRUE(registry.RegisterMigration<TMigration_07>(QStringLiteral("Tests.TMigration_07")));
    // The name must say it is a migration, and the class must declare its version.
    EXPECT_FALSE(registry.RegisterMigration<TMigration_07>(QStringLiteral("Tests.TAjuste_07")));
    // The name passes here, so the missing version alone causes the refusal. Both refusals return
    // false; only a version clash throws.
    EXPECT_FALSE(registry.RegisterMigration<TMigrationWithoutVersion>(QStringLiteral("Tests.TMigration_XX")));

    const QString duplicate = messageOf<Tarvik::Exception>(
        [&] { registry.RegisterMigration<TMigration_07_Derived>(QStringLiteral("Tests.TMigration_07_Derived")); });
    EXPECT_EQ(duplicate, QStringLiteral("A versão de migração 7 já está registrada para \"Tests.TMigration_07\"; "
                                        "\"Tests.TMigration_07_Derived\" não pode ser registrada com ela."));

    // The first registration stays.
    const std::unique_ptr<TMigration> migration = registry.getMigrationObject(7);
    ASSERT_NE(migration, nullptr);
    // The object is still of the base class, so the failed attempt did not replace the registered
    // one. An unregistered version such as 6 gives null, which callers must check.
    EXPECT_EQ(dynamic_cast<TMigration_07_Derived *>(migration.get()), nullptr);
    EXPECT_EQ(registry.getMigrationObject(6), nullptr);
    EXPECT_EQ(registry.getLastVersionAvailable(), 7);
}

TEST(MigrationRegistryTest, RecordedVersionAfterUpAndDown)
{
    TReflection registry;
    TMigrationTrace trace;
    RegisterTestMigrations(registry, trace, {2, 3, 5});

    EXPECT_EQ(registry.getVersionNumber(*registry.getMigrationObject(5), true), 5);
    // After an undo the recorded version is the next lower registered one, not the number minus
    // one: undoing 5 gives 3, because 4 was never registered. The temporary object lives until the
    // end of the full expression, long enough for the call.
    EXPECT_EQ(registry.getVersionNumber(*registry.getMigrationObject(5), false), 3);
    EXPECT_EQ(registry.getVersionNumber(*registry.getMigrationObject(3), false), 2);
    // Undoing the lowest registered migration leaves no migration applied.
    EXPECT_EQ(registry.getVersionNumber(*registry.getMigrationObject(2), false), 0);
    EXPECT_EQ(registry.getVersionNumber(TMigrationWithoutVersion(), true), -1);
}

TEST(MigrationBaseTest, ExecutorIsRequiredAndTheFirstCallbackStays)
{
    TMigration_07 migration;
    EXPECT_EQ(messageOf<Tarvik::Exception>([&] { migration.initExecute(nullptr); }),
              QStringLiteral("_Execute not assigned in \"TMigration.initExecute\""));

    // A migration must be able to run with nobody listening, so this call has to return without an
    // exception.
    migration.Send(QStringLiteral("sem destino")); // no callback yet: dropped
    QStringList first, second;
    migration.initNotify([&](const IMigrateMessagePtr &m) { first << m->getMessage(); });
    // A later callback is ignored, not added and not swapped in: the message below reaches first
    // and leaves second empty.
    migration.initNotify([&](const IMigrateMessagePtr &m) { second << m->getMessage(); });
    migration.Send(QStringLiteral("Ajustando permissões..."));
    EXPECT_EQ(first, QStringList{QStringLiteral("Ajustando permissões...")});
    EXPECT_TRUE(second.isEmpty());
}

TEST(MigrationMessagesTest, KindsCarryTheirVersionTextAndError)
{
    const TMessageStart start;
    const TMessageFinish finish;
    EXPECT_EQ(start.getMessage(), QString());
    EXPECT_EQ(start.getVersion(), -1);
    EXPECT_EQ(start.getError(), nullptr);
    EXPECT_EQ(finish.getVersion(), -1);
    EXPECT_EQ(finish.getError(), nullptr);

    const TMessageLog log(12, QStringLiteral("Criando tabela \"TB_X\"..."));
    EXPECT_EQ(log.getVersion(), 12);
    EXPECT_EQ(log.getMessage(), QStringLiteral("Criando tabela \"TB_X\"..."));
    EXPECT_EQ(log.getError(), nullptr);

    // The error stays alive with the message, keeping its class and fields.
    IMigrateMessagePtr error;
    {
        // The local exception_ptr is gone when the block ends, so the checks below pass only if
        // the message itself keeps the error alive.
        std::exception_ptr raised = std::make_exception_ptr(ETableNotExist(QStringLiteral("TB_X")));
        error = std::make_shared<TMessageError>(50, raised);
    }
    ASSERT_NE(error->getError(), nullptr);
    EXPECT_EQ(error->getVersion(), 50);
    EXPECT_EQ(error->getError()->ClassName(), QStringLiteral("ETableNotExist"));
    // Casting to a reference throws std::bad_cast if the error was copied down to its base class,
    // so this also guards the concrete type.
    EXPECT_EQ(dynamic_cast<const ETableNotExist &>(*error->getError()).Table(), QStringLiteral("TB_X"));
    EXPECT_EQ(error->getMessage(), QString());

    // An error from outside the system arrives as a plain error with its text.
    const TMessageError foreign(3, std::make_exception_ptr(std::out_of_range("index out of range")));
    ASSERT_NE(foreign.getError(), nullptr);
    EXPECT_EQ(foreign.getError()->ClassName(), QStringLiteral("Exception"));
    EXPECT_EQ(foreign.getMessage(), QStringLiteral("index out of range"));
}
