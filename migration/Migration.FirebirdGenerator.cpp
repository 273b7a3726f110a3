/*
 * Answers questions about a Firebird database from its system tables and builds the SQL text for
 * schema changes, which the caller has to run. Questions go through Ask or AskInteger on one
 * shared work query, so a result must be taken out before the next question is put. Statement
 * builders pass object names through RequireSqlIdentifier before writing them into the text, while
 * catalogue lookups bind them as parameters. Operations and column types not supported here raise
 * an exception. The version table methods need SetConfigure to have been called first, as they
 * take table and field names from it.
 */
#include "Migration.FirebirdGenerator.h"

#include "Tarvik.Persistence.Dialect.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlIdentifier.h"

using Tarvik::RequireSqlIdentifier;

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Being [[noreturn]], it lets functions and switch cases that end in a refusal go without a return
// value or a break.
[[noreturn]] void refuse(const QString &AMessage) { throw Tarvik::Exception(AMessage); }

// How the version table keeps the updating flag: 1, true, or "S"/"Y"/"SIM"/"YES".
bool flagValue(const QVariant &AValue)
{
    // Decides by the type the driver delivered, since the flag column may be numeric, boolean or
    // text. A type not listed, or an invalid value, counts as not updating.
    switch (AValue.typeId()) {
    case QMetaType::Bool:
        return AValue.toBool();
    case QMetaType::QString: {
        // Upper case makes "sim" and "SIM" equal. The whole text has to match, so "1" held as text
        // is false.
        const QString text = AValue.toString().toUpper();
        return text == QStringLiteral("S") || text == QStringLiteral("Y") || text == QStringLiteral("SIM") ||
               text == QStringLiteral("YES");
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // Only 1 means updating; 0, 2 or a NULL, which converts to 0, do not.
        return AValue.toLongLong() == 1;
    default:
        return false;
    }
}

} // namespace

// The work query is bound to the connection here once and reused by every question. No
// configuration is set yet.
TFirebirdGenerator::TFirebirdGenerator(const Tarvik::IDBConnectionPtr &AConnection)
    : FConnection(AConnection), FQuery(Tarvik::TFireDacQuery::New(AConnection))
{
}

// --- work query ---------------------------------------------------------------------------

std::optional<QVariant> TFirebirdGenerator::Ask(const QStringList &ASql, const TParams &AParams)
{
    // The query may still carry the text of the previous question, so it is closed and emptied
    // before the new lines go in.
    FQuery->Close();
    FQuery->SQL().clear();
    FQuery->SQL() << ASql;
    // Binding follows the text because the names refer to the :NAME markers in it.
    for (const auto &[name, value] : AParams)
        FQuery->setParamValue(name, value);
    FQuery->Open();
    std::optional<QVariant> result;
    if (!FQuery->getDataset().IsEmpty())
        result = FQuery->Fields()[0].Value();
    // Closed at once: an open cursor would keep its transaction, and the tables it read, busy.
    FQuery->Close();
    return result;
}

// No row and a NULL both come out as 0, which suits the COUNT questions below. Where a missing row
// means something else, use Ask.
int32_t TFirebirdGenerator::AskInteger(const QStringList &ASql, const TParams &AParams)
{
    const std::optional<QVariant> value = Ask(ASql, AParams);
    return value ? static_cast<int32_t>(value->toLongLong()) : 0;
}

// Raises instead of handing out a null reference, so the version table methods need no test of
// their own.
const TConfigure &TFirebirdGenerator::Configure() const
{
    if (!FConfigure)
        refuse(QStringLiteral("Configuração da migração não definida no gerador."));
    return *FConfigure;
}

// The pointer itself is kept, and a null one puts the generator back to having no configuration.
void TFirebirdGenerator::SetConfigure(const TConfigurePtr &_Configure) { FConfigure = _Configure; }

TConfigurePtr TFirebirdGenerator::GetConfigure() { return FConfigure; }

// --- version table ------------------------------------------------------------------------

QString TFirebirdGenerator::FirstRowStatement(const QString &AField, const QString &ATable)
{
    // FIRST 1 is Firebird's row limit. There is no ORDER BY, so the table is expected to hold a
    // single row.
    return QStringLiteral("SELECT FIRST 1 ") + RequireSqlIdentifier(AField) + QStringLiteral(" FROM ") +
           RequireSqlIdentifier(ATable);
}

