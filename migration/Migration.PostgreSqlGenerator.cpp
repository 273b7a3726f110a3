/*
 * Answers catalogue questions by running count queries through AskInteger and builds the
 * PostgreSQL statement texts that differ from the Firebird base class. Names in a question travel
 * as bound parameters and are lower-cased in the SQL itself. Names in a statement cannot be bound,
 * so each passes through RequireSqlIdentifier before it is joined into the text. The statement
 * methods only return text and leave running it to the caller, while the question methods query
 * the server at once.
 */
#include "Migration.PostgreSqlGenerator.h"

#include "Tarvik.Persistence.SqlIdentifier.h"

using Tarvik::RequireSqlIdentifier;

TPostgreSqlGenerator::~TPostgreSqlGenerator()
{
    // An exception that leaves a destructor ends the program, so a failed disconnect is dropped
    // here.
    try {
        FConnection->Disconnect();
    } catch (...) {
    }
}

QString TPostgreSqlGenerator::FirstRowStatement(const QString &AField, const QString &ATable)
{
    // PostgreSQL limits rows at the end of the query, where Firebird puts FIRST right after
    // SELECT.
    return QStringLiteral("SELECT ") + RequireSqlIdentifier(AField) + QStringLiteral(" FROM ") +
           RequireSqlIdentifier(ATable) + QStringLiteral(" LIMIT 1");
}

// --- catalogue questions ------------------------------------------------------------------

bool TPostgreSqlGenerator::DatabaseExists(const QString &_DatabaseName)
{
    // PG_DATABASE covers the whole server, so this is the one question with no schema condition.
    // Only the parameter is lower-cased: a database created with quoted capitals is not found.
    return AskInteger({QStringLiteral("SELECT COUNT(DATNAME) AS QTD "),
                       QStringLiteral("FROM PG_DATABASE "),
                       QStringLiteral("WHERE DATNAME = LOWER(:DATABASE) ")},
                      {{QStringLiteral("DATABASE"), _DatabaseName}}) > 0;
}

bool TPostgreSqlGenerator::TableExists(const QString &_TableName)
{
    // INFORMATION_SCHEMA.TABLES lists views too. The BASE TABLE condition keeps them out, so a
    // view's name gives false here and is left to ViewExists.
    return AskInteger({QStringLiteral("SELECT COUNT(*) AS QTD "),
                       QStringLiteral("FROM INFORMATION_SCHEMA.TABLES "),
                       QStringLiteral("WHERE TABLE_SCHEMA = CURRENT_SCHEMA AND TABLE_TYPE = 'BASE TABLE' "),
                       QStringLiteral("AND TABLE_NAME = LOWER(:TABLE) ")},
                      {{QStringLiteral("TABLE"), _TableName}}) > 0;
}

bool TPostgreSqlGenerator::ColumnExists(const QString &_ColumnName, const QString &_TableName)
{
    // A missing table also counts 0, so false does not tell a missing column from a missing table.
    return AskInteger({QStringLiteral("SELECT COUNT(*) AS QTD "),
                       QStringLiteral("FROM INFORMATION_SCHEMA.COLUMNS "),
                       QStringLiteral("WHERE TABLE_SCHEMA = CURRENT_SCHEMA "),
                       QStringLiteral("AND TABLE_NAME = LOWER(:TABLE) AND COLUMN_NAME = LOWER(:COLUMN)")},
                      {{QStringLiteral("TABLE"), _TableName}, {QStringLiteral("COLUMN"), _ColumnName}}) > 0;
}

// PG_INDEX holds only object ids, so PG_CLASS is joined twice: IX gives the index its name and TB
// the table. The schema is checked on the table, and an index of the same name on another table
// does not count.
bool TPostgreSqlGenerator::IndexExists(const QString &_IndexName, const QString &_TableName)
{
    // As on Firebird, only plain indexes count: unique ones (constraints, primary keys) do not.
    return AskInteger({QStringLiteral("SELECT COUNT(*) AS QTD "),
                       QStringLiteral("FROM PG_INDEX I "),
                       QStringLiteral("JOIN PG_CLASS IX ON IX.OID = I.INDEXRELID "),
                       QStringLiteral("JOIN PG_CLASS TB ON TB.OID = I.INDRELID "),
                       QStringLiteral("JOIN PG_NAMESPACE NS ON NS.OID = TB.RELNAMESPACE "),
                       QStringLiteral("WHERE NS.NSPNAME = CURRENT_SCHEMA "),
                       QStringLiteral("AND TB.RELNAME = LOWER(:TABLE) "),
                       QStringLiteral("AND IX.RELNAME = LOWER(:INDEX) "),
                       QStringLiteral("AND NOT I.INDISUNIQUE ")},
                      {{QStringLiteral("INDEX"), _IndexName}, {QStringLiteral("TABLE"), _TableName}}) > 0;
}

