#include "UMigration_36.h"

#include "UMigrationConstraints.h"

using namespace TDefine;

void TMigration_36::Up()
{
    const QString parametros = QStringLiteral("TB_PARAMETROS");
    // 1. The former key on CNPJ, under its fixed name or whatever name this database gave it.
    const QStringList cnpj{QStringLiteral("CNPJ")};
    if (ConstraintExists(Connection(), QStringLiteral("INTEG_75"), parametros, TConstraintKind::PrimaryKey) ||
        !FindConstraint(Connection(), parametros, cnpj, TConstraintKind::PrimaryKey).isEmpty()) {
        Message(QStringLiteral("Removendo PK \"INTEG_75\" da tabela \"TB_PARAMETROS\""));
        DropConstraintByNameOrShape(*Execute, QStringLiteral("INTEG_75"), parametros, cnpj, TConstraintKind::PrimaryKey);
    }

    // 2. The UUID key; each sub-step asks first, so a run stopped halfway completes.
    if (!Execute->ColumnExists(QStringLiteral("ID"), parametros)) {
        Message(QStringLiteral("Criando coluna \"ID\" na tabela \"TB_PARAMETROS\""));
        Execute->AddColumn(NewColumn(QStringLiteral("ID"), dtVARCHAR, 36), parametros, 1);
    }
    Sql(QStringLiteral("UPDATE TB_PARAMETROS SET ID = LOWER(UUID_TO_CHAR(GEN_UUID())) WHERE ID IS NULL"));
    SetNotNull(parametros, QStringLiteral("ID"));
    AddPrimaryKeyIfMissing(NewPrimaryKey(QStringLiteral("TB_PARAMETROS_PKY"), parametros, QStringLiteral("ID")));
}
