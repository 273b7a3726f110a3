#pragma once
// The query options of entity sets and of the generic List: $top, $skip, $orderby and $filter,
// turned into a criteria over mapped columns only (secret ones excluded), values always bound.
// $filter knows eq ne gt ge lt le, and or not, parentheses, and the literals 'text' (a quote
// doubled inside), numbers, true, false, null, dates (2025-01-02) and date-times
// (2025-01-02T10:00:00). Anything else is refused with 400.

#include "Tarvik.Persistence.Criteria.h"
#include "Tarvik.XData.Http.h"

namespace Tarvik {

// The largest page an entity set or List answers.
constexpr int MaxPageSize = 1000;

// The condition of a $filter text over the descriptor's columns; 400 when it does not read.
TCondition ParseFilter(const TEntityDescriptor &descriptor, const QString &filter);

// Applies the request's $filter, $orderby (else the key), $skip and $top (at most MaxPageSize,
// which is also the default) to the criteria.
void ApplyQueryOptions(TCriteria<> &criteria, const THttpRequest &request);

} // namespace Tarvik
