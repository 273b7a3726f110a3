/*
 * Adds a reduction column to the activities and four 1000-character detail columns to the service
 * invoices. The activities table is tested for existence first and passed over when absent,
 * whereas the invoice table is taken as present.
 */
#include "UMigration_15.h"

using namespace TDefine;

void TMigration_15::Up()
{
    const QString atividade = QStringLiteral("TB_ATIVIDADE");
    if (Execute->TableExists(atividade))
        AddFilledColumn(atividade, NewColumn(QStringLiteral("REDUCAO_BASE_CALCULO"), dtNUMERIC, 10, 2),
                        QStringLiteral("TAXA_COBRANCA"), 0, true,
                        QStringLiteral("Criando coluna \"REDUCAO_BASE_CALCULO\" da tabela \"TB_ATIVIDADE\""));
    const QString nota = QStringLiteral("TB_NOTA_FISCAL");
    // Each column is checked separately, so a run that stopped after two of the four adds just the
    // other two.
    for (const char *name : {"DETALHE_CALCULO_ISS", "DETALHE_CALCULO_INSS", "DETALHE_CALCULO_IR", "DETALHE_CALCULO_TAXA"}) {
        const QString column = QString::fromLatin1(name);
        if (!Execute->ColumnExists(column, nota)) {
            Message(QStringLiteral("Criando coluna \"%1\" da tabela \"TB_NOTA_FISCAL\"").arg(column));
            Execute->AddColumn(NewColumn(column, dtVARCHAR, 1000), nota);
        }
    }
}
