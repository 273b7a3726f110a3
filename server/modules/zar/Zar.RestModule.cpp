#include "Zar.RestModule.h"

namespace Zar {

const TTenantModuleConstants ZarModuleConstants{QStringLiteral("Zar"), QStringLiteral("Zar"), QStringLiteral("zar"),
                                                {QStringLiteral("zar")}, true, {}};

TZarModule::TZarModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr AConnectionPool,
                       const Tarvik::TTkLogAppenderList &ALogAppenders)
    : TTenantModule(ZarModuleConstants, ASlug, std::move(AConnectionPool), ALogAppenders)
{
    // Before the host serves the module, so no request sees a table being filled.
    PopularTabelas();
}

void TZarModule::PopularTabelas() {}

} // namespace Zar
