/*
 * Publishes the administration entities as REST contracts with the full set of entity permissions.
 * Four of them use the generic data service; levels have their own service, which adds the
 * ExisteGrau operation. The argument of that operation is checked by grauArgument before it
 * reaches the service.
 */
#include "Administracao.Interfaces.h"

#include "Administracao.RestService.h"
#include "Tarvik.Core.ClassRegistry.h"
#include "Tarvik.XData.Http.h"

#include <cmath>

using namespace Tarvik;

namespace Administracao {

namespace {

const QString Model = QStringLiteral("Administracao");

template <class E> void registerGeneric(const QString &name)
{
    TTarvikXDataReflection::RegisterContract<E, TAbstractRestDataService<E>>(name, Model,
                                                                            EntitySetPermissions(EntitySetPermissionsAll()));
}

int32_t grauArgument(const QJsonObject &AArgs)
{
    const QJsonValue value = AArgs.value(QStringLiteral("Grau"));
    const double number = value.toDouble();
    if (!value.isDouble() || number != std::trunc(number) || number < -2147483648.0 || number > 2147483647.0)
        throw EXDataHttpError(400, QStringLiteral("O parâmetro Grau deve ser um número inteiro."));
    return int32_t(number);
}

} // namespace

void RegisterAdministracaoContracts()
{
    TClassRegistry::Register<TNivelDataService>(QStringLiteral("Administracao.DataService.TNivelDataService"))
        .Implements<INivelDataService>();
    TTarvikXDataReflection::RegisterContract<TNivel, TNivelService>(
        QStringLiteral("INivelService"), Model, EntitySetPermissions(EntitySetPermissionsAll()),
        {{QStringLiteral("ExisteGrau"), QStringLiteral("POST"),
          [](IRestDataService &service, const QJsonObject &args) -> TJsonText {
              // The handler receives the general interface; the cast succeeds because this
              // contract is registered with TNivelService, and a service without INivelService
              // would raise std::bad_cast.
              return QJsonValue(dynamic_cast<INivelService &>(service).ExisteGrau(grauArgument(args)));
          },
          {}}});
    registerGeneric<TUnidadeAdministrativa>(QStringLiteral("IUnidadeAdministrativaService"));
    registerGeneric<TResponsavel>(QStringLiteral("IResponsavelService"));
    registerGeneric<TTipoLegislacao>(QStringLiteral("ITipoLegislacaoService"));
    registerGeneric<TLegislacao>(QStringLiteral("ILegislacaoService"));
}

} // namespace Administracao
