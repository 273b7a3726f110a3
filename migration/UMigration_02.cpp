/*
 * Up adds a flag column to the revenue table and makes it mandatory; Down drops it. Both test the
 * schema before changing it.
 */
#include "UMigration_02.h"

void TMigration_02::Up()
{
    const QString table = QStringLiteral("TB_RECEITA");
    const QString column = QStringLiteral("POSSUI_TETO");
    if (!Execute->ColumnExists(column, table)) {
        Message(CreatingFieldText(column, table));
        Execute->AddColumn(NewColumn(column, TDefine::dtVARCHAR, 1), table, QStringLiteral("VALOR"));
    }
    // NULL rows get 'S' first, because NOT NULL cannot hold while a NULL remains.
    if (Execute->ColumnNullable(column, table)) {
        Sql(QStringLiteral("update tb_receita set possui_teto='S' where possui_teto is null"));
        Execute->SetNullableColumn(column, table, false);
    }
}

void TMigration_02::Down()
{
    Message(QStringLiteral("Removendo campo \"POSSUI_TETO\" na tabela \"TB_RECEITA\""));
    DropColumnIfExists(QStringLiteral("TB_RECEITA"), QStringLiteral("POSSUI_TETO"));
}
