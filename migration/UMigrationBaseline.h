#pragma once
// The desktop database of schema version 0, as an installation brings it: the tables, keys,
// procedures and reference rows the numbered migrations start from, and the version table at
// (0, 0). Nothing of the migrations' own is in it, and no user or group.

#include "Migration.Execute.h"

class TBaseline {
public:
    // Builds version 0 on an empty database through the executor's connection. Raises when
    // the database already holds tables of its own (a baseline is never laid over data).
    static void Create(TExecute &AExecute);
};
