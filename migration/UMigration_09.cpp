/*
 * Adds an administrative flag to access groups and three state flags to users, then recomputes the
 * hashes of both and adjusts one permission key. A flag is added, filled where null, and only then
 * closed to nulls. Hashing comes after the filling, since the stored values have to be final by
 * then.
 */
#include "UMigration_09.h"

#include "UMigrationPermissions.h"

using namespace TDefine;

void TMigration_09::Up()
{
    TPermissionRows rows(Connection(), [this](const QString &text) { Message(text); });

    // 1. Administrative groups: only "ADMIN" is one.
    const QString grupos = QStringLiteral("TB_ACESSO_GRUPOS");
    if (!Execute->ColumnExists(QStringLiteral("ADMINISTRATIVO"), grupos)) {
        Message(CreatingFieldText(QStringLiteral("ADMINISTRATIVO"), grupos));
        Execute->AddColumn(NewColumn(QStringLiteral("ADMINISTRATIVO"), dtVARCHAR, 1), grupos, QStringLiteral("NOME"));
    }
    // Nullability, not existence, decides this step, so a run that stopped after adding the column
    // is completed here. Flags already set are kept.
    if (Execute->ColumnNullable(QStringLiteral("ADMINISTRATIVO"), grupos)) {
        Sql(QStringLiteral("UPDATE TB_ACESSO_GRUPOS SET ADMINISTRATIVO='S' WHERE GRUPO='ADMIN' AND ADMINISTRATIVO IS NULL"));
        Sql(QStringLiteral("UPDATE TB_ACESSO_GRUPOS SET ADMINISTRATIVO='N' WHERE GRUPO<>'ADMIN' AND ADMINISTRATIVO IS NULL"));
        Execute->SetNullableColumn(QStringLiteral("ADMINISTRATIVO"), grupos, false);
    }
    // Runs even when the column was already in place.
    rows.RehashGroups();

    // 2, 3. User state: active, next access as usual, password to be changed.
    const QString usuarios = QStringLiteral("TB_ACESSO_USUARIOS");
    const struct {
        const char *Column;
        const char *Value;
        const char *After;
    } flags[] = {{"SITUACAO", "A", "GRUPOS"}, {"PROXIMO_ACESSO", "N", "SITUACAO"}, {"ALTERAR_SENHA", "S", "PROXIMO_ACESSO"}};
    for (const auto &flag : flags) {
        const QString column = QString::fromLatin1(flag.Column);
        if (!Execute->ColumnExists(column, usuarios)) {
            Message(CreatingFieldText(column, usuarios));
            Execute->AddColumn(NewColumn(column, dtVARCHAR, 1), usuarios, QString::fromLatin1(flag.After));
        }
        if (Execute->ColumnNullable(column, usuarios)) {
            // The column name replaces both %1 marks, while the value is bound: SITUACAO becomes
            // 'A' where it is null.
            Sql(QStringLiteral("UPDATE TB_ACESSO_USUARIOS SET %1 = :VALOR WHERE %1 IS NULL").arg(column),
                {{QStringLiteral("VALOR"), QString::fromLatin1(flag.Value)}});
            Execute->SetNullableColumn(column, usuarios, false);
        }
    }

    // 4. New user hashes over the new columns.
    rows.RehashUsers();

    // 5. One key for every group.
    rows.AdjustKeys({{QStringLiteral("LAN_IMO_BCI"), true}});
}
