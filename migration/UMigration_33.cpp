/*
 * Adds a three-character invoice series, given as 001 for existing rows, to the parameters and the
 * invoices, then two INSS complement columns to the invoices. Both complement columns are asked
 * for first, so a repeated run passes over those already there.
 */
#include "UMigration_33.h"

using namespace TDefine;

void TMigration_33::Up()
{
    const QString parametros = QStringLiteral("TB_PARAMETROS");
    const QString nota = QStringLiteral("TB_NOTA_FISCAL");
    const auto adding = [](const QString &AColumn, const QString &ATable) {
        return QStringLiteral("Adicionando coluna \"%1\" na tabela \"%2\"").arg(AColumn, ATable);
    };
    AddFilledColumn(parametros, NewColumn(QStringLiteral("NOTA_SERIE"), dtVARCHAR, 3), QString(), QStringLiteral("001"), true,
                    adding(QStringLiteral("NOTA_SERIE"), parametros));
    AddFilledColumn(nota, NewColumn(QStringLiteral("NOTA_SERIE"), dtVARCHAR, 3), QString(), QStringLiteral("001"), true,
                    adding(QStringLiteral("NOTA_SERIE"), nota));
    if (!Execute->ColumnExists(QStringLiteral("INSS_COMPLEMENTO"), nota)) {
        Message(adding(QStringLiteral("INSS_COMPLEMENTO"), nota));
        Execute->AddColumn(NewColumn(QStringLiteral("INSS_COMPLEMENTO"), dtVARCHAR, 1), nota);
        // Runs only in the pass that adds the column, so flags entered later are not reset to N.
        // Invoices without an INSS_ID keep NULL.
        Sql(QStringLiteral("UPDATE TB_NOTA_FISCAL SET INSS_COMPLEMENTO = 'N' WHERE INSS_ID IS NOT NULL"));
    }
    if (!Execute->ColumnExists(QStringLiteral("INSS_COMPLEMENTO_DESCRICAO"), nota)) {
        Message(adding(QStringLiteral("INSS_COMPLEMENTO_DESCRICAO"), nota));
        Execute->AddColumn(NewColumn(QStringLiteral("INSS_COMPLEMENTO_DESCRICAO"), dtVARCHAR, 1000), nota);
    }
}