// Answers -1 both when the table is missing and when it has no row, which keeps these apart from a
// stored version 0. A NULL version reads as 0.
int32_t TFirebirdGenerator::getCurrentVersion()
{
    const TConfigure &configure = Configure();
    if (!TableExists(configure.VersionTable()))
        return -1;
    const std::optional<QVariant> value =
        Ask({FirstRowStatement(configure.VersionField(), configure.VersionTable())});
    return value ? static_cast<int32_t>(value->toLongLong()) : -1;
}

bool TFirebirdGenerator::getIsUpdating()
{
    const TConfigure &configure = Configure();
    // Asked first because selecting from a missing table would be a database error; here it simply
    // means that nothing is being updated.
    if (!TableExists(configure.VersionTable()))
        return false;
    const std::optional<QVariant> value =
        Ask({FirstRowStatement(configure.UpdatingField(), configure.VersionTable())});
    // The presence test comes first, so an empty table answers false and no empty optional is
    // read.
    return value && flagValue(*value);
}

// Writes one field of the version row, by INSERT when the table is empty and by UPDATE otherwise.
// AInsertValues has to bring its own parentheses, while AUpdateValue is the bare expression.
// Parameter names must match the markers used in both.
void TFirebirdGenerator::WriteVersionRow(const QString &AField, const QString &AInsertValues,
                                         const QString &AUpdateValue, const TParams &AParams)
{
    const QString table = RequireSqlIdentifier(Configure().VersionTable());
    // Called for the check alone; AField goes into the text below as it was given.
    RequireSqlIdentifier(AField);
    // Has to run before the statement is assembled, since it uses the same work query and would
    // overwrite its text.
    const int32_t rows = AskInteger({QStringLiteral("select count(*) AS QTD from ") + table});
    FQuery->Close();
    FQuery->SQL().clear();
    if (rows < 1)
        FQuery->SQL() << QStringLiteral("INSERT INTO ") + table + QStringLiteral("(") + AField +
                             QStringLiteral(") VALUES") + AInsertValues;
    else
        FQuery->SQL() << QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + AField +
                             QStringLiteral(" = ") + AUpdateValue;
    for (const auto &[name, value] : AParams)
        FQuery->setParamValue(name, value);
    FQuery->ExecSQL();
}

// For version 7 on a table with a row the text ends in "= :VERSION", with 7 bound to VERSION; on
// an empty table the same marker stands inside VALUES.
void TFirebirdGenerator::updateCurrentVersion(int32_t _Version)
{
    WriteVersionRow(Configure().VersionField(), QStringLiteral("( :VERSION )"), QStringLiteral(":VERSION"),
                    {{QStringLiteral("VERSION"), QVariant(_Version)}});
}

void TFirebirdGenerator::updateIsUpdating(bool _IsUpdating)
{
    // The flag is written as a literal 1 or 0, so no parameter is needed. True gives "SET field =
    // 1", which flagValue reads back as true for a numeric column.
    const QString value = _IsUpdating ? QStringLiteral("1") : QStringLiteral("0");
    WriteVersionRow(Configure().UpdatingField(), QStringLiteral("(") + value + QStringLiteral(")"), value, {});
}

// --- catalogue questions ------------------------------------------------------------------

bool TFirebirdGenerator::DatabaseExists(const QString &)
{
    refuse(QStringLiteral("DatabaseExists function not allowed in Firebird."));
}

// System tables are left out by the flag and views by RDB$VIEW_BLR, which is set for views only.
// The name is compared exactly as given, and Firebird stores unquoted names in upper case, so
// "CUSTOMER" can be found where "customer" is not. The other catalogue lookups compare names in
// the same way.
bool TFirebirdGenerator::TableExists(const QString &_TableName)
{
    return AskInteger({QStringLiteral("SELECT COUNT(RDB$RELATION_NAME) AS QTD "),
                       QStringLiteral("FROM RDB$RELATIONS "),
                       QStringLiteral("WHERE RDB$SYSTEM_FLAG=0 AND RDB$VIEW_BLR IS NULL AND RDB$RELATION_NAME=:TABLE ")},
                      {{QStringLiteral("TABLE"), _TableName}}) > 0;
}

bool TFirebirdGenerator::ColumnExists(const QString &_ColumnName, const QString &_TableName)
{
    return AskInteger({QStringLiteral("SELECT COUNT(RDB$FIELD_NAME) AS QTD "),
                       QStringLiteral("FROM RDB$RELATION_FIELDS "),
                       QStringLiteral("WHERE RDB$RELATION_NAME=:TABLE AND RDB$FIELD_NAME=:COLUMN")},
                      {{QStringLiteral("TABLE"), _TableName}, {QStringLiteral("COLUMN"), _ColumnName}}) > 0;
}

