#include "UMigration_52.h"

#include "UMigrationConstraints.h"

using namespace TDefine;

void TMigration_52::Up()
{
    // 1, 2. The person-kind check admits the foreign taker; an older check on TIPO goes first,
    //    under its fixed name or whatever name this database gave it.
    const QString tomador = QStringLiteral("TB_TOMADOR");
    DropConstraintByNameOrShape(*Execute, QStringLiteral("INTEG_131"), tomador, {QStringLiteral("TIPO")}, TConstraintKind::Check);
    Execute->AddCheck(QStringLiteral("INTEG_131"), tomador, QStringLiteral("TIPO IN ('F','J','E')"));

    // 3. A foreign taker has no address of the municipality.
    for (const char *column : {"ID_LOGRADOURO", "ID_BAIRRO", "ENDERECO_NUMERO", "CEP"})
        SetNullable(tomador, QString::fromLatin1(column));

    // 4. Where a foreign taker lives.
    if (!Execute->ColumnExists(QStringLiteral("ENDERECO_ESTRANGEIRO"), tomador)) {
        Message(QStringLiteral("Criando coluna \"ENDERECO_ESTRANGEIRO\" na tabela \"TB_TOMADOR\""));
        Execute->AddColumn(NewColumn(QStringLiteral("ENDERECO_ESTRANGEIRO"), dtVARCHAR, 500), tomador);
    }
}
