#pragma once
// The result of a query as a navigable data set: a cursor over rows fetched from the server
// in rowsets of 50 as the cursor moves (all at once with FetchAll), fields read by name or
// position. Grids, reports and code all read results through it.

#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <memory>
#include <optional>

namespace Tarvik {

class TDataSet;

// One column of the current row.
class TField {
public:
    TField(const TDataSet *dataSet, int index) : FDataSet(dataSet), FIndex(index) {}

    QString FieldName() const;
    int Index() const { return FIndex; }
    QVariant Value() const;
    bool IsNull() const;
    QString AsString() const;
    int32_t AsInteger() const;
    int64_t AsLargeInt() const;
    double AsFloat() const;
    bool AsBoolean() const;
    QDate AsDate() const;
    QDateTime AsDateTime() const;

private:
    const TDataSet *FDataSet;
    int FIndex;
};

// The field list of a result.
class TFields {
public:
    explicit TFields(const TDataSet *dataSet) : FDataSet(dataSet) {}
    int Count() const;
    TField operator[](int index) const;
    // Raises when no field has that name (case-insensitive).
    TField FieldByName(const QString &name) const;
    std::optional<TField> FindField(const QString &name) const;

private:
    const TDataSet *FDataSet;
};

class TDataSet {
public:
    static constexpr int RowsetSize = 50;

    TDataSet();
    TDataSet(const TDataSet &) = delete;
    TDataSet &operator=(const TDataSet &) = delete;

    // Takes an executed SELECT and fetches its first rowset.
    void Attach(QSqlQuery &&query);
    void Close();
    bool Active() const { return FActive; }

    // Rows fetched so far (all of them once Eof was reached or FetchAll ran).
    int RecordCount() const { return FRows.size(); }
    bool AllFetched() const { return FAllFetched; }
    void FetchAll();

    // Cursor: RecNo is 1-based; 0 on an empty result.
    int RecNo() const { return FRows.isEmpty() ? 0 : FCursor + 1; }
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return FRows.isEmpty(); }
    void First();
    void Next();
    void Prior();
    void Last();
    // Moves to a 1-based row, fetching as needed; false when there is no such row.
    bool MoveTo(int recNo);
    // Moves to the first row whose field equals the value; false (cursor unchanged) when none.
    bool Locate(const QString &fieldName, const QVariant &value);

    const TFields &Fields() const { return FFields; }
    TField FieldByName(const QString &name) const { return FFields.FieldByName(name); }
    int FieldCount() const { return FFieldNames.size(); }
    const QStringList &FieldNames() const { return FFieldNames; }
    int FieldIndex(const QString &name) const;

    // Direct access for models: a fetched row's value (0-based row and column).
    QVariant Value(int row, int column) const;
    // Value of the current row.
    QVariant CurrentValue(int column) const;

private:
    bool fetchMore(int count);

    std::unique_ptr<QSqlQuery> FQuery;
    QStringList FFieldNames;
    QVector<int> FScales; // decimals of each scaled NUMERIC field, else 0
    QVector<QVector<QVariant>> FRows;
    TFields FFields;
    int FCursor = 0;
    bool FActive = false;
    bool FAllFetched = true;
    bool FEof = true;
    bool FBof = true;
};

} // namespace Tarvik
