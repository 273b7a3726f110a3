#pragma once
// The INSS already withheld from a provider in a month: what the invoice's tax calculation caps
// the month's INSS with. The invoice service answers its two operations from here.

#include "Entidades.Klv.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Tarvik {
class TObjectManager;
}

class TNotaFiscalInss {
public:
    // The provider's emitted invoices ("E") with an INSS line, issued in the month; by number.
    static std::vector<std::shared_ptr<TNotaFiscal>> GetNotasComInss(Tarvik::TObjectManager &AManager,
                                                                     int32_t AIdContribuinte, int32_t AAno,
                                                                     int32_t AMes);
    // The sum of their INSS, rounded to cents; 0 when there is none.
    static double GetTotalContribuicaoInss(Tarvik::TObjectManager &AManager, int32_t AIdContribuinte, int32_t AAno,
                                           int32_t AMes);
};
