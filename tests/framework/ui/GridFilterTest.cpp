/*
 * Checks that one filter tree gives consistent results as bound SQL, as an in-memory row test and
 * as a readable caption. The SQL tests pass a filter through render, which resolves columns from a
 * fixed table, and compare both the text and the bound values. The row test asks the same
 * operators of a map of values, so a change to one path should keep the other in step. Typed text
 * is covered apart, since its reading depends on the column's kind.
 */
#include "Tarvik.UI.GridFilter.h"
#include "Tarvik.Utils.Format.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// The kind decides how a value is read: "01/02/2024" is bound as a QDate for DATA, while a plain
// day on MOMENTO turns into a range. OUTRO must stay absent, because the group test relies on it
// having no column.
const QHash<QString, TFieldKind> Fields = {
    {QStringLiteral("NOME"), TFieldKind::fkText},
    {QStringLiteral("ID"), TFieldKind::fkInteger},
    {QStringLiteral("VALOR"), TFieldKind::fkNumeric},
    {QStringLiteral("DATA"), TFieldKind::fkDate},
    {QStringLiteral("MOMENTO"), TFieldKind::fkDateTime},
};

// The prefix "P" yields the names P1, P2 and so on that the expected texts spell out.
TSqlCondition render(const TGridFilter &filter)
{
    return filter.ToSql(
        [](const QString &field) -> std::optional<TGridFilter::TFieldInfo> {
            // An empty optional tells ToSql that the field has no column, and the condition is
            // then dropped instead of failing.
            if (!Fields.contains(field))
                return std::nullopt;
            return TGridFilter::TFieldInfo{field, Fields.value(field)};
        },
        QStringLiteral("P"));
}

QVariantList values(const TSqlParams &params)
{
    // Drops the names but keeps the order, so a comparison also proves that values are bound in
    // the order of their placeholders.
    QVariantList list;
    for (const auto &p : params)
        list << p.second;
    return list;
}

} // namespace

