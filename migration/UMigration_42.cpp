/*
 * Merges the rows of a TSV resource into TI_GENERICA, matched by TABELA and CODIGO.
 */
#include "UMigration_42.h"

void TMigration_42::Up()
{
    UpsertTableRows(Connection(), QStringLiteral("TI_GENERICA"), QStringLiteral("TI_GENERICA_V42.tsv"),
                    {QStringLiteral("TABELA"), QStringLiteral("CODIGO")});
}
