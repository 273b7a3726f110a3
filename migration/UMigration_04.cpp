#include "UMigration_04.h"

#include "UMigrationPermissions.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Security.Interfaces.h"

void TMigration_04::Up()
{
    // Kept as a transition step: the rows of every group are replaced by every key of the tree.
    // The tree is asked only when there are groups to grant its keys to.
    TPermissionRows(Connection(), [this](const QString &text) { Message(text); }).RebuildForAllGroups([] {
        std::shared_ptr<Tarvik::IPermissionTree> tree;
        if (Tarvik::GlobalContainer().HasRegistration<Tarvik::IPermissionTree>()) {
            try {
                tree = Tarvik::GlobalContainer().Resolve<Tarvik::IPermissionTree>();
            } catch (const std::exception &) {
            }
        }
        if (!tree)
            throw Tarvik::Exception(QStringLiteral(
                "A árvore de permissões não está disponível: não é possível ajustar as permissões dos grupos."));
        return tree->GetPermissionNames();
    });
}