// Counts plain indexes only: those with the unique flag set and those that back a foreign key are
// filtered out.
bool TFirebirdGenerator::IndexExists(const QString &_IndexName, const QString &_TableName)
{
    return AskInteger({QStringLiteral("SELECT COUNT(RDB$INDEX_NAME) AS QTD "),
                       QStringLiteral("FROM RDB$INDICES "),
                       QStringLiteral("WHERE RDB$RELATION_NAME = :TABLE "),
                       QStringLiteral("AND RDB$INDEX_NAME = :INDEX "),
                       QStringLiteral("AND (RDB$UNIQUE_FLAG IS NULL OR RDB$UNIQUE_FLAG = 0) "),
                       QStringLiteral("AND RDB$FOREIGN_KEY IS NULL ")},
                      {{QStringLiteral("INDEX"), _IndexName}, {QStringLiteral("TABLE"), _TableName}}) > 0;
}

// An empty key name means any primary key on the table. The count is of the key's index segments,
// so a key on two columns gives 2, and for that reason the test is "> 0" and not "= 1". The
// conditions on rc drop index segments without a constraint, in spite of the LEFT JOIN.
bool TFirebirdGenerator::PrimaryKeyExists(const QString &_PrimaryKeyName, const QString &_TableName)
{
    QStringList sql{QStringLiteral("SELECT COUNT(*) AS QTD "),
                    QStringLiteral("FROM rdb$index_segments AS s "),
                    QStringLiteral("LEFT JOIN rdb$relation_constraints AS rc ON (rc.rdb$index_name = s.rdb$index_name) "),
                    QStringLiteral("WHERE rc.rdb$constraint_type = 'PRIMARY KEY' "),
                    QStringLiteral("AND rc.rdb$relation_name = :TABLE ")};
    TParams params{{QStringLiteral("TABLE"), _TableName}};
    if (!_PrimaryKeyName.isEmpty()) {
        // The condition and its parameter are added together, so a name is never bound without its
        // marker in the text.
        sql << QStringLiteral("AND rc.rdb$constraint_name = :PK_NAME ");
        params.append({QStringLiteral("PK_NAME"), _PrimaryKeyName});
    }
    return AskInteger(sql, params) > 0;
}

bool TFirebirdGenerator::PrimaryKeyExists(const QString &_TableName) { return PrimaryKeyExists(QString(), _TableName); }

// The joins pair each child column with the parent column at the same position, so a key on two
// columns counts 2. They are all LEFT joins and the conditions touch only rc, so the constraint's
// own row decides whether the key is found.
bool TFirebirdGenerator::ForeignKeyExists(const QString &_ForeignKeyName, const QString &_ChildTableName)
{
    return AskInteger(
               {QStringLiteral("select COUNT(*) AS QTD "),
                QStringLiteral("from RDB$RELATION_CONSTRAINTS AS rc "),
                QStringLiteral("left join rdb$ref_constraints as rfc on (rc.RDB$CONSTRAINT_NAME = rfc.RDB$CONSTRAINT_NAME) "),
                QStringLiteral("left join rdb$index_segments as flds_fk on (flds_fk.rdb$index_name = rc.rdb$index_name) "),
                QStringLiteral("left join rdb$relation_constraints as rc2 on (rc2.rdb$constraint_name = rfc.rdb$const_name_uq) "),
                QStringLiteral("left join rdb$index_segments as flds_pk on ((flds_pk.rdb$index_name = rc2.rdb$index_name) and "
                               "(flds_fk.rdb$field_position = flds_pk.rdb$field_position)) "),
                QStringLiteral("where rc.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' "),
                QStringLiteral("and rc.RDB$RELATION_NAME = :CHILD_TABLE "),
                QStringLiteral("and rc.RDB$CONSTRAINT_NAME = :FK_NAME")},
               {{QStringLiteral("CHILD_TABLE"), _ChildTableName}, {QStringLiteral("FK_NAME"), _ForeignKeyName}}) > 0;
}

// Generators that belong to the engine carry the system flag and are not counted.
bool TFirebirdGenerator::SequenceExists(const QString &_SequenceName)
{
    return AskInteger({QStringLiteral("SELECT COUNT(RDB$GENERATOR_NAME) AS QTD "),
                       QStringLiteral("FROM RDB$GENERATORS "),
                       QStringLiteral("WHERE RDB$SYSTEM_FLAG=0 AND RDB$GENERATOR_NAME = :GENERATOR_NAME ")},
                      {{QStringLiteral("GENERATOR_NAME"), _SequenceName}}) > 0;
}

