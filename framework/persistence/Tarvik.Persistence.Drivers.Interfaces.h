/*
 * Lets calling code run SQL without depending on the class that executes it. Open leads to rows,
 * read through getDataset and Fields, while the ExecSQL forms and ExecuteProcedure return nothing.
 * Parameters can be reached by name or by index.
 */
#pragma once
// IQuery: the object for hand-written SQL. Set the SQL text, set parameters (":NAME" in the
// text), open or execute, read the fields, drop the reference.

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.DataSet.h"

#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <memory>

namespace Tarvik {

class IQuery {
public:
    virtual ~IQuery() = default;

    virtual void Close() = 0;
    virtual void Open() = 0;
    virtual void ExecSQL() = 0;
    virtual void ExecSQL(const QString &ASQL) = 0;
    virtual TDataSet &getDataset() = 0;
    virtual IDBConnectionPtr Connection() const = 0;
    virtual bool Active() const = 0;
    // In TFireDacQuery the result depends on RecordCountModeTotal and is 0 while the query is
    // closed.
    virtual int32_t RecordCount() = 0;
    // The reference is mutable, so callers can edit the text without SetSQL; an implementation
    // must notice such changes itself.
    virtual QStringList &SQL() = 0;
    virtual QVariant getParamValue(const QString &Name) = 0;
    virtual QVariant getParamValue(int Index) = 0;
    virtual QString getParamName(int Index) = 0;
    virtual int32_t ParamCount() = 0;
    virtual const TFields &Fields() const = 0;
    virtual bool RecordCountModeTotal() const = 0;
    virtual void SetConnection(const IDBConnectionPtr &Value) = 0;
    virtual void SetActive(bool Value) = 0;
    virtual void SetSQL(const QStringList &Value) = 0;
    virtual void setParamValue(const QString &Name, const QVariant &Value) = 0;
    virtual void setParamValue(int Index, const QVariant &Value) = 0;
    virtual void SetRecordCountModeTotal(bool Value) = 0;
    virtual void ExecuteProcedure(const QString &AProcName, const QVariantList &AParamValues) = 0;
};

using IQueryPtr = std::shared_ptr<IQuery>;

} // namespace Tarvik
