#pragma once
// The one way a new desktop database is made: the baseline schema (version 0), then every
// registered numbered migration up to the last one. The program uses it for the local database
// of a first run; the tests' shared fixture and the benchmark use it too.

#include "Migration.Messages.h"
#include "Migration.Reflection.h"

#include "Tarvik.Persistence.Firebird.h"

#include <functional>

// What a new database holds besides its schema: nothing, or the administrative group that the
// first user of the program joins. That group stands in the database before the migrations run,
// so that it ends with the permission rows of a group that lived through every migration.
enum class TNewKlvDatabase { Empty, WithAdminGroup };

// The administrative group of a new database: its key and its name.
QString KlvAdminGroup();
QString KlvAdminGroupName();

// Makes the database file of ASpec at the current version. The registrar's migrations are
// registered in ARegistry when it lacks them. The file must not exist. A local file is made under
// TemporaryDatabasePath and takes its name only once it stands at the current version with no
// update running, so a run cut short (even by SIGKILL) leaves nothing under the final name; a
// leftover temporary file is removed first. On any failure the half-made file is removed and a
// Tarvik::Exception with the cause is raised; an exception of AProgress stops the run the same
// way, and so does AStopRequested answering true (it is asked around the engine's create call and
// before each command of the schema's scripts and of the migrations, so a stop waits for one
// command at most). AProgress receives the migration run's messages. The group "ADMIN" needs the
// permission tree of the container when the migrations grant every key of it.
void CreateKlvDatabase(const Tarvik::TFirebirdDatabaseSpec &ASpec, const TProcNotify &AProgress = {},
                       TReflection &ARegistry = TReflection::Global(),
                       TNewKlvDatabase AKind = TNewKlvDatabase::Empty,
                       const std::function<bool()> &AStopRequested = {});

// Makes the database as above when its file is missing; an existing file is left as it is (a
// leftover temporary file beside it is removed). True when it was made.
bool CreateKlvDatabaseIfMissing(const Tarvik::TFirebirdDatabaseSpec &ASpec, const TProcNotify &AProgress = {},
                                TReflection &ARegistry = TReflection::Global(),
                                TNewKlvDatabase AKind = TNewKlvDatabase::Empty,
                                const std::function<bool()> &AStopRequested = {});

// The name a local database file is made under: beside the final one.
QString TemporaryDatabasePath(const QString &ADatabase);

// Removes the temporary file of a making cut short; true when there was one.
bool RemoveLeftoverTemporaryDatabase(const QString &ADatabase);
