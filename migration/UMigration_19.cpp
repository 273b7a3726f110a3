/*
 * Puts the street types in capitals and replaces the RECIBO_LIQUIDO flag of the invoices with a
 * one-letter type. The old flag is translated and dropped before the new column is made mandatory.
 */
#include "UMigration_19.h"

using namespace TDefine;

void TMigration_19::Up()
{
    Message(QStringLiteral("Processando dados do campo \"DESCRICAO\" da tabela \"TB_LOGRADOURO_TIPO\""));
    Sql(QStringLiteral("UPDATE TB_LOGRADOURO_TIPO SET DESCRICAO = UPPER(DESCRICAO)"));

    const QString nota = QStringLiteral("TB_NOTA_FISCAL");
    const bool hasOld = Execute->ColumnExists(QStringLiteral("RECIBO_LIQUIDO"), nota);
    if (!Execute->ColumnExists(QStringLiteral("TIPO_RECIBO"), nota)) {
        Message(QStringLiteral("Adicionando campo \"TIPO_RECIBO\" da tabela \"TB_NOTA_FISCAL\""));
        Execute->AddColumn(NewColumn(QStringLiteral("TIPO_RECIBO"), dtVARCHAR, 1), nota,
                           hasOld ? QStringLiteral("RECIBO_LIQUIDO") : QString());
    }
    if (hasOld) {
        // 'N' becomes 'B' and 'S' becomes 'L'. The null test keeps types that were already set,
        // for instance by an earlier run that stopped before the drop.
        Sql(QStringLiteral("UPDATE TB_NOTA_FISCAL SET TIPO_RECIBO = 'B' WHERE RECIBO_LIQUIDO = 'N' AND TIPO_RECIBO IS NULL"));
        Sql(QStringLiteral("UPDATE TB_NOTA_FISCAL SET TIPO_RECIBO = 'L' WHERE RECIBO_LIQUIDO = 'S' AND TIPO_RECIBO IS NULL"));
        Execute->DropColumn(QStringLiteral("RECIBO_LIQUIDO"), nota);
    }
    SetNotNull(nota, QStringLiteral("TIPO_RECIBO"));
}
