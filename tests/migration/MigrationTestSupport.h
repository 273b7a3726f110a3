#pragma once
// Helpers shared by the migration tests.

#include "TestHelpers.h"

#include "Tarvik.Persistence.Connection.h"

#include <memory>

// A connection that is never opened, for generators used only to build statement texts.
inline Tarvik::IDBConnectionPtr UnopenedConnection()
{
    auto connection = std::make_unique<Tarvik::TSqlConnection>();
    connection->SetParam(QStringLiteral("DriverID"), Tarvik::DriverIdFirebird);
    return std::make_shared<Tarvik::TFireDacConnectionAdapter>(std::move(connection));
}
