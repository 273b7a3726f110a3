/*
 * Upserts the rows of TI_CNAE_V45.tsv into TI_CNAE, matched by SUBCLASSE and VERSAO together.
 */
#include "UMigration_45.h"

void TMigration_45::Up()
{
    UpsertTableRows(Connection(), QStringLiteral("TI_CNAE"), QStringLiteral("TI_CNAE_V45.tsv"),
                    {QStringLiteral("SUBCLASSE"), QStringLiteral("VERSAO")});
}
