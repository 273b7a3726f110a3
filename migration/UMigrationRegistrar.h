#pragma once
// The one registrar of the desktop database's numbered migrations: the program calls it once at
// start-up, the tests before they migrate.

#include "Migration.Reflection.h"

// Registers every numbered migration in the registry; a registry that already holds them is
// left as it is.
void RegisterKlvMigrations(TReflection &ARegistry = TReflection::Global());
