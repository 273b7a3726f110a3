#pragma once
// The IPTU emission run over a batch (or one of its launches): for every launch in "P", in one
// transaction, the DAMs of its single quota and instalments with their bar codes and typeable
// lines, and the launch marked emitted ("E"). The skeleton (thread, connection, events, cancel,
// totals) is the calculation run's (UProcessadorIPTU).

#include "UProcessadorIPTU.h"

class TDamService;

class TEmissorIPTU : public TExecucaoLoteIPTU {
public:
    explicit TEmissorIPTU(int32_t id_lote, int32_t id_lancamento = 0, QObject *parent = nullptr);
    ~TEmissorIPTU() override;

    // The run on the calling thread (run() calls it on the worker).
    void Emitir() { Executar(); }

    // What each revenue line of a launch charges: the single quota (discounted), the first
    // instalment (which absorbs the cents the truncation of the others leaves) and every other
    // instalment. An exempt line charges 0; with no instalments only the single quota is set.
    struct TValoresLinha {
        double CotaUnica = 0;
        double PrimeiraParcela = 0;
        double Parcela = 0;
    };
    static TValoresLinha ValoresDaLinha(double valor, bool isento, int32_t parcelas, double desconto);

protected:
    void InicializarExecucao() override;
    QString StatusListado() const override;
    void ValidarParametros() override;
    bool Tratar(const TIptuLancamento &lancamento) const override;
    QString TextoProgresso() const override;
    void TratarLancamento(TIptuLancamento &lancamento) override;
    void LancamentoConcluido(const TIptuLancamento &lancamento) override;
    void LiberarExecucao() override { FDamService.reset(); }

private:
    void GerarDAMs(const TIptuLancamento &lancamento);
    // Still "P", the launch's row locked for this transaction: another run cannot emit it too.
    void ReservarLancamento(const TIptuLancamento &lancamento);

    std::shared_ptr<TDamService> FDamService;
};
