#pragma once
// The layouts under the product modules' tests: a model provisioned on an empty database.

#include "TestPostgres.h"

#include "Modulos.Registro.h"
#include "Modulos.Tenant.h"
#include "Tarvik.XData.ConnectionPool.h"

inline const TPostgresLayout &YelSyncModelLayout()
{
    static const TPostgresLayout layout{QStringLiteral("yelsync_model"), [](TTestPostgresDatabase &database) {
                                            RegisterProductModules();
                                            ProvisionModel(Tarvik::TDBConnectionPool::Create(database.SqlConnection(), 2, 2000),
                                                           QStringLiteral("YelSync"));
                                        }};
    return layout;
}
