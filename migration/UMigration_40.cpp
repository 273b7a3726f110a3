/*
 * Adds three contact columns to the parameters from a small table of column and predecessor,
 * skipping those that exist.
 */
#include "UMigration_40.h"

using namespace TDefine;

void TMigration_40::Up()
{
    // SITE and then EMAIL each land right behind SLOGAN_PREFEITO, so EMAIL ends before SITE.
    const QString parametros = QStringLiteral("TB_PARAMETROS");
    const struct {
        TColumn Column;
        const char *After;
    } columns[] = {{NewColumn(QStringLiteral("SITE"), dtVARCHAR, 200), "SLOGAN_PREFEITO"},
                   {NewColumn(QStringLiteral("EMAIL"), dtVARCHAR, 200), "SLOGAN_PREFEITO"},
                   {NewColumn(QStringLiteral("FONE"), dtVARCHAR, 20), "ENDERECO_COMPLEMENTO"}};
    // Array order matters: each column is placed behind its named neighbour at the moment it is
    // added, so swapping SITE and EMAIL swaps their final positions.
    for (const auto &c : columns)
        if (!Execute->ColumnExists(c.Column.ColumnName(), parametros)) {
            Message(CreatingFieldText(c.Column.ColumnName(), parametros));
            Execute->AddColumn(c.Column, parametros, QString::fromLatin1(c.After));
        }
}
