/*
 * Runs the script behind the procedure NOTA_FISCAL_PROX_CODIGO.
 */
#include "UMigration_28.h"

void TMigration_28::Up()
{
    Message(QStringLiteral("Criando procedure \"NOTA_FISCAL_PROX_CODIGO\""));
    RunResourceScript(QStringLiteral("procedures/NOTA_FISCAL_PROX_CODIGO.sql"));
}
