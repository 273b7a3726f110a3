#pragma once
// The occupancy permit data service: the permit's number (the sequence TB_HABITE_PK, moved from
// the municipal parameters form), the status counts of a permit list, and the permit's life after
// the registry form saved it: the emission, with the print options its screen asked for, and its
// DAM of type 6 (UCicloDocumento.h) and the cancellation. Every query runs bound, on the connection of the
// service's data-access object; the DAM service it uses works on the same connection, so its
// writes join the service's open transaction.

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Documentos.h"

#include "UServicoDocumento.h"

#include "Tarvik.Report.Prepared.h"

class THabiteService : public TServicoDocumento<THabite, IHabiteService, &THabite::QtdImpressao> {
public:
    explicit THabiteService(std::shared_ptr<Tarvik::IDAO<THabite>> ADAO = nullptr);

    static const QString SequenciaHabite;        // "TB_HABITE_PK"
    static const QString PermissaoEmitirHabite;  // "LAN_HABITE_EMI"
    static const QString HabiteNaoEncontradoMsg;
    static const QString HabiteComDamPagoMsg;
    // The print template; the emission prints only when the program carries it.
    static const QString RelatorioHabite;

    // ---- Numbering ----
    // The sequence's current value, not advanced: the last number drawn (or set).
    int32_t getIdAtual() override;
    // Restarts the sequence at prox_numero: the next permit saved gets prox_numero + 1.
    void setIdAtual(int32_t prox_numero) override;
    // prox_numero ≥ 1 and above the highest permit number.
    bool ProxNumeroValido(int32_t prox_numero) override;

    // ---- Status counts of a listing (whose statement exposes the STATUS column) ----
    int32_t getQtdHabitesEmitidos(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdHabitesLancados(const Tarvik::TListingSql &ALista) override;
    int32_t getQtdHabitesCancelados(const Tarvik::TListingSql &ALista) override;

    // ---- Emission ----
    // The DAM when the permit has none (any status), its Pix charge, then the counters, the
    // print-out and the status "E" in one transaction; the preview after the commit.
    void EmitirHabite(int32_t _id_habite, bool _imprimir_habite, bool _imprimir_dam, bool _vias_dam_separadas) override;
    // The permit's DAM of type 6 from its revenue slots, in a transaction of its own; written even
    // without revenue lines. Nothing for an id that no permit has.
    void SalvarDAM(int32_t _id_habite) override;

    // ---- Cancellation ----
    // Refused (ERecusa) for a reason the rule does not accept (ValidarMotivoCancelamento, error) or
    // when a DAM of the permit is paid (HabiteComDamPagoMsg, information); otherwise the permit's
    // unpaid DAMs and the permit are cancelled together, the reason stored as typed.
    void CancelarHabite(int32_t _id_habite, const QString &AMotivo) override;

protected:
    // Fills and prepares the permit's print-out in the document data module; runs inside the
    // emission's transaction. Null when the program carries no template.
    virtual std::shared_ptr<const Tarvik::TPreparedReport> PrepararImpressao(int32_t AIdHabite, bool AImprimirHabite,
                                                                           bool AImprimirDam, bool AViasSeparadas);
};