// Shared by the primary and foreign key questions. AType is compared as it stands, so it must be
// the upper-case text the catalogue uses, such as PRIMARY KEY. An empty AName drops the name
// condition, and the answer is then whether the table has any constraint of that type.
bool TPostgreSqlGenerator::ConstraintExists(const QString &AType, const QString &AName, const QString &ATableName)
{
    QStringList sql{QStringLiteral("SELECT COUNT(*) AS QTD "),
                    QStringLiteral("FROM INFORMATION_SCHEMA.TABLE_CONSTRAINTS "),
                    QStringLiteral("WHERE CONSTRAINT_TYPE = :CONSTRAINT_TYPE "),
                    QStringLiteral("AND TABLE_SCHEMA = CURRENT_SCHEMA AND TABLE_NAME = LOWER(:TABLE) ")};
    TParams params{{QStringLiteral("CONSTRAINT_TYPE"), AType}, {QStringLiteral("TABLE"), ATableName}};
    // The condition and its parameter are added together, so the text never holds a placeholder
    // without a value, nor the list a value without a placeholder.
    if (!AName.isEmpty()) {
        sql << QStringLiteral("AND CONSTRAINT_NAME = LOWER(:CONSTRAINT_NAME) ");
        params.append({QStringLiteral("CONSTRAINT_NAME"), AName});
    }
    return AskInteger(sql, params) > 0;
}

bool TPostgreSqlGenerator::PrimaryKeyExists(const QString &_PrimaryKeyName, const QString &_TableName)
{
    // With an empty key name this tells whether the table has a primary key under whatever name.
    return ConstraintExists(QStringLiteral("PRIMARY KEY"), _PrimaryKeyName, _TableName);
}

// The empty name has to be stopped before the call: ConstraintExists would leave out the name
// condition and answer true for a table with some other foreign key.
bool TPostgreSqlGenerator::ForeignKeyExists(const QString &_ForeignKeyName, const QString &_ChildTableName)
{
    // Like Firebird's question, a key is asked for by its name.
    return !_ForeignKeyName.isEmpty() &&
           ConstraintExists(QStringLiteral("FOREIGN KEY"), _ForeignKeyName, _ChildTableName);
}

bool TPostgreSqlGenerator::SequenceExists(const QString &_SequenceName)
{
    // A sequence of that name in another schema is not counted, even when the search path would
    // reach it.
    return AskInteger({QStringLiteral("SELECT COUNT(*) AS QTD "),
                       QStringLiteral("FROM INFORMATION_SCHEMA.SEQUENCES "),
                       QStringLiteral("WHERE SEQUENCE_SCHEMA = CURRENT_SCHEMA AND SEQUENCE_NAME = LOWER(:GENERATOR_NAME) ")},
                      {{QStringLiteral("GENERATOR_NAME"), _SequenceName}}) > 0;
}

bool TPostgreSqlGenerator::ViewExists(const QString &_ViewName)
{
    // Materialized views are not listed in INFORMATION_SCHEMA.VIEWS, so they give false.
    return AskInteger({QStringLiteral("SELECT COUNT(*) AS QTD "),
                       QStringLiteral("FROM INFORMATION_SCHEMA.VIEWS "),
                       QStringLiteral("WHERE TABLE_SCHEMA = CURRENT_SCHEMA AND TABLE_NAME = LOWER(:VIEW_NAME)")},
                      {{QStringLiteral("VIEW_NAME"), _ViewName}}) > 0;
}

bool TPostgreSqlGenerator::ProcedureExists(const QString &_ProcedureName)
{
    // ROUTINES lists functions as well as procedures, and overloads share one name. Three
    // overloads count 3, which is why the test is above 0 and not equal to 1.
    return AskInteger({QStringLiteral("SELECT COUNT(*) AS QTD "),
                       QStringLiteral("FROM INFORMATION_SCHEMA.ROUTINES "),
                       QStringLiteral("WHERE ROUTINE_SCHEMA = CURRENT_SCHEMA AND ROUTINE_NAME = LOWER(:PROCEDURE_NAME) ")},
                      {{QStringLiteral("PROCEDURE_NAME"), _ProcedureName}}) > 0;
}

bool TPostgreSqlGenerator::CheckExists(const QString &, const QString &)
{
    // Raising keeps a caller from reading false as "there is no such check".
    throw ENotImplemented(QStringLiteral("Not implemented"));
}

// The CASE turns the catalogue's text into a number: NO gives 1, and 1 == 0 is false, so not
// nullable; YES gives 0, so nullable. Ask ColumnExists first when a missing column must be told
// apart.
bool TPostgreSqlGenerator::ColumnNullable(const QString &_ColumnName, const QString &_TableName)
{
    // No row (no such column) reads as 0: nullable, as on Firebird.
    return AskInteger({QStringLiteral("SELECT CASE WHEN IS_NULLABLE = 'NO' THEN 1 ELSE 0 END AS QTD "),
                       QStringLiteral("FROM INFORMATION_SCHEMA.COLUMNS "),
                       QStringLiteral("WHERE TABLE_SCHEMA = CURRENT_SCHEMA "),
                       QStringLiteral("AND TABLE_NAME = LOWER(:TABLE) AND COLUMN_NAME = LOWER(:COLUMN)")},
                      {{QStringLiteral("TABLE"), _TableName}, {QStringLiteral("COLUMN"), _ColumnName}}) == 0;
}

