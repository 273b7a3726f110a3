#pragma once
// The print of an ITBI (report frxITBI of the document data module): the page "ITBI", the
// declaration form, and the page "DAM" with the three copies of the ITBI's DAM, filled and
// prepared in one call. The emission calls it inside its transaction, after the counters grew and
// before the status turns "E", and shows the pages after its commit:
//
//   auto impresso = PrepararImpressaoITBI(dmDocumentos(), idItbi, opcoes, nomeReceita);
//   commit;
//   TdmDocumentos::Mostrar(impresso);

#include "UDMDocumentos.h"

#include <QString>

#include <memory>

struct TOpcoesImpressaoITBI {
    bool ImprimirItbi = true;
    bool ImprimirDam = true;
    bool ViasDamSeparadas = false;
};

inline const QString RelatorioITBI = QStringLiteral("frxITBI");

// Fills frxITBI for the ITBI and prepares it. The DAM page's copies (TdmDocumentos::PreencherViasDam)
// come from the ITBI's DAM that is not cancelled (none: the page prints without DAM data).
// Raises EBusinessException "ITBI não encontrado!" when the declaration's query finds no row,
// before anything is prepared.
std::shared_ptr<const Tarvik::TPreparedReport> PrepararImpressaoITBI(TdmDocumentos &AModulo, int32_t AIdItbi,
                                                                   const TOpcoesImpressaoITBI &AOpcoes,
                                                                   const TdmDocumentos::TNomeReceita &ANomeReceita);
