#pragma once
// What a service contract allows of the six generic entity operations, and what an entity set of
// a module allows to be read: sets of entity-set permissions.

#include <QFlags>

namespace Tarvik {

enum class TEntitySetPermission : unsigned {
    List = 1u << 0,
    Get = 1u << 1,
    Insert = 1u << 2,
    Modify = 1u << 3,
    Delete = 1u << 4,
};
Q_DECLARE_FLAGS(TEntitySetPermissions, TEntitySetPermission)

// All five.
TEntitySetPermissions EntitySetPermissionsAll();

// The mark a contract carries, as its registration gives it.
class EntitySetPermissions {
public:
    explicit EntitySetPermissions(TEntitySetPermissions APermissions) : FEntitySetPermissions(APermissions) {}
    TEntitySetPermissions Permissions() const { return FEntitySetPermissions; }

private:
    TEntitySetPermissions FEntitySetPermissions;
};

} // namespace Tarvik

Q_DECLARE_OPERATORS_FOR_FLAGS(Tarvik::TEntitySetPermissions)
