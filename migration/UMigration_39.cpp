/*
 * Repeats migration 37's fill of missing original due dates, provided the column exists; recorded
 * dates stay unchanged.
 */
#include "UMigration_39.h"

#include "UMigration_37.h"

void TMigration_39::Up()
{
    if (Execute->ColumnExists(QStringLiteral("DATA_VENCIMENTO_ORIGINAL"), QStringLiteral("TB_DAM"))) {
        Message(QStringLiteral("Inserindo dado na coluna \"DATA_VENCIMENTO_ORIGINAL\" na tabela \"TB_DAM\""));
        FillFirstDueDate(Connection());
    }
}