// RDB$VIEW_RELATIONS holds a row for each table a view reads, so a view over two tables counts 2.
bool TFirebirdGenerator::ViewExists(const QString &_ViewName)
{
    return AskInteger({QStringLiteral("SELECT COUNT(RDB$VIEW_NAME) AS QTD "),
                       QStringLiteral("FROM RDB$VIEW_RELATIONS "),
                       QStringLiteral("WHERE RDB$VIEW_NAME = :VIEW_NAME")},
                      {{QStringLiteral("VIEW_NAME"), _ViewName}}) > 0;
}

bool TFirebirdGenerator::ProcedureExists(const QString &_ProcedureName)
{
    return AskInteger({QStringLiteral("SELECT COUNT(RDB$PROCEDURE_NAME) AS QTD FROM RDB$PROCEDURES WHERE "
                                      "RDB$PROCEDURE_NAME = :PROCEDURE_NAME ")},
                      {{QStringLiteral("PROCEDURE_NAME"), _ProcedureName}}) > 0;
}

// The constraint type is part of the condition, so a foreign key or unique constraint of the same
// name does not count as a check.
bool TFirebirdGenerator::CheckExists(const QString &_CheckName, const QString &_TableName)
{
    return AskInteger({QStringLiteral("SELECT COUNT(RDB$CONSTRAINT_NAME) AS QTD "),
                       QStringLiteral("FROM RDB$RELATION_CONSTRAINTS "),
                       QStringLiteral("WHERE RDB$CONSTRAINT_NAME=:CONSTRAINT_NAME AND RDB$RELATION_NAME=:TABLE "),
                       QStringLiteral("AND RDB$CONSTRAINT_TYPE=:CONSTRAINT_TYPE")},
                      {{QStringLiteral("CONSTRAINT_TYPE"), QStringLiteral("CHECK")},
                       {QStringLiteral("CONSTRAINT_NAME"), _CheckName},
                       {QStringLiteral("TABLE"), _TableName}}) > 0;
}

// RDB$NULL_FLAG is 1 for a NOT NULL column and may be NULL for a nullable one; COALESCE makes the
// latter 0.
bool TFirebirdGenerator::ColumnNullable(const QString &_ColumnName, const QString &_TableName)
{
    // No row (no such column) reads as 0: nullable.
    return AskInteger({QStringLiteral("select COALESCE(RDB$NULL_FLAG,0) AS QTD from RDB$RELATION_FIELDS "),
                       QStringLiteral("where (RDB$FIELD_NAME = :COLUMN) and "),
                       QStringLiteral("(RDB$RELATION_NAME = :TABLE) ")},
                      {{QStringLiteral("TABLE"), _TableName}, {QStringLiteral("COLUMN"), _ColumnName}}) == 0;
}

bool TFirebirdGenerator::ColumnHaveNullValue(const QString &_ColumnName, const QString &_TableName)
{
    // Table and column names cannot be bound as parameters, so they are checked and written into
    // the text.
    return AskInteger({QStringLiteral("SELECT COUNT(*) AS QTD FROM ") + RequireSqlIdentifier(_TableName),
                       QStringLiteral(" WHERE ") + RequireSqlIdentifier(_ColumnName) + QStringLiteral(" IS NULL")}) > 0;
}

// Tests for a row and not for a number, because HAVING leaves no row at all when no group is
// larger than one. Values 1, 1, 2 give one row and true; an empty table gives none and false.
// GROUP BY puts NULLs in one group, so two NULLs count as duplicates.
bool TFirebirdGenerator::ColumnHaveDuplicateValue(const QString &_ColumnName, const QString &_TableName)
{
    return Ask({QStringLiteral("SELECT COUNT(*) AS QTD FROM ") + RequireSqlIdentifier(_TableName),
                QStringLiteral(" GROUP BY ") + RequireSqlIdentifier(_ColumnName) +
                    QStringLiteral(" HAVING COUNT(*) > 1")})
        .has_value();
}

bool TFirebirdGenerator::Exists(const TIndex &_Index) { return IndexExists(_Index.Name(), _Index.TableName()); }

// With an unnamed key this asks for any primary key on the table, as an empty name drops the name
// condition.
bool TFirebirdGenerator::Exists(const TPrimaryKey &_PrimaryKey)
{
    return PrimaryKeyExists(_PrimaryKey.Name(), _PrimaryKey.Table());
}

