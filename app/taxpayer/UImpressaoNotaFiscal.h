#pragma once
// The print of a service invoice (report frxNotaFiscal of the document data module): the invoice,
// the payment order that a public-body taker fills and pays, and the copies of the invoice's
// DAMs, filled and prepared in one call. The emission calls it inside its transaction, after the
// emission counters grew and before the status turns "E" (the stored status tells a re-emission),
// and shows the pages after its commit; a failure leaves nothing prepared:
//
//   auto impresso = PrepararImpressaoNotaFiscal(dmDocumentos(), idNota, opcoes, nomeReceita);
//   commit;
//   TdmDocumentos::Mostrar(impresso);

#include "UDMDocumentos.h"

#include <QString>

#include <memory>

struct TOpcoesImpressaoNotaFiscal {
    bool ImprimirNota = true;
    bool ImprimirOp = true; // printed only when the taker is a public body
    bool ImprimirDam = true;
    bool ViasDamSeparadas = false;
    // The receipt type chosen for this print-out; it counts only for an invoice already emitted,
    // the first emission prints the stored one.
    QString TipoRecibo;
    // The web address of the footer lines: the installation's setting
    // (TProductSettings::EnderecoWebRodapeDocumentos, none by default).
    QString EnderecoWebRodape;
};

// The receipt sentence of the payment order, on the net value for any receipt type but "B", on
// the gross value for "B". ANomeTomador and AUfTomador are the taker's name and state code.
QString TextoReciboNotaFiscal(const QString &ATipoRecibo, const QString &ANomeTomador, const QString &AUfTomador,
                              double AValorLiquido, double AValorBruto);

// Fills frxNotaFiscal for the invoice and prepares it. Raises EBusinessException
// "Nota fiscal não encontrada!" when the invoice (with its provider, service and taker) is not
// there, before anything is prepared.
std::shared_ptr<const Tarvik::TPreparedReport> PrepararImpressaoNotaFiscal(TdmDocumentos &AModulo, int32_t AIdNota,
                                                                         const TOpcoesImpressaoNotaFiscal &AOpcoes,
                                                                         const TdmDocumentos::TNomeReceita &ANomeReceita);
