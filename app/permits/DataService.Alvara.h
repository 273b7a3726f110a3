#pragma once
// The business permit data service: the permit's life after the registry form saved it. The
// emission, with the print options its screen asked for, and its DAM (UCicloDocumento.h: the DAM
// when the permit has none, its Pix charge, then the counters, the status "E" and the filled
// print-out in one transaction),
// the cancellation with its DAM, and the status counts of a permit list. Every query runs bound on
// the connection of the service's data-access object; the DAM service it uses works on the same
// connection, so its writes join the service's open transaction.

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Documentos.h"

#include "UImpressaoAlvara.h"
#include "UServicoDocumento.h"

// Refusal to cancel a permit whose DAM is paid.
inline constexpr char16_t AlvaraComDamPagoMsg[] = u"Não é possível cancelar este Alvará pois o DAM referente já foi pago!";

class TAlvaraService : public TServicoDocumento<TAlvara, IAlvaraService, &TAlvara::QtdImpressao> {
public:
    explicit TAlvaraService(std::shared_ptr<Tarvik::IDAO<TAlvara>> ADAO = nullptr);

    // Refusal of an operation on a permit id that no permit has.
    static const QString AlvaraNaoEncontradoMsg;

    // The emission's permission key, "LAN_ALV_EMI".
    static const QString PermissaoEmitirAlvara;
    // Permission; the DAM when the permit has none (in any status), committed on its own; its Pix
    // charge; then in one transaction the permit's and the DAM's print counters, the status "E"
    // and the print-out; the preview after the commit. Whatever the permit's status.
    void EmitirAlvara(int32_t _id_alvara, bool _imprimir_alvara, bool _imprimir_dam, bool _vias_dam_separadas) override;
    // The permit's DAM of type 2 in a transaction of its own (UDamDocumento.h); nothing for an id
    // that no permit has.
    void SalvarDAM(int32_t _id_alvara) override;
    // Cancels the permit and its unpaid DAMs for the reason, stored as typed with the server's
    // date, in one transaction. Refused (ERecusa, error) for a reason the rule does not accept
    // (ValidarMotivoCancelamento), and with the information AlvaraComDamPagoMsg when a DAM of the
    // permit is paid.
    void CancelarAlvara(int32_t _id_alvara, const QString &AMotivo) override;
    // Rows of the listing (whose statement exposes the STATUS column) with that status.
    int32_t getQtdAlvarasEmitidos(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdAlvarasLancados(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdAlvarasCancelados(const Tarvik::TListingSql &ALista) override;

protected:
    // Fills and prepares the permit's print-out in the document data module; runs inside the
    // emission's transaction.
    virtual std::shared_ptr<const Tarvik::TPreparedReport> PrepararImpressao(int32_t AIdAlvara,
                                                                           const TOpcoesImpressaoAlvara &AOpcoes);
};
