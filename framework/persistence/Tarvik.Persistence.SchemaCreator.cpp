/*
 * Builds the DDL for a set of mapped classes and can run it on a connection. The constructor
 * resolves the descriptors, then one pass merges the classes into tables by qualified name while
 * collecting schemas and sequences, and a second pass adds columns that only a list calls for.
 * Foreign keys are worked out separately from the same descriptors and filtered to those whose
 * needed class is in the set. The final order puts each statement after what it depends on.
 */
#include "Tarvik.Persistence.SchemaCreator.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"

#include <algorithm>

namespace Tarvik {

namespace {

// One column as it will stand in CREATE TABLE, with Type already in the dialect's own wording.
struct TTableColumn {
    QString Name;
    QString Type;
    bool Required = false;
};

// A table under construction, which several classes may fill in turn. Key is set by the class that
// first creates it.
struct TTable {
    QString Name; // qualified
    QString Key;
    std::vector<TTableColumn> Columns;
    QStringList Unique;

    // The first definition of a column stays: a later class mapping the same name, in any case,
    // changes neither its type nor its NOT NULL. The order of the descriptors therefore matters
    // when classes share a table.
    void Add(const QString &name, const QString &type, bool required)
    {
        for (const TTableColumn &column : Columns)
            if (column.Name.compare(name, Qt::CaseInsensitive) == 0)
                return;
        Columns.push_back({name, type, required});
    }
};

} // namespace

// Keeps only pointers, so the descriptors must outlive this object. They are resolved here because
// the other methods follow bases, association targets and list items.
TSchemaCreator::TSchemaCreator(std::vector<const TEntityDescriptor *> descriptors) : FDescriptors(std::move(descriptors))
{
    for (const TEntityDescriptor *descriptor : FDescriptors)
        TEntityCatalog::Resolve(*descriptor);
}

TSchemaCreator::TSchemaCreator(const TMappingExplorer &explorer) : TSchemaCreator(explorer.Descriptors()) {}

QString TSchemaCreator::ColumnType(TSqlDialect dialect, const TColumnInfo &column)
{
    return TDialect::Of(dialect).ColumnType(column.Type, column.Length, column.Precision, column.Scale);
}

QStringList TSchemaCreator::Statements(TSqlDialect dialect) const
{
    std::vector<TTable> tables;
    // The reference points into a vector that grows, so it holds only until the next tableOf call;
    // each use below finishes with one table before asking for another.
    auto tableOf = [&](const TEntityDescriptor &descriptor) -> TTable & {
        const QString name = descriptor.QualifiedTable();
        for (TTable &table : tables)
            if (table.Name.compare(name, Qt::CaseInsensitive) == 0)
                return table;
        tables.push_back({name, descriptor.OwnKeyColumn(), {}, {}});
        return tables.back();
    };
    // Membership is by descriptor address, not by class or table name.
    auto inSet = [&](const TEntityDescriptor *descriptor) {
        return std::find(FDescriptors.begin(), FDescriptors.end(), descriptor) != FDescriptors.end();
    };

    QStringList schemas, sequences, foreignKeys;
    for (const TEntityDescriptor *descriptor : FDescriptors) {
        if (!descriptor->Schema.isEmpty()) {
            // Thrown while the list is still being built, so CreateSchema fails here before it has
            // run a single statement.
            if (!TDialect::Of(dialect).HasSchemas())
                throw ESqlDialectNotSupported(QStringLiteral("%1 não tem esquemas (classe %2).")
                                                  .arg(TDialect::Of(dialect).Name(), descriptor->ClassName));
            const QString schema = QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + descriptor->Schema;
            if (!schemas.contains(schema))
                schemas << schema;
        }
        TTable &table = tableOf(*descriptor);
        // A derived class's table: its key refers to the base's row, then its own members only.
        const int own = descriptor->OwnTableIndex();
        // The join column is both key and link to the base's row, hence always NOT NULL and of the
        // key's type. It goes in first, so a column of the same name mapped later cannot redefine
        // it.
        if (descriptor->IsJoined())
            table.Add(descriptor->JoinColumn, ColumnType(dialect, descriptor->Key()), true);
        // Columns inherited from a base carry another table index and are left to the base's
        // table.
        for (const TColumnInfo &column : descriptor->Columns)
            if (column.TableIndex == own)
                table.Add(column.Name, ColumnType(dialect, column), column.Required);
        for (const TAssociationInfo &association : descriptor->Associations) {
            if (association.TableIndex != own)
                continue;
            // The column takes the type of the target's key so that both sides of the foreign key
            // agree.
            const TEntityDescriptor &target = *association.Target;
            table.Add(association.Column, ColumnType(dialect, target.Key()), association.Required);
        }
        // Classes merged into one table may repeat a unique key; comparing the finished text, such
        // as "UNIQUE (A, B)", keeps it from being declared twice.
        for (const QStringList &unique : descriptor->UniqueKeys) {
            const QString constraint = QStringLiteral("UNIQUE (%1)").arg(unique.join(QStringLiteral(", ")));
            if (!table.Unique.contains(constraint))
                table.Unique << constraint;
        }
        // A joined class takes its key from the base's row, so it gets no sequence of its own.
        // Classes sharing a generator yield one CREATE SEQUENCE.
        if (descriptor->KeyKind == TKeyKind::Sequence && !descriptor->IsJoined()) {
            const QString sequence = QStringLiteral("CREATE SEQUENCE ") +
                                     (descriptor->Schema.isEmpty() ? QString() : descriptor->Schema + QLatin1Char('.')) +
                                     descriptor->Generator;
            if (!sequences.contains(sequence))
                sequences << sequence;
        }
    }
    // Foreign columns that only the child's table has (lists without a back reference).
    for (const TEntityDescriptor *descriptor : FDescriptors)
        for (const TListInfo &list : descriptor->Lists) {
            // An item outside the set is skipped, since tableOf would otherwise start a table for
            // it. Running after the main loop lets a column the child maps itself win over the
            // list's.
            if (list.Back || !inSet(list.Item))
                continue;
            TTable &child = tableOf(*list.Item);
            child.Add(list.ForeignColumn, ColumnType(dialect, descriptor->Key()), list.Required);
        }
    // An association whose target is outside the set keeps its column but gets no constraint. A
    // joined table's key has no Needs and is always made, so the base's table must be in the set
    // or exist already.
    for (const TMappedForeignKey &key : ForeignKeys())
        if (!key.Needs || inSet(key.Needs))
            foreignKeys << ForeignKeyStatement(key);

    // Foreign keys come last, after every table exists, so tables may refer to each other in any
    // order, even in a circle.
    QStringList statements = schemas;
    for (const TTable &table : tables) {
        QStringList parts;
        for (const TTableColumn &column : table.Columns)
            parts << column.Name + QLatin1Char(' ') + column.Type + (column.Required ? QStringLiteral(" NOT NULL") : QString());
        parts << QStringLiteral("PRIMARY KEY (%1)").arg(table.Key);
        parts << table.Unique;
        statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(table.Name, parts.join(QStringLiteral(", ")));
    }
    statements << sequences << foreignKeys;
    return statements;
}

std::vector<TMappedForeignKey> TSchemaCreator::ForeignKeys() const
{
    std::vector<TMappedForeignKey> keys;
    // Equality ignores Needs, so when two classes call for the same key the first one added
    // decides which class must be in the set.
    auto add = [&](TMappedForeignKey key) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(std::move(key));
    };
    for (const TEntityDescriptor *descriptor : FDescriptors) {
        const QString table = descriptor->QualifiedTable();
        if (descriptor->IsJoined())
            add({table, descriptor->JoinColumn, descriptor->Base->QualifiedTable(), descriptor->Base->OwnKeyColumn(), nullptr});
        const int own = descriptor->OwnTableIndex();
        // Only associations stored in the class's own table count; inherited ones belong to the
        // base's table.
        for (const TAssociationInfo &association : descriptor->Associations)
            if (association.TableIndex == own && association.Target)
                add({table, association.Column, association.Target->QualifiedTable(), association.Target->OwnKeyColumn(),
                     association.Target});
    }
    // Foreign columns that only the child's table has (lists without a back reference).
    for (const TEntityDescriptor *descriptor : FDescriptors)
        for (const TListInfo &list : descriptor->Lists)
            if (!list.Back && list.Item)
                add({list.Item->QualifiedTable(), list.ForeignColumn, descriptor->QualifiedTable(), descriptor->OwnKeyColumn(),
                     list.Item});
    return keys;
}

// No constraint name is given, so the database chooses one.
QString TSchemaCreator::ForeignKeyStatement(const TMappedForeignKey &key)
{
    return QStringLiteral("ALTER TABLE %1 ADD FOREIGN KEY (%2) REFERENCES %3 (%4)")
        .arg(key.Table, key.Column, key.TargetTable, key.TargetColumn);
}

// Meant for an empty database: CREATE TABLE has no existence check, so a second run would clash
// with the tables of the first. The dialect is taken from the connection, and the whole list is
// built before the first statement runs.
void TSchemaCreator::CreateSchema(const IDBConnectionPtr &connection) const
{
    TSqlConnection &sql = RequireFireDacAdapter(connection).Connection();
    for (const QString &statement : Statements(connection->Dialect().Kind()))
        TFireDacQuery::ExecuteRaw(sql, statement);
}

} // namespace Tarvik
