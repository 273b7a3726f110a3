#pragma once
// Runs a multi-command SQL script, split at ";" (or the terminator a "SET TERM" sets). On its own,
// each command commits as soon as it succeeds and a failing command does not stop the rest.
// Inside a transaction the caller began, the commands run in it, nothing is committed or ended
// here, and the first failing command stops the script.

#include "Tarvik.Persistence.Connection.h"

#include <QStringList>

#include <functional>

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

    // While an instance lives, every script this thread runs calls ACheck before each command; an
    // exception ACheck raises leaves the script at once. Work that may be stopped halfway (the
    // making of a database) sets one, so that a stop does not wait for a long script to end.
    class TStepCheck {
    public:
        explicit TStepCheck(std::function<void()> ACheck);
        ~TStepCheck();
        TStepCheck(const TStepCheck &) = delete;
        TStepCheck &operator=(const TStepCheck &) = delete;

    private:
        std::function<void()> FPrevious;
    };
};

} // namespace Tarvik
