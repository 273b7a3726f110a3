/*
 * Runs parameterised SQL over QtSql and hands the resulting rows to a data set. The SQL lines are
 * joined and parsed into a positional text and a list of names; values are kept by upper-case name
 * and matched to placeholders only at execution. Open, both ExecSQL forms and the total count all
 * go through prepareAndExecute. The text must be set before its parameters, because a name is
 * checked against the current text. ExecuteProcedure and ExecuteRaw build their own queries and
 * skip that parsing.
 */
#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.Numeric.h"
#include "Tarvik.Persistence.SqlBuilder.h"

#include <QSqlError>

namespace Tarvik {

namespace {

// The server rejects a trailing ";" on a single statement; scripts and callers often carry one.
QString withoutTerminator(QString sql)
{
    sql = sql.trimmed();
    // Repeated terminators go too: "SELECT 1 ; ;" becomes "SELECT 1 ;" and then "SELECT 1". A
    // semicolon inside the text stays.
    while (sql.endsWith(QLatin1Char(';')))
        sql = sql.left(sql.size() - 1).trimmed();
    return sql;
}

} // namespace

void RaiseQueryError(const QSqlQuery &query, const QString &sql)
{
    const QSqlError error = query.lastError();
    // The database's own message comes first; the general QSqlError text is used only when that
    // one is empty.
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    throw ESqlError(text, error.nativeErrorCode(), sql);
}

IQueryPtr TFireDacQuery::New(const IDBConnectionPtr &AConnection) { return New(AConnection, false); }

IQueryPtr TFireDacQuery::New(const IDBConnectionPtr &AConnection, bool ARecordCountModeTotal)
{
    return std::make_shared<TFireDacQuery>(AConnection, ARecordCountModeTotal);
}

TFireDacQuery::TFireDacQuery(const IDBConnectionPtr &AConnection, bool ARecordCountModeTotal)
    : FRecordCountModeTotal(ARecordCountModeTotal)
{
    SetConnection(AConnection);
}

void TFireDacQuery::SetConnection(const IDBConnectionPtr &Value)
{
    // Resolved before anything changes: if it raises, the open data set and the former connection
    // stay as they were.
    TFireDacConnectionAdapter &adapter = RequireFireDacAdapter(Value);
    Close();
    FConnectionRef = Value;
    FConnection = &adapter;
}

const TParsedSql &TFireDacQuery::parsed()
{
    const QString text = FSQL.join(QLatin1Char('\n'));
    // Comparing texts catches edits made through the reference that SQL() returns. An empty text
    // equals a null QString, so the null check makes sure the first call parses.
    if (text != FParsedText || FParsedText.isNull()) {
        FParsedText = text;
        FParsed = ParseSqlParameters(text);
        FParsedText.detach();
    }
    return FParsed;
}

QSqlQuery TFireDacQuery::prepareAndExecute(const QString &positionalSql, bool forwardOnly)
{
    const TParsedSql &p = parsed();
    QSqlQuery query(FConnection->Connection().Database());
    // QSqlQuery needs this set before prepare and exec for it to take effect.
    query.setForwardOnly(forwardOnly);
    const QString sql = withoutTerminator(positionalSql);
    if (!query.prepare(sql))
        RaiseQueryError(query, sql);
    QVariantList values;
    bool anyDouble = false;
    // One value per placeholder, so a repeated name is bound repeatedly: Names {A, B} with
    // Occurrences {0, 1, 0} binds A, B, A. A parameter never set yields an invalid QVariant, bound
    // as NULL.
    for (int index : p.Occurrences) {
        values << FParamValues.value(p.Names[index].toUpper());
        anyDouble = anyDouble || values.back().typeId() == QMetaType::Double;
    }
    // A double bound to a scaled NUMERIC is stored as the one rounding rule gives it; the
    // Firebird driver would round a negative tie toward zero.
    if (anyDouble && FConnection->Connection().Dialect().ScalesDecimalParameters()) {
        // The scales come from the prepared statement, so this step follows prepare and precedes
        // binding. Values beyond the end of the scales list are bound unchanged.
        const QVector<int> scales = TFirebirdApi::ParameterScales(query);
        for (int i = 0; i < values.size() && i < scales.size(); ++i)
            values[i] = ScaledDecimal(values[i], scales[i]);
    }
    for (const QVariant &value : values)
        query.addBindValue(value);
    if (!query.exec())
        RaiseQueryError(query, sql);
    return query;
}

void TFireDacQuery::Close()
{
    FDataSet.Close();
    FTotalCount = -1;
}

void TFireDacQuery::Open()
{
    // An open query is not run again: changed text or parameters take effect only after Close.
    if (FDataSet.Active())
        return;
    FTotalCount = -1;
    FDataSet.Attach(prepareAndExecute(parsed().Positional, true));
}

void TFireDacQuery::SetActive(bool Value)
{
    if (Value)
        Open();
    else
        Close();
}

void TFireDacQuery::ExecSQL()
{
    Close();
    prepareAndExecute(parsed().Positional, true);
}

void TFireDacQuery::ExecSQL(const QString &ASQL)
{
    Close();
    FSQL.clear();
    FSQL << ASQL;
    ExecSQL();
}

int32_t TFireDacQuery::totalRecordCount()
{
    // -1 marks a count not yet taken; once taken, it is reused until Close or an Open that really
    // executes resets it.
    if (FTotalCount < 0) {
        // A ";" left inside the parentheses would break the statement. The wrapper adds no
        // placeholder, so the values of the original text still line up.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM (") + withoutTerminator(parsed().Positional) +
                            QStringLiteral(") AS COUNTED_ROWS");
        QSqlQuery query = prepareAndExecute(sql, true);
        FTotalCount = query.next() ? query.value(0).toInt() : 0;
    }
    return FTotalCount;
}

int32_t TFireDacQuery::RecordCount()
{
    if (!FDataSet.Active())
        return 0;
    // Once everything is fetched, the data set's own count serves as the total and no COUNT query
    // is sent.
    if (FRecordCountModeTotal)
        return FDataSet.AllFetched() ? FDataSet.RecordCount() : totalRecordCount();
    return FDataSet.RecordCount();
}

QVariant TFireDacQuery::getParamValue(const QString &Name)
{
    // Walking the names tells an unknown parameter, which raises, from a known one without a
    // value, which returns an invalid QVariant.
    const TParsedSql &p = parsed();
    for (const QString &name : p.Names)
        if (name.compare(Name, Qt::CaseInsensitive) == 0)
            return FParamValues.value(Name.toUpper());
    throw ETarvikPersistenceException(QStringLiteral("Parâmetro \"%1\" não encontrado.").arg(Name));
}

QVariant TFireDacQuery::getParamValue(int Index) { return getParamValue(getParamName(Index)); }

QString TFireDacQuery::getParamName(int Index)
{
    const TParsedSql &p = parsed();
    if (Index < 0 || Index >= p.Names.size())
        throw ETarvikPersistenceException(QStringLiteral("Índice de parâmetro fora do intervalo: %1").arg(Index));
    return p.Names[Index];
}

int32_t TFireDacQuery::ParamCount() { return parsed().Names.size(); }

void TFireDacQuery::setParamValue(const QString &Name, const QVariant &Value)
{
    const TParsedSql &p = parsed();
    for (const QString &name : p.Names)
        if (name.compare(Name, Qt::CaseInsensitive) == 0) {
            // prepareAndExecute looks values up by the same upper-case key, so ":id" and ":ID"
            // share one value. Values outlive a change of SQL text and serve a later statement
            // that uses the same name.
            FParamValues.insert(Name.toUpper(), Value);
            return;
        }
    throw ETarvikPersistenceException(QStringLiteral("Parâmetro \"%1\" não encontrado.").arg(Name));
}

void TFireDacQuery::setParamValue(int Index, const QVariant &Value) { setParamValue(getParamName(Index), Value); }

void TFireDacQuery::ExecuteProcedure(const QString &AProcName, const QVariantList &AParamValues)
{
    Close();
    FSQL.clear();
    FSQL << TSQLBuilder::getSqlExecuteProcedure(AProcName, AParamValues);
    // The shown text has literals; the executed one binds the values.
    QSqlQuery query(FConnection->Connection().Database());
    // Only the number of values shapes this text; the values are then bound in the order given.
    const QString sql = TSQLBuilder::getSqlExecuteProcedureBound(AProcName, AParamValues.size());
    if (!query.prepare(sql))
        RaiseQueryError(query, sql);
    for (const QVariant &value : AParamValues)
        query.addBindValue(value);
    if (!query.exec())
        RaiseQueryError(query, sql);
}

void TFireDacQuery::ExecuteRaw(TSqlConnection &connection, const QString &sql)
{
    const QString text = withoutTerminator(sql);
    // Outside a transaction of the caller, Firebird statements commit on their own here, so that
    // a commit the engine refuses is reported and rolled back (the text goes to the engine as UTF-8).
    if (connection.Dialect().CommitsStatementsItself() && !connection.InTransaction() &&
        connection.ClientCharacterSet().compare(QStringLiteral("UTF8"), Qt::CaseInsensitive) == 0 &&
        TFirebirdApi::ExecuteCommitted(connection.Database(), text))
        return;
    // Also reached when ExecuteCommitted returns false.
    QSqlQuery query(connection.Database());
    // The text goes straight to exec because QSqlQuery::prepare would take ":VAR" for a
    // placeholder.
    if (!query.exec(text))
        RaiseQueryError(query, text);
}

} // namespace Tarvik
