#pragma once
// The registry of service contracts over entities, filled by each module's registrar function:
// entity class -> contract (its name, model, EntitySetPermissions mark, own operations) ->
// implementation factory.
//
//     TTarvikXDataReflection::RegisterContract<TLogGeralSync, TLogGeralSyncService>(
//         "IXLogService", "LogService", EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get),
//         {{"Log", "POST", ...}});

#include "Tarvik.Middleware.Logging.h"
#include "Tarvik.XData.Interfaces.h"
#include "Tarvik.XData.Json.h"

#include <QJsonObject>

#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

namespace Tarvik {

// An operation a contract adds to the six generic ones.
struct TContractOperation {
    QString Name;
    QString Method = QStringLiteral("POST"); // GET ones take query parameters, the others a JSON object
    std::function<TJsonText(IRestDataService &AService, const QJsonObject &AArgs)> Call;
    TRouteMarks Marks;
    // Open to anonymous callers and costly: each client address gets at most the setting
    // OpenRequestsPerMinute calls a minute (429 with Retry-After beyond).
    bool RateLimited = false;
    // Members ("ALog.Historico") whose control characters the operation removes itself: a NUL
    // there is taken, where any other member's is refused.
    QStringList CleansControlCharacters;
};

struct TRestDataContract {
    QString Name;  // "IXLogService"
    QString Model; // the ORM model of the module that serves it
    // Further models whose modules serve it too ("Login" and "Acesso" share the login contract).
    QStringList OtherModels;
    // Publishes only its own operations: the six generic ones are not routed, and the contract is
    // not the entity's generic one (GetRestDataServiceInterfaceType prefers another).
    bool OwnOperationsOnly = false;
    std::type_index EntityClass = typeid(void);
    QString EntityClassName;
    // The contract's first EntitySetPermissions mark; none: nothing allowed.
    std::optional<EntitySetPermissions> Permissions;
    QString ImplementationName; // empty: no class implements the contract
    // Empty while an implementing class has no default constructor.
    std::function<IRestDataServicePtr()> Create;
    std::vector<TContractOperation> Operations;

    // The name in routes: without the leading "I".
    QString RouteName() const;
    bool InModel(const QString &AModel) const;
};

class TTarvikXDataReflection {
public:
    static void RegisterContract(TRestDataContract AContract);

    // Registers the contract of entity class E implemented by S (made with its default
    // constructor when it has one).
    template <class E, class S>
    static void RegisterContract(const QString &AName, const QString &AModel, std::optional<EntitySetPermissions> APermissions,
                                 std::vector<TContractOperation> AOperations = {});

    // The contract of an entity class, or null; one that publishes the generic operations before
    // one that publishes only its own.
    static const TRestDataContract *GetRestDataServiceInterfaceType(std::type_index AClazz);
    // The permissions of the contract's mark; empty without one.
    static TEntitySetPermissions GetEntitySetPermissions(const TRestDataContract &AContract);
    // A new implementation of the class's contract after checking one permission: 404 "Interface
    // da classe %s não encontrada" without a contract, 403 "Permissão negada" without the
    // permission; null when no class implements the contract; "Construtor padrão não localizado
    // em %s" when the implementation has no default constructor.
    static IRestDataServicePtr GetRestDataService(std::type_index AClazz, TEntitySetPermission AEntitySetPermission);
    // The contracts of a model (its first or one of its other models), in registration order.
    static std::vector<const TRestDataContract *> ContractsOfModel(const QString &AModel);
};

template <class E, class S>
void TTarvikXDataReflection::RegisterContract(const QString &AName, const QString &AModel,
                                              std::optional<EntitySetPermissions> APermissions,
                                              std::vector<TContractOperation> AOperations)
{
    TRestDataContract contract;
    contract.Name = AName;
    contract.Model = AModel;
    contract.EntityClass = typeid(E);
    constexpr std::string_view entityName = Internal::TypeName<E>();
    contract.EntityClassName = QString::fromUtf8(entityName.data(), qsizetype(entityName.size()));
    contract.Permissions = APermissions;
    constexpr std::string_view implementationName = Internal::TypeName<S>();
    contract.ImplementationName = QString::fromUtf8(implementationName.data(), qsizetype(implementationName.size()));
    if constexpr (std::is_default_constructible_v<S>)
        contract.Create = [] { return IRestDataServicePtr(std::make_shared<S>()); };
    contract.Operations = std::move(AOperations);
    RegisterContract(std::move(contract));
}

} // namespace Tarvik
