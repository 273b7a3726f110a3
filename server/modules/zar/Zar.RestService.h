#pragma once
// The services of the accounting module: fiscal years and preferences with operations of their
// own; six generic services whose contracts alone decide what they allow.

#include "Tarvik.XData.Server.Service.h"
#include "Zar.DataService.h"
#include "Zar.Entidades.h"
#include "Zar.Interfaces.h"

namespace Zar {

class TExercicioService : public Tarvik::TAbstractRestDataService<TExercicio, IExercicioDataService>,
                          public virtual IExercicioService {
public:
    Tarvik::TCriteria<> List() override;
    std::shared_ptr<Tarvik::TEntity> Get(const QVariant &Id) override;
    // Checks no permission; a year that exists answers 400 with the refusal's text.
    void AbrirNovoExercicio(int32_t Ano) override;
};

// Always the caller's own row: the user id comes from the token, never from the request.
class TUsuarioPreferenciaService : public Tarvik::TAbstractRestDataService<TUsuarioPreferencia>,
                                   public virtual IUsuarioPreferenciaService {
public:
    std::shared_ptr<TUsuarioPreferencia> MinhasPreferencias() override;
    void AlterarCompetencia(int32_t Mes, int32_t Ano) override;
};

class TCompetenciaService : public Tarvik::TAbstractRestDataService<TCompetencia>, public virtual ICompetenciaService {};
class TOrcamentoService : public Tarvik::TAbstractRestDataService<TOrcamento>, public virtual IOrcamentoService {};
class TOrgaoOrcamentarioService : public Tarvik::TAbstractRestDataService<TOrgaoOrcamentario>,
                                  public virtual IOrgaoOrcamentarioService {};
class TUnidadeOrcamentariaService : public Tarvik::TAbstractRestDataService<TUnidadeOrcamentaria>,
                                    public virtual IUnidadeOrcamentariaService {};
class TParametroService : public Tarvik::TAbstractRestDataService<TParametro>, public virtual IParametroService {};
class TCredorService : public Tarvik::TAbstractRestDataService<TCredor>, public virtual ICredorService {};

} // namespace Zar
