#pragma once
// A module on the access-control model over a test database: building it lays out the schema.
// The layouts under the rows of the Acesso fixtures.

#include "ServerTestSupport.h"
#include "TestPostgres.h"

#include "Acesso.Entidades.h"
#include "Acesso.LoginService.h"
#include "Acesso.RestService.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Server.Module.h"
#include "uAuditDataLogger.h"

class TAcessoTestModule : public Tarvik::TTarvikXDataServerModule {
public:
    TAcessoTestModule(Tarvik::IDBConnectionPoolPtr pool, const Tarvik::TTkLogAppenderList &appenders)
        : TTarvikXDataServerModule(QString(), QStringLiteral("AcessoTeste"), QStringLiteral("http://+:1/acesso"), pool,
                                   QStringLiteral("Acesso"), appenders)
    {
        UpdateDatabase();
    }
};

// As the server does at start: every audited change goes to the back end's audit writer.
inline void RegisterAuditWriter()
{
    using namespace Tarvik;
    RegisterAuditDataLogger();
    if (!GlobalContainer().HasRegistration<IAuditDataLogger>())
        GlobalContainer().RegisterClass(*TClassRegistry::Find(typeid(TAuditDataLogger)), TLifetime::Transient, true);
}

inline void LayOutAcessoModule(TTestPostgresDatabase &database)
{
    std::make_unique<TAcessoTestModule>(Tarvik::TDBConnectionPool::Create(database.SqlConnection(), 2, 2000),
                                        Tarvik::TTkLogAppenderList{})
        .reset();
}

// The module alone.
inline const TPostgresLayout &AcessoModuleLayout()
{
    static const TPostgresLayout layout{QStringLiteral("acesso_module"), [](TTestPostgresDatabase &database) {
                                            Tarvik::Acesso::RegisterAcessoEntities();
                                            RegisterAuditWriter();
                                            LayOutAcessoModule(database);
                                        }};
    return layout;
}

// A first start of the server with the login service, then the module.
inline const TPostgresLayout &LoginServerLayout()
{
    static const TPostgresLayout layout{QStringLiteral("login_server"), [](TTestPostgresDatabase &database) {
                                            Tarvik::Acesso::RegisterAcessoEntities();
                                            Tarvik::Acesso::RegisterLoginService();
                                            RegisterAuditWriter();
                                            StartAndStopServer(database);
                                            LayOutAcessoModule(database);
                                        }};
    return layout;
}

// A first start of the server with the Acesso services.
inline const TPostgresLayout &AcessoServerLayout()
{
    static const TPostgresLayout layout{QStringLiteral("acesso_server"), [](TTestPostgresDatabase &database) {
                                            Tarvik::Acesso::RegisterAcessoEntities();
                                            Tarvik::Acesso::RegisterAcessoServices();
                                            RegisterAuditWriter();
                                            StartAndStopServer(database);
                                        }};
    return layout;
}
