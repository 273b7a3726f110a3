#pragma once
// The life cycle that service invoices, business permits, occupancy permits and ITBI records
// share: the emission sequence around their DAMs (the screens ask the reason of a cancellation:
// UCicloDocumento.Tela.h). Each document service gives its own steps as hooks; the order, the
// transaction and what survives a failure are decided here once.
//
//   TEmissaoDocumento emissao;
//   emissao.Permissao = "LAN_NF_EMI"; emissao.IdDocumento = id; emissao.TipoDam = TDamTipo::NotaFiscal;
//   emissao.SalvarDAM = [&] { SalvarDAM(id); };  ...
//   EmitirDocumentoComDAM(Connection(), *dams, emissao);

#include "DataService.Interfaces.Arrecadacao.h"
#include "UMotivoCancelamento.h"

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Report.Prepared.h"

#include <QString>

#include <functional>
#include <memory>

struct TEmissaoDocumento {
    QString Permissao;  // the document's emission key, checked before anything changes
    int32_t IdDocumento = 0;
    int32_t TipoDam = 0;
    // Creates the document's DAMs in a transaction of its own; called only when the document has
    // none (in any status).
    std::function<void()> SalvarDAM;
    // Adds one to the document's emission counter.
    std::function<void()> IncrementarQtdEmissoes;
    // Sets the document's status "E".
    std::function<void()> AlterarStatus;
    // Fills and prepares the print-out inside the emission's transaction (it reads the counters
    // already incremented). Null prints nothing.
    std::function<std::shared_ptr<const Tarvik::TPreparedReport>()> PrepararImpressao;
    // True when the status changes before the print-out is filled; the invoice fills first, so
    // that the stored status still tells a first emission from a re-emission.
    bool StatusAntesDaImpressao = false;
};

// The emission: the permission; the DAMs when the document has none (committed on their own, so
// they stay whatever happens next); the Pix charges of the DAMs that need one; then in one
// transaction on AConexao the document's counter, the print counter of its non-cancelled DAMs,
// the status and the filled print-out, so that they become permanent together or not at all; the
// print-out goes to the data module's viewer after the commit, unless it has no page. Any error is raised again after the
// rollback.
// ADams works on AConexao, so its own transactions join the emission's.
void EmitirDocumentoComDAM(const Tarvik::IDBConnectionPtr &AConexao, IDamService &ADams, const TEmissaoDocumento &AEmissao);
