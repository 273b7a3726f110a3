/*
 * Loosens one column of the bank-return records, adds a batch description and turns the formula
 * columns of the IPTU launches into VARCHAR(500). Each step first reads the present state of the
 * schema, so a repeated run does only what is left.
 */
#include "UMigration_14.h"

using namespace TDefine;

void TMigration_14::Up()
{
    const QString registros = QStringLiteral("TB_RETORNO_BANCARIO_REGISTROS");
    if (!Execute->ColumnNullable(QStringLiteral("ID_DAM"), registros)) {
        Message(QStringLiteral("Alterando a coluna \"ID_DAM\" da tabela \"TB_RETORNO_BANCARIO_REGISTROS\" para permitir "
                               "valores nulos"));
        Execute->SetNullableColumn(QStringLiteral("ID_DAM"), registros, true);
    }
    const QString lotes = QStringLiteral("TB_IPTU_LOTES");
    if (!Execute->ColumnExists(QStringLiteral("DESCRICAO"), lotes)) {
        Message(QStringLiteral("Criando coluna \"DESCRICAO\" da tabela \"TB_IPTU_LOTES\""));
        Execute->AddColumn(NewColumn(QStringLiteral("DESCRICAO"), dtVARCHAR, 100), lotes, QStringLiteral("ID_LOTE"));
    }
    // Eight prefixes with two suffixes make 16 columns, from VVT_FORMULA to TLP_VARIAVEIS; each is
    // converted on its own.
    for (const char *valor : {"VVT", "VVE", "VVI", "IPTU", "TCL", "TCC", "TIP", "TLP"})
        for (const char *parte : {"_FORMULA", "_VARIAVEIS"})
            AlterarTipoColuna(QString::fromLatin1(valor) + QString::fromLatin1(parte));
}

void TMigration_14::AlterarTipoColuna(const QString &AColumn)
{
    // Through a copy column X + "2": a run that stopped anywhere finds where it was.
    const QString table = QStringLiteral("TB_IPTU_LANCAMENTOS");
    // For VVT_FORMULA the copy is VVT_FORMULA2. Both present means a run stopped before the drop,
    // so the copy is filled again; only the copy present means just the rename is left.
    const QString copy = AColumn + QStringLiteral("2");
    const bool hasColumn = Execute->ColumnExists(AColumn, table);
    const bool hasCopy = Execute->ColumnExists(copy, table);
    if (hasColumn && !hasCopy && !ColumnIsBlob(table, AColumn))
        return; // already converted
    if (!hasColumn && !hasCopy)
        return; // not in this database
    Message(QStringLiteral("Alterando o tipo da coluna \"%1\" da tabela \"TB_IPTU_LANCAMENTOS\"").arg(AColumn));
    if (hasColumn) {
        AddColumnIfMissing(table, NewColumn(copy, dtVARCHAR, 500));
        Sql(QStringLiteral("update tb_iptu_lancamentos set %1 = %2").arg(copy, AColumn));
        // The drop must follow the update, since from here on the copy holds the only data.
        Execute->DropColumn(AColumn, table);
    }
    Execute->RenameColumn(AColumn, copy, table);
}
