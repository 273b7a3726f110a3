/*
 * Adds one single-character flag to the parameters table, with "N" as the value handed over for
 * filling it.
 */
#include "UMigration_22.h"

using namespace TDefine;

void TMigration_22::Up()
{
    AddFilledColumn(QStringLiteral("TB_PARAMETROS"), NewColumn(QStringLiteral("EXIBIR_CARIMBO_OP_NOTA_FISCAL"), dtVARCHAR, 1),
                    QString(), QStringLiteral("N"), true,
                    QStringLiteral("Adicionando campo \"EXIBIR_CARIMBO_OP_NOTA_FISCAL\" da tabela \"TB_PARAMETROS\""));
}
