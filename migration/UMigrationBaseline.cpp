/*
 * Refuses a database that already has relations of its own, then runs the schema script, the
 * procedures script, four table seeds and the version bookkeeping, in that order.
 */
#include "UMigrationBaseline.h"

#include "UMigrationSupport.h"

#include "Tarvik.Exceptions.h"

void TBaseline::Create(TExecute &AExecute)
{
    const Tarvik::IDBConnectionPtr &connection = AExecute.Connection();
    // A relation named VERSION is left out of the count, so a database holding only that one still
    // passes as empty.
    const QVariant userTables =
        QueryScalar(connection, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$RELATION_NAME <> 'VERSION'"));
    if (userTables.toInt() > 0)
        throw Tarvik::Exception(
            QStringLiteral("O banco de dados já possui tabelas; a estrutura inicial só é criada em um banco vazio."));

    AExecute.ExecuteScript(MigrationResourceText(QStringLiteral("baseline/schema.sql")));
    AExecute.ExecuteScript(MigrationResourceText(QStringLiteral("baseline/procedures.sql")));
    SeedTableWhenEmpty(connection, QStringLiteral("TI_DAM_TIPO"), QStringLiteral("TI_DAM_TIPO.tsv"));
    SeedTableWhenEmpty(connection, QStringLiteral("TI_NOTA_NUMERACAO"), QStringLiteral("TI_NOTA_NUMERACAO.tsv"));
    SeedTableWhenEmpty(connection, QStringLiteral("TI_SEGMENTOS"), QStringLiteral("TI_SEGMENTOS.tsv"));
    SeedTableWhenEmpty(connection, QStringLiteral("TI_VALOR"), QStringLiteral("TI_VALOR.tsv"));
    // Comes last, so an exception in any step above leaves it undone.
    AExecute.GenerateSchemaInformation();
}
