/*
 * Adjusts one permission key and passes the messages to the migration.
 */
#include "UMigration_21.h"

#include "UMigrationPermissions.h"

void TMigration_21::Up()
{
    TPermissionRows(Connection(), [this](const QString &text) { Message(text); })
        .AdjustKeys({{QStringLiteral("LAN_IPTU_LANC_IMP_MEMO"), false}});
}
