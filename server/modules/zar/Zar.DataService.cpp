/*
 * Reads and writes fiscal years and each user's working year and month through the data service
 * each class inherits. The lookups query directly, while both writing methods hand their steps to
 * emTransacao, so a failure midway leaves nothing half stored and reaches the caller.
 * RegisterZarDataServices ties the implementations to their interfaces in the class registry.
 */
#include "Zar.DataService.h"

#include "Tarvik.Core.ClassRegistry.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Criteria.h"

#include <mutex>

using namespace Tarvik;

namespace Zar {

namespace {

// Runs the work in a transaction of the data service; rolls back and raises again on failure.
template <class S, class F> void emTransacao(S &service, F &&work)
{
    // Outside the try: if the start itself fails, there is no transaction to roll back.
    service.StartTransaction();
    try {
        work();
        // Inside the try, so a failing commit is rolled back and raised too.
        service.Commit();
    } catch (...) {
        service.Rollback();
        throw;
    }
}

} // namespace

std::shared_ptr<TUsuarioPreferencia> TUsuarioPreferenciaDataService::Preferencias(const QString &UsuarioId)
{
    return Find(QVariant(UsuarioId));
}

void TUsuarioPreferenciaDataService::AlterarCompetencia(const QString &UsuarioId, int32_t Mes, int32_t Ano)
{
    TUsuarioPreferencia preferencia;
    preferencia.Id = UsuarioId;
    // The month comes first in the parameters: (id, 3, 2024) stores year 2024 and month 3.
    preferencia.ExercicioAtual = Ano;
    preferencia.CompetenciaAtual = Mes;
    emTransacao(*this, [&] {
        Replicate(preferencia);
        // Flushed within the work, so an error raised here still leads to the rollback.
        Flush();
    });
}

bool TExercicioDataService::ExisteExercicio(int32_t Ano)
{
    return Count(CreateCriteria().Add(TExpression::Eq<&TExercicio::Ano>(Ano))) > 0;
}

std::shared_ptr<TExercicio> TExercicioDataService::FindByAno(int32_t Ano)
{
    return CreateCriteria().Add(TExpression::Eq<&TExercicio::Ano>(Ano)).UniqueResult();
}

void TExercicioDataService::AbrirNovoExercicio(int32_t Ano)
{
    // Checked before the transaction; a year opened meanwhile is refused by the unique ANO.
    if (ExisteExercicio(Ano))
        throw EBusinessException(QStringLiteral("Exercício %1 já existe.").arg(Ano));
    emTransacao(*this, [&] {
        auto exercicio = std::make_shared<TExercicio>();
        exercicio->Ano = Ano;
        exercicio->Encerrado = false;
        // The year goes first because each month refers to it; one failing month undoes the year
        // as well.
        Save(exercicio);
        for (int32_t mes = 1; mes <= 12; ++mes) {
            auto competencia = std::make_shared<TCompetencia>();
            competencia->Exercicio = exercicio;
            competencia->Mes = mes;
            competencia->Encerrado = false;
            Save(competencia);
        }
    });
}

void RegisterZarDataServices()
{
    static std::once_flag registered;
    // Repeated or concurrent calls register once; if the registration throws, the next call tries
    // again.
    std::call_once(registered, [] {
        TClassRegistry::Register<TExercicioDataService>(QStringLiteral("Zar.DataService.TExercicioDataService"))
            .Implements<IExercicioDataService>();
        TClassRegistry::Register<TUsuarioPreferenciaDataService>(QStringLiteral("Zar.DataService.TUsuarioPreferenciaDataService"))
            .Implements<IUsuarioPreferenciaDataService>();
    });
}

} // namespace Zar
