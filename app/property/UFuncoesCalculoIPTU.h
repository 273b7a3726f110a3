#pragma once
// The IPTU functions of a fiscal year that need no calculation context.

#include <QString>

#include <cstdint>

class TFuncoesCalculoIPTU {
public:
    // The default formula of a kind ("VVT", "VVE", "VVI", "IPTU", "TCL", "TCC", "TIP", "TLP", any
    // case) followed by CR LF; empty text for any other kind.
    static QString getFormulaPadrao(const QString &tipo_formula);

    // Forwards to the batch and launch services resolved from the container
    // (UFuncoesCalculoIPTU.Lote.cpp): the same arguments, the service's answer.
    static bool LotePossuiLancamentosEmitidos(int32_t id_lote);
    static bool AtualizarVencimentoLote(int32_t id_lote);
    static bool CancelarLote(int32_t id_lote, const QString &AMotivo);
    static bool CancelarEmissao(int32_t id_lote, const QString &AMotivo);
    static bool CancelarEmissao(int32_t id_lote, int32_t id_lancamento, const QString &AMotivo);
    static void ExecuteProcedureIptuLoteProcessa(int32_t AIdLote);
    // CancelarEmissao of one launch, its answer dropped.
    static void CancelarEmissaoLancamento(int32_t id_lote, int32_t id_lancamento, const QString &AMotivo);
    // The launch service's CancelarLancamento of id_lancamento alone.
    static void CancelarLancamento(int32_t id_lote, int32_t id_lancamento, const QString &AMotivo);
};
