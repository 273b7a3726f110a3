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
    comoHttp([&] { GetDataService().AbrirNovoExercicio(Ano); });
}

std::shared_ptr<TUsuarioPreferencia> TUsuarioPreferenciaService::MinhasPreferencias()
{
    return comoHttp([&] {
        const std::shared_ptr<IUsuarioPreferenciaDataService> dataService = std::make_shared<TUsuarioPreferenciaDataService>();
        return dataService->Preferencias(TUserClaimOperation::GetUsuarioId());
    });
}

void TUsuarioPreferenciaService::AlterarCompetencia(int32_t Mes, int32_t Ano)
{
    comoHttp([&] {
        const std::shared_ptr<IUsuarioPreferenciaDataService> dataService = std::make_shared<TUsuarioPreferenciaDataService>();
        dataService->AlterarCompetencia(TUserClaimOperation::GetUsuarioId(), Mes, Ano);
    });
}

namespace {

// A whole number of 32 bits, else 400.
int32_t inteiro(const QJsonObject &AArgs, const QString &name)
{
    const QJsonValue value = AArgs.value(name);
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::trunc(number) || number < -2147483648.0 || number > 2147483647.0)
        throw EXDataHttpError(400, QStringLiteral("O parâmetro %1 deve ser um número inteiro de 32 bits.").arg(name));
    return int32_t(number);
}

} // namespace

void RegisterZarContracts()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterZarEntities();
        RegisterZarDataServices();
        const QString model = QStringLiteral("Zar");
        TTarvikXDataReflection::RegisterContract<TExercicio, TExercicioService>(
            QStringLiteral("IExercicioService"), model,
            EntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get),
            {{QStringLiteral("AbrirNovoExercicio"), QStringLiteral("POST"),
              [](IRestDataService &service, const QJsonObject &args) -> TJsonText {
                  dynamic_cast<IExercicioService &>(service).AbrirNovoExercicio(inteiro(args, QStringLiteral("Ano")));
                  return TJsonText();
              },
              {}}});

        TRestDataContract preferencias;
        preferencias.Name = QStringLiteral("IUsuarioPreferenciaService");
        preferencias.Model = model;
        preferencias.OwnOperationsOnly = true;
        preferencias.EntityClass = typeid(TUsuarioPreferencia);
        preferencias.EntityClassName = QStringLiteral("TUsuarioPreferencia");
        preferencias.ImplementationName = QStringLiteral("TUsuarioPreferenciaService");
        preferencias.Create = [] { return IRestDataServicePtr(std::make_shared<TUsuarioPreferenciaService>()); };
        auto preferenciaService = [](IRestDataService &service) -> IUsuarioPreferenciaService & {
            return dynamic_cast<IUsuarioPreferenciaService &>(service);
        };
        preferencias.Operations = {
            {QStringLiteral("MinhasPreferencias"), QStringLiteral("GET"),
             [preferenciaService](IRestDataService &service, const QJsonObject &) -> TJsonText {
                 const std::shared_ptr<TUsuarioPreferencia> preferencia = preferenciaService(service).MinhasPreferencias();
                 return preferencia ? EntityToJson(*preferencia) : TJsonText();
             },
             {}},
            {QStringLiteral("AlterarCompetencia"), QStringLiteral("POST"),
             [preferenciaService](IRestDataService &service, const QJsonObject &args) -> TJsonText {
                 preferenciaService(service).AlterarCompetencia(inteiro(args, QStringLiteral("Mes")),
                                                                inteiro(args, QStringLiteral("Ano")));
                 return TJsonText();
             },
             {}},
        };
        TTarvikXDataReflection::RegisterContract(std::move(preferencias));
    });
}

} // namespace Zar