// --- statement texts ----------------------------------------------------------------------

QString TPostgreSqlGenerator::DataTypeName(TDefine::DataTypes AType)
{
    // These two types are refused before the base class is asked; the others take the name it
    // gives.
    if (AType == TDefine::dtBLOB || AType == TDefine::dtTEXT)
        throw Tarvik::Exception(QStringLiteral("UNKNOWN type for column."));
    return TFirebirdGenerator::DataTypeName(AType);
}

QString TPostgreSqlGenerator::CreateDatabaseStatement(const QString &_DatabaseName)
{
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, so the caller must run this
    // text outside one.
    return QStringLiteral("CREATE DATABASE ") + RequireSqlIdentifier(_DatabaseName) + QStringLiteral(";");
}

QString TPostgreSqlGenerator::DropDatabaseStatement(const QString &_DatabaseName)
{
    // There is no IF EXISTS, so a missing database is a server error. The server also refuses to
    // drop the database the connection is on, and this statement too must run outside a
    // transaction block.
    return QStringLiteral("DROP DATABASE ") + RequireSqlIdentifier(_DatabaseName) + QStringLiteral(";");
}

QString TPostgreSqlGenerator::InstallExtensionStatement(const QString &_ExtensionName)
{
    // IF NOT EXISTS lets the statement be repeated. The extension goes into the connected database
    // only, not the whole server.
    return QStringLiteral("CREATE EXTENSION IF NOT EXISTS ") + RequireSqlIdentifier(_ExtensionName) +
           QStringLiteral(";");
}

QString TPostgreSqlGenerator::RemoveExtensionStatement(const QString &_ExtensionName)
{
    // A missing extension is no error, but without CASCADE the server refuses while other objects
    // depend on it.
    return QStringLiteral("DROP EXTENSION IF EXISTS ") + RequireSqlIdentifier(_ExtensionName) + QStringLiteral(";");
}

QString TPostgreSqlGenerator::AddColumnStatement(const TColumn &_Column, const QString &_TableName, int32_t)
{
    // The caller's position is dropped and 0 goes to the base class in its place.
    return TFirebirdGenerator::AddColumnStatement(_Column, _TableName, 0);
}

QString TPostgreSqlGenerator::AddColumnStatement(const TColumn &_Column, const QString &_TableName, const QString &)
{
    // The literal 0 selects the base overload that takes a number, so both overloads here give the
    // same text for the same column and table.
    return TFirebirdGenerator::AddColumnStatement(_Column, _TableName, 0);
}

QString TPostgreSqlGenerator::RenameColumnStatement(const QString &_NewColumnName, const QString &_OldColumnName,
                                                    const QString &_TableName)
{
    // The parameters come new name first, but the SQL needs the old name first. All are plain
    // texts, so the compiler would not notice a swap.
    return QStringLiteral("ALTER TABLE ") + RequireSqlIdentifier(_TableName) + QStringLiteral(" RENAME COLUMN ") +
           RequireSqlIdentifier(_OldColumnName) + QStringLiteral(" TO ") + RequireSqlIdentifier(_NewColumnName);
}

QString TPostgreSqlGenerator::SetNullableColumnStatement(const QString &_ColumnName, const QString &_TableName,
                                                         bool _NullAllowed)
{
    return AlterNullabilityStatement(_ColumnName, _TableName, _NullAllowed);
}

QString TPostgreSqlGenerator::GetSequenceValueStatement(const TSequence &_Sequence)
{
    // Reads the sequence's own row, which does not draw a value. A fresh sequence starting at 1
    // holds LAST_VALUE 1 with IS_CALLED false and gives 0; after one draw it holds 1 with true and
    // gives 1. Subtracting 1 assumes a sequence that counts up by one.
    return QStringLiteral("SELECT CASE WHEN IS_CALLED THEN LAST_VALUE ELSE LAST_VALUE - 1 END AS VALOR FROM ") +
           RequireSqlIdentifier(_Sequence.Name());
}

// A new value of 10 gives RESTART WITH 11: the next draw returns 11, and until then
// GetSequenceValueStatement reads 11 - 1 = 10. The value is widened to 64 bits before 1 is added,
// so 2147483647 becomes 2147483648 without overflow.
QString TPostgreSqlGenerator::SetSequenceValueStatement(const TSequence &_Sequence, int32_t _NewValue)
{
    // RESTART WITH names the next value here, the current one on Firebird.
    return QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2 ")
        .arg(RequireSqlIdentifier(_Sequence.Name()))
        .arg(static_cast<qint64>(_NewValue) + 1);
}
