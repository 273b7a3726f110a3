/*
 * Adds a grade check to the generic level service: Post asks the data service whether the grade is
 * in use before it stores the level.
 */
#include "Administracao.RestService.h"

#include "Tarvik.XData.Http.h"

using namespace Tarvik;

namespace Administracao {

std::shared_ptr<TEntity> TNivelService::Get(const QVariant &GrauNivel)
{
    return TAbstractRestDataService<TNivel, INivelDataService>::Get(GrauNivel);
}

std::shared_ptr<TEntity> TNivelService::Post(const std::shared_ptr<TEntity> &Entity)
{
    const auto nivel = std::dynamic_pointer_cast<TNivel>(Entity);
    // An entity that is not a TNivel casts to null, skips this check and goes on to the inherited
    // Post.
    if (nivel && GetDataService().ExisteGrau(nivel->GrauNivel))
        throw EXDataHttpError(400, QStringLiteral("Grau/Nivel  já cadastrodo, informe outro numero!"));
    return TAbstractRestDataService<TNivel, INivelDataService>::Post(Entity);
}

bool TNivelService::ExisteGrau(int32_t Grau)
{
    // A data service of its own, on the request's object manager.
    return TNivelDataService().ExisteGrau(Grau);
}

} // namespace Administracao
