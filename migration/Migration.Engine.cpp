/*
 * Runs migrations one by one and turns a failure into a message after putting the version record
 * in order. Migrate drives the executor and the registry, and RecordFailure does the cleanup when
 * anything in the run throws.
 */
#include "Migration.Engine.h"

#include "Migration.Exception.h"

TEngine::TEngine(TExecute *AExecute, const TReflection &ARegistry) : FExecute(AExecute), FRegistry(ARegistry)
{
    // Checked before the first use of the executor on the next line.
    if (!FExecute)
        throw Tarvik::Exception(QStringLiteral("AExecute not assigned in \"TEngine.Create\""));
    FExecute->GenerateSchemaInformation();
}

int32_t TEngine::getCurrentVersion()
{
    const int32_t version = FExecute->getCurrentVersion();
    return version < 0 ? -1 : version;
}

bool TEngine::isUpdating() { return FExecute->getIsUpdating(); }

int32_t TEngine::getLastVersionAvailable() const { return FRegistry.getLastVersionAvailable(); }

bool TEngine::clearStaleUpdating() { return FExecute->clearStaleUpdating(); }

void TEngine::Notify(const IMigrateMessagePtr &AMessage)
{
    if (FNotify)
        FNotify(AMessage);
}

void TEngine::Migrate(int32_t _Version)
{
    int32_t running = -1;
    std::optional<int32_t> completed; // the version recorded by the last migration of this run
    try {
        Notify(std::make_shared<TMessageStart>());
        const int32_t current = getCurrentVersion();
        // The direction is fixed once, from the version stored before the run.
        const bool up = current < _Version;
        const std::vector<int32_t> versions = FRegistry.getVersionList(current, _Version);
        // Thrown inside the try, so an empty list reaches the callback as an error with version
        // -1.
        if (versions.empty())
            throw ENoClassMigrationDetected();
        FExecute->updateIsUpdating(true);
        for (const int32_t version : versions) {
            running = version;
            const std::unique_ptr<TMigration> migration = FRegistry.getMigrationObject(version);
            migration->initExecute(FExecute);
            // The engine's callback is read when a message is sent, not now.
            migration->initNotify([this](const IMigrateMessagePtr &message) { Notify(message); });
            if (up)
                migration->Up();
            else
                migration->Down();
            // Runs only after Up or Down returns. If migration 4 records 4 and migration 5 then
            // throws, completed is 4 and running is 5.
            const int32_t recorded = FRegistry.getVersionNumber(*migration, up);
            FExecute->updateCurrentVersion(recorded);
            completed = recorded;
        }
        FExecute->updateIsUpdating(false);
        Notify(std::make_shared<TMessageFinish>());
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        RecordFailure(completed);
        // Sent last: if RecordFailure throws, its exception leaves Migrate and this message is not
        // sent.
        Notify(std::make_shared<TMessageError>(running, error));
    }
}

void TEngine::RecordFailure(std::optional<int32_t> ACompleted)
{
    const Tarvik::IDBConnectionPtr &connection = FExecute->Connection();
    if (connection->InTransaction())
        connection->Rollback();
    connection->StartTransaction();
    try {
        // Written again here so that it holds even if the rollback undid the earlier write.
        if (ACompleted)
            FExecute->updateCurrentVersion(*ACompleted);
        FExecute->updateIsUpdating(false);
        connection->Commit();
    } catch (...) {
        if (connection->InTransaction())
            connection->Rollback();
        throw;
    }
}
