/*
 * Upserts TI_CNAE_V50.tsv into TI_CNAE, matched by SUBCLASSE and VERSAO together.
 */
#include "UMigration_50.h"

void TMigration_50::Up()
{
    UpsertTableRows(Connection(), QStringLiteral("TI_CNAE"), QStringLiteral("TI_CNAE_V50.tsv"),
                    {QStringLiteral("SUBCLASSE"), QStringLiteral("VERSAO")});
}
