/*
 * Connects the product modules to the framework in two steps, which the server's main function
 * calls in this order: entity classes and contracts first, then the factories that build the
 * server modules. The first step ends by building the models as a check, so a mapping mistake
 * shows at start-up and not at a request. The second step only stores factories; a module is made
 * when its factory is called with a connection pool and appenders. A new product module needs its
 * entries in both functions.
 */
#include "Modulos.Registro.h"

#include "Comum.Entidades.h"
#include "Comum.Interfaces.h"
#include "Pux.Entidades.h"
#include "Pux.Interfaces.h"
#include "Administracao.Entidades.h"
#include "Administracao.Interfaces.h"
#include "Compras.Entidades.h"
#include "Compras.Interfaces.h"
#include "Klv.Entidades.h"
#include "Klv.Interfaces.h"
#include "Qen.Entidades.h"
#include "Qen.Interfaces.h"
#include "Legislacao.Entidades.h"
#include "Legislacao.Interfaces.h"
#include "Protocolo.Entidades.h"
#include "Protocolo.Interfaces.h"
#include "Censo.Entidades.h"
#include "Censo.Interfaces.h"
#include "Tarvik.Persistence.Explorer.h"
#include "YelSync.Entidades.h"
#include "YelSync.Interfaces.h"
#include "Zar.Interfaces.h"
#include "Zar.RestModule.h"
#include "Administracao.RestModule.h"
#include "Censo.RestModule.h"
#include "Compras.RestModule.h"
#include "Comum.RestModule.h"
#include "Klv.RestModule.h"
#include "Legislacao.RestModule.h"
#include "Protocolo.RestModule.h"
#include "Pux.RestModule.h"
#include "Qen.RestModule.h"
#include "YelSync.RestModule.h"
#include "Tarvik.XData.Server.h"

void RegisterProductModules()
{
    Comum::RegisterComumEntities();
    Comum::RegisterComumContracts();
    Pux::RegisterPuxEntities();
    Pux::RegisterPuxContracts();
    Administracao::RegisterAdministracaoEntities();
    Administracao::RegisterAdministracaoContracts();
    Compras::RegisterComprasEntities();
    Compras::RegisterComprasContracts();
    YelSync::RegisterYelSyncEntities();
    YelSync::RegisterYelSyncContracts();
    // Zar registers contracts only; no entity registration goes with it.
    Zar::RegisterZarContracts();
    Klv::RegisterKlvEntities();
    Klv::RegisterKlvContracts();
    Qen::RegisterQenEntities();
    Qen::RegisterQenContracts();
    Legislacao::RegisterLegislacaoEntities();
    Legislacao::RegisterLegislacaoContracts();
    Protocolo::RegisterProtocoloEntities();
    Protocolo::RegisterProtocoloContracts();
    Censo::RegisterCensoEntities();
    Censo::RegisterCensoContracts();
    // Every model is built once now (and let go): a class that refers outside its model stops the
    // start.
    QStringList models;
    // A class can belong to several models and adds each of them: TNivel adds Administracao, Qen
    // and Protocolo, and TResponsavel adds the same three again. Removing the duplicates leaves
    // one build for each model.
    for (const Tarvik::TEntityDescriptor *descriptor : Tarvik::TEntityCatalog::All())
        models << descriptor->Models;
    models.removeDuplicates();
    for (const QString &model : models)
        Tarvik::TMappingExplorer(QStringList{model});
}

namespace {

// The lambda keeps a reference to AConstants, so the argument must outlive the registry entry. The
// calls below pass named constants; a temporary would leave the factory with a dangling reference.
template <class M> void registerTenantModule(const TTenantModuleConstants &AConstants, bool AProvisionModel = false)
{
    Tarvik::TTenantModuleRegistry::Register(
        AConstants.Path, [&AConstants, AProvisionModel](const QString &ASlug, const Tarvik::IDBConnectionPoolPtr &APool,
                                                        const Tarvik::TTkLogAppenderList &AAppenders) -> Tarvik::THttpServerModulePtr {
            // Runs at each call of the factory, on the pool given to that call, and before the
            // module is made, so that the module finds its schema in place. AProvisionModel is
            // captured by value and is false unless the registration asks for it.
            if (AProvisionModel)
                ProvisionModel(APool, AConstants.ModelName);
            return Tarvik::TTarvikXDataServerModule::Make<M>(ASlug, APool, AAppenders);
        });
}

} // namespace

void RegisterProductServerModules()
{
    // Comum first, as the other models reach its schema; then the module table's order; Zar last.
    registerTenantModule<Comum::TComumModule>(TenantModules::Comum);
    registerTenantModule<YelSync::TYelSyncModule>(TenantModules::YelSync, true);
    registerTenantModule<Klv::TKlvModule>(TenantModules::Klv, true);
    registerTenantModule<Pux::TPuxModule>(TenantModules::Pux);
    registerTenantModule<Qen::TQenModule>(TenantModules::Qen);
    registerTenantModule<Compras::TComprasModule>(TenantModules::Compras);
    registerTenantModule<Censo::TCensoModule>(TenantModules::Censo);
    registerTenantModule<Administracao::TAdministracaoModule>(TenantModules::Administracao);
    registerTenantModule<Legislacao::TLegislacaoModule>(TenantModules::Legislacao);
    registerTenantModule<Protocolo::TProtocoloModule>(TenantModules::Protocolo);
    registerTenantModule<Zar::TZarModule>(Zar::ZarModuleConstants);
    // This factory receives no slug, as the module is not made for one tenant.
    Tarvik::TGlobalModuleRegistry::Register(
        QStringLiteral("ZarGlobal"), [](const Tarvik::IDBConnectionPoolPtr &APool, const Tarvik::TTkLogAppenderList &AAppenders) {
            // The explicit conversion makes the lambda return the base module pointer; the tenant
            // factory gets the same through its declared return type.
            return Tarvik::THttpServerModulePtr(Tarvik::TTarvikXDataServerModule::Make<Zar::TZarGlobalModule>(APool, AAppenders));
        });
}
