// The schema made from every desktop entity class holds exactly the tables, columns (with type and
// nullability), keys and generators listed in DesktopSchema.tsv, the names that migrations and
// hand-written SQL address.

#include "DesktopDatabase.h"
#include "TestDesktopDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "TestPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace Tarvik;

namespace {

QSet<QString> ExpectedFacts()
{
    // The file is found through the source directory, so the result does not depend on the
    // directory the test is started from.
    QFile file(TestPath("source") + QStringLiteral("/DesktopSchema.tsv"));
    // Text mode turns CR LF into LF. Otherwise each line would keep a carriage return and match no
    // fact from the database. A missing file throws rather than passing for an empty list.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw std::runtime_error("DesktopSchema.tsv not found");
    QSet<QString> facts;
    // Blank lines and lines starting with # are left out. The rest must have the form ActualFacts
    // builds, tabs included, since whole lines are compared.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n')))
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            facts << line;
    return facts;
}

} // namespace

// Reads the schema back from Firebird's system tables as one set of tab-separated facts, each
// starting with a letter for its kind, in the form used by the listing. Collect handles catalogue
// rows that are facts by themselves, and CollectConstraints handles keys whose columns are spread
// over several rows.
class DesktopSchema : public DesktopDatabaseTest {
protected:
    // Each row of a catalogue query as one tab-separated fact, trimmed (catalogue names are CHAR).
    void Collect(const QString &kind, const QString &sql, QSet<QString> &facts,
                 const std::function<QStringList(const TFields &)> &row = nullptr)
    {
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << sql;
        query->Open();
        TDataSet &data = query->getDataset();
        while (!data.Eof()) {
            QStringList parts{kind};
            // A row function chooses and converts the fields itself; without one, the fields go in
            // as text in the order of the SELECT.
            if (row)
                parts << row(data.Fields());
            else
                for (int i = 0; i < data.FieldCount(); ++i)
                    parts << data.Fields()[i].AsString().trimmed();
            facts << parts.join(QLatin1Char('\t'));
            data.Next();
        }
    }

    // Key columns of each constraint of a type, in index order, joined by ",".
    void CollectConstraints(const QString &kind, const QString &type, QSet<QString> &facts)
    {
        // Keyed by constraint name to gather the rows of one key. The name itself does not enter
        // the fact, so renaming a constraint does not change the result.
        QMap<QString, QPair<QString, QStringList>> constraints;
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << QStringLiteral(
            "SELECT C.RDB$CONSTRAINT_NAME, C.RDB$RELATION_NAME, S.RDB$FIELD_NAME FROM RDB$RELATION_CONSTRAINTS C "
            "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
            "JOIN RDB$RELATIONS T ON T.RDB$RELATION_NAME = C.RDB$RELATION_NAME "
            "WHERE C.RDB$CONSTRAINT_TYPE = :TIPO AND COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 "
            "ORDER BY C.RDB$CONSTRAINT_NAME, S.RDB$FIELD_POSITION");
        query->setParamValue(QStringLiteral("TIPO"), type);
        query->Open();
        TDataSet &data = query->getDataset();
        while (!data.Eof()) {
            // The first row of a constraint creates its entry and later rows append to it. The
            // query sorts by field position, so a key over A and then B gives "A,B", and the same
            // columns in another order count as a different key.
            auto &constraint = constraints[data.Fields()[0].AsString().trimmed()];
            constraint.first = data.Fields()[1].AsString().trimmed();
            constraint.second << data.Fields()[2].AsString().trimmed();
            data.Next();
        }
        for (const auto &constraint : constraints)
            facts << QStringList{kind, constraint.first, constraint.second.join(QLatin1Char(','))}.join(QLatin1Char('\t'));
    }

