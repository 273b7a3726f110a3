/*
 * Gives a migration its executor and an optional progress callback.
 */
#include "Migration.Base.h"

#include "Tarvik.Exceptions.h"

void TMigration::initExecute(TExecute *_Execute)
{
    if (!_Execute)
        throw Tarvik::Exception(QStringLiteral("_Execute not assigned in \"TMigration.initExecute\""));
    Execute = _Execute;
}

void TMigration::initNotify(TProcNotify _Proc)
{
    // An empty callback leaves the slot open for a later call.
    if (!FNotify)
        FNotify = std::move(_Proc);
}

void TMigration::Notify(const IMigrateMessagePtr &_Message)
{
    if (FNotify)
        FNotify(_Message);
}
