/*
 * Describes the synchronisation to the REST layer: which operations exist, how their JSON bodies
 * become typed arguments and how the results become JSON again. Small templates build one
 * operation from a pointer to an IYelSyncService method, and the type of its list parameter
 * decides whether entities or transfer records are read. All of them pass through one wrapper that
 * casts the service, makes the call and translates the synchronisation's own exception.
 * Registration then hands this contract and the per-entity contracts to the reflection registry,
 * after the entities themselves have been registered.
 */
#include "YelSync.Interfaces.h"

#include "YelSync.RestService.h"

#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Http.h"

using namespace Tarvik;

namespace YelSync {

namespace {

// Initialised with the program's static objects, so the functions that read it should be called
// once main is running and not from a static object of another file.
const QString yelSyncModel = QStringLiteral("YelSync");

// Casts across from the data-service interface to the synchronisation interface. The reference
// form throws std::bad_cast if the implementation lacks IYelSyncService, and the handler for
// EYelSyncException does not catch that.
IYelSyncService &yelSyncService(IRestDataService &AService)
{
    return dynamic_cast<IYelSyncService &>(AService);
}

// Each response renders itself, and the items keep the order of the vector. A client can thus pair
// an answer with the record it sent by position.
TJsonText responsesJson(const TYelSyncResponses &AResponses)
{
    TJsonArrayWriter items;
    for (const TYelSyncResponse &response : AResponses)
        items.Add(response.ToJson());
    return items.Text();
}

// The reader writes into value through a reference, so a null QString is what comes back if it
// leaves value untouched.
QString textParameter(const QJsonObject &AArgs, const QString &AOperation, const char *AName)
{
    QString value;
    TYelSyncJsonReader(AArgs, AOperation).Text(AName, value);
    return value;
}

// The entities of a list parameter, as the client sends them to be stored.
template <class E>
std::vector<std::shared_ptr<E>> entitiesParameter(const QJsonObject &AArgs, const QString &AOperation, const QString &AName)
{
    // The descriptor drives the conversion from JSON. It is checked before the loop, so an
    // unregistered class is reported even when the list is empty.
    const TEntityDescriptor *descriptor = TEntityCatalog::Find(typeid(E));
    if (!descriptor)
        throw Exception(QStringLiteral("A classe %1 não está registrada.").arg(EntityClassName<E>()));
    std::vector<std::shared_ptr<E>> entities;
    // The static cast holds because the descriptor was found by typeid(E), so the entity built
    // from it is an E.
    for (const QJsonObject &object : ObjectsOf(AArgs, AOperation, AName))
        entities.push_back(std::static_pointer_cast<E>(NewEntityFromJson(*descriptor, object)));
    return entities;
}

// An operation of the contract: reads its parameters, calls the implementation, answers the list
// of responses; the synchronisation's own refusals keep their code and message.
TContractOperation operation(const QString &AName,
                             std::function<TYelSyncResponses(IYelSyncService &, const QJsonObject &, const QString &)> ACall)
{
    TContractOperation result;
    result.Name = AName;
    result.Method = QStringLiteral("POST");
    // Name and call are captured by copy because the contract keeps this function long after
    // operation() has returned.
    result.Call = [AName, ACall](IRestDataService &AService, const QJsonObject &AArgs) -> TJsonText {
        try {
            return responsesJson(ACall(yelSyncService(AService), AArgs, AName));
        } catch (const EYelSyncException &e) {
            // Only the synchronisation's own exception is translated. Others, such as the 400 for
            // a batch over the limit, leave with the status they already have.
            throw EXDataHttpError(500, e.Message(), QStringLiteral("YelSyncException"));
        }
    };
    return result;
}

// For methods that take entities. E is deduced from the method pointer, so the method's signature
// fixes the class that is read, and the call through the pointer is still virtual. The two
// arguments may be evaluated in either order; with a bad Cnpj and a bad list, either may be the
// one reported.
template <class E>
TContractOperation entitiesOperation(const QString &AName, const QString &AParameter,
                                     TYelSyncResponses (IYelSyncService::*AMethod)(const QString &,
                                                                                   const std::vector<std::shared_ptr<E>> &))
{
    return operation(AName, [AParameter, AMethod](IYelSyncService &s, const QJsonObject &a, const QString &op) {
        return (s.*AMethod)(textParameter(a, op, "Cnpj"), entitiesParameter<E>(a, op, AParameter));
    });
}

// For methods that take transfer records rather than entities. ListFromJson builds them, so no
// entity descriptor is needed; the rest works as in entitiesOperation.
template <class R>
TContractOperation recordsOperation(const QString &AName, const QString &AParameter,
                                    TYelSyncResponses (IYelSyncService::*AMethod)(const QString &, const std::vector<R> &))
{
    return operation(AName, [AParameter, AMethod](IYelSyncService &s, const QJsonObject &a, const QString &op) {
        return (s.*AMethod)(textParameter(a, op, "Cnpj"), ListFromJson<R>(a, op, AParameter));
    });
}

// E is the entity and S the service that implements its contract. A permission set given here
// instead of std::nullopt would open every entity contract at once, since they are all registered
// through this function.
template <class E, class S> void registerEntityContract(const QString &AName, const QString &AModel)
{
    // No EntitySetPermissions mark: nothing is allowed.
    TTarvikXDataReflection::RegisterContract<E, S>(AName, AModel, std::nullopt);
}

} // namespace

// Only builds the description; the caller registers it. With the default arguments the factory
// stays empty.
TRestDataContract YelSyncServiceContract(const QString &AImplementationName, std::function<IRestDataServicePtr()> ACreate)
{
    TRestDataContract contract;
    contract.Name = QStringLiteral("IYelSyncService");
    contract.Model = yelSyncModel;
    contract.OwnOperationsOnly = true;
    contract.ImplementationName = AImplementationName;
    contract.Create = std::move(ACreate);
    using S = IYelSyncService;
    // The operation and parameter names are what clients send, so renaming one breaks them even if
    // the C++ method keeps its name. EnviarFuncionarios is written out because it takes three
    // values besides the Cnpj and the list.
    contract.Operations = {
        recordsOperation<TYelSyncLogDTO>(QStringLiteral("EnviarLogs"), QStringLiteral("Logs"), &S::EnviarLogs),
        entitiesOperation<TYelSyncFilial>(QStringLiteral("EnviarFiliais"), QStringLiteral("Filiais"), &S::EnviarFiliais),
        entitiesOperation<TYelSyncLotacao>(QStringLiteral("EnviarLotacoes"), QStringLiteral("Lotacoes"), &S::EnviarLotacoes),
        entitiesOperation<TYelSyncCargo>(QStringLiteral("EnviarCargos"), QStringLiteral("Cargos"), &S::EnviarCargos),
        entitiesOperation<TYelSyncVerba>(QStringLiteral("EnviarVerbas"), QStringLiteral("Verbas"), &S::EnviarVerbas),
        entitiesOperation<TYelSyncLocalTrabalho>(QStringLiteral("EnviarLocais"), QStringLiteral("Locais"), &S::EnviarLocais),
        entitiesOperation<TYelSyncConvenioBanco>(QStringLiteral("EnviarConvenios"), QStringLiteral("Convenios"), &S::EnviarConvenios),
        entitiesOperation<TYelSyncSindicato>(QStringLiteral("EnviarSindicatos"), QStringLiteral("Sindicatos"), &S::EnviarSindicatos),
        operation(QStringLiteral("EnviarFuncionarios"),
                  [](IYelSyncService &s, const QJsonObject &a, const QString &op) {
                      // One reader serves the four scalar parameters. Periodo and PeriodoFim start
                      // at 0 and false, which is what the method receives if the reader leaves
                      // them untouched.
                      const TYelSyncJsonReader read(a, op);
                      QString cnpj, competencia;
                      int32_t periodo = 0;
                      bool periodoFim = false;
                      read.Text("Cnpj", cnpj);
                      read.Text("Competencia", competencia);
                      read.Integer("Periodo", periodo);
                      read.Boolean("PeriodoFim", periodoFim);
                      return s.EnviarFuncionarios(cnpj, competencia, periodo, periodoFim,
                                                  ListFromJson<TYelSyncFuncionarioDTO>(a, op, QStringLiteral("Funcionarios")));
                  }),
        recordsOperation<TYelSyncFuncionarioDependenteDTO>(QStringLiteral("EnviarDependentes"), QStringLiteral("Dependentes"),
                                                           &S::EnviarDependentes),
        recordsOperation<TYelSyncFuncionarioParcelamentoDTO>(QStringLiteral("EnviarParcelamentos"), QStringLiteral("Parcelamentos"),
                                                             &S::EnviarParcelamentos),
    };
    return contract;
}

void RegisterYelSyncContracts()
{
    // The factory makes a new TYelSyncService at each call, so state kept in one instance does not
    // reach the next.
    TTarvikXDataReflection::RegisterContract(YelSyncServiceContract(
        QStringLiteral("TYelSyncService"), [] { return IRestDataServicePtr(std::make_shared<TYelSyncService>()); }));
    // From here on each line ties an entity to its service class. Both have to match the contract
    // name, since the compiler does not compare the string with the types.
    registerEntityContract<TYelSyncEmpresa, TYelSyncEmpresaService>(QStringLiteral("IYelSyncEmpresaService"), yelSyncModel);
    registerEntityContract<TYelSyncFilial, TYelSyncFilialService>(QStringLiteral("IYelSyncFilialService"), yelSyncModel);
    registerEntityContract<TYelSyncLotacao, TYelSyncLotacaoService>(QStringLiteral("IYelSyncLotacaoService"), yelSyncModel);
    registerEntityContract<TYelSyncCargo, TYelSyncCargoService>(QStringLiteral("IYelSyncCargoService"), yelSyncModel);
    registerEntityContract<TYelSyncVerba, TYelSyncVerbaService>(QStringLiteral("IYelSyncVerbaService"), yelSyncModel);
    registerEntityContract<TYelSyncLocalTrabalho, TYelSyncLocalTrabalhoService>(QStringLiteral("IYelSyncLocalTrabalhoService"),
                                                                                yelSyncModel);
    registerEntityContract<TYelSyncConvenioBanco, TYelSyncConvenioBancoService>(QStringLiteral("IYelSyncConvenioBancoService"),
                                                                                yelSyncModel);
    registerEntityContract<TYelSyncSindicato, TYelSyncSindicatoService>(QStringLiteral("IYelSyncSindicatoService"), yelSyncModel);
    // Without a model of its own it belongs to the default model, which no YelSync module serves.
    registerEntityContract<TYelSyncFuncionario, TYelSyncFuncionarioService>(QStringLiteral("IYelSyncFuncionarioService"),
                                                                            QStringLiteral("Default"));
    registerEntityContract<TYelSyncFuncionarioFinanceiro, TYelSyncFuncionarioFinanceiroService>(
        QStringLiteral("IYelSyncFuncionarioFinanceiroService"), yelSyncModel);
    registerEntityContract<TYelSyncFuncionarioDependente, TYelSyncFuncionarioDependenteService>(
        QStringLiteral("IYelSyncFuncionarioDependenteService"), yelSyncModel);
    registerEntityContract<TYelSyncFuncionarioParcelamento, TYelSyncFuncionarioParcelamentoService>(
        QStringLiteral("IYelSyncFuncionarioParcelamentoService"), yelSyncModel);
    registerEntityContract<TYelSyncLog, TYelSyncLogService>(QStringLiteral("IYelSyncLogService"), yelSyncModel);
}

} // namespace YelSync
