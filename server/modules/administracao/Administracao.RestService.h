#pragma once
// The level REST service: a new level may not take a grade already in use; ExisteGrau answers
// whether a grade is taken.

#include "Administracao.DataService.h"
#include "Tarvik.XData.Server.Service.h"

namespace Administracao {

class INivelService : public virtual Tarvik::IRestDataService {
public:
    virtual bool ExisteGrau(int32_t Grau) = 0;
};

class TNivelService : public Tarvik::TAbstractRestDataService<TNivel, INivelDataService>, public virtual INivelService {
public:
    // The value is the level's key, whatever the parameter's name: no lookup by grade.
    std::shared_ptr<Tarvik::TEntity> Get(const QVariant &GrauNivel) override;
    // 400 "Grau/Nivel  já cadastrodo, informe outro numero!" when the grade is taken.
    std::shared_ptr<Tarvik::TEntity> Post(const std::shared_ptr<Tarvik::TEntity> &Entity) override;
    bool ExisteGrau(int32_t Grau) override;
};

} // namespace Administracao
