/*
 * Adds MULTA_APLICADA, numeric with two decimals, behind MULTA in TB_DAM; existing rows are not
 * filled, and a repeated run changes nothing.
 */
#include "UMigration_38.h"

using namespace TDefine;

void TMigration_38::Up()
{
    if (!Execute->ColumnExists(QStringLiteral("MULTA_APLICADA"), QStringLiteral("TB_DAM"))) {
        Message(QStringLiteral("Criando coluna \"MULTA_APLICADA\" na tabela \"TB_DAM\""));
        Execute->AddColumn(NewColumn(QStringLiteral("MULTA_APLICADA"), dtNUMERIC, 15, 2), QStringLiteral("TB_DAM"),
                           QStringLiteral("MULTA"));
    }
}
