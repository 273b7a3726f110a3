/*
 * Adds two text columns of 40 and 100 characters to TB_IPTU_LOTES, passing over one that exists,
 * so a second run changes nothing.
 */
#include "UMigration_31.h"

using namespace TDefine;

void TMigration_31::Up()
{
    const QString lotes = QStringLiteral("TB_IPTU_LOTES");
    for (const TColumn &column : {NewColumn(QStringLiteral("DAM_LINHA1"), dtVARCHAR, 40), NewColumn(QStringLiteral("DAM_LINHA2"), dtVARCHAR, 100)})
        if (!Execute->ColumnExists(column.ColumnName(), lotes)) {
            Message(CreatingFieldText(column.ColumnName(), lotes));
            Execute->AddColumn(column, lotes);
        }
}
