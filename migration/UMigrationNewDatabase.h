#pragma once
// The one way a new desktop database is made: the baseline schema (version 0), then every
// registered numbered migration up to the last one. The program uses it for the local database
// of a first run; the tests' shared fixture and the benchmark use it too.

#include "Migration.Messages.h"
#include "Migration.Reflection.h"

#include "Tarvik.Persistence.Firebird.h"

// Makes the database file of ASpec at the current version. The registrar's migrations are
// registered in ARegistry when it lacks them. The file must not exist. On any failure the
// half-made file is removed and a Tarvik::Exception with the cause is raised. AProgress receives
// the migration run's messages.
void CreateKlvDatabase(const Tarvik::TFirebirdDatabaseSpec &ASpec, const TProcNotify &AProgress = {},
                       TReflection &ARegistry = TReflection::Global());

// Makes the database as above when its file is missing; an existing file is left as it is.
// True when it was made.
bool CreateKlvDatabaseIfMissing(const Tarvik::TFirebirdDatabaseSpec &ASpec, const TProcNotify &AProgress = {},
                                TReflection &ARegistry = TReflection::Global());