// The lookup is by name on the child table; the columns and the parent table of the key are not
// compared.
bool TFirebirdGenerator::Exists(const TForeignKey &_ForeignKey)
{
    return ForeignKeyExists(_ForeignKey.Name(), _ForeignKey.ChildTable());
}

// --- column definitions -------------------------------------------------------------------

QString TFirebirdGenerator::DataTypeName(TDefine::DataTypes AType)
{
    using namespace TDefine;
    using Tarvik::TSqlType;
    // Types that have a direct Firebird counterpart take their name from the shared dialect. Only
    // the blobs are spelled out here, and the rest are refused.
    const Tarvik::TDialect &dialect = Tarvik::TDialect::Of(Tarvik::TSqlDialect::Firebird);
    switch (AType) {
    case dtBIT:
        refuse(QStringLiteral("BIT type not valid for firebird database."));
    case dtTINYINT:
        refuse(QStringLiteral("TINYINT type not valid for firebird database."));
    case dtSMALLINT:
        return dialect.TypeName(TSqlType::SmallInt);
    case dtINTEGER:
        return dialect.TypeName(TSqlType::Integer);
    case dtBIGINT:
        return dialect.TypeName(TSqlType::BigInt);
    case dtFLOAT:
        return dialect.TypeName(TSqlType::Float);
    case dtREAL:
        refuse(QStringLiteral("REAL type not valid for firebird database."));
    case dtDOUBLE:
        return dialect.TypeName(TSqlType::DoublePrecision);
    case dtNUMERIC:
        return dialect.TypeName(TSqlType::Numeric);
    case dtDECIMAL:
        return dialect.TypeName(TSqlType::Decimal);
    case dtCHAR:
        return dialect.TypeName(TSqlType::Char);
    case dtVARCHAR:
        return dialect.TypeName(TSqlType::VarChar);
    case dtLONGVARCHAR:
        refuse(QStringLiteral("LONGVARCHAR type not valid for firebird database."));
    case dtDATE:
        return dialect.TypeName(TSqlType::Date);
    case dtTIME:
        return dialect.TypeName(TSqlType::Time);
    case dtTIMESTAMP:
        return dialect.TypeName(TSqlType::Timestamp);
    case dtBINARY:
        refuse(QStringLiteral("BINARY type not valid for firebird database."));
    case dtVARBINARY:
        refuse(QStringLiteral("VARBINARY type not valid for firebird database."));
    case dtLONGVARBINARY:
        refuse(QStringLiteral("LONGVARBINARY type not valid for firebird database."));
    // The migrations' blob columns keep the segment size their texts have always had.
    case dtBLOB:
        return QStringLiteral("BLOB SUB_TYPE 0 SEGMENT SIZE 80");
    case dtBOOLEAN:
        refuse(QStringLiteral("BOOLEAN type not valid for firebird database."));
    // Sub type 1 marks text, where the sub type 0 used for dtBLOB is plain binary.
    case dtTEXT:
        return QStringLiteral("BLOB SUB_TYPE 1 SEGMENT SIZE 80");
    // Leaves the switch for the final refusal, as would a value outside the enumeration.
    case dtCLOB:
        break;
    }
    refuse(QStringLiteral("UNKNOWN type for column."));
}

// Gives the name, the type, an optional size and NOT NULL, in the order Firebird expects. An
// unsupported type raises from DataTypeName before any text is returned.
QString TFirebirdGenerator::ColumnDefinition(const TColumn &AColumn)
{
    QString text = RequireSqlIdentifier(AColumn.ColumnName()) + QLatin1Char(' ') + DataTypeName(AColumn.ColumnType());
    // Length is the first number in the parentheses and Precision the second: 10 and 2 give
    // "(10,2)", 10 and 0 give "(10)". Without a length nothing is added, even if a precision is
    // set.
    if (AColumn.Length() > 0 && AColumn.Precision() > 0)
        text += QStringLiteral("(%1,%2)").arg(AColumn.Length()).arg(AColumn.Precision());
    else if (AColumn.Length() > 0)
        text += QStringLiteral("(%1)").arg(AColumn.Length());
    if (!AColumn.Nullable())
        text += QStringLiteral(" NOT NULL");
    return text;
}

QString TFirebirdGenerator::JoinColumnNames(const QStringList &ANames)
{
    // Checks every name before joining, so one bad name refuses the whole list. Names A and B
    // become "A,B".
    for (const QString &name : ANames)
        RequireSqlIdentifier(name);
    return ANames.join(QLatin1Char(','));
}

