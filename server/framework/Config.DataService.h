#pragma once
// The data service of the tenant configuration: on a connection of its own (the access-control
// database), over the mapping of the model "Config".

#include "Config.Entidades.h"
#include "Tarvik.Persistence.DAO.h"

#include <memory>

namespace Tarvik::Config {

class IEmpresaLicenciadaConfigDataService : public virtual IDataService<TEmpresaLicenciadaConfig> {
    TARVIK_INTERFACE(IEmpresaLicenciadaConfigDataService, IDataService<TEmpresaLicenciadaConfig>,
                     QStringLiteral("Config.DataService.IEmpresaLicenciadaConfigDataService"))
public:
    // The configuration of the company with that id, or null; read from the database every time.
    virtual std::shared_ptr<TEmpresaLicenciadaConfig> GetConfigByEmpresaId(const QString &EmpresaLicenciadaId) = 0;
};

class TEmpresaLicenciadaConfigDataService : public TGenericDataService<TEmpresaLicenciadaConfig>,
                                            public virtual IEmpresaLicenciadaConfigDataService {
public:
    // Works only on this connection; the service owns what it loads.
    explicit TEmpresaLicenciadaConfigDataService(IDBConnectionPtr AConnection);
    std::shared_ptr<TEmpresaLicenciadaConfig> GetConfigByEmpresaId(const QString &EmpresaLicenciadaId) override;
};

// The process-wide mapping of the model "Config": its classes and the access-control classes
// the tenant company refers to.
std::shared_ptr<TMappingExplorer> ConfigExplorer();

// Creates the schema "$config" and the configuration table (and the access-control tables it
// refers to) where they are missing; nothing that exists is changed.
void CreateConfigSchema(const IDBConnectionPtr &AConnection);

} // namespace Tarvik::Config
