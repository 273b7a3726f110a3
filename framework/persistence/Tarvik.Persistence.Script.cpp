#include "Tarvik.Persistence.Script.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.SqlText.h"

namespace Tarvik {

TScriptResult TSqlScriptRunner::Run(TSqlConnection &connection, const QString &script)
{
    TScriptResult result;
    const QStringList commands = SplitSqlScript(script);
    result.CommandCount = commands.size();
    for (const QString &command : commands) {
        const bool inTransaction = connection.InTransaction();
        try {
            TFireDacQuery::ExecuteRaw(connection, command);
        } catch (const Exception &e) {
            ++result.ErrorCount;
            result.Errors << e.Message();
        }
        // One commit per command, also inside a caller's transaction (which goes on afterwards).
        if (inTransaction) {
            connection.Commit();
            connection.StartTransaction();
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