// --- statement texts ----------------------------------------------------------------------

QString TFirebirdGenerator::CreateDatabaseStatement(const QString &)
{
    refuse(QStringLiteral("CreateDatabaseStatement not allowed in Firebird."));
}

QString TFirebirdGenerator::DropDatabaseStatement(const QString &)
{
    refuse(QStringLiteral("DropDatabaseStatement not allowed in Firebird."));
}

QString TFirebirdGenerator::InstallExtensionStatement(const QString &)
{
    refuse(QStringLiteral("InstallExtensionStatement not allowed in Firebird."));
}

QString TFirebirdGenerator::RemoveExtensionStatement(const QString &)
{
    refuse(QStringLiteral("RemoveExtensionStatement not allowed in Firebird."));
}

QString TFirebirdGenerator::CreateTableStatement(const TTable &_Table) { return CreateTableStatement(_Table, QString()); }

// The options argument is accepted for the interface and ignored.
QString TFirebirdGenerator::CreateTableStatement(const TTable &_Table, const QString &)
{
    // Every column is rendered before anything is returned: an unmapped type refuses the table.
    QString text = QStringLiteral("CREATE TABLE ") + RequireSqlIdentifier(_Table.TableName()) + QStringLiteral("(") + CrLf;
    const std::vector<TColumn> &columns = _Table.Columns();
    // A comma follows every column but the last: with three columns those at 0 and 1 get one and
    // the column at 2 does not.
    for (size_t i = 0; i < columns.size(); ++i)
        text += ColumnDefinition(columns[i]) + (i + 1 < columns.size() ? QStringLiteral(",") : QString()) + CrLf;
    return text + QStringLiteral(")") + CrLf;
}

QString TFirebirdGenerator::DropTableStatement(const QString &_TableName)
{
    return QStringLiteral("DROP TABLE ") + RequireSqlIdentifier(_TableName);
}

// An empty column name makes PositionAfter choose the end of the table.
QString TFirebirdGenerator::AddColumnStatement(const TColumn &_Column, const QString &_TableName)
{
    return AddColumnStatement(_Column, _TableName, QString());
}

// Position 3 gives two commands, an ADD and then an ALTER ... POSITION 3, joined by ";". The text
// must go through something that splits at ";", as TExecute::ExecuteScript does, and the order
// matters because only an existing column can be moved. If the second command fails there, the
// added column stays.
QString TFirebirdGenerator::AddColumnStatement(const TColumn &_Column, const QString &_TableName, int32_t _Position)
{
    const QString table = RequireSqlIdentifier(_TableName);
    QString text = QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD ") + ColumnDefinition(_Column);
    // Positions of 0 or less mean no preference, and ADD alone puts the column last. The column
    // name was already checked by ColumnDefinition above.
    if (_Position > 0)
        text += QStringLiteral("; ALTER TABLE ") + table + QStringLiteral(" ALTER ") + _Column.ColumnName() +
                QStringLiteral(" POSITION ") + QString::number(_Position);
    return text;
}

// Reads the database to turn the column into a number, so the text fits the table as it is now and
// should be run before its columns change.
QString TFirebirdGenerator::AddColumnStatement(const TColumn &_Column, const QString &_TableName,
                                               const QString &_AfterColumn)
{
    return AddColumnStatement(_Column, _TableName, PositionAfter(RequireSqlIdentifier(_TableName), _AfterColumn));
}

// Falls back to the end of the table both for an empty name and for a column that is not found, so
// an unknown name raises no error.
int32_t TFirebirdGenerator::PositionAfter(const QString &ATableName, const QString &AAfterColumn)
{
    // Stored positions count from 0, POSITION from 1: right after a column is its position + 2.
    if (!AAfterColumn.isEmpty()) {
        const std::optional<QVariant> position = Ask({QStringLiteral("SELECT RDB$FIELD_POSITION "),
                                                      QStringLiteral("FROM RDB$RELATION_FIELDS "),
                                                      QStringLiteral("WHERE RDB$RELATION_NAME = :TABLE "),
                                                      QStringLiteral("AND RDB$FIELD_NAME = :FIELD ")},
                                                     {{QStringLiteral("TABLE"), ATableName},
                                                      {QStringLiteral("FIELD"), AAfterColumn}});
        // For a column stored at 1, the second one, the result is 3, so the new column becomes the
        // third.
        if (position)
            return static_cast<int32_t>(position->toLongLong()) + 2;
    }
    // The new column goes one past the last: with stored positions 0 to 4 the maximum is 4 and the
    // result is 6.
    return AskInteger({QStringLiteral("SELECT MAX(RDB$FIELD_POSITION) AS VALOR "),
                       QStringLiteral("FROM RDB$RELATION_FIELDS "),
                       QStringLiteral("WHERE RDB$RELATION_NAME = :TABLE ")},
                      {{QStringLiteral("TABLE"), ATableName}}) +
           2;
}

