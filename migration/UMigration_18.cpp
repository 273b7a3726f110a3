/*
 * Moves the agreement table to its new column names, corrects negative rate bases and computes a
 * typeable line for the DAMs that have a barcode. Old columns are copied before they are dropped,
 * and the check-digit procedure is created before the update that calls it.
 */
#include "UMigration_18.h"

using namespace TDefine;

void TMigration_18::Up()
{
    // 1. Agreement type, FEBRABAN fields under their new names, boleto fields.
    const QString convenio = QStringLiteral("TB_CONVENIO");
    AddFilledColumn(convenio, NewColumn(QStringLiteral("TIPO"), dtVARCHAR, 8), QString(), QStringLiteral("FEBRABAN"), false,
                    CreatingFieldText(QStringLiteral("TIPO"), convenio));
    // Old names the column whose data moves into the new one; nullptr marks a field without a
    // predecessor, which is created but not filled here.
    const struct {
        const char *Column;
        int32_t Length;
        const char *Old;
    } columns[] = {{"FEBRABAN_PRODUTO", 1, "PRODUTO"}, {"FEBRABAN_SEGMENTO", 1, "SEGMENTO"}, {"FEBRABAN_VALOR", 1, "VALOR"},
                   {"FEBRABAN_EMPRESA", 4, "EMPRESA"},  {"NUMERO_CONVENIO", 8, "NUMERO"},    {"BACEN_AGENCIA", 5, nullptr},
                   {"BACEN_AGENCIA_DV", 1, nullptr},    {"BACEN_CONTA", 8, nullptr},         {"BACEN_CONTA_DV", 1, nullptr},
                   {"BACEN_CEDENTE", 8, nullptr},       {"BACEN_CEDENTE_DV", 1, nullptr},    {"BACEN_CARTEIRA", 2, nullptr}};
    for (const auto &c : columns) {
        const QString column = QString::fromLatin1(c.Column);
        if (!Execute->ColumnExists(column, convenio)) {
            Message(CreatingFieldText(column, convenio));
            Execute->AddColumn(NewColumn(column, dtVARCHAR, c.Length), convenio);
        }
        // The old column is copied and dropped while it is there.
        if (c.Old && Execute->ColumnExists(QString::fromLatin1(c.Old), convenio)) {
            // Runs even when the new column was already there, so a run that stopped between
            // creating and dropping is completed. Once the old column is gone, later runs leave
            // the new values alone.
            Sql(QStringLiteral("UPDATE TB_CONVENIO SET %1=%2").arg(column, QString::fromLatin1(c.Old)));
            Execute->DropColumn(QString::fromLatin1(c.Old), convenio);
        }
    }

    // 2. Negative rate bases.
    Sql(QStringLiteral("update tb_dam set base_calculo_aliquota = 100 where base_calculo_aliquota < 0"));

    // 3 to 5. Typeable lines.
    const QString dam = QStringLiteral("TB_DAM");
    if (!Execute->ColumnExists(QStringLiteral("LINHA_DIGITAVEL"), dam)) {
        Message(CreatingFieldText(QStringLiteral("LINHA_DIGITAVEL"), dam));
        Execute->AddColumn(NewColumn(QStringLiteral("LINHA_DIGITAVEL"), dtVARCHAR, 70), dam, QStringLiteral("CODIGO_BARRAS"));
    }
    Message(QStringLiteral("Criando procedure \"DV_MODULO10\""));
    RunResourceScript(QStringLiteral("procedures/DV_MODULO10.sql"));
    Message(QStringLiteral("Calculando Linha Digitável dos DAMs já existentes..."));
    QStringList blocks;
    // The starts are 11 apart, so the four blocks cover characters 1 to 44 of the trimmed barcode
    // without overlap.
    for (const int start : {1, 12, 23, 34}) {
        const QString block = QStringLiteral("substring(trim(codigo_barras) from %1 for 11)").arg(start);
        // Both %1 take the same substring: the block is printed, then a hyphen, its check digit
        // and two blanks. With a one-character digit that is 15 characters a block and 60 in all,
        // within the 70 of the column.
        blocks << QStringLiteral("%1 || '-' || (select dv from dv_modulo10(%1)) || '  '").arg(block);
    }
    // Null and blank barcodes are skipped. The other lines are computed anew on each run,
    // including those already filled.
    Sql(QStringLiteral("update tb_dam set linha_digitavel = %1 where trim(coalesce(codigo_barras, '')) <> ''")
            .arg(blocks.join(QStringLiteral(" || "))));
}
