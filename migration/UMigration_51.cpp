/*
 * Upserts TI_CNAE_V51.tsv into TI_CNAE, matched by SUBCLASSE and VERSAO together.
 */
#include "UMigration_51.h"

void TMigration_51::Up()
{
    UpsertTableRows(Connection(), QStringLiteral("TI_CNAE"), QStringLiteral("TI_CNAE_V51.tsv"),
                    {QStringLiteral("SUBCLASSE"), QStringLiteral("VERSAO")});
}