QString TFirebirdGenerator::DropColumnStatement(const QString &_ColumnName, const QString &_TableName)
{
    return QStringLiteral("ALTER TABLE ") + RequireSqlIdentifier(_TableName) + QStringLiteral(" DROP ") +
           RequireSqlIdentifier(_ColumnName);
}

QString TFirebirdGenerator::RenameColumnStatement(const QString &_NewColumnName, const QString &_OldColumnName,
                                                  const QString &_TableName)
{
    return QStringLiteral("ALTER TABLE ") + RequireSqlIdentifier(_TableName) + QStringLiteral(" ALTER ") +
           RequireSqlIdentifier(_OldColumnName) + QStringLiteral(" TO ") + RequireSqlIdentifier(_NewColumnName);
}

// The names stand in single quotes because they are compared with catalogue values here, so they
// must be spelled as Firebird stores them.
QString TFirebirdGenerator::SetNullableColumnStatement(const QString &_ColumnName, const QString &_TableName,
                                                       bool _NullAllowed)
{
    // Firebird 2.5 has no DDL for it: the flag is written into the system table.
    return QStringLiteral("update RDB$RELATION_FIELDS set ") +
           (_NullAllowed ? QStringLiteral("RDB$NULL_FLAG = NULL ") : QStringLiteral("RDB$NULL_FLAG = 1 ")) +
           QStringLiteral(" where (RDB$FIELD_NAME = '") + RequireSqlIdentifier(_ColumnName) +
           QStringLiteral("') and (RDB$RELATION_NAME = '") + RequireSqlIdentifier(_TableName) + QStringLiteral("')");
}

// The DDL form, which TFirebird3Generator uses in place of the system table update. With ANullable
// false it ends in "SET NOT NULL".
QString TFirebirdGenerator::AlterNullabilityStatement(const QString &AColumnName, const QString &ATableName,
                                                      bool ANullable)
{
    return QStringLiteral("ALTER TABLE %1 ALTER %2 %3")
        .arg(RequireSqlIdentifier(ATableName), RequireSqlIdentifier(AColumnName),
             ANullable ? QStringLiteral("DROP NOT NULL") : QStringLiteral("SET NOT NULL"));
}

// A unique index is made as a UNIQUE constraint and any other as a plain index. DropIndexStatement
// makes the same choice, so the two must be changed together.
QString TFirebirdGenerator::AddIndexStatement(const TIndex &_Index)
{
    const QString name = RequireSqlIdentifier(_Index.Name());
    const QString table = RequireSqlIdentifier(_Index.TableName());
    const QString columns = JoinColumnNames(_Index.ColumnNames());
    if (_Index.Unique())
        return QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" ADD CONSTRAINT ") + name +
               QStringLiteral(" UNIQUE(") + columns + QStringLiteral(")");
    return QStringLiteral("CREATE INDEX ") + name + QStringLiteral(" ON ") + table + QStringLiteral("(") + columns +
           QStringLiteral(")");
}

QString TFirebirdGenerator::DropIndexStatement(const TIndex &_Index)
{
    return DropIndexStatement(_Index.Name(), _Index.TableName(), _Index.Unique());
}

// The index behind a constraint cannot be removed with DROP INDEX, so a unique one goes by its
// constraint. A plain index name is unique in the whole database, and the table name is not needed
// for it.
QString TFirebirdGenerator::DropIndexStatement(const QString &_IndexName, const QString &_TableName, bool _Unique)
{
    if (_Unique)
        return DropConstraintStatement(_IndexName, _TableName);
    return QStringLiteral("DROP INDEX ") + RequireSqlIdentifier(_IndexName);
}

// Shared by primary keys, foreign keys, checks and unique indexes, as Firebird drops them all with
// the same command, by name on the owning table.
QString TFirebirdGenerator::DropConstraintStatement(const QString &AName, const QString &ATableName)
{
    return QStringLiteral("ALTER TABLE ") + RequireSqlIdentifier(ATableName) + QStringLiteral(" DROP CONSTRAINT ") +
           RequireSqlIdentifier(AName);
}

