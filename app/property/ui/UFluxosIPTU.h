#pragma once
// The IPTU workspace's and launch viewer's operations up to the services: the permission, the
// refusals the services leave to their screen (closed year, emitted launches), the questions and
// the reason box, in that order; then the batch or launch service, which judges the reason.
// Widget-free: the questions, the reason and the closing messages go through the dialog seam; a
// refusal is an ERecusa. Each answers whether the
// service changed something (the caller reloads then); false also when the user said no or the
// batch or launch is gone.

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

// What the operations read of a batch.
struct TResumoLoteIPTU {
    int32_t IdLote = 0;
    QDate DataExercicio;
    QString Status;
    int32_t QtdEmitido = 0;
    bool Cancelado() const { return Status == QLatin1String("C"); }
};

class TFluxosIPTU {
public:
    static const QString TituloMotivoEmissao;    // "Cancelamento de Emissão de IPTU"
    static const QString TituloMotivoLancamento; // "Cancelamento de Lançamento de IPTU"
    static const QString PerguntaMotivo;         // "Informe o motivo do cancelamento: "
    // The information after the due dates of a batch were taken again.
    static const QString MsgVencimentosAtualizados;

    // Nothing for an unknown batch.
    static std::optional<TResumoLoteIPTU> Lote(int32_t id_lote);
    // The reason box: the text as typed, empty when cancelled.
    // AMaximo: what STATUS_MOTIVO (255) holds after the service's own prefix, if any.
    static QString PedirMotivo(const QString &ATitulo, int AMaximo = 255);
    // Refuses (warning) "O exercício dd/mm/yyyy já está encerrado!" when the year is closed.
    static void RecusarExercicioEncerrado(const QDate &AExercicio);
    // Raises the access error without the key.
    static void VerificarPermissao(const QString &AChave);

    // Refuses "Não existe exercício aberto!", then the permission.
    static void VerificarCriarLote();
    static bool CancelarLote(int32_t id_lote);
    static bool CancelarEmissaoLote(int32_t id_lote);
    static bool CancelarEmissaoLancamento(int32_t id_lote, int32_t id_lancamento);
    static bool CancelarLancamento(int32_t id_lote, int32_t id_lancamento);
    // The permission of a run ("LAN_IPTU_LANC_PROC" or "LAN_IPTU_LANC_EMI") and the closed year
    // (refused): true when its progress dialog may open (false for a cancelled or unknown batch).
    static bool PodeExecutar(const QString &AChave, int32_t id_lote);
    // Yes: the year's due dates into the batch and the closing information; No: the batch's
    // totals recounted, nothing else.
    static bool AtualizarVencimentos(int32_t id_lote);
};
