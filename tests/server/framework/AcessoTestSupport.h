#pragma once
// A module on the access-control model over a test database: building it lays out the schema.

#include "Acesso.Entidades.h"
#include "Tarvik.Core.Container.h"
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
