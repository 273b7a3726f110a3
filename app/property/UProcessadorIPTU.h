#pragma once
// The IPTU runs over a batch (or one of its launches): a worker thread with a connection of its
// own, one transaction per launch, the batch's totals refreshed at the end. The calculation run
// is here; the emission run (UEmissorIPTU) shares the skeleton. Every step is reported through
// one callback; NaThreadDe hands the events to a receiver's thread and waits for it (a dialog),
// tests pass a plain sink.

#include "Entidades.Klv.h"
#include "UFormulaIPTU.h"

#include "Tarvik.Persistence.DAO.h"

#include <QThread>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class IImovelService;

enum class TProcessadorTipoMensagem {
    pmProcessamentoIniciado = 0,
    pmProcessamentoFinalizado = 1,
    pmProcessamentoCancelado = 2,
    pmProcessandoLancamento = 3,
    pmValidado = 4,
    pmErroParametro = 5,
    pmErroLancamento = 6,
};

// tipo, position of the launch in the run (1-based) or 0, text, the launch (valid during the
// call only) or null, number of launches or 0.
using TProcIPTUNotify = std::function<void(TProcessadorTipoMensagem tipo, int32_t lancamento_atual,
                                           const QString &mensagem, const TIptuLancamento *lancamento,
                                           int32_t total_lancamentos)>;

// A callback that runs ANotify on the receiver's thread, queued: the worker never waits for the
// receiver (whose thread may be waiting for the worker), the launch passes as a copy, and events
// sent after the receiver is destroyed are dropped.
TProcIPTUNotify NaThreadDe(QObject *receptor, TProcIPTUNotify ANotify);

// What both IPTU runs of a batch share: the worker thread with a connection of its own (its
// statements prepared once for the run), the batch and parameters loaded there, the events
// (counted by NotificationInterceptor), the cancel flag and the thread's interruption read after
// each launch, the launch ids read first, one transaction per launch that also reads the launch
// (a launch that fails for a reason not its own rolls back and stops the run) and the batch's
// totals refreshed at the end. Destroying a run that is working interrupts it and waits for its
// current launch.
class TExecucaoLoteIPTU : public QThread {
public:
    ~TExecucaoLoteIPTU() override;

    void setNotifyProc(TProcIPTUNotify ANotify) { FProcIPTUNotify = std::move(ANotify); }
    // The launch being worked on is finished and committed; the next is not started.
    void Cancelar() { FProcessando = false; }
    int32_t ContadorErrosGeral() const { return FContadorErrosGeral; }

protected:
    TExecucaoLoteIPTU(int32_t id_lote, int32_t id_lancamento, QObject *parent);

    // The whole run on the calling thread.
    void Executar();
    void run() override { Executar(); }

    // Set-up of the run itself, after the batch and both parameter rows are loaded.
    virtual void InicializarExecucao() {}
    // The status a launch must have to be listed (empty: every launch of the batch).
    virtual QString StatusListado() const { return QString(); }
    // Between event 0 and the parameter checks.
    virtual void AntesDaValidacao(int32_t /*total*/) {}
    virtual void ValidarParametros() = 0;
    // Whether a listed launch is worked on; the others are passed over without an event.
    virtual bool Tratar(const TIptuLancamento &lancamento) const = 0;
    // "Processando lançamento " or "Emitindo lançamento ", followed by the id.
    virtual QString TextoProgresso() const = 0;
    // The launch's work, inside its transaction; an exception rolls it back and stops the run.
    virtual void TratarLancamento(TIptuLancamento &lancamento) = 0;
    // After the launch's commit.
    virtual void LancamentoConcluido(const TIptuLancamento & /*lancamento*/) {}
    // The event 6 the run loop sends for a launch that failed.
    virtual QString TextoFalhaLancamento(int32_t /*id*/, const QString &erro) const { return erro; }
    // Drops what the run holds on its connection (data access, caches) at its end.
    virtual void LiberarExecucao() {}
    // Cancelled, or the thread asked to stop.
    bool Interrompida() const;
    // Asks the worker to stop after its current launch and waits for it: every destructor calls
    // it first, before the run's own members go.
    void Parar();

    void NotificationInterceptor(TProcessadorTipoMensagem tipo, int32_t lancamento_atual, const QString &mensagem,
                                 const TIptuLancamento *lancamento, int32_t total_lancamentos);
    void ErroParametro(const QString &texto);
    // The five revenue ids of the municipality parameters, one event 5 for each one missing.
    void ValidarReceitas();
    // The instalments of a launch value by the fiscal year's rules (loaded on first use).
    int32_t getQtdParcelas(double valor);
    QDateTime DataHoraDoServidor();
    // IPTU and the four fees of a launch, exemptions not applied.
    static double SomaDosValores(const TIptuLancamento &lancamento);

    std::shared_ptr<Tarvik::TGenericDAO<>> FDAO;
    std::shared_ptr<Tarvik::TGenericDAO<TIptuLancamento>> FLancamentoDAO;
    std::optional<std::vector<std::shared_ptr<TIptuRegraParcela>>> FListaQtdParcelas;
    std::shared_ptr<TParametro> FParametros;
    std::shared_ptr<TParametroIptu> FParametrosIPTU;
    std::shared_ptr<TIptuLote> FLote;
    int32_t FIdLote;
    int32_t FIdLancamento;
    std::atomic<bool> FProcessando{false};
    int32_t FContadorErrosGeral = 0;
    int32_t FContadorErrosPorLancamento = 0;

private:
    void Inicializar();
    std::vector<int32_t> IdsDosLancamentos();
    // The launch at a position of the run, in its transaction.
    void TratarPosicao(int32_t posicao, int32_t id, int32_t total);
    // Releases the run's data access and gives its connection back as it found it.
    void Terminar();

    Tarvik::TFireDacConnectionAdapter *FConexaoComComandosMantidos = nullptr;

    TProcIPTUNotify FProcIPTUNotify;
};

// The calculation run.
class TProcessadorIPTU : public TExecucaoLoteIPTU {
public:
    explicit TProcessadorIPTU(int32_t id_lote, int32_t id_lancamento = 0, QObject *parent = nullptr);
    ~TProcessadorIPTU() override;

    // The run on the calling thread (run() calls it on the worker).
    void Processar() { Executar(); }

protected:
    void InicializarExecucao() override;
    void AntesDaValidacao(int32_t total) override;
    void ValidarParametros() override;
    bool Tratar(const TIptuLancamento &lancamento) const override;
    QString TextoProgresso() const override;
    void TratarLancamento(TIptuLancamento &lancamento) override;
    QString TextoFalhaLancamento(int32_t id, const QString &erro) const override;
    void LiberarExecucao() override;

private:
    void CalcularLancamento(TIptuLancamento &lancamento, const std::shared_ptr<TImovel> &imovel);

    std::shared_ptr<IImovelService> FImovelService;
    int32_t FSequencialProcessamento = 0;
    QDateTime FDataHora;
    // Caches of one run; dropped with the run.
    std::shared_ptr<TContextoCalculoIPTU> FContexto;
    std::unique_ptr<TFormulaIPTU> Formula_VVT, Formula_VVE, Formula_VVI, Formula_IPTU, Formula_TCL, Formula_TCC,
        Formula_TLP, Formula_TIP;
};
