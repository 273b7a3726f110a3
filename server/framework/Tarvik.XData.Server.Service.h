#pragma once
// The service bases: TTarvikXDataService for services that are not generic entity services, and
// TAbstractRestDataService<E, DS>, the generic implementation of IRestDataService over the data
// service DS of entity class E. Every operation checks the class, then the contract's permission
// (403 before any data service or SQL), then works on the request's unit of work.

#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Http.h"
#include "Tarvik.XData.Reflection.h"

#include <mutex>
#include <optional>

namespace Tarvik {

class TTarvikXDataService {
public:
    // Remembers the model and pool of the module serving the current request (none outside one).
    TTarvikXDataService();
    virtual ~TTarvikXDataService() = default;

    const QString &Model() const { return FModel; }
    const IDBConnectionPoolPtr &ConnectionPool() const { return FConnectionPool; }

protected:
    // Inside a request: a DAO on the request's unit of work. Elsewhere (a background job): a DAO
    // of its own on the model's mapping and a connection of the remembered pool.
    std::shared_ptr<IDAO<>> GetDAO() const;

private:
    QString FModel;
    IDBConnectionPoolPtr FConnectionPool;
};

namespace Internal {
// Serialises the first registration of a data-service interface in the container and its
// resolution.
std::mutex &DataServiceRegistrationMutex();
[[noreturn]] void RaiseNoContract(const QString &AClassName);
} // namespace Internal

template <class E, class DS = IDataService<E>> class TAbstractRestDataService : public virtual IRestDataService {
public:
    TAbstractRestDataService() : TAbstractRestDataService(std::type_index(typeid(E))) {}
    // Raises when the class has no contract (its permissions cannot be read).
    explicit TAbstractRestDataService(std::optional<std::type_index> AClazz) : FClazz(AClazz)
    {
        const TRestDataContract *contract =
            TTarvikXDataReflection::GetRestDataServiceInterfaceType(FClazz ? *FClazz : std::type_index(typeid(E)));
        if (!contract)
            Internal::RaiseNoContract(EntityClassName<E>());
        FEntitySetPermissions = TTarvikXDataReflection::GetEntitySetPermissions(*contract);
    }

    std::type_index EntityClass() const override { return FClazz ? *FClazz : std::type_index(typeid(E)); }

    void CheckPermission(TEntitySetPermission APermission) const override
    {
        if (!FEntitySetPermissions.testFlag(APermission))
            throw EXDataHttpError(403, QStringLiteral("Permissão negada."));
    }

    TCriteria<> List() override
    {
        CheckClass();
        CheckPermission(TEntitySetPermission::List);
        return GetDataService().CreateCriteria(*FClazz);
    }

    std::shared_ptr<TEntity> Get(const QVariant &Id) override
    {
        CheckClass();
        CheckPermission(TEntitySetPermission::Get);
        std::shared_ptr<TEntity> entity = GetDataService().Find(*FClazz, Id);
        if (!entity)
            throw EXDataHttpError(404, QStringLiteral("Registro não localizado"));
        return entity;
    }

    std::shared_ptr<TEntity> Post(const std::shared_ptr<TEntity> &Entity) override
    {
        CheckPermission(TEntitySetPermission::Insert);
        GetDataService().Save(Entity);
        return Entity;
    }

    std::shared_ptr<TEntity> Put(const std::shared_ptr<TEntity> &Entity) override
    {
        CheckPermission(TEntitySetPermission::Modify);
        return MergeAndFlush(*Entity);
    }

    std::shared_ptr<TEntity> Patch(const std::shared_ptr<TEntity> &Entity) override
    {
        CheckPermission(TEntitySetPermission::Modify);
        return MergeAndFlush(*Entity);
    }

    void Delete(const QVariant &Id) override
    {
        CheckClass();
        CheckPermission(TEntitySetPermission::Delete);
        std::shared_ptr<TEntity> entity = GetDataService().Find(*FClazz, Id);
        if (!entity)
            throw EXDataHttpError(400, QStringLiteral("Entidade %1 de Id %2 não existe.").arg(EntityClassName<E>(), Id.toString()));
        GetDataService().Remove(*entity);
    }

    QString JsonSchema() override { return QString(); }

protected:
    // The entity's data service, made on the first call.
    DS &GetDataService()
    {
        std::call_once(FDataServiceOnce, [this] {
            if constexpr (std::is_same_v<DS, IDataService<E>>) {
                FDataService = std::make_shared<TGenericDataService<E>>();
            } else {
                std::lock_guard lock(Internal::DataServiceRegistrationMutex());
                if (!GlobalContainer().HasRegistration<DS>())
                    TContainerManager::RegisterType<DS>(TRegistrationLifetimeType::rmDefault);
                FDataService = GlobalContainer().Resolve<DS>();
            }
        });
        return *FDataService;
    }

    TEntitySetPermissions EntitySetPermissions() const { return FEntitySetPermissions; }

private:
    void CheckClass() const
    {
        if (!FClazz)
            throw Exception(QStringLiteral("FClazz is nil"));
    }

    std::shared_ptr<TEntity> MergeAndFlush(const TEntity &Entity)
    {
        std::shared_ptr<TEntity> managed = GetDataService().Merge(Entity);
        GetDataService().Flush();
        return managed;
    }

    std::optional<std::type_index> FClazz;
    std::shared_ptr<DS> FDataService;
    std::once_flag FDataServiceOnce;
    TEntitySetPermissions FEntitySetPermissions;
};

} // namespace Tarvik
