#pragma once
// The REST contracts of the accounting model "Zar": the fiscal years (List and Get; new years
// only through AbrirNovoExercicio) and the caller's own working year and month.

#include "Tarvik.XData.Interfaces.h"
#include "Zar.Entidade.Comum.h"

namespace Zar {

class IExercicioService : public virtual Tarvik::IRestDataService {
public:
    virtual void AbrirNovoExercicio(int32_t Ano) = 0;
};

class IUsuarioPreferenciaService : public virtual Tarvik::IRestDataService {
public:
    // The caller's row, or null (no result).
    virtual std::shared_ptr<TUsuarioPreferencia> MinhasPreferencias() = 0;
    virtual void AlterarCompetencia(int32_t Mes, int32_t Ano) = 0;
};

// Registers the classes, data services and contracts of both accounting models.
void RegisterZarContracts();

} // namespace Zar
