#pragma once
// The REST contracts of the accounting model "Zar": the fiscal years (List and Get; new years
// only through AbrirNovoExercicio), the caller's own working year and month, and the generic
// operations over months, budgets, budget organs and units, the parameters row and creditors.
// The eleven classification code tables have read-only contracts that nothing implements.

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

// List and Get only.
class ICompetenciaService : public virtual Tarvik::IRestDataService {};
class IOrcamentoService : public virtual Tarvik::IRestDataService {};
class IParametroService : public virtual Tarvik::IRestDataService {};
class ICredorService : public virtual Tarvik::IRestDataService {};
// All six generic operations.
class IOrgaoOrcamentarioService : public virtual Tarvik::IRestDataService {};
class IUnidadeOrcamentariaService : public virtual Tarvik::IRestDataService {};

// Registers the classes, data services and contracts of both accounting models.
void RegisterZarContracts();

} // namespace Zar
