/*
 * Joins the REST contracts of the accounting model to the services that answer them. At start
 * RegisterZarContracts records each contract with its entity class, its permissions and, for the
 * operations that are not generic, a lambda. On a request that lambda reads the JSON arguments,
 * casts the service to its own interface and calls it. The service method hands the work to a data
 * service inside comoHttp, which turns a business refusal into an HTTP error.
 */
#include "Zar.RestService.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"
#include "Zar.Entidades.h"

#include <QJsonObject>

#include <cmath>
#include <mutex>

using namespace Tarvik;

namespace Zar {

namespace {

// A refusal of the rules reaches the client as 400 with its text; anything else passes on.
template <class F> auto comoHttp(F &&work)
{
    try {
        // Returning the call directly also works when the work gives nothing, so one template
        // serves both the operations with a result and those without.
        return work();
    } catch (const EBusinessException &e) {
        throw EXDataHttpError(400, e.Message());
    }
}

} // namespace

TCriteria<> TExercicioService::List() { return TAbstractRestDataService::List(); }

std::shared_ptr<TEntity> TExercicioService::Get(const QVariant &Id) { return TAbstractRestDataService::Get(Id); }

void TExercicioService::AbrirNovoExercicio(int32_t Ano)
{
    // The data service is the IExercicioDataService named as the second template argument of the
    // base class.
    comoHttp([&] { GetDataService().AbrirNovoExercicio(Ano); });
}

std::shared_ptr<TUsuarioPreferencia> TUsuarioPreferenciaService::MinhasPreferencias()
{
    return comoHttp([&] {
        // The base class of this service is given no data service interface of its own, so each
        // call makes the one it needs.
        const std::shared_ptr<IUsuarioPreferenciaDataService> dataService = std::make_shared<TUsuarioPreferenciaDataService>();
        // The user id is read inside the wrapped work, so a business refusal raised while reading
        // it also becomes a 400.
        return dataService->Preferencias(TUserClaimOperation::GetUsuarioId());
    });
}

void TUsuarioPreferenciaService::AlterarCompetencia(int32_t Mes, int32_t Ano)
{
    comoHttp([&] {
        const std::shared_ptr<IUsuarioPreferenciaDataService> dataService = std::make_shared<TUsuarioPreferenciaDataService>();
        // Month and year go on exactly as received; nothing here checks that the month lies
        // between 1 and 12.
        dataService->AlterarCompetencia(TUserClaimOperation::GetUsuarioId(), Mes, Ano);
    });
}

namespace {

// A whole number of 32 bits, else 400.
int32_t inteiro(const QJsonObject &AArgs, const QString &name)
{
    // A name that is absent gives an undefined value, which is not a number and is refused below
    // like a text or a null.
    const QJsonValue value = AArgs.value(name);
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::trunc(number) || number < -2147483648.0 || number > 2147483647.0)
        throw EXDataHttpError(400, QStringLiteral("O parâmetro %1 deve ser um número inteiro de 32 bits.").arg(name));
    return int32_t(number);
}

// A code table's contract: List and Get, no model, no implementation, so no request reaches it.
template <class E> void registrarTabelaCodigo(const QString &name)
{
    TRestDataContract contract;
    contract.Name = name;
    contract.EntityClass = typeid(E);
    constexpr std::string_view entity = Internal::TypeName<E>();
    // The size is passed along because a string_view need not end in a zero byte.
    contract.EntityClassName = QString::fromUtf8(entity.data(), qsizetype(entity.size()));
    contract.Permissions = EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get);
    TTarvikXDataReflection::RegisterContract(std::move(contract));
}

} // namespace

