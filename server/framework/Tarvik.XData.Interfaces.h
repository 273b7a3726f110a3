#pragma once
// The generic contract of an entity published for reading and writing: list, get by id, create,
// replace, patch and delete. Each entity's contract is registered with its permissions and its
// implementation (Tarvik.XData.Reflection); the module serves it under
// /{base}/{contract without the leading I}/{List|Get|Post|Put|Patch|Delete}.

#include "Tarvik.Persistence.Criteria.h"
#include "Tarvik.XData.Attributes.h"

#include <QVariant>

#include <memory>
#include <typeindex>

namespace Tarvik {

class IRestDataService {
public:
    virtual ~IRestDataService() = default;

    // The entity class the service works on.
    virtual std::type_index EntityClass() const = 0;
    // 403 "Permissão negada." when the contract does not allow the permission; the routing asks
    // before it reads a body.
    virtual void CheckPermission(TEntitySetPermission APermission) const = 0;

    // A criteria over the entity class, not run yet (the routing pages and runs it).
    virtual TCriteria<> List() = 0;
    virtual std::shared_ptr<TEntity> Get(const QVariant &Id) = 0;
    virtual std::shared_ptr<TEntity> Post(const std::shared_ptr<TEntity> &Entity) = 0;
    virtual std::shared_ptr<TEntity> Put(const std::shared_ptr<TEntity> &Entity) = 0;
    virtual std::shared_ptr<TEntity> Patch(const std::shared_ptr<TEntity> &Entity) = 0;
    virtual void Delete(const QVariant &Id) = 0;
    virtual QString JsonSchema() = 0;
};

using IRestDataServicePtr = std::shared_ptr<IRestDataService>;

} // namespace Tarvik
