#pragma once
// Helpers shared by the migration tests.

#include "Tarvik.Persistence.Connection.h"

#include <QString>

#include <memory>

// The message of the exception of type E that f raises; "<no exception>" when it raises none.
template <typename E, typename F> QString messageOf(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

// A connection that is never opened, for generators used only to build statement texts.
inline Tarvik::IDBConnectionPtr UnopenedConnection()
{
    auto connection = std::make_unique<Tarvik::TSqlConnection>();
    connection->SetParam(QStringLiteral("DriverID"), QStringLiteral("FB"));
    return std::make_shared<Tarvik::TFireDacConnectionAdapter>(std::move(connection));
}