QString TFirebirdGenerator::CreateSequenceStatement(const TSequence &_Sequence)
{
    return QStringLiteral("CREATE SEQUENCE ") + RequireSqlIdentifier(_Sequence.Name());
}

QString TFirebirdGenerator::DropSequenceStatement(const TSequence &_Sequence)
{
    return QStringLiteral("DROP SEQUENCE ") + RequireSqlIdentifier(_Sequence.Name());
}

// GEN_ID with a step of 0 returns the current value without moving it. RDB$DATABASE has exactly
// one row, so the query yields exactly one value.
QString TFirebirdGenerator::GetSequenceValueStatement(const TSequence &_Sequence)
{
    return QStringLiteral("SELECT GEN_ID(") + RequireSqlIdentifier(_Sequence.Name()) +
           QStringLiteral(", 0) AS VALOR FROM RDB$DATABASE ");
}

// The name is filled in before the number: for a sequence SEQ and 100 the text reads "ALTER
// SEQUENCE SEQ RESTART WITH 100".
QString TFirebirdGenerator::SetSequenceValueStatement(const TSequence &_Sequence, int32_t _NewValue)
{
    return QStringLiteral("ALTER SEQUENCE %1 RESTART WITH %2 ").arg(RequireSqlIdentifier(_Sequence.Name())).arg(_NewValue);
}

// The order of the columns is kept as the key gives it, which also sets the order in the index
// behind the key.
QString TFirebirdGenerator::AddPrimaryKeyStatement(const TPrimaryKey &_PrimaryKey)
{
    return QStringLiteral("ALTER TABLE ") + RequireSqlIdentifier(_PrimaryKey.Table()) +
           QStringLiteral(" ADD CONSTRAINT ") + RequireSqlIdentifier(_PrimaryKey.Name()) +
           QStringLiteral(" PRIMARY KEY (") + JoinColumnNames(_PrimaryKey.Columns()) + QStringLiteral(")");
}

QString TFirebirdGenerator::DropPrimaryKeyStatement(const TPrimaryKey &_PrimaryKey)
{
    return DropPrimaryKeyStatement(_PrimaryKey.Name(), _PrimaryKey.Table());
}

QString TFirebirdGenerator::DropPrimaryKeyStatement(const QString &_PrimaryKeyName, const QString &_TableName)
{
    return DropConstraintStatement(_PrimaryKeyName, _TableName);
}

// Child and parent columns are paired by their place in the two lists, so both must have the same
// order and length. The lengths are not compared here.
QString TFirebirdGenerator::AddForeignKeyStatement(const TForeignKey &_ForeignKey)
{
    return QStringLiteral("ALTER TABLE ") + RequireSqlIdentifier(_ForeignKey.ChildTable()) +
           QStringLiteral(" ADD CONSTRAINT ") + RequireSqlIdentifier(_ForeignKey.Name()) +
           QStringLiteral(" FOREIGN KEY (") + JoinColumnNames(_ForeignKey.ChildColumns()) + QStringLiteral(")") +
           QStringLiteral(" REFERENCES ") + RequireSqlIdentifier(_ForeignKey.ParentTable()) + QStringLiteral("(") +
           JoinColumnNames(_ForeignKey.ParentColumns()) + QStringLiteral(")");
}

QString TFirebirdGenerator::DropForeignKeyStatement(const TForeignKey &_ForeignKey)
{
    return DropForeignKeyStatement(_ForeignKey.Name(), _ForeignKey.ChildTable());
}

QString TFirebirdGenerator::DropForeignKeyStatement(const QString &_ForeignKeyName, const QString &_ChildTableName)
{
    return DropConstraintStatement(_ForeignKeyName, _ChildTableName);
}

// The parentheses around the condition are added here, so _Source should come without an outer
// pair of its own. The test for a ";" in it is made by TExecute::AddCheck before this call.
QString TFirebirdGenerator::AddCheckStatement(const QString &_CheckName, const QString &_TableName,
                                              const QString &_Source)
{
    // The condition is the migration's own SQL text, written as it stands.
    return QStringLiteral("ALTER TABLE ") + RequireSqlIdentifier(_TableName) + QStringLiteral(" ADD CONSTRAINT ") +
           RequireSqlIdentifier(_CheckName) + QStringLiteral(" CHECK (") + _Source + QStringLiteral(") ");
}

QString TFirebirdGenerator::DropCheckStatement(const QString &_CheckName, const QString &_TableName)
{
    return DropConstraintStatement(_CheckName, _TableName);
}

QString TFirebirdGenerator::WrapName(const QString &) { return QString(); }
