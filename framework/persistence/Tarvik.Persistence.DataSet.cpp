/*
 * Keeps the rows of a query in memory and walks a cursor over them. Attach takes over an executed
 * query, records its column names and scales and loads the first rowset; later cursor moves pull
 * more rows through fetchMore, which drops the query once it runs out. Fetched rows stay until
 * Close, so moving backwards needs no fetch. A TField holds only the data set's address and a
 * column index, so each read answers for the row the cursor is on at that moment.
 */
#include "Tarvik.Persistence.DataSet.h"

#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Numeric.h"

#include <QSqlField>
#include <QSqlRecord>

namespace Tarvik {

QString TField::FieldName() const { return FDataSet->FieldNames().value(FIndex); }

QVariant TField::Value() const { return FDataSet->CurrentValue(FIndex); }

bool TField::IsNull() const { return Value().isNull(); }

QString TField::AsString() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

int32_t TField::AsInteger() const { return static_cast<int32_t>(Value().toLongLong()); }
int64_t TField::AsLargeInt() const { return Value().toLongLong(); }
double TField::AsFloat() const { return Value().toDouble(); }

bool TField::AsBoolean() const
{
    const QVariant v = Value();
    // Text is true only for S, T, TRUE or 1, trimmed and in either case. QVariant's own toBool
    // would take "N" as true, since it rejects only empty text, "0" and "false".
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        return s == QStringLiteral("S") || s == QStringLiteral("T") || s == QStringLiteral("TRUE") ||
               s == QStringLiteral("1");
    }
    return v.toBool();
}

QDate TField::AsDate() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

QDateTime TField::AsDateTime() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

int TFields::Count() const { return FDataSet->FieldCount(); }

TField TFields::operator[](int index) const
{
    if (index < 0 || index >= Count())
        throw ETarvikPersistenceException(QStringLiteral("Índice de campo fora do intervalo: %1").arg(index));
    return TField(FDataSet, index);
}

std::optional<TField> TFields::FindField(const QString &name) const
{
    const int index = FDataSet->FieldIndex(name);
    if (index < 0)
        return std::nullopt;
    return TField(FDataSet, index);
}

TField TFields::FieldByName(const QString &name) const
{
    if (auto field = FindField(name))
        return *field;
    throw ETarvikPersistenceException(QStringLiteral("Campo \"%1\" não encontrado.").arg(name));
}

// FFields keeps this object's address, so a data set that was copied would hand out fields of the
// other one.
TDataSet::TDataSet() : FFields(this) {}

void TDataSet::Attach(QSqlQuery &&query)
{
    // The old result must go first: the field names are appended below and would otherwise follow
    // those of the previous query.
    Close();
    FQuery = std::make_unique<QSqlQuery>(std::move(query));
    const QSqlRecord record = FQuery->record();
    FScales = QVector<int>(record.count(), 0);
    for (int i = 0; i < record.count(); ++i) {
        FFieldNames << record.fieldName(i);
        // A scaled NUMERIC: its precision is the number of decimals.
        if (record.field(i).metaType().id() == QMetaType::Double && record.field(i).precision() > 0)
            FScales[i] = record.field(i).precision();
    }
    FActive = true;
    // Close has just set this flag, and fetchMore returns at once while it is set.
    FAllFetched = false;
    fetchMore(RowsetSize);
    FCursor = 0;
    FBof = true;
    FEof = FRows.isEmpty();
}

void TDataSet::Close()
{
    FQuery.reset();
    FFieldNames.clear();
    FScales.clear();
    FRows.clear();
    FCursor = 0;
    FActive = false;
    // With the flag set, fetchMore returns before it touches the query released above.
    FAllFetched = true;
    FEof = FBof = true;
}

bool TDataSet::fetchMore(int count)
{
    if (FAllFetched)
        return false;
    const int columns = FFieldNames.size();
    int fetched = 0;
    // A negative count means no limit. With exactly 100 rows, two calls for 50 leave FAllFetched
    // false; the third finds nothing, sets it and returns false.
    while (count < 0 || fetched < count) {
        if (!FQuery->next()) {
            FAllFetched = true;
            FQuery.reset(); // release the server cursor and its transaction
            break;
        }
        QVector<QVariant> row(columns);
        for (int c = 0; c < columns; ++c)
            row[c] = ScaledDecimal(FQuery->value(c), FScales[c]);
        FRows.push_back(std::move(row));
        ++fetched;
    }
    return fetched > 0;
}

void TDataSet::FetchAll() { fetchMore(-1); }

void TDataSet::First()
{
    FCursor = 0;
    FBof = true;
    FEof = FRows.isEmpty();
}

void TDataSet::Next()
{
    FBof = false;
    if (FRows.isEmpty()) {
        FEof = true;
        return;
    }
    // On the last fetched row, more rows are loaded before the step: from index 49 of 50, index 50
    // is valid only if the fetch brought something. Otherwise the cursor stays on the last row and
    // only FEof changes, so the fields still read that row.
    if (FCursor + 1 >= FRows.size() && !fetchMore(RowsetSize)) {
        FEof = true;
        return;
    }
    ++FCursor;
    FEof = false;
}

void TDataSet::Prior()
{
    FEof = false;
    if (FCursor == 0) {
        FBof = true;
        return;
    }
    --FCursor;
}

void TDataSet::Last()
{
    FetchAll();
    FCursor = FRows.isEmpty() ? 0 : FRows.size() - 1;
    FEof = true;
    FBof = FRows.isEmpty();
}

bool TDataSet::MoveTo(int recNo)
{
    // Asked for row 120 with 50 loaded, this fetches up to 100 and then up to 150. A shorter
    // result ends the loop, and the check below answers false with the cursor untouched.
    while (recNo > FRows.size() && fetchMore(RowsetSize)) {
    }
    if (recNo < 1 || recNo > FRows.size())
        return false;
    FCursor = recNo - 1;
    FBof = FEof = false;
    return true;
}

bool TDataSet::Locate(const QString &fieldName, const QVariant &value)
{
    // An unknown field name raises here, before any row is examined.
    const int column = FFields.FieldByName(fieldName).Index();
    for (int row = 0;; ++row) {
        // The scan starts at the first row wherever the cursor is, and a value that is not found
        // loads the whole result.
        if (row >= FRows.size() && !fetchMore(RowsetSize))
            return false;
        const QVariant &v = FRows[row][column];
        // A null field matches nothing. Comparing as text as well lets a numeric 5 match the text
        // "5".
        if (!v.isNull() && (v == value || v.toString() == value.toString())) {
            FCursor = row;
            FBof = FEof = false;
            return true;
        }
    }
}

int TDataSet::FieldIndex(const QString &name) const
{
    // When two columns share a name, the leftmost one is found.
    for (int i = 0; i < FFieldNames.size(); ++i)
        if (FFieldNames[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant TDataSet::Value(int row, int column) const
{
    // Looks only at rows already loaded and does not fetch, so a later row gives an invalid
    // variant.
    if (row < 0 || row >= FRows.size() || column < 0 || column >= FFieldNames.size())
        return {};
    return FRows[row][column];
}

QVariant TDataSet::CurrentValue(int column) const
{
    if (!FActive)
        throw ETarvikPersistenceException(QStringLiteral("O conjunto de dados não está aberto."));
    if (column < 0 || column >= FFieldNames.size())
        throw ETarvikPersistenceException(QStringLiteral("Índice de campo fora do intervalo: %1").arg(column));
    // An open result without rows reads as null in each field instead of raising.
    if (FRows.isEmpty())
        return {};
    return FRows[FCursor][column];
}

} // namespace Tarvik
