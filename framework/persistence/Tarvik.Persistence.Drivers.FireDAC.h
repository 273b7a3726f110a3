#pragma once
// TFireDacQuery: IQuery over QtSql on the connection behind a TFireDacConnectionAdapter.
// Every value reaches the server as a bound parameter.

#include "Tarvik.Persistence.Drivers.Interfaces.h"
#include "Tarvik.Persistence.SqlText.h"

class QSqlQuery;

namespace Tarvik {

// Raises ESqlError with the database's text for a statement that failed on `query`.
[[noreturn]] void RaiseQueryError(const QSqlQuery &query, const QString &sql);

class TFireDacQuery : public IQuery {
public:
    static IQueryPtr New(const IDBConnectionPtr &AConnection);
    static IQueryPtr New(const IDBConnectionPtr &AConnection, bool ARecordCountModeTotal);

    explicit TFireDacQuery(const IDBConnectionPtr &AConnection, bool ARecordCountModeTotal = false);

    void Close() override;
    void Open() override;
    void ExecSQL() override;
    void ExecSQL(const QString &ASQL) override;
    TDataSet &getDataset() override { return FDataSet; }
    IDBConnectionPtr Connection() const override { return FConnectionRef; }
    bool Active() const override { return FDataSet.Active(); }
    int32_t RecordCount() override;
    QStringList &SQL() override { return FSQL; }
    QVariant getParamValue(const QString &Name) override;
    QVariant getParamValue(int Index) override;
    QString getParamName(int Index) override;
    int32_t ParamCount() override;
    const TFields &Fields() const override { return FDataSet.Fields(); }
    bool RecordCountModeTotal() const override { return FRecordCountModeTotal; }
    void SetConnection(const IDBConnectionPtr &Value) override;
    void SetActive(bool Value) override;
    void SetSQL(const QStringList &Value) override { FSQL = Value; }
    void setParamValue(const QString &Name, const QVariant &Value) override;
    void setParamValue(int Index, const QVariant &Value) override;
    void SetRecordCountModeTotal(bool Value) override { FRecordCountModeTotal = Value; }
    void ExecuteProcedure(const QString &AProcName, const QVariantList &AParamValues) override;

    // Runs a statement text as it stands, with no parameter parsing (procedure bodies keep
    // their ":VAR" references); used by the script runner.
    static void ExecuteRaw(TSqlConnection &connection, const QString &sql);

private:
    const TParsedSql &parsed();
    QSqlQuery prepareAndExecute(const QString &positionalSql, bool forwardOnly);
    int32_t totalRecordCount();

    IDBConnectionPtr FConnectionRef;
    TFireDacConnectionAdapter *FConnection = nullptr;
    TDataSet FDataSet;
    QStringList FSQL;
    bool FRecordCountModeTotal = false;
    int32_t FTotalCount = -1;

    QString FParsedText;
    TParsedSql FParsed;
    QHash<QString, QVariant> FParamValues; // by upper-case name
};

} // namespace Tarvik
