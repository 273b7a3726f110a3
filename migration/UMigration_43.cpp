/*
 * Adds a one-character PIX column to TB_DAM and TB_CONVENIO through AddFilledColumn, and two
 * longer text columns to TB_DAM without a fill value.
 */
#include "UMigration_43.h"

using namespace TDefine;

void TMigration_43::Up()
{
    const QString dam = QStringLiteral("TB_DAM");
    const auto creating = [](const QString &AColumn, const QString &ATable) {
        return QStringLiteral("Criando coluna \"%1\" na tabela \"%2\"").arg(AColumn, ATable);
    };
    AddFilledColumn(dam, NewColumn(QStringLiteral("PIX"), dtVARCHAR, 1), QString(), QStringLiteral("N"), true,
                    creating(QStringLiteral("PIX"), dam));
    // Each column is looked up on its own, so a run that stopped between the two adds just the
    // second when repeated.
    for (const TColumn &column : {NewColumn(QStringLiteral("PIX_REFERENCIA"), dtVARCHAR, 255),
                                  NewColumn(QStringLiteral("PIX_QRCODE"), dtVARCHAR, 500)})
        if (!Execute->ColumnExists(column.ColumnName(), dam)) {
            Message(creating(column.ColumnName(), dam));
            Execute->AddColumn(column, dam);
        }
    const QString convenio = QStringLiteral("TB_CONVENIO");
    AddFilledColumn(convenio, NewColumn(QStringLiteral("PIX"), dtVARCHAR, 1), QString(), QStringLiteral("N"), true,
                    creating(QStringLiteral("PIX"), convenio));
}
