#pragma once
// TEngine: brings the schema from the stored version to a target version by running the
// registered migrations one after another, recording the new version after each one and
// flagging the database as being updated for the length of the run. What happens is reported
// to one callback as messages; errors of a run are reported, not raised.

#include "Migration.Execute.h"
#include "Migration.Messages.h"
#include "Migration.Reflection.h"

#include <cstdint>
#include <optional>

class TEngine {
public:
    // Creates the version table when the database lacks it; errors of that step leave here.
    // Neither the executor nor the registry is owned; both must outlive the engine.
    explicit TEngine(TExecute *AExecute, const TReflection &ARegistry = TReflection::Global());
    TEngine(const TEngine &) = delete;
    TEngine &operator=(const TEngine &) = delete;

    // Sets the callback; an empty one clears it.
    void setNotification(TProcNotify AProc) { FNotify = std::move(AProc); }

    // The stored version; every negative value reads as -1.
    int32_t getCurrentVersion();
    bool isUpdating();
    int32_t getLastVersionAvailable() const;
    // Clears an updating flag that a stopped run left behind, when no other attachment is
    // connected; true when it was cleared (TExecute::clearStaleUpdating).
    bool clearStaleUpdating();

    // Runs the registered migrations between the stored version and _Version, up or down.
    // Sends TMessageStart, the migrations' own messages and TMessageFinish; any error stops the
    // run, clears the updating flag and is sent as a TMessageError with the version of the
    // migration that was running (-1 before the first one). Only an error while clearing the
    // flag after a failure leaves this function.
    void Migrate(int32_t _Version);

private:
    void Notify(const IMigrateMessagePtr &AMessage);
    // After a failure: rolls back what the failing migration left open, then commits the last
    // completed version (when the run completed any) and the cleared flag in a transaction of
    // its own, so every other attachment sees them.
    void RecordFailure(std::optional<int32_t> ACompleted);

    TExecute *FExecute;
    const TReflection &FRegistry;
    TProcNotify FNotify;
};
