/*
 * Adds three bank columns to the taxpayer table and one setting to the parameters table. Each
 * column is tested by itself, so an interrupted run is completed with just the missing ones.
 * Existing rows are given no value.
 */
#include "UMigration_06.h"

using namespace TDefine;

void TMigration_06::Up()
{
    const QString contribuinte = QStringLiteral("TB_CONTRIBUINTE");
    for (const TColumn &column : {NewColumn(QStringLiteral("PAGAMENTO_BANCO"), dtVARCHAR, 50),
                                  NewColumn(QStringLiteral("PAGAMENTO_AGENCIA"), dtVARCHAR, 15),
                                  NewColumn(QStringLiteral("PAGAMENTO_CONTA"), dtVARCHAR, 15)}) {
        if (!Execute->ColumnExists(column.ColumnName(), contribuinte)) {
            Message(CreatingFieldText(column.ColumnName(), contribuinte));
            Execute->AddColumn(column, contribuinte);
        }
    }
    const QString parametros = QStringLiteral("TB_PARAMETROS");
    // Checked outside the loop because the loop serves only TB_CONTRIBUINTE.
    if (!Execute->ColumnExists(QStringLiteral("EXIBIR_BANCO_PRESTADOR"), parametros)) {
        Message(CreatingFieldText(QStringLiteral("EXIBIR_BANCO_PRESTADOR"), parametros));
        Execute->AddColumn(NewColumn(QStringLiteral("EXIBIR_BANCO_PRESTADOR"), dtVARCHAR, 10), parametros);
    }
}
