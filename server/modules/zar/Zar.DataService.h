#pragma once
// The rules of fiscal years and of each user's working year and month, on the object manager of
// the request (or job) running on the thread.

#include "Tarvik.Persistence.DAO.h"
#include "Zar.Entidade.Comum.h"

namespace Zar {

class IUsuarioPreferenciaDataService : public virtual Tarvik::IDataService<TUsuarioPreferencia> {
    TARVIK_INTERFACE(IUsuarioPreferenciaDataService, Tarvik::IDataService<TUsuarioPreferencia>,
                     QStringLiteral("Zar.DataService.IUsuarioPreferenciaDataService"))
public:
    // The user's row, or null.
    virtual std::shared_ptr<TUsuarioPreferencia> Preferencias(const QString &UsuarioId) = 0;
    // Stores the year and month (not checked) as the user's row, made or overwritten.
    virtual void AlterarCompetencia(const QString &UsuarioId, int32_t Mes, int32_t Ano) = 0;
};

class IExercicioDataService : public virtual Tarvik::IDataService<TExercicio> {
    TARVIK_INTERFACE(IExercicioDataService, Tarvik::IDataService<TExercicio>, QStringLiteral("Zar.DataService.IExercicioDataService"))
public:
    // The year, open, with its twelve open months, in one transaction. EBusinessException
    // "Exercício %d já existe." when the year is there.
    virtual void AbrirNovoExercicio(int32_t Ano) = 0;
    virtual bool ExisteExercicio(int32_t Ano) = 0;
    virtual std::shared_ptr<TExercicio> FindByAno(int32_t Ano) = 0;
};

class TUsuarioPreferenciaDataService : public Tarvik::TGenericDataService<TUsuarioPreferencia>,
                                       public virtual IUsuarioPreferenciaDataService {
public:
    using Tarvik::TGenericDataService<TUsuarioPreferencia>::TGenericDataService;
    std::shared_ptr<TUsuarioPreferencia> Preferencias(const QString &UsuarioId) override;
    // A failure rolls back and is raised: the caller must not take it for a stored choice.
    void AlterarCompetencia(const QString &UsuarioId, int32_t Mes, int32_t Ano) override;
};

class TExercicioDataService : public Tarvik::TGenericDataService<TExercicio>, public virtual IExercicioDataService {
public:
    using Tarvik::TGenericDataService<TExercicio>::TGenericDataService;
    void AbrirNovoExercicio(int32_t Ano) override;
    bool ExisteExercicio(int32_t Ano) override;
    std::shared_ptr<TExercicio> FindByAno(int32_t Ano) override;
};

// Registers both implementations in the class registry.
void RegisterZarDataServices();

} // namespace Zar
