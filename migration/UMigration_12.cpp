/*
 * Adds a second value column to the IPTU launches and three columns to the parameters table. The
 * launch backfill runs only in the branch that creates its column, while the parameter columns go
 * through one table-driven loop that carries each starting value.
 */
#include "UMigration_12.h"

using namespace TDefine;

void TMigration_12::Up()
{
    const QString lancamentos = QStringLiteral("TB_IPTU_LANCAMENTOS");
    if (!Execute->ColumnExists(QStringLiteral("IPTU_VALOR_ORIGINAL"), lancamentos)) {
        Message(CreatingFieldText(QStringLiteral("IPTU_VALOR_ORIGINAL"), lancamentos));
        Execute->AddColumn(NewColumn(QStringLiteral("IPTU_VALOR_ORIGINAL"), dtNUMERIC, 15, 2), lancamentos,
                           QStringLiteral("IPTU_VALOR"));
        // Must stay inside the existence check: run again later, it would overwrite the stored
        // originals with whatever IPTU_VALOR holds by then.
        Sql(QStringLiteral("UPDATE TB_IPTU_LANCAMENTOS SET IPTU_VALOR_ORIGINAL = IPTU_VALOR"));
    }
    const QString parametros = QStringLiteral("TB_PARAMETROS");
    const struct {
        TColumn Column;
        const char *After;
        const char *Value;
    } columns[] = {{NewColumn(QStringLiteral("EXIBIR_MULTA_JUROS"), dtVARCHAR, 1), "MULTA_TETO", "N"},
                   {NewColumn(QStringLiteral("IMPRIMIR_NOTA_APOS_PAGAMENTO"), dtVARCHAR, 1), "", "N"},
                   {NewColumn(QStringLiteral("IMPRIMIR_NOTA_APOS_PAGAMENTO_TE"), dtTEXT), "", "NOTA SEM VALOR FISCAL"}};
    // The literals are Latin-1 char pointers, so they become QString only here.
    for (const auto &c : columns)
        AddFilledColumn(parametros, c.Column, QString::fromLatin1(c.After), QString::fromLatin1(c.Value), true,
                        CreatingFieldText(c.Column.ColumnName(), parametros));
}
