/*
 * Looks up table constraints in the Firebird catalogue and drops them through the executor. The
 * kind is turned into the catalogue's own text, which filters every query here. A drop tries the
 * expected name first and falls back to comparing column sets, so it works whether or not the name
 * is the expected one. Nothing is cached: each call reads the catalogue again.
 */
#include "UMigrationConstraints.h"

#include "Migration.Execute.h"
#include "UMigrationSupport.h"

#include <map>
#include <set>

namespace {

// The texts must equal what RDB$CONSTRAINT_TYPE stores, since the queries compare against them
// directly.
QString TypeText(TConstraintKind AKind)
{
    switch (AKind) {
    case TConstraintKind::PrimaryKey:
        return QStringLiteral("PRIMARY KEY");
    case TConstraintKind::ForeignKey:
        return QStringLiteral("FOREIGN KEY");
    case TConstraintKind::Unique:
        return QStringLiteral("UNIQUE");
    case TConstraintKind::Check:
        break;
    }
    return QStringLiteral("CHECK");
}

// (constraint name, column) of every constraint of that kind of the table. Keys and unique
// constraints have their columns in their index; a check has them as the fields its triggers
// depend on.
std::vector<QVariantList> ConstraintColumns(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable,
                                            TConstraintKind AKind)
{
    const TSqlParams params{{QStringLiteral("TABELA"), ATable}, {QStringLiteral("TIPO"), TypeText(AKind)}};
    // Firebird backs one check with more than one trigger, so the same column can come back
    // several times and DISTINCT folds the repeats. The join on the relation name keeps only
    // columns of the table itself, not those of another table the condition reads.
    if (AKind == TConstraintKind::Check)
        return QueryRows(AConnection,
                         QStringLiteral("SELECT DISTINCT TRIM(RC.RDB$CONSTRAINT_NAME), TRIM(D.RDB$FIELD_NAME) "
                                        "FROM RDB$RELATION_CONSTRAINTS RC "
                                        "JOIN RDB$CHECK_CONSTRAINTS CC ON CC.RDB$CONSTRAINT_NAME = RC.RDB$CONSTRAINT_NAME "
                                        "JOIN RDB$DEPENDENCIES D ON D.RDB$DEPENDENT_NAME = CC.RDB$TRIGGER_NAME "
                                        "  AND D.RDB$DEPENDED_ON_NAME = RC.RDB$RELATION_NAME AND D.RDB$FIELD_NAME IS NOT NULL "
                                        "WHERE RC.RDB$RELATION_NAME = :TABELA AND RC.RDB$CONSTRAINT_TYPE = :TIPO"),
                         params);
    return QueryRows(AConnection,
                     QStringLiteral("SELECT TRIM(RC.RDB$CONSTRAINT_NAME), TRIM(S.RDB$FIELD_NAME) "
                                    "FROM RDB$RELATION_CONSTRAINTS RC "
                                    "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = RC.RDB$INDEX_NAME "
                                    "WHERE RC.RDB$RELATION_NAME = :TABELA AND RC.RDB$CONSTRAINT_TYPE = :TIPO"),
                     params);
}

} // namespace

QString FindConstraint(const Tarvik::IDBConnectionPtr &AConnection, const QString &ATable, const QStringList &AColumns,
                       TConstraintKind AKind)
{
    // The order is that of text, so INTEG_10 comes before INTEG_9.
    std::map<QString, std::set<QString>> columnsOf; // ordered by name: the first match wins
    for (const QVariantList &row : ConstraintColumns(AConnection, ATable, AKind))
        columnsOf[row[0].toString()].insert(row[1].toString());
    // Both sides are sets, so column order and repeats do not count: {B, A} matches a key over (A,
    // B) but not one over (A) or (A, B, C). An empty list matches nothing, because each entry in
    // the map has at least one column.
    const std::set<QString> wanted(AColumns.begin(), AColumns.end());
    for (const auto &[name, columns] : columnsOf)
        if (columns == wanted)
            return name;
    return QString();
}

bool ConstraintExists(const Tarvik::IDBConnectionPtr &AConnection, const QString &AName, const QString &ATable,
                      TConstraintKind AKind)
{
    // The query selects a constant, so only the presence of a row decides the answer.
    return QueryScalar(AConnection,
                       QStringLiteral("SELECT FIRST 1 1 FROM RDB$RELATION_CONSTRAINTS WHERE RDB$CONSTRAINT_NAME = :NOME "
                                      "AND RDB$RELATION_NAME = :TABELA AND RDB$CONSTRAINT_TYPE = :TIPO"),
                       {{QStringLiteral("NOME"), AName}, {QStringLiteral("TABELA"), ATable}, {QStringLiteral("TIPO"), TypeText(AKind)}})
        .isValid();
}

QString DropConstraintByNameOrShape(TExecute &AExecute, const QString &AName, const QString &ATable,
                                    const QStringList &AColumns, TConstraintKind AKind)
{
    const Tarvik::IDBConnectionPtr &connection = AExecute.Connection();
    // The name is checked together with table and kind; a constraint of the same name but another
    // kind does not count and leads to the search by columns.
    const QString name = ConstraintExists(connection, AName, ATable, AKind) ? AName
                                                                            : FindConstraint(connection, ATable, AColumns, AKind);
    // Finding nothing is not an error: no statement runs and the caller gets the empty text.
    if (name.isEmpty())
        return name;
    switch (AKind) {
    case TConstraintKind::PrimaryKey:
        AExecute.DropPrimaryKey(name, ATable);
        break;
    case TConstraintKind::ForeignKey:
        AExecute.DropForeignKey(name, ATable);
        break;
    case TConstraintKind::Unique:
        // The executor's index check sees plain indexes only; a unique one is a constraint.
        AExecute.ExecuteScript(AExecute.Generator()->DropIndexStatement(name, ATable, true));
        break;
    case TConstraintKind::Check:
        AExecute.DropCheck(name, ATable);
        break;
    }
    return name;
}
