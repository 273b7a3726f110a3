#pragma once
// The source of a tenant value: rows of tenants that share a table are told apart by discriminator
// members, which a generator fills when an entity is saved and which restrict queries.

#include "Tarvik.Persistence.Entity.h"

#include <QVariant>

#include <functional>
#include <memory>

namespace Tarvik {

class TAbstractTenantValueGenerator {
public:
    virtual ~TAbstractTenantValueGenerator() = default;
    // The tenant value for the entity being saved, or (AEntity null) for a query being
    // restricted. A text or an integer where it goes into SQL or names an associated row.
    virtual QVariant GenerateTenantValue(TEntity *AEntity) = 0;
    // Whether the generator applies now; a disabled one contributes nothing.
    virtual bool IsEnabled() = 0;
};

// Makes a generator of one class; each use gets a new one.
using TTenantGeneratorClass = std::function<std::unique_ptr<TAbstractTenantValueGenerator>()>;

} // namespace Tarvik
