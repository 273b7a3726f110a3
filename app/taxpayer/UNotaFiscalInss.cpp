/*
 * Finds a provider's emitted invoices with INSS in one month, either as a list or as a single
 * total. Both methods start from the same criteria, so the total always covers the invoices that
 * the list would show; a change to the filter belongs in NotasComInss.
 */
#include "UNotaFiscalInss.h"

#include "Tarvik.Persistence.Criteria.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "UFuncoes.h"

using namespace Tarvik;

namespace {

// Emitted invoices of the provider with INSS, issued from the first day of the month to the end
// of its last day.
// An impossible month selects nothing.
std::optional<TCriteria<TNotaFiscal>> NotasComInss(TObjectManager &AManager, int32_t AIdContribuinte, int32_t AAno,
                                                   int32_t AMes)
{
    // QDate takes a month such as 13 without complaint but is then invalid; stopping here keeps an
    // invalid date out of the query.
    const QDate inicio(AAno, AMes, 1);
    if (!inicio.isValid())
        return std::nullopt;
    TCriteria<TNotaFiscal> criteria = AManager.CreateCriteria<TNotaFiscal>();
    // The upper limit is the first day of the next month, itself excluded. For February 2024 the
    // range runs from 1 February up to but not including 1 March, so an invoice of 29 February at
    // 18:30 counts. December rolls over into January of the next year.
    criteria.Add(TExpression::Eq(QStringLiteral("Prestador"), AIdContribuinte) &&
                 TExpression::Eq(QStringLiteral("Status"), QStringLiteral("E")) &&
                 TExpression::IsNotNull(QStringLiteral("InssId")) &&
                 TExpression::Ge(QStringLiteral("DataLancamento"), inicio) &&
                 TExpression::Lt(QStringLiteral("DataLancamento"), inicio.addMonths(1)));
    return criteria;
}

} // namespace

std::vector<std::shared_ptr<TNotaFiscal>> TNotaFiscalInss::GetNotasComInss(TObjectManager &AManager,
                                                                          int32_t AIdContribuinte, int32_t AAno,
                                                                          int32_t AMes)
{
    auto criteria = NotasComInss(AManager, AIdContribuinte, AAno, AMes);
    if (!criteria)
        return {};
    return criteria->AddOrder(QStringLiteral("CodigoAutomatico")).List();
}

double TNotaFiscalInss::GetTotalContribuicaoInss(TObjectManager &AManager, int32_t AIdContribuinte, int32_t AAno,
                                                 int32_t AMes)
{
    auto criteria = NotasComInss(AManager, AIdContribuinte, AAno, AMes);
    if (!criteria)
        return 0;
    // The database does the sum. Over no rows SUM gives null, which becomes 0 here.
    const QVariant total = criteria->Select(TProjection::Sum(QStringLiteral("InssValor"))).UniqueValue();
    return total.isNull() ? 0 : TFuncoes::ArredondarValor(total.toDouble(), 2);
}
