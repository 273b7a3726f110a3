#pragma once
// Test migrations and a migration stack over a throw-away Firebird database, for the executor
// and engine tests.

#include "Migration.Base.h"
#include "Migration.Configure.h"
#include "Migration.Engine.h"
#include "Migration.Execute.h"
#include "Migration.GeneratorFactory.h"
#include "Migration.Reflection.h"
#include "TestDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// What the test migrations of one test saw and did.
struct TMigrationTrace {
    // One line per Up or Down: "up 48 at 47 updating 1".
    QStringList Steps;
    // Runs inside Up of a migration, after the step was traced; may raise.
    std::function<void(int32_t version, TExecute &execute)> OnUp;
};

// A migration of the tests: traces the stored version and flag it finds, reports a progress line.
class TMigrationTest : public TMigration {
public:
    TMigrationTest(int32_t AVersion, TMigrationTrace &ATrace) : FVersion(AVersion), FTrace(ATrace) {}

    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(FVersion); }
    void Up() override
    {
        Trace(QStringLiteral("up"));
        Notify(std::make_shared<TMessageLog>(FVersion, QStringLiteral("Aplicando %1...").arg(FVersion)));
        if (FTrace.OnUp)
            FTrace.OnUp(FVersion, *Execute);
    }
    void Down() override { Trace(QStringLiteral("down")); }

private:
    void Trace(const QString &direction)
    {
        FTrace.Steps << QStringLiteral("%1 %2 at %3 updating %4")
                            .arg(direction)
                            .arg(FVersion)
                            .arg(Execute->getCurrentVersion())
                            .arg(Execute->getIsUpdating() ? 1 : 0);
    }

    int32_t FVersion;
    TMigrationTrace &FTrace;
};

// Registers test migrations of those versions, named "Tests.TMigration_NN".
inline void RegisterTestMigrations(TReflection &registry, TMigrationTrace &trace, const std::vector<int32_t> &versions)
{
    for (const int32_t version : versions)
        registry.RegisterMigration(QStringLiteral("Tests.TMigration_%1").arg(version, 2, 10, QLatin1Char('0')),
                                   [version, &trace] { return std::make_unique<TMigrationTest>(version, trace); });
}

inline std::vector<int32_t> VersionRange(int32_t first, int32_t last)
{
    std::vector<int32_t> versions;
    for (int32_t v = first; v <= last; ++v)
        versions.push_back(v);
    return versions;
}

// A fresh database with a configuration, generator and executor on its main connection.
class MigrationStackTest : public FirebirdTest {
protected:
    void SetUp() override
    {
        FirebirdTest::SetUp();
        Configure = std::make_shared<TConfigure>(TDefine::dbFirebird_2_5);
        Generator = TGeneratorFactory::GetGenerator(Configure, Connection());
        Execute = std::make_unique<TExecute>(Connection(), Generator);
    }
    void TearDown() override
    {
        Execute.reset();
        Generator.reset();
        FirebirdTest::TearDown();
    }

    // The first field of the first row of a query on the main connection.
    QVariant Scalar(const QString &sql)
    {
        Tarvik::IQueryPtr query = Tarvik::TFireDacQuery::New(Connection());
        query->SQL() << sql;
        query->Open();
        return query->getDataset().IsEmpty() ? QVariant() : query->Fields()[0].Value();
    }
    // The version rows as "version/flag" texts, in storage order.
    QStringList VersionRows()
    {
        Tarvik::IQueryPtr query = Tarvik::TFireDacQuery::New(Connection());
        query->SQL() << QStringLiteral("SELECT CURRENT_VERSION, IS_UPDATING FROM VERSION");
        query->Open();
        QStringList rows;
        for (Tarvik::TDataSet &data = query->getDataset(); !data.Eof(); data.Next())
            rows << QStringLiteral("%1/%2").arg(query->Fields()[0].AsInteger()).arg(query->Fields()[1].AsInteger());
        return rows;
    }

    TConfigurePtr Configure;
    IGeneratorPtr Generator;
    std::unique_ptr<TExecute> Execute;
};
