#include "Tarvik.Persistence.Script.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.SqlText.h"

namespace Tarvik {

namespace {

thread_local std::function<void()> stepCheck;

} // namespace

TSqlScriptRunner::TStepCheck::TStepCheck(std::function<void()> ACheck) : FPrevious(std::move(stepCheck))
{
    stepCheck = std::move(ACheck);
}

TSqlScriptRunner::TStepCheck::~TStepCheck() { stepCheck = std::move(FPrevious); }

TScriptResult TSqlScriptRunner::Run(TSqlConnection &connection, const QString &script)
{
    TScriptResult result;
    const QStringList commands = SplitSqlScript(script);
    result.CommandCount = commands.size();
    // The commands are part of the caller's transaction when one is open: its outcome is the
    // caller's to decide, and after a failure the rest must not run.
    const bool callersTransaction = connection.InTransaction();
    for (const QString &command : commands) {
        if (stepCheck)
            stepCheck();
        try {
            TFireDacQuery::ExecuteRaw(connection, command);
        } catch (const Exception &e) {
            ++result.ErrorCount;
            result.Errors << e.Message();
            if (callersTransaction)
                break;
        }
    }
    return result;
}

void TSqlScriptRunner::Execute(TSqlConnection &connection, const QString &script)
{
    const TScriptResult result = Run(connection, script);
    if (result.ErrorCount > 0)
        throw ESqlError(result.LastError(), QString(), script);
}

} // namespace Tarvik
