/*
 * Widens one taxpayer column to 10 characters after reading its present length from the Firebird
 * system tables.
 */
#include "UMigration_20.h"

void TMigration_20::Up()
{
    Message(QStringLiteral("Alterando tamanho do campo \"INSCRICAO_MUNICIPAL\" da tabela \"TB_CONTRIBUINTE\""));
    // The length belongs to the field source, hence the join. A null result converts to 0 and
    // counts as too narrow; 8 leads to the change, while 10 or 15 does not.
    const int length = Scalar(QStringLiteral("SELECT F.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS R "
                                             "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                                             "WHERE R.RDB$RELATION_NAME = 'TB_CONTRIBUINTE' "
                                             "AND R.RDB$FIELD_NAME = 'INSCRICAO_MUNICIPAL'"))
                           .toInt();
    // A column already as wide or wider stays (the engine refuses to narrow one).
    if (length < 10)
        Execute->ExecuteScript(QStringLiteral("alter table tb_contribuinte alter inscricao_municipal type varchar(10)"));
}
