#pragma once
// The desktop's catalogue of permission keys as a tree (the container's one IPermissionTree).
// Made with the catalogue of the program (resources/permissoes.json: nodes of "Name",
// "Description" and "Permissions"), read when the tree is made; nothing changes it afterwards.

#include "Tarvik.Security.Interfaces.h"

#include <vector>

class TPermissionTree : public Tarvik::IPermissionTree {
public:
    using TEntries = std::vector<std::pair<QString, Tarvik::RPermissionAttributes>>;

    // With the program's catalogue as its one entry.
    TPermissionTree();
    // Empty, or with the given entries (tests).
    explicit TPermissionTree(TEntries AEntries);

    void Add(const QString &AKey, const Tarvik::RPermissionAttributes &AValue);
    int Count() const { return static_cast<int>(FEntries.size()); }

    std::pair<QString, Tarvik::RPermissionAttributes> First() const override;
    bool ContainsPermission(const QString &AKey) const override;
    QString GetPermissionDescription(const QString &AKey) const override;
    QStringList GetPermissionNames() const override;

    // The program's catalogue: its root node. Raises when the resource is missing or malformed.
    static Tarvik::RPermissionAttributes Catalogo();

private:
    const Tarvik::RPermissionAttributes &root() const;

    TEntries FEntries;
};
