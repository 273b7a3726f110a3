#pragma once
// The IPTU calculation run over a batch (or one of its launches): a worker thread with a
// connection of its own, one transaction per launch, the batch's totals refreshed at the end.
// Every step is reported through one callback; NaThreadDe hands the events to a receiver's
// thread and waits for it (a dialog), tests pass a plain sink.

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

// A callback that runs ANotify on the receiver's thread, the worker waiting until it returns.
TProcIPTUNotify NaThreadDe(QObject *receptor, TProcIPTUNotify ANotify);

class TProcessadorIPTU : public QThread {
public:
    explicit TProcessadorIPTU(int32_t id_lote, int32_t id_lancamento = 0, QObject *parent = nullptr);
    ~TProcessadorIPTU() override;

    void setNotifyProc(TProcIPTUNotify ANotify) { FProcIPTUNotify = std::move(ANotify); }
    // The launch being processed is finished and committed; the next is not started.
    void Cancelar() { FProcessando = false; }
    int32_t ContadorErrosGeral() const { return FContadorErrosGeral; }

    // The run on the calling thread (run() calls it on the worker).
    void Processar();

protected:
    void run() override { Processar(); }

private:
    void Inicializar();
    void ValidarParametros();
    void ProcessarLancamento(TIptuLancamento &lancamento);
    void CalcularLancamento(TIptuLancamento &lancamento, const std::shared_ptr<TImovel> &imovel);
    int32_t getQtdParcelas(double valor);
    void NotificationInterceptor(TProcessadorTipoMensagem tipo, int32_t lancamento_atual, const QString &mensagem,
                                 const TIptuLancamento *lancamento, int32_t total_lancamentos);

    std::shared_ptr<Tarvik::TGenericDAO<>> FDAO;
    std::shared_ptr<Tarvik::TGenericDAO<TIptuLancamento>> FLancamentoDAO;
    std::shared_ptr<IImovelService> FImovelService;
    std::optional<std::vector<std::shared_ptr<TIptuRegraParcela>>> FListaQtdParcelas;
    std::shared_ptr<TParametro> FParametros;
    std::shared_ptr<TParametroIptu> FParametrosIPTU;
    std::shared_ptr<TIptuLote> FLote;
    int32_t FIdLote;
    int32_t FIdLancamento;
    int32_t FSequencialProcessamento = 0;
    QDateTime FDataHora;
    std::atomic<bool> FProcessando{false};
    int32_t FContadorErrosGeral = 0;
    int32_t FContadorErrosPorLancamento = 0;
    TProcIPTUNotify FProcIPTUNotify;
    // Caches of one run; dropped with the run.
    std::shared_ptr<TContextoCalculoIPTU> FContexto;
    std::unique_ptr<TFormulaIPTU> Formula_VVT, Formula_VVE, Formula_VVI, Formula_IPTU, Formula_TCL, Formula_TCC,
        Formula_TLP, Formula_TIP;
};
