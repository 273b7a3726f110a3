/*
 * Checks how the factory turns a configuration into a generator, and a Firebird version text into
 * a dialect. Kinds it cannot serve, and a null configuration, must end in an exception with a
 * fixed message.
 */
#include "MigrationTestSupport.h"

#include "Migration.GeneratorFactory.h"

#include <gtest/gtest.h>

using namespace TDefine;

TEST(GeneratorFactory, RefusesPostgreSqlAndUnknownKindsBeforeMakingAnything)
{
    // No connection at all: the refusal comes before any generator would need one.
    const std::pair<TConfigurePtr, QString> cases[] = {
        {std::make_shared<TConfigure>(dbPostgreSQL_8), "Database Generator for \"dbPostgreSQL_8\" not implemented"},
        {std::make_shared<TConfigure>(dbPostgreSQL_9), "Database Generator for \"dbPostgreSQL_9\" not implemented"},
        {std::make_shared<TConfigure>(Unknow), "Unknow database type on TConfigure!"},
        {std::make_shared<TConfigure>(static_cast<Databases>(42)), "Unknow database type on TConfigure!"},
        {nullptr, "Unknow database type on TConfigure!"},
    };
    for (const auto &[configure, message] : cases) {
        const TConfigurePtr given = configure; // Clang 14 cannot capture a structured binding
        EXPECT_EQ(messageOf<Tarvik::Exception>([&] { TGeneratorFactory::GetGenerator(given, nullptr); }), message);
    }
}

TEST(GeneratorFactory, FirebirdDialectFollowsTheEngineVersion)
{
    // The major number is compared as a whole, so 10 counts as newer than 3 and is not read as 1.
    // Versions 2.1 and 2.5 share the older dialect, and a text without a number falls back to
    // dbFirebird_3.
    const std::pair<QString, Databases> cases[] = {
        {"Firebird 2.5.9", dbFirebird_2_5}, {"Firebird 2.1.7", dbFirebird_2_5}, {"Firebird 3.0.11", dbFirebird_3},
        {"Firebird 4.0.2", dbFirebird_3},   {"Firebird 10.0.0", dbFirebird_3}, {"Firebird ", dbFirebird_3},
        {"", dbFirebird_3},
    };
    for (const auto &[version, kind] : cases)
        EXPECT_EQ(TGeneratorFactory::FirebirdKindOf(version), kind) << version.toStdString();
}
