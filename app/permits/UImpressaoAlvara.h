#pragma once
// The print of a business permit (report frxAlvara of the document data module): the page
// "Alvara", the certificate the business keeps on display, and the page "DAM" with the three
// copies of the permit's DAM, filled and prepared in one call. The emission calls it inside its
// transaction, after the counters grew and the status turned "E", and shows the pages after its
// commit:
//
//   auto impresso = PrepararImpressaoAlvara(dmDocumentos(), idAlvara, opcoes, nomeReceita);
//   commit;
//   TdmDocumentos::Mostrar(impresso);

#include "UDMDocumentos.h"

#include <QString>

#include <memory>

struct TOpcoesImpressaoAlvara {
    bool ImprimirAlvara = true;
    bool ImprimirDam = true;
    bool ViasDamSeparadas = false;
    // The web address of the permit's footer line: the installation's setting
    // (TProductSettings::EnderecoWebRodapeDocumentos, none by default).
    QString EnderecoWebRodape;
};

// Fills frxAlvara for the permit and prepares it. The DAM page's lines come from the permit's DAM
// that is not cancelled (none: the page prints without DAM data). Raises EBusinessException
// "Alvará não encontrado!" when there is no such permit, before anything is prepared.
std::shared_ptr<const Tarvik::TPreparedReport> PrepararImpressaoAlvara(TdmDocumentos &AModulo, int32_t AIdAlvara,
                                                                     const TOpcoesImpressaoAlvara &AOpcoes,
                                                                     const TdmDocumentos::TNomeReceita &ANomeReceita);