// May be called more than once; only the first call registers. If that call raises, the flag stays
// unset and the next call runs the whole list again.
void RegisterZarContracts()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        // Entities and data services are registered ahead of the contracts that refer to them.
        RegisterZarEntities();
        RegisterZarDataServices();
        const QString model = QStringLiteral("Zar");
        registrarTabelaCodigo<TPeriodicidadeRelLrf>(QStringLiteral("IPeriodicidadeRelLrfService"));
        registrarTabelaCodigo<TTipoAtoJuridico>(QStringLiteral("ITipoAtoJuridicoService"));
        registrarTabelaCodigo<TFuncaoGoverno>(QStringLiteral("IFuncaoGovernoService"));
        registrarTabelaCodigo<TSubFuncaoGoverno>(QStringLiteral("ISubFuncaoGovernoService"));
        registrarTabelaCodigo<TTipoCredor>(QStringLiteral("ITipoCredorService"));
        registrarTabelaCodigo<TTipoEntidade>(QStringLiteral("ITipoEntidadeService"));
        registrarTabelaCodigo<TTipoAgentePolitico>(QStringLiteral("ITipoAgentePoliticoService"));
        registrarTabelaCodigo<TDespesaCategoriaEconomica>(QStringLiteral("IDespesaCategoriaEconomicaService"));
        registrarTabelaCodigo<TDespesaGrupoNatureza>(QStringLiteral("IDespesaGrupoNaturezaService"));
        registrarTabelaCodigo<TDespesaModalidadeAplicacao>(QStringLiteral("IDespesaModalidadeAplicacaoService"));
        registrarTabelaCodigo<TDespesaElemento>(QStringLiteral("IDespesaElementoService"));
        TTarvikXDataReflection::RegisterContract<TExercicio, TExercicioService>(
            QStringLiteral("IExercicioService"), model,
            EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get),
            {{QStringLiteral("AbrirNovoExercicio"), QStringLiteral("POST"),
              [](IRestDataService &service, const QJsonObject &args) -> TJsonText {
                  // The interface inherits IRestDataService virtually, and a static_cast cannot go
                  // down from a virtual base, so the cast has to be dynamic. On a reference it
                  // raises std::bad_cast if the service is of another class.
                  dynamic_cast<IExercicioService &>(service).AbrirNovoExercicio(inteiro(args, QStringLiteral("Ano")));
                  return TJsonText();
              },
              {}}});

        // Filled field by field, unlike its neighbours, because it offers two operations of its
        // own and sets no generic permissions.
        TRestDataContract preferencias;
        preferencias.Name = QStringLiteral("IUsuarioPreferenciaService");
        preferencias.Model = model;
        preferencias.OwnOperationsOnly = true;
        preferencias.EntityClass = typeid(TUsuarioPreferencia);
        preferencias.EntityClassName = QStringLiteral("TUsuarioPreferencia");
        preferencias.ImplementationName = QStringLiteral("TUsuarioPreferenciaService");
        // Every call of the factory gives a new service object.
        preferencias.Create = [] { return IRestDataServicePtr(std::make_shared<TUsuarioPreferenciaService>()); };
        // Captures nothing and is copied into both operations, which outlive this block; capturing
        // it by reference would leave them with a dangling one.
        auto preferenciaService = [](IRestDataService &service) -> IUsuarioPreferenciaService & {
            return dynamic_cast<IUsuarioPreferenciaService &>(service);
        };
        preferencias.Operations = {
            {QStringLiteral("MinhasPreferencias"), QStringLiteral("GET"),
             [preferenciaService](IRestDataService &service, const QJsonObject &) -> TJsonText {
                 const std::shared_ptr<TUsuarioPreferencia> preferencia = preferenciaService(service).MinhasPreferencias();
                 // A caller without a stored row gets the empty text, the same answer as an
                 // operation that returns nothing.
                 return preferencia ? EntityToJson(*preferencia) : TJsonText();
             },
             {}},
            {QStringLiteral("AlterarCompetencia"), QStringLiteral("POST"),
             [preferenciaService](IRestDataService &service, const QJsonObject &args) -> TJsonText {
                 // C++ does not fix which argument is evaluated first, so when both are wrong the
                 // error may name either. Each is checked before the service is called.
                 preferenciaService(service).AlterarCompetencia(inteiro(args, QStringLiteral("Mes")),
                                                                inteiro(args, QStringLiteral("Ano")));
                 return TJsonText();
             },
             {}},
        };
        // The contract is moved away here, so it must be complete by this line.
        TTarvikXDataReflection::RegisterContract(std::move(preferencias));

        const EntitySetPermissions leitura(TEntitySetPermission::List | TEntitySetPermission::Get);
        const EntitySetPermissions todas(EntitySetPermissionsAll());
        TTarvikXDataReflection::RegisterContract<TCompetencia, TCompetenciaService>(QStringLiteral("ICompetenciaService"), model, leitura);
        TTarvikXDataReflection::RegisterContract<TOrcamento, TOrcamentoService>(QStringLiteral("IOrcamentoService"), model, leitura);
        TTarvikXDataReflection::RegisterContract<TOrgaoOrcamentario, TOrgaoOrcamentarioService>(
            QStringLiteral("IOrgaoOrcamentarioService"), model, todas);
        TTarvikXDataReflection::RegisterContract<TUnidadeOrcamentaria, TUnidadeOrcamentariaService>(
            QStringLiteral("IUnidadeOrcamentariaService"), model, todas);
        TTarvikXDataReflection::RegisterContract<TParametro, TParametroService>(QStringLiteral("IParametroService"), model, leitura);
        TTarvikXDataReflection::RegisterContract<TCredor, TCredorService>(QStringLiteral("ICredorService"), model, leitura);
    });
}

} // namespace Zar
