/*
 * Passes seven permission keys, each with a flag, to TPermissionRows, which works on the
 * migration's connection and reports through Message by way of the lambda.
 */
#include "UMigration_29.h"

#include "UMigrationPermissions.h"

void TMigration_29::Up()
{
    TPermissionRows(Connection(), [this](const QString &text) { Message(text); })
        .AdjustKeys({{QStringLiteral("LAN_DAM_VENC"), false},
                     {QStringLiteral("REL_ITBI"), false},
                     {QStringLiteral("REL_ITBI_EMI"), true},
                     {QStringLiteral("REL_ITBI_CAN"), true},
                     {QStringLiteral("REL_HABITE"), true},
                     {QStringLiteral("REL_HABITE_EMI"), true},
                     {QStringLiteral("REL_HABITE_CAN"), true}});
}