TEST(GridFilter, ConditionsRenderAsBoundSql)
{
    // A day on a date-time column becomes a half-open range: from 00:00 on 1 February, included,
    // to 00:00 on 2 February, excluded. No time within the last second of the day can slip out.
    const QDate day(2024, 2, 1);
    const QDateTime dayStart(day, QTime(0, 0)), nextDay(day.addDays(1), QTime(0, 0));
    // An empty bound list means the SQL must carry no parameter. That holds for blank and filled,
    // where even a given value such as "x" is ignored, for comparisons with null, which become IS
    // NULL or IS NOT NULL, and for empty lists, which become the constants 1 = 0 (no row) and 1 =
    // 1 (every row).
    struct Case {
        const char *name;
        QString field;
        TOperadorCondicional op;
        QVariant value;
        QString sql;
        QVariantList bound;
    } cases[] = {
        {"equal", "NOME", toIgual, "D'ÁVILA", "(NOME = :P1)", {"D'ÁVILA"}},
        {"different", "ID", toDiferente, 5, "(ID <> :P1)", {5}},
        {"less", "ID", toMenor, 5, "(ID < :P1)", {5}},
        {"less or equal", "ID", toMenorIgual, 5, "(ID <= :P1)", {5}},
        {"greater", "VALOR", toMaior, 1.5, "(VALOR > :P1)", {1.5}},
        {"greater or equal", "VALOR", toMaiorIgual, 1.5, "(VALOR >= :P1)", {1.5}},
        {"like: the caller gives the %", "NOME", toContem, "%ANA%", "(NOME LIKE :P1)", {"%ANA%"}},
        {"not like", "NOME", toNaoContem, "A%", "(NOME NOT LIKE :P1)", {"A%"}},
        {"blank", "NOME", toEmBranco, "x", "(NOME IS NULL)", {}},
        {"filled", "NOME", toPreenchido, QVariant(), "(NOME IS NOT NULL)", {}},
        {"equal null", "NOME", toIgual, QVariant(), "(NOME IS NULL)", {}},
        {"different null", "NOME", toDiferente, QVariant(), "(NOME IS NOT NULL)", {}},
        {"between", "ID", toEntre, QVariantList{1, 9}, "(ID >= :P1) AND (ID <= :P2)", {1, 9}},
        {"not between", "ID", toNaoEntre, QVariantList{1, 9}, "NOT ((ID >= :P1) AND (ID <= :P2))", {1, 9}},
        {"in", "ID", toIn, QVariantList{1, 2, 3}, "(ID = :P1) OR (ID = :P2) OR (ID = :P3)", {1, 2, 3}},
        {"not in", "ID", toNotIn, QVariantList{1, 2}, "NOT ((ID = :P1) OR (ID = :P2))", {1, 2}},
        {"in nothing", "ID", toIn, QVariantList{}, "(1 = 0)", {}},
        {"not in nothing", "ID", toNotIn, QVariantList{}, "(1 = 1)", {}},
        {"typed date read by the column", "DATA", toIgual, "01/02/2024", "(DATA = :P1)", {day}},
        {"typed number read by the column", "VALOR", toIgual, "1.234,50", "(VALOR = :P1)", {1234.5}},
        {"a date on a date-time column is the whole day", "MOMENTO", toIgual, day,
         "(MOMENTO >= :P1) AND (MOMENTO < :P2)", {dayStart, nextDay}},
        {"up to a day on a date-time column", "MOMENTO", toMenorIgual, day, "(MOMENTO < :P1)", {nextDay}},
        {"a range of days on a date-time column", "MOMENTO", toEntre, QVariantList{day, day},
         "(MOMENTO >= :P1) AND (MOMENTO < :P2)", {dayStart, nextDay}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TGridFilter filter;
        filter.Add(c.field, c.op, c.value);
        const TSqlCondition sql = render(filter);
        EXPECT_EQ(sql.Text, c.sql);
        EXPECT_EQ(values(sql.Params), c.bound);
        // Only the first case holds this text; there it proves that the value travels as a
        // parameter and not inside the statement.
        EXPECT_FALSE(sql.Text.contains(QStringLiteral("ÁVILA")));
    }
}

TEST(GridFilter, GroupsJoinNegateAndSkipUnknownFields)
{
    TGridFilter filter;
    filter.Add(QStringLiteral("NOME"), toContem, QStringLiteral("A%"));
    filter.Add(QStringLiteral("OUTRO"), toIgual, 1); // no such column: left out
    // The first argument joins the children with OR and the second negates the group. Children are
    // added through the returned reference, so they land in the filter itself.
    TFilterGroup &either = filter.AddGroup(true);
    // The null second member marks an entry that is a plain condition, not a nested group.
    either.Children.push_back({TFilterCondition{QStringLiteral("ID"), toIgual, 1, {}}, nullptr});
    either.Children.push_back({TFilterCondition{QStringLiteral("ID"), toEntre, QVariantList{5, 6}, {}}, nullptr});
    TFilterGroup &negated = filter.AddGroup(false, true);
    negated.Children.push_back({TFilterCondition{QStringLiteral("VALOR"), toMaior, 10, {}}, nullptr});
    const TSqlCondition sql = render(filter);
    // Numbers run through the whole tree in order, and the skipped OUTRO uses none: LIKE takes P1,
    // the OR group P2 to P4 and the negated group P5. The range keeps its own parentheses inside
    // the OR, without which a reader could mistake its AND for part of the outer join.
    EXPECT_EQ(sql.Text, "(NOME LIKE :P1) AND ((ID = :P2) OR ((ID >= :P3) AND (ID <= :P4))) AND NOT ((VALOR > :P5))");
    EXPECT_EQ(values(sql.Params), (QVariantList{"A%", 1, 5, 6, 10}));

    // With nothing to filter by, the condition is empty rather than an always-true text. A filter
    // whose conditions are all skipped must look the same.
    EXPECT_TRUE(render(TGridFilter()).IsEmpty());
    TGridFilter onlyUnknown;
    onlyUnknown.Add(QStringLiteral("OUTRO"), toIgual, 1);
    EXPECT_TRUE(render(onlyUnknown).IsEmpty());
}

TEST(GridFilter, TypedTextIsReadByKindOrRefused)
{
    // The dot separates thousands and the outer spaces are ignored, so " 1.234 " is 1234 and not
    // 1.234.
    EXPECT_EQ(ParseFilterValue(TFieldKind::fkInteger, " 1.234 "), QVariant::fromValue<qlonglong>(1234));
    EXPECT_EQ(ParseFilterValue(TFieldKind::fkNumeric, "34,50"), QVariant(34.5));
    EXPECT_EQ(ParseFilterValue(TFieldKind::fkDate, "01/02/2024"), QVariant(QDate(2024, 2, 1)));
    EXPECT_EQ(ParseFilterValue(TFieldKind::fkDateTime, "01/02/2024 13:45"),
              QVariant(QDateTime(QDate(2024, 2, 1), QTime(13, 45))));
    // Text is kept as typed, quotes included; it needs no escaping because it is bound.
    EXPECT_EQ(ParseFilterValue(TFieldKind::fkText, "x' or '1'='1"), QVariant("x' or '1'='1"));
    // Blank input reads as null, not as zero or as an error.
    EXPECT_TRUE(ParseFilterValue(TFieldKind::fkNumeric, "  ").isNull());
    // The third case has the right shape but names a day that does not exist; the fourth shows
    // that a pure date refuses a time part instead of cutting it off.
    struct Bad {
        TFieldKind kind;
        const char *text;
        const char *message;
    } bad[] = {
        {TFieldKind::fkInteger, "12a", "\"12a\" não é um número inteiro válido."},
        {TFieldKind::fkNumeric, "1,2,3", "\"1,2,3\" não é um número válido."},
        {TFieldKind::fkDate, "31/02/2024", "\"31/02/2024\" não é uma data válida."},
        {TFieldKind::fkDate, "01/02/2024 10:00", "\"01/02/2024 10:00\" não é uma data válida."},
    };
    for (const Bad &b : bad) {
        try {
            ParseFilterValue(b.kind, QString::fromUtf8(b.text));
            // Reached only when the text was accepted. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << b.text;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(b.message));
        }
    }
}

TEST(GridFilter, MatchesRowsInMemoryLikeTheSql)
{
    const QVariantMap row{{"NOME", "d'ávila"}, {"ID", 7}, {"VALOR", 34.5}, {"DATA", QDate(2024, 2, 1)},
                          {"MOMENTO", QDateTime(QDate(2024, 2, 1), QTime(15, 0))}};
    // An empty optional means the field is unknown, which differs from a known field holding a
    // null value.
    const auto valueOf = [&](const QString &field) -> std::optional<QVariant> {
        if (!row.contains(field))
            return std::nullopt;
        return row.value(field);
    };
    // Traced on the row above: in "%ÁV_LA" the % covers "d'" and the _ covers "i", with case
    // ignored. MOMENTO at 15:00 equals the plain date because the whole day counts, and DATA does
    // not equal null because it has a value.
    struct Case {
        QString field;
        TOperadorCondicional op;
        QVariant value;
        bool matches;
    } cases[] = {
        {"NOME", toIgual, "D'ÁVILA", true}, // case-insensitive, as the grid sorts and filters
        {"NOME", toContem, "%ÁV_LA", true},
        {"NOME", toNaoContem, "%x%", true},
        {"NOME", toEmBranco, {}, false},
        {"ID", toEntre, QVariantList{7, 9}, true},
        {"ID", toNaoEntre, QVariantList{1, 6}, true},
        {"ID", toIn, QVariantList{1, 7}, true},
        {"ID", toNotIn, QVariantList{1, 7}, false},
        {"VALOR", toMaior, 34.49, true},
        {"VALOR", toMenor, 34.5, false},
        {"MOMENTO", toIgual, QDate(2024, 2, 1), true},
        {"DATA", toIgual, QVariant(), false},
        {"OUTRO", toIgual, 1, true}, // unknown field: left out
    };
    for (const Case &c : cases) {
        TGridFilter filter;
        filter.Add(c.field, c.op, c.value);
        EXPECT_EQ(filter.Matches(valueOf), c.matches) << c.field.toStdString() << " " << int(c.op);
    }
    // ID is 7, so the second child makes the OR true and the negation turns the result to false.
    TGridFilter negated;
    TFilterGroup &g = negated.AddGroup(true, true);
    g.Children.push_back({TFilterCondition{"ID", toIgual, 1, {}}, nullptr});
    g.Children.push_back({TFilterCondition{"ID", toIgual, 7, {}}, nullptr});
    EXPECT_FALSE(negated.Matches(valueOf));
}

TEST(GridFilter, CaptionNamesFieldsOperatorsAndValues)
{
    TGridFilter filter;
    filter.Add("NOME", toContem, "%ANA%");
    filter.Add("DATA", toEntre, QVariantList{QDate(2024, 1, 1), QDate(2024, 1, 31)});
    TFilterGroup &g = filter.AddGroup(true, true);
    g.Children.push_back({TFilterCondition{"ID", toIgual, 1, "1"}, nullptr});
    g.Children.push_back({TFilterCondition{"ID", toEmBranco, {}, {}}, nullptr});
    // The lambda returns an empty string for fields other than NOME, and the caption then falls
    // back to the field name, as with DATA and ID. The values of a range are joined by a
    // semicolon.
    EXPECT_EQ(filter.Caption([](const QString &f) { return f == "NOME" ? QStringLiteral("Nome") : QString(); }),
              "Nome Like %ANA% e DATA Entre 01/01/2024;31/01/2024 e Não (ID = 1 ou ID Em branco)");
}
