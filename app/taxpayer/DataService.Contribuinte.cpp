/*
 * Looks taxpayers up by the digits of their CPF or CNPJ, counts the active ones of a list and
 * removes one in a transaction. The name and id lookups share PrimeiroComCpfCnpj, so both answer
 * for the same taxpayer when a number is stored twice.
 */
#include "DataService.Contribuinte.h"

#include "UFuncoes.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"

using namespace Tarvik;

int32_t TContribuinteService::GetQtdContribuintesAtivos(const TListingSql &ALista)
{
    return CountListingRows(Connection(), ALista,
                            TSqlCondition(QStringLiteral("status = :status_contribuinte_ativo"),
                                          {{QStringLiteral("status_contribuinte_ativo"), TContribuinteService::StatusAtivo}}));
}

bool TContribuinteService::ExisteContribuinte(const QString &ACpfCnpj, int32_t AId)
{
    // The argument is reduced to its digits, so "123.456.789-09" is searched as "12345678909".
    TCriteria<TContribuinte> criteria =
        CreateCountCriteria().Add(TExpression::Eq<&TContribuinte::CpfCnpj>(TFuncoes::getSomenteNumeros(ACpfCnpj)));
    // With AId 0, as for a new taxpayer, nobody is left out.
    if (AId > 0)
        criteria.Add(TExpression::Ne<&TContribuinte::IdContribuinte>(AId));
    return Count(criteria) > 0;
}

std::shared_ptr<TContribuinte> TContribuinteService::PrimeiroComCpfCnpj(const QString &ACpfCnpj)
{
    // Take(1) keeps UniqueResult from meeting two rows, and the order makes the lowest id win.
    return CreateCriteria()
        .Add(TExpression::Eq<&TContribuinte::CpfCnpj>(TFuncoes::getSomenteNumeros(ACpfCnpj)))
        .AddOrder<&TContribuinte::IdContribuinte>()
        .Take(1)
        .UniqueResult();
}

QString TContribuinteService::GetNomeContribuinte(const QString &ACpfCnpj)
{
    const std::shared_ptr<TContribuinte> contribuinte = PrimeiroComCpfCnpj(ACpfCnpj);
    return contribuinte ? contribuinte->Nome : QString();
}

int32_t TContribuinteService::GetIdContribuinte(const QString &ACpfCnpj)
{
    const std::shared_ptr<TContribuinte> contribuinte = PrimeiroComCpfCnpj(ACpfCnpj);
    return contribuinte ? contribuinte->IdContribuinte : 0;
}

void TContribuinteService::DeletarContribuinte(int32_t AIdContribuinte)
{
    const std::shared_ptr<TContribuinte> contribuinte = Find(QVariant(AIdContribuinte));
    if (!contribuinte)
        return;
    StartTransaction();
    try {
        Remove(*contribuinte);
        Commit();
    } catch (...) {
        // Undoes a partial removal before the same exception goes on to the caller.
        Rollback();
        throw;
    }
}
