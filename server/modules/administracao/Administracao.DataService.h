#pragma once
// The level data service: the generic one plus the question whether a grade is taken.

#include "Administracao.Entidades.h"
#include "Tarvik.Persistence.DAO.h"

namespace Administracao {

class INivelDataService : public virtual Tarvik::IDataService<TNivel> {
    TARVIK_INTERFACE(INivelDataService, Tarvik::IDataService<TNivel>, QStringLiteral("Administracao.DataService.INivelDataService"))
public:
    // Adds GrauNivel = Grau to the criteria.
    virtual void FiltrarPorGrau(Tarvik::TCriteria<TNivel> &ACriteria, int32_t Grau) = 0;
    virtual bool ExisteGrau(int32_t Grau) = 0;
};

class TNivelDataService : public Tarvik::TGenericDataService<TNivel>, public virtual INivelDataService {
public:
    using Tarvik::TGenericDataService<TNivel>::TGenericDataService;
    void FiltrarPorGrau(Tarvik::TCriteria<TNivel> &ACriteria, int32_t Grau) override;
    bool ExisteGrau(int32_t Grau) override;
};

} // namespace Administracao
