/*
 * Widens BANCO_AGENCIA of TB_CONVENIO to varchar(100), and does nothing when that column does not
 * exist.
 */
#include "UMigration_08.h"

void TMigration_08::Up()
{
    if (!Execute->ColumnExists(QStringLiteral("BANCO_AGENCIA"), QStringLiteral("TB_CONVENIO")))
        return;
    Message(QStringLiteral("Alterando campo \"BANCO_AGENCIA\" na tabela \"TB_CONVENIO\""));
    Execute->ExecuteScript(QStringLiteral("alter table TB_CONVENIO alter column BANCO_AGENCIA type varchar(100)"));
}
