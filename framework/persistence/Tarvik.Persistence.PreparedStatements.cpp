#include "Tarvik.Persistence.PreparedStatements.h"

#include <QSqlQuery>

namespace Tarvik {

namespace {

// Texts built with values in them would make the set grow without end.
constexpr int MaxKept = 512;

} // namespace

std::shared_ptr<QSqlQuery> TPreparedStatements::Find(const QString &sql, quint64 serial)
{
    if (FSerial != serial) {
        Clear();
        FSerial = serial;
    }
    const auto found = FStatements.constFind(sql);
    if (found == FStatements.constEnd())
        return nullptr;
    // Held elsewhere too: a statement of an open cursor, or of an outer call on the same text.
    if (found->use_count() > 1)
        return nullptr;
    return *found;
}

void TPreparedStatements::Keep(const QString &sql, std::shared_ptr<QSqlQuery> statement)
{
    if (FStatements.size() >= MaxKept)
        FStatements.clear();
    FStatements.insert(sql, std::move(statement));
}

void TPreparedStatements::Clear()
{
    FStatements.clear();
}

TStatementKeepingConnectionAdapter::TStatementKeepingConnectionAdapter(std::unique_ptr<TSqlConnection> connection)
    : TFireDacConnectionAdapter(std::move(connection))
{
}

TStatementKeepingConnectionAdapter::~TStatementKeepingConnectionAdapter()
{
    // Before the connection they were prepared on.
    FStatements.Clear();
}

void TStatementKeepingConnectionAdapter::Disconnect()
{
    FStatements.Clear();
    TFireDacConnectionAdapter::Disconnect();
}

} // namespace Tarvik
