#pragma once
// The collection agreement a DAM's bar code follows, read through a data-access object with its
// bank and the municipality's CNPJ into what the bar code reads (UFuncoesCodigoBarra.h).

#include "UFuncoesCodigoBarra.h"

#include "Entidades.Klv.h"
#include "Tarvik.Persistence.Interfaces.h"

#include <optional>

class TConvenioDam {
public:
    // The DAM's own agreement, else the agreement of the first of its revenue lines 1 to 5 whose
    // revenue code has one; 0 when none has.
    static int32_t IdConvenio(Tarvik::IDAO<> &ADAO, const TDam &ADam);
    // The agreement's fields for the bar code; nothing when the DAM has no agreement or its id
    // names none.
    static std::optional<TConvenioCodigoBarra> Carregar(Tarvik::IDAO<> &ADAO, const TDam &ADam);
};
