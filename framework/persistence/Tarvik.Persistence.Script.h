#pragma once
// Runs a multi-command SQL script, split at ";" (or the terminator a "SET TERM" sets). On its own,
// each command commits as soon as it succeeds and a failing command does not stop the rest.
// Inside a transaction the caller began, the commands run in it, nothing is committed or ended
// here, and the first failing command stops the script.

#include "Tarvik.Persistence.Connection.h"

#include <QStringList>

namespace Tarvik {

struct TScriptResult {
    int CommandCount = 0;
    int ErrorCount = 0;
    QStringList Errors;  // one text per failed command, in order
    QString LastError() const { return Errors.isEmpty() ? QString() : Errors.last(); }
};

class TSqlScriptRunner {
public:
    // Runs every command; reports failures in the result.
    static TScriptResult Run(TSqlConnection &connection, const QString &script);
    // Runs every command, then raises ESqlError with the last failure's text if any failed.
    static void Execute(TSqlConnection &connection, const QString &script);
};

} // namespace Tarvik