    QSet<QString> ActualFacts()
    {
        QSet<QString> facts;
        // User objects may have a null system flag, hence the COALESCE. A relation with a view
        // definition is a view, and these are left out here and in the column query.
        Collect(QStringLiteral("T"),
                QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS "
                               "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"),
                facts);
        // Firebird keeps a column's type in the domain that RDB$FIELD_SOURCE names, even for a
        // column declared without one, so the type comes from RDB$FIELDS and the null flag from
        // the column itself.
        Collect(QStringLiteral("C"),
                QStringLiteral("SELECT R.RDB$RELATION_NAME, R.RDB$FIELD_NAME, F.RDB$FIELD_TYPE, F.RDB$FIELD_SUB_TYPE, "
                               "F.RDB$FIELD_PRECISION, F.RDB$FIELD_SCALE, F.RDB$CHARACTER_LENGTH, R.RDB$NULL_FLAG "
                               "FROM RDB$RELATION_FIELDS R JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = R.RDB$FIELD_SOURCE "
                               "JOIN RDB$RELATIONS T ON T.RDB$RELATION_NAME = R.RDB$RELATION_NAME "
                               "WHERE COALESCE(T.RDB$SYSTEM_FLAG, 0) = 0 AND T.RDB$VIEW_BLR IS NULL"),
                facts, [](const TFields &fields) {
                    const auto field = [&fields](int i) { return fields[i]; };
                    return QStringList{field(0).AsString().trimmed(), field(1).AsString().trimmed(),
                                       FirebirdType(field(2).AsInteger(), field(3).AsInteger(), field(4).AsInteger(),
                                                    field(5).AsInteger(), field(6).AsInteger()),
                                       field(7).AsInteger() == 1 ? QStringLiteral("NOT NULL") : QStringLiteral("NULL")};
                });
        CollectConstraints(QStringLiteral("K"), QStringLiteral("PRIMARY KEY"), facts);
        CollectConstraints(QStringLiteral("U"), QStringLiteral("UNIQUE"), facts);
        // Goes from the foreign key to the unique or primary key it refers to and from there to
        // that key's table. Each column of a foreign key is a fact of its own, unlike the joined
        // columns of K and U.
        Collect(QStringLiteral("F"),
                QStringLiteral("SELECT C.RDB$RELATION_NAME, S.RDB$FIELD_NAME, P.RDB$RELATION_NAME "
                               "FROM RDB$RELATION_CONSTRAINTS C "
                               "JOIN RDB$INDEX_SEGMENTS S ON S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                               "JOIN RDB$REF_CONSTRAINTS F ON F.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
                               "JOIN RDB$RELATION_CONSTRAINTS P ON P.RDB$CONSTRAINT_NAME = F.RDB$CONST_NAME_UQ "
                               "WHERE C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'"),
                facts);
        // Firebird has generators of its own, which the system flag keeps out.
        Collect(QStringLiteral("G"),
                QStringLiteral("SELECT RDB$GENERATOR_NAME FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                facts);
        return facts;
    }
};

TEST_F(DesktopSchema, HoldsExactlyTheListedTablesColumnsKeysAndGenerators)
{
    const QSet<QString> expected = ExpectedFacts();
    // A listing cut short or read from the wrong place stops the test here, instead of producing a
    // long report of tables that are not listed.
    ASSERT_GT(expected.size(), 1000);
    const QSet<QString> actual = ActualFacts();
    // The two differences cover both directions: what the listing has and the database lacks, and
    // the reverse. A column whose type changed appears in both, once with the old fact and once
    // with the new.
    QStringList missing = (expected - actual).values();
    QStringList unexpected = (actual - expected).values();
    // The order of a QSet is not fixed, so sorting makes the report stable and keeps facts of the
    // same kind and table together.
    missing.sort();
    unexpected.sort();
    EXPECT_TRUE(missing.isEmpty()) << "missing:\n" << missing.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(unexpected.isEmpty()) << "not listed:\n" << unexpected.join(QLatin1Char('\n')).toStdString();
}
