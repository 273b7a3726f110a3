#pragma once
// The one DAM of a document of the permits area (business permit, occupancy permit, ITBI): a
// single instalment of the document's whole total, its revenue slots copied by position, the
// agreement of its first revenue that has one, then the bar code and the typeable line, written
// in one transaction of its own on the DAO's connection.

#include "Entidades.Klv.h"

#include "Tarvik.Persistence.Interfaces.h"

#include <QDate>
#include <QVariant>

#include <optional>

struct TDocumentoDam {
    int32_t TipoDam = 0;
    int32_t IdDocumento = 0;
    QDate DataLancamento;
    QDate DataVencimento;
    QVariant IdContribuinte; // null: the DAM names no taxpayer
    std::optional<int32_t> CodigoImovel; // the property the document is about, when it is about one
    std::optional<double> BaseCalculo;
    std::optional<double> ValorTotal;
    const TLinhasReceita *Linhas = nullptr;
};

// Writes the DAM (whatever its total and lines, also 0 and none) and returns it; rolls back and
// raises again on an error.
std::shared_ptr<TDam> SalvarDamDocumento(Tarvik::IDAO<TDam> &ADAO, const TDocumentoDam &ADocumento);
