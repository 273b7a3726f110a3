#pragma once
// The print of an occupancy permit (report frxHabite of the document data module): the page
// "Habite", the permit itself, and the page "DAM" with the three copies of the permit's DAM,
// filled and prepared in one call. The emission calls it inside its transaction and shows the
// pages after its commit.

#include "UDMDocumentos.h"

#include <QString>

#include <memory>

struct TOpcoesImpressaoHabite {
    bool ImprimirHabite = true;
    bool ImprimirDam = true;
    bool ViasDamSeparadas = false;
    // The right-aligned caption of the permit's foot: the installation's setting
    // (TProductSettings::RodapeHabite, none by default).
    QString Rodape;
};

// Fills frxHabite for the permit and prepares it. The texts of the parameters and the permit's
// description of the work ("Especificação") and observation (text blobs) are set from here; the DAM page's lines come from the
// permit's DAM that is not cancelled (none: the page prints without DAM data). Raises
// EBusinessException "Habite-se não encontrado!" when there is no such permit, before anything is
// prepared.
std::shared_ptr<const Tarvik::TPreparedReport> PrepararImpressaoHabite(TdmDocumentos &AModulo, int32_t AIdHabite,
                                                                     const TOpcoesImpressaoHabite &AOpcoes,
                                                                     const TdmDocumentos::TNomeReceita &ANomeReceita);
