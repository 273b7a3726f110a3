/*
 * Adds the numeric DEDUCAO_SIMPLIFICADA column to TB_IR, with 0 as its fill value.
 */
#include "UMigration_49.h"

using namespace TDefine;

void TMigration_49::Up()
{
    AddFilledColumn(QStringLiteral("TB_IR"), NewColumn(QStringLiteral("DEDUCAO_SIMPLIFICADA"), dtNUMERIC, 10, 2), QString(), 0,
                    true, QStringLiteral("Criando coluna \"DEDUCAO_SIMPLIFICADA\" na tabela \"TB_IR\""));
}
