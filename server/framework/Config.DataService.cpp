/*
 * Reads tenant configurations through a mapping built once per process. The mapping starts from
 * the entities of the model "Config" and follows their associations and lists until no new class
 * turns up. The service's queries and the schema creation both use that one mapping, so they agree
 * on the tables.
 */
#include "Config.DataService.h"

#include "Tarvik.XData.Server.Module.h"

#include <mutex>
#include <set>

namespace Tarvik::Config {

TEmpresaLicenciadaConfigDataService::TEmpresaLicenciadaConfigDataService(IDBConnectionPtr AConnection)
    : TGenericDataService<TEmpresaLicenciadaConfig>(
          std::make_shared<TGenericDAO<TEmpresaLicenciadaConfig>>(true, std::move(AConnection), ConfigExplorer()))
{
}

std::shared_ptr<TEmpresaLicenciadaConfig> TEmpresaLicenciadaConfigDataService::GetConfigByEmpresaId(const QString &EmpresaLicenciadaId)
{
    TCriteria<TEmpresaLicenciadaConfig> criteria = CreateCriteria();
    // The association is compared with an id, not an object; the unique key on
    // EMPRESA_LICENCIADA_ID allows one match at most.
    criteria.Add(TExpression::Eq<&TEmpresaLicenciadaConfig::EmpresaLicenciada>(EmpresaLicenciadaId));
    return criteria.UniqueResult();
}

std::shared_ptr<TMappingExplorer> ConfigExplorer()
{
    static std::once_flag built;
    static std::shared_ptr<TMappingExplorer> explorer;
    // Concurrent first callers wait here until the explorer is built. If the build throws, the
    // flag stays unset and the next call tries again.
    std::call_once(built, [] {
        RegisterConfigEntities();
        // The tenant company belongs to "Config", and what it refers to comes along.
        std::vector<const TEntityDescriptor *> closure;
        std::set<std::type_index> seen;
        std::vector<const TEntityDescriptor *> pending;
        for (const TEntityDescriptor *descriptor : TEntityCatalog::All())
            if (descriptor->InModel(QStringLiteral("Config")))
                pending.push_back(descriptor);
        while (!pending.empty()) {
            const TEntityDescriptor *descriptor = pending.back();
            pending.pop_back();
            // A class reached by two paths, or by a cycle back to itself, is expanded once;
            // without this the loop might not end.
            if (!seen.insert(descriptor->Type).second)
                continue;
            closure.push_back(descriptor);
            TEntityCatalog::Resolve(*descriptor);
            for (const TAssociationInfo &association : descriptor->Associations)
                if (const TEntityDescriptor *target = TEntityCatalog::Find(association.TargetType))
                    pending.push_back(target);
            for (const TListInfo &list : descriptor->Lists)
                if (const TEntityDescriptor *item = TEntityCatalog::Find(list.ItemType))
                    pending.push_back(item);
        }
        explorer = std::make_shared<TMappingExplorer>(closure, QStringLiteral("Config"));
    });
    return explorer;
}

void CreateConfigSchema(const IDBConnectionPtr &AConnection)
{
    UpdateDatabaseSchema(AConnection, *ConfigExplorer());
}

} // namespace Tarvik::Config
