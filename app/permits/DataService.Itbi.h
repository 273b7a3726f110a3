#pragma once
// The ITBI data service: the record's life after the registry form saved it. The emission, with
// the print options its screen asked for, and its DAM of type 4 (UCicloDocumento.h: the DAM when the ITBI has none, its Pix
// charge, then the counters, the filled print-out, the owner change and the status "E" in one
// transaction), the cancellation that gives the property back, and the status counts of an ITBI
// list. Every query runs bound on the connection of the service's data-access object; the DAM
// and property services it uses work on the same connection, so their writes join the service's
// open transaction.
//
// The property changes owner once, when the ITBI goes from "L" to "E": a re-emission (also the
// DAM workspace's "Emitir DAM") only reprints and counts. The versions written by the emission and
// the cancellation start from the property's current version, so registry edits made since the
// ITBI was saved stay.

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Documentos.h"
#include "DataService.Interfaces.Imovel.h"

#include "UImpressaoITBI.h"
#include "UServicoDocumento.h"

class TItbiService : public TServicoDocumento<TItbi, IItbiService, &TItbi::QtdImpressao> {
public:
    explicit TItbiService(std::shared_ptr<Tarvik::IDAO<TItbi>> ADAO = nullptr);

    static const QString PermissaoEmitirItbi;        // "LAN_ITBI_EMI"
    static const QString ItbiNaoEncontradoMsg;       // "ITBI não encontrado!"
    static const QString ItbiComDamPagoMsg;          // the paid-DAM refusal of a cancellation
    static const QString BaseCalculoNaoInformadaMsg; // "Base de cálculo do ITBI não informada!"

    // ---- Emission ----
    // Permission; the DAM when the ITBI has none, committed on its own (an ITBI without
    // BaseCalculo is refused there, before anything is written); its Pix charge; then in one
    // transaction the ITBI's and the DAM's print counters, the print-out (read with the new
    // counters and the status before this emission), on the first emission ("L") the owner change
    // to the acquirer, and the status "E"; the preview after the commit.
    void EmitirITBI(int32_t _id_itbi, bool _imprimir_itbi, bool _imprimir_dam, bool _vias_dam_separadas) override;
    // The ITBI's DAM of type 4 in a transaction of its own (UDamDocumento.h): slots by position,
    // the property's code, a single instalment. Nothing for an id that no ITBI has;
    // EBusinessException BaseCalculoNaoInformadaMsg, before any write, without BaseCalculo.
    void SalvarDAM(int32_t _id_itbi) override;

    // ---- Cancellation ----
    // Refused (ERecusa, information) for a reason the rule does not accept
    // (ValidarMotivoCancelamento) or when a DAM of the ITBI is paid. Otherwise, in one transaction:
    // the ITBI's unpaid DAMs cancelled, a new version of the property (of the code of _id_imovel,
    // copied from its current version) owned by _id_proprietario with its history row "ITBI
    // cancelado. …", and the ITBI "C" with the reason as typed and the server's date.
    void CancelarITBI(int32_t _id_itbi, int32_t _id_imovel, int32_t _id_proprietario, const QString &AMotivo) override;

    // ---- Status counts of a listing (whose statement exposes the STATUS column) ----
    int32_t getQtdITBIsEmitidos(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdITBIsLancados(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdITBIsCancelados(const Tarvik::TListingSql &ALista) override;

protected:
    // Fills and prepares the ITBI's print-out in the document data module; runs inside the
    // emission's transaction.
    virtual std::shared_ptr<const Tarvik::TPreparedReport> PrepararImpressao(int32_t AIdItbi,
                                                                           const TOpcoesImpressaoITBI &AOpcoes);
    // The property service on this service's connection.
    std::shared_ptr<IImovelService> ImovelService();

private:
    // Inside the emission's transaction: the owner change when the stored status is "L", then "E".
    void ConcluirEmissao(int32_t AIdItbi);
};
