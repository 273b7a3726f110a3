/*
 * Calculates the property tax and fees of the launches in a batch, or of a single one, and reports
 * progress and errors as events. Executar drives the run: it loads the batch and parameters, lists
 * the launch ids, validates, then handles one launch at a time through the virtual steps that
 * TProcessadorIPTU fills in. NotificationInterceptor sits on the path of the run's events and
 * keeps the error counters, which decide whether the loop starts and whether a launch is marked
 * inconsistent. FProcessando carries both a cancel request and a failure to the loop, and Terminar
 * releases the connection state before the closing event goes out.
 */
#include "UProcessadorIPTU.h"

#include "DataService.Imovel.h"
#include "UFuncoes.h"
#include "UFuncoesCalculoIPTU.h"
#include "UMensagemUsuario.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.Driver.h"
#include "Tarvik.Persistence.Utils.h"
#include "Tarvik.Utils.Format.h"
#include "Tarvik.Utils.Money.h"

#include <QMetaObject>
#include <QMutex>

using namespace Tarvik;

namespace {

// A null amount counts as 0, so sums and zero checks treat a value that was not calculated like
// one that came out as zero.
double Valor(const std::optional<double> &v) { return v.value_or(0.0); }

// A formula that failed for one property's data: that launch is inconsistent, the run goes on.
class EErroFormula : public EBusinessException {
public:
    using EBusinessException::EBusinessException;
};

QString TextoReceitaAusente(const QString &sigla)
{
    return QStringLiteral("Receita de ") + sigla + QStringLiteral(" não definida nos parâmetros da empresa.");
}

} // namespace

namespace {

// The receiver of a run's events as the worker sees it: cleared, under the lock, when the
// receiver is destroyed, so that nothing is posted to it afterwards.
struct TReceptorDaExecucao {
    QMutex Trava;
    QObject *Receptor = nullptr;
};

} // namespace

// The returned callback owns the receiver record and the notify function through shared pointers,
// so an event still in the receiver's queue can run after the run that sent it is gone.
TProcIPTUNotify NaThreadDe(QObject *receptor, TProcIPTUNotify ANotify)
{
    auto destino = std::make_shared<TReceptorDaExecucao>();
    destino->Receptor = receptor;
    QObject::connect(receptor, &QObject::destroyed, [destino] {
        QMutexLocker trava(&destino->Trava);
        destino->Receptor = nullptr;
    });
    auto notificar = std::make_shared<TProcIPTUNotify>(std::move(ANotify));
    return [destino, notificar](TProcessadorTipoMensagem tipo, int32_t atual, const QString &msg,
                                const TIptuLancamento *lancamento, int32_t total) {
        // Held until the event is posted: the receiver's destroyed handler takes the same lock, so
        // the receiver cannot finish dying between the null test and invokeMethod.
        QMutexLocker trava(&destino->Trava);
        if (!destino->Receptor)
            return;
        // A run executed on the receiver's own thread calls straight through, with the original
        // launch and not a copy. The lock is released first because the callback may destroy the
        // receiver, and the destroyed handler would then block on a mutex this same thread already
        // holds.
        if (QThread::currentThread() == destino->Receptor->thread()) {
            trava.unlock();
            (*notificar)(tipo, atual, msg, lancamento, total);
            return;
        }
        // Queued, never waited for: the worker must not depend on the receiver's thread, which
        // may be waiting for the worker (a window closing). The launch goes as a copy.
        std::shared_ptr<const TIptuLancamento> copia =
            lancamento ? std::make_shared<TIptuLancamento>(*lancamento) : nullptr;
        QMetaObject::invokeMethod(
            destino->Receptor,
            [notificar, tipo, atual, msg, copia, total] { (*notificar)(tipo, atual, msg, copia.get(), total); },
            Qt::QueuedConnection);
    };
}

// ---- The skeleton both runs share ----

TExecucaoLoteIPTU::TExecucaoLoteIPTU(int32_t id_lote, int32_t id_lancamento, QObject *parent)
    : QThread(parent), FIdLote(id_lote), FIdLancamento(id_lancamento)
{
}

// Stops the worker for a run whose subclass has not done so. By this point the subclass members
// are gone, so subclasses have to call Parar in their own destructors.
TExecucaoLoteIPTU::~TExecucaoLoteIPTU() { Parar(); }

// The interruption is only a request, read between launches, so the wait can last as long as the
// current launch plus the closing steps of Executar. On a thread that was never started, wait
// returns at once.
void TExecucaoLoteIPTU::Parar()
{
    requestInterruption();
    wait();
}

// FProcessando is cleared by Cancelar and also by a launch that failed, so one test after each
// launch covers both, along with the thread's own interruption flag.
bool TExecucaoLoteIPTU::Interrompida() const { return !FProcessando || isInterruptionRequested(); }

// The counting is done before the callback and does not depend on one being set, so a run without
// a receiver still decides statuses and validation the same way.
void TExecucaoLoteIPTU::NotificationInterceptor(TProcessadorTipoMensagem tipo, int32_t lancamento_atual,
                                                const QString &mensagem, const TIptuLancamento *lancamento,
                                                int32_t total_lancamentos)
{
    if (tipo == TProcessadorTipoMensagem::pmErroParametro)
        ++FContadorErrosGeral;
    if (tipo == TProcessadorTipoMensagem::pmErroLancamento) {
        ++FContadorErrosGeral;
        // Without a launch object, for example when reading it failed, the error counts for the
        // run only. The per-launch counter is what TProcessadorIPTU reads to mark a launch
        // inconsistent.
        if (lancamento)
            ++FContadorErrosPorLancamento;
    }
    if (FProcIPTUNotify)
        FProcIPTUNotify(tipo, lancamento_atual, mensagem, lancamento, total_lancamentos);
}

void TExecucaoLoteIPTU::ErroParametro(const QString &texto)
{
    NotificationInterceptor(TProcessadorTipoMensagem::pmErroParametro, 0, texto, nullptr, 0);
}

// Goes through all five ids instead of stopping at the first gap, so the user sees the whole list
// of missing settings in one run. Each gap raises the general counter, which keeps Executar from
// entering the loop.
void TExecucaoLoteIPTU::ValidarReceitas()
{
    if (!FParametros->IdReceitaIptu)
        ErroParametro(TextoReceitaAusente(QStringLiteral("IPTU")));
    if (!FParametros->IdReceitaTcl)
        ErroParametro(TextoReceitaAusente(QStringLiteral("TCL")));
    if (!FParametros->IdReceitaTcc)
        ErroParametro(TextoReceitaAusente(QStringLiteral("TCC")));
    if (!FParametros->IdReceitaTip)
        ErroParametro(TextoReceitaAusente(QStringLiteral("TIP")));
    if (!FParametros->IdReceitaTlp)
        ErroParametro(TextoReceitaAusente(QStringLiteral("TLP")));
}

// Rounded after adding, so the binary residue of summing doubles does not reach the instalment
// rules or the stored total.
double TExecucaoLoteIPTU::SomaDosValores(const TIptuLancamento &l)
{
    return TMoney::Round(Valor(l.IptuValor) + Valor(l.TclValor) + Valor(l.TccValor) + Valor(l.TipValor) +
                         Valor(l.TlpValor));
}

QDateTime TExecucaoLoteIPTU::DataHoraDoServidor()
{
    return TPersistenceUtils::getDataHora(TFireDacQuery::New(FDAO->Connection()));
}

// The order matters: the batch gives the fiscal year that finds the IPTU parameters, and
// InicializarExecucao relies on both parameter rows. A missing row throws, and Executar turns that
// into a parameter error and a cancelled run.
void TExecucaoLoteIPTU::Inicializar()
{
    // Resolved here, on the run's thread: a connection of its own, whose statements are prepared
    // once for the whole run although it commits after every launch.
    const IDBConnectionPtr conexao = TFuncoes::Connection();
    // The setting is changed only when it is off and no transaction is open, and the adapter is
    // remembered only then. A connection that already kept its statements leaves the pointer null,
    // so Terminar does not switch off something this run did not switch on.
    if (TFireDacConnectionAdapter *adaptador = AsFireDacAdapter(conexao);
        adaptador && !adaptador->InTransaction() && !KeepsStatements(adaptador->Connection())) {
        SetKeepStatements(adaptador->Connection(), true);
        FConexaoComComandosMantidos = adaptador;
    }
    FDAO = std::make_shared<TGenericDAO<>>(true, conexao);
    FLancamentoDAO = std::make_shared<TGenericDAO<TIptuLancamento>>(true, conexao);

    FLote = std::static_pointer_cast<TIptuLote>(FDAO->Find(typeid(TIptuLote), FIdLote));
    if (!FLote)
        ERecusa::Erro(QStringLiteral("Lote ") + QString::number(FIdLote) +
                      QStringLiteral(" não encontrado."));
    FParametros = FDAO->Manager().CreateCriteria<TParametro>().Take(1).UniqueResult();
    if (!FParametros)
        ERecusa::Erro(QStringLiteral("Os parâmetros da empresa não foram encontrados."));
    FParametrosIPTU = FDAO->Manager().Find<TParametroIptu>(FLote->DataExercicio);
    if (!FParametrosIPTU)
        ERecusa::Erro(QStringLiteral("Os parâmetros de IPTU do exercício ") +
                      FLote->DataExercicio.toString(QStringLiteral("dd/MM/yyyy")) +
                      QStringLiteral(" não foram encontrados."));
    InicializarExecucao();
}

// With a launch id the query filters by that launch alone; the batch given to the constructor
// still supplies the fiscal year and is the one passed to the closing procedure. The status
// condition and its parameter are added under the same test, so the SQL and its parameters stay in
// step.
std::vector<int32_t> TExecucaoLoteIPTU::IdsDosLancamentos()
{
    // The ids first: a commit closes Firebird's open cursors.
    IQueryPtr ids = TFireDacQuery::New(FDAO->Connection());
    ids->SQL() << QStringLiteral("select id_lancamento from tb_iptu_lancamentos where")
               << (FIdLancamento != 0 ? QStringLiteral("id_lancamento = :id") : QStringLiteral("id_lote = :id"));
    const QString status = StatusListado();
    if (!status.isEmpty())
        ids->SQL() << QStringLiteral("and status = :status");
    ids->SQL() << QStringLiteral("order by id_lancamento");
    ids->setParamValue(QStringLiteral("id"), FIdLancamento != 0 ? FIdLancamento : FLote->IdLote);
    if (!status.isEmpty())
        ids->setParamValue(QStringLiteral("status"), status);
    ids->Open();
    std::vector<int32_t> lancamentos;
    for (auto &dados = ids->getDataset(); !dados.Eof(); dados.Next())
        lancamentos.push_back(ids->Fields()[0].Value().toInt());
    ids->Close();
    return lancamentos;
}

// Three outcomes: a launch that is missing or not to be treated is passed over, a treated one is
// committed, and an exception rolls back and ends the run. The launch pointer is declared outside
// the try so the error event can still carry it.
void TExecucaoLoteIPTU::TratarPosicao(int32_t posicao, int32_t id, int32_t total)
{
    // The launch is read inside its own transaction: one transaction per launch.
    const IDBTransactionPtr transacao = FLancamentoDAO->BeginTransaction();
    std::shared_ptr<TIptuLancamento> lancamento;
    try {
        lancamento = FLancamentoDAO->Find(id);
        if (!lancamento || !Tratar(*lancamento)) {
            // Nothing was changed, but the transaction opened for the read still has to end before
            // the next launch begins its own.
            transacao->Commit();
            return;
        }
        NotificationInterceptor(TProcessadorTipoMensagem::pmProcessandoLancamento, posicao,
                                TextoProgresso() + FormatFloat(QStringLiteral("#,0"), id), lancamento.get(), total);
        // Reset for each launch; otherwise one inconsistent launch would make the following ones
        // inconsistent too.
        FContadorErrosPorLancamento = 0;
        TratarLancamento(*lancamento);
        // Pending changes are written before the commit, so a database error in writing them lands
        // in the catch below and rolls the launch back.
        FLancamentoDAO->Flush();
        transacao->Commit();
    } catch (const std::exception &erro) {
        // Also when the commit itself failed: nothing of the launch stays.
        transacao->Rollback();
        // Covers a connection still in a transaction after the transaction object's rollback,
        // which would otherwise stay open beyond this launch.
        if (FLancamentoDAO->Connection()->InTransaction())
            FLancamentoDAO->Connection()->Rollback();
        // Makes Interrompida true, so the loop in Executar stops after this launch and the run
        // ends with the cancelled event.
        FProcessando = false;
        NotificationInterceptor(TProcessadorTipoMensagem::pmErroLancamento, posicao,
                                TextoFalhaLancamento(id, QString::fromUtf8(erro.what())), lancamento.get(), total);
        return;
    }
    // Outside the try on purpose of order: the launch is already committed, so an exception here
    // ends the run through Executar's handler without undoing it.
    LancamentoConcluido(*lancamento);
}

// An initialisation failure reports, cancels and releases without touching the batch. Past that
// point the closing procedure, Terminar and one closing event are reached whether the loop ended
// normally, was cancelled or threw.
void TExecucaoLoteIPTU::Executar()
{
    try {
        Inicializar();
    } catch (const std::exception &erro) {
        ErroParametro(QString::fromUtf8(erro.what()));
        NotificationInterceptor(TProcessadorTipoMensagem::pmProcessamentoCancelado, 0, QString(), nullptr, 0);
        // Needed even though initialisation failed: the connection setting may already have been
        // changed before the exception.
        Terminar();
        return;
    }
    FProcessando = true;
    try {
        NotificationInterceptor(TProcessadorTipoMensagem::pmProcessandoLancamento, 0,
                                QStringLiteral("Carregando lançamentos..."), nullptr, 0);
        const std::vector<int32_t> lancamentos = IdsDosLancamentos();
        const auto total = static_cast<int32_t>(lancamentos.size());
        NotificationInterceptor(TProcessadorTipoMensagem::pmProcessamentoIniciado, 0, QString(), nullptr, total);
        // Cleared just before validation, so the test below sees only the errors raised by
        // AntesDaValidacao and ValidarParametros.
        FContadorErrosGeral = 0;
        AntesDaValidacao(total);
        ValidarParametros();

        if (FContadorErrosGeral == 0) {
            for (int32_t i = 1; i <= total; ++i) {
                TratarPosicao(i, lancamentos[static_cast<size_t>(i - 1)], total);
                // Memory stays flat over a large batch.
                FLancamentoDAO->Manager().Clear();
                // The batch and parameter rows stay usable after the clear because the run holds
                // them through its own shared pointers.
                FDAO->Manager().Clear();
                if (Interrompida())
                    break;
            }
        }
    } catch (const std::exception &erro) {
        FProcessando = false;
        ErroParametro(QString::fromUtf8(erro.what()));
    }

    try {
        // Called after a cancelled or failed loop as well, since the launches committed before the
        // stop remain and the batch has to reflect them. Its own failure turns the result into a
        // cancelled run.
        TFuncoesCalculoIPTU::ExecuteProcedureIptuLoteProcessa(FIdLote);
    } catch (const std::exception &erro) {
        FProcessando = false;
        ErroParametro(QString::fromUtf8(erro.what()));
    }
    Terminar();
    // The exchange reads and clears the flag in one atomic step, so a Cancelar from another thread
    // either counts for this closing event or comes too late to matter.
    if (FProcessando.exchange(false) && !isInterruptionRequested())
        NotificationInterceptor(TProcessadorTipoMensagem::pmProcessamentoFinalizado, 0, QString(), nullptr, 0);
    else
        NotificationInterceptor(TProcessadorTipoMensagem::pmProcessamentoCancelado, 0, QString(), nullptr, 0);
}

void TExecucaoLoteIPTU::Terminar()
{
    // The run's data-access objects and caches go before the connection is given back as it was.
    FLancamentoDAO.reset();
    FDAO.reset();
    LiberarExecucao();
    if (FConexaoComComandosMantidos) {
        // An exception is only logged: Executar calls this outside its try blocks, and on the
        // worker it would otherwise leave the thread's run method and end the program.
        try {
            SetKeepStatements(FConexaoComComandosMantidos->Connection(), false);
        } catch (const std::exception &erro) {
            qWarning("%s", erro.what());
        }
        FConexaoComComandosMantidos = nullptr;
    }
}

// The first rule whose range holds the value wins, with both ends included and the rules ordered
// by minimum. With rules 0 to 100 giving 1 and 100 to 500 giving 5, a value of 100 gets 1 and
// 100.01 gets 5. A value outside all ranges gets 0.
int32_t TExecucaoLoteIPTU::getQtdParcelas(double valor)
{
    if (!FListaQtdParcelas)
        FListaQtdParcelas = FDAO->Manager()
                                .CreateCriteria<TIptuRegraParcela>()
                                .Add(TExpression::Eq<&TIptuRegraParcela::Data>(FParametrosIPTU->DataExercicio))
                                .AddOrder<&TIptuRegraParcela::ValorIptuMinimo>()
                                .List();
    for (const auto &regra : *FListaQtdParcelas)
        if (regra->ValorIptuMinimo <= valor && valor <= regra->ValorIptuMaximo)
            return regra->QtdParcelas;
    return 0;
}

// ---- The calculation run ----

TProcessadorIPTU::TProcessadorIPTU(int32_t id_lote, int32_t id_lancamento, QObject *parent)
    : TExecucaoLoteIPTU(id_lote, id_lancamento, parent)
{
}

TProcessadorIPTU::~TProcessadorIPTU() { Parar(); }

// The property service and the formulas work on the run's own connection, so what they do there
// falls inside the current launch's transaction. The eight formulas share one context.
void TProcessadorIPTU::InicializarExecucao()
{
    FImovelService = std::make_shared<TImovelService>(std::make_shared<TGenericDAO<TImovel>>(true, FDAO->Connection()));
    FContexto = std::make_shared<TContextoCalculoIPTU>();
    const std::pair<std::unique_ptr<TFormulaIPTU> *, const QString *> formulas[] = {
        {&Formula_VVT, &FParametrosIPTU->FormulaVvt},   {&Formula_VVE, &FParametrosIPTU->FormulaVve},
        {&Formula_VVI, &FParametrosIPTU->FormulaVvi},   {&Formula_IPTU, &FParametrosIPTU->FormulaIptu},
        {&Formula_TCL, &FParametrosIPTU->FormulaTcl},   {&Formula_TCC, &FParametrosIPTU->FormulaTcc},
        {&Formula_TLP, &FParametrosIPTU->FormulaTlp},   {&Formula_TIP, &FParametrosIPTU->FormulaTip}};
    // Paired by position with the array above: index 3 joins "iptu" to Formula_IPTU and
    // FormulaIptu. A change in the order of one array must be made in the other, or a formula
    // would be built under the wrong type.
    const char *const tipos[] = {"vvt", "vve", "vvi", "iptu", "tcl", "tcc", "tlp", "tip"};
    for (int i = 0; i < 8; ++i) {
        auto formula = TFormulaIPTU::FormulaFactory(QString::fromLatin1(tipos[i]), FDAO, FContexto);
        formula->setParametros(FParametrosIPTU);
        formula->setFormula(*formulas[i].second);
        *formulas[i].first = std::move(formula);
    }
    // One time for every launch of the run.
    FDataHora = DataHoraDoServidor();
    // Drops the milliseconds: 14:05:09.731 becomes 14:05:09.000.
    FDataHora.setTime(QTime(FDataHora.time().hour(), FDataHora.time().minute(), FDataHora.time().second()));
}

// Also runs after a failed initialisation, when some of these pointers are still null; resetting
// those does nothing. The formulas were given the data access object and the context, so they go
// first.
void TProcessadorIPTU::LiberarExecucao()
{
    for (auto *formula : {&Formula_VVT, &Formula_VVE, &Formula_VVI, &Formula_IPTU, &Formula_TCL, &Formula_TCC,
                          &Formula_TLP, &Formula_TIP})
        formula->reset();
    FContexto.reset();
    FImovelService.reset();
}

// Draws one sequence number for the whole run, and TratarLancamento stamps it on the launches it
// works on. Firebird generators ignore transactions, so a number taken by a run that is later
// cancelled is not reused.
void TProcessadorIPTU::AntesDaValidacao(int32_t total)
{
    IQueryPtr gerador = TFireDacQuery::New(FDAO->Connection());
    gerador->SQL() << QStringLiteral("select gen_id(SEQ_PROCESSAMENTO_IPTU, 1) from rdb$database");
    gerador->Open();
    FSequencialProcessamento = gerador->Fields()[0].Value().toInt();
    gerador->Close();

    NotificationInterceptor(TProcessadorTipoMensagem::pmProcessandoLancamento, 0,
                            QStringLiteral("Validando parâmetros..."), nullptr, total);
}

// Cancelled and issued launches keep their stored values; any other status, including inconsistent
// or already processed, is calculated again.
bool TProcessadorIPTU::Tratar(const TIptuLancamento &lancamento) const
{
    return lancamento.Status != TIptuLancamento::StatusCancelado &&
           lancamento.Status != TIptuLancamento::StatusEmitido;
}

QString TProcessadorIPTU::TextoProgresso() const { return QStringLiteral("Processando lançamento "); }

QString TProcessadorIPTU::TextoFalhaLancamento(int32_t id, const QString &erro) const
{
    return QStringLiteral("Erro no Processamento do lançamento ") + QString::number(id) + QStringLiteral("\r") +
           erro;
}

// Formulas are checked once here, before any launch is opened, and all the problems are reported
// together. The pointers are set by InicializarExecucao, which has to run first.
void TProcessadorIPTU::ValidarParametros()
{
    ValidarReceitas();
    if (!FParametrosIPTU->ValorMinimoIptu)
        ErroParametro(QStringLiteral("Valor mínimo do IPTU não definido nos parâmetros do exercício."));
    const std::pair<TFormulaIPTU *, const char *> formulas[] = {
        {Formula_VVT.get(), "VVT"}, {Formula_VVE.get(), "VVE"}, {Formula_VVI.get(), "VVI"},
        {Formula_IPTU.get(), "IPTU"}, {Formula_TCL.get(), "TCL"}, {Formula_TCC.get(), "TCC"},
        {Formula_TIP.get(), "TIP"}, {Formula_TLP.get(), "TLP"}};
    for (const auto &[formula, sigla] : formulas)
        if (!formula->Validar())
            ErroParametro(QStringLiteral("Fórmula de ") + QString::fromLatin1(sigla) +
                          QStringLiteral(" inválida: ") + formula->ErrorMsg());
}

// A formula error marks this launch inconsistent and returns normally, so the run continues. Any
// other exception is rethrown, and TratarPosicao rolls back and stops the run.
void TProcessadorIPTU::TratarLancamento(TIptuLancamento &lancamento)
{
    const auto imovel = std::static_pointer_cast<TImovel>(FDAO->Find(typeid(TImovel), lancamento.IdImovel));
    if (!imovel)
        ERecusa::Erro(QStringLiteral("Imóvel ") + QString::number(lancamento.IdImovel) +
                      QStringLiteral(" não encontrado."));
    // Uses the run's connection, so whatever it writes commits or rolls back with the launch. It
    // stays when a formula error merely marks the launch inconsistent, because the refresh
    // concerns only the launch.
    FImovelService->SalvarSenhaImovel(imovel->Codigo, FImovelService->GetSenhaWeb(*imovel),
                                      TFireDacQuery::New(FDAO->Connection()));
    try {
        lancamento.SequencialProcessamento = FSequencialProcessamento;
        // Compares the property's factor with the id of item 1 of the named factor, giving "S" on
        // a match and "N" otherwise. A missing factor is refused instead of being read as not
        // exempt, and that refusal stops the run.
        auto isento = [this](const std::optional<int32_t> &fator, const QString &nome) {
            if (!fator)
                ERecusa::Erro(QStringLiteral("O imóvel não tem o fator ") + nome +
                              QStringLiteral(" informado."));
            return QString::number(*fator) == FImovelService->GetIdItem(nome, 1) ? QStringLiteral("S")
                                                                                  : QStringLiteral("N");
        };
        // Both flags must be set before CalcularLancamento, which reads them to work out the
        // total.
        lancamento.IsentoIptu = isento(imovel->FatorIsentoIptu, QStringLiteral("FT_ISE_IPTU"));
        lancamento.IsentoTsu = isento(imovel->FatorIsentoTsu, QStringLiteral("FT_ISE_TSU"));

        CalcularLancamento(lancamento, imovel);

        lancamento.QtdParcelas = getQtdParcelas(SomaDosValores(lancamento));
        // The rules above look at the sum before exemptions, while this test uses the total after
        // them. A fully exempt launch has total 0 and so gets no instalments; with a minimum of
        // 50, a total of exactly 50 gets none either.
        if (Valor(lancamento.IptuValorTotal) <= Valor(FParametrosIPTU->ValorMinimoIptu))
            lancamento.QtdParcelas = 0;

        // Passing the launch makes NotificationInterceptor raise the per-launch counter, and that
        // is how these checks lead to the inconsistent status below.
        auto zerado = [&](const QString &texto) {
            NotificationInterceptor(TProcessadorTipoMensagem::pmErroLancamento, 0, texto, &lancamento, 0);
        };
        if (Valor(lancamento.VvtValor) == 0)
            zerado(QStringLiteral("VVT Zerado"));
        // Item 1 of this factor excuses a zero VVE. When the property has no occupation factor
        // this is false, so a zero VVE is reported.
        const bool semConstrucao =
            imovel->FatorOcupacao && QString::number(*imovel->FatorOcupacao) ==
                                         FImovelService->GetIdItem(QStringLiteral("FT_OCU"), 1);
        if (!semConstrucao && Valor(lancamento.VveValor) == 0)
            zerado(QStringLiteral("VVE Zerado"));
        if (Valor(lancamento.VviValor) == 0)
            zerado(QStringLiteral("VVI Zerado"));
        if (Valor(lancamento.IptuValorOriginal) == 0)
            zerado(QStringLiteral("IPTU Zerado"));
        if (Valor(lancamento.IptuValor) == 0 && Valor(lancamento.VviValor) == 0)
            zerado(QStringLiteral("IPTU Zerado"));

        // Inconsistency is tested first, so a fully exempt launch with a zero VVT is stored as
        // inconsistent and not as exempt.
        if (FContadorErrosPorLancamento > 0)
            lancamento.Status = TIptuLancamento::StatusInconsistente;
        else if (lancamento.IsentoIptu == QStringLiteral("S") && lancamento.IsentoTsu == QStringLiteral("S"))
            lancamento.Status = TIptuLancamento::StatusIsento;
        else
            lancamento.Status = TIptuLancamento::StatusProcessado;
        lancamento.StatusDatahora = FDataHora;
        lancamento.StatusUsuario = TUsuarioLogado::Login();
        lancamento.StatusMotivo.reset();
        // Written before the OK event, so a database refusal surfaces before the launch is
        // reported as valid. The commit comes later, in TratarPosicao.
        FLancamentoDAO->Flush();

        if (lancamento.Status != TIptuLancamento::StatusInconsistente)
            NotificationInterceptor(TProcessadorTipoMensagem::pmValidado, 0, QStringLiteral("Lançamento OK"),
                                    &lancamento, 0);
    } catch (const EErroFormula &erro) {
        // Nothing of this calculation is stored: the launch as it was, marked inconsistent.
        FLancamentoDAO->Refresh(lancamento);
        // Set again because the refresh also discarded the number assigned at the start of the
        // calculation.
        lancamento.SequencialProcessamento = FSequencialProcessamento;
        lancamento.Status = TIptuLancamento::StatusInconsistente;
        lancamento.StatusDatahora = FDataHora;
        lancamento.StatusUsuario = TUsuarioLogado::Login();
        lancamento.StatusMotivo.reset();
        FLancamentoDAO->Flush();
        NotificationInterceptor(TProcessadorTipoMensagem::pmErroLancamento, 0, erro.Message(), &lancamento, 0);
    } catch (const std::exception &erro) {
        NotificationInterceptor(TProcessadorTipoMensagem::pmErroLancamento, 0, QString::fromUtf8(erro.what()),
                                &lancamento, 0);
        // The event above carries the plain error text; rethrowing lets TratarPosicao roll back,
        // stop the run and send its own event naming the launch id.
        throw;
    }
}

// Fills each amount with the formula text and the variable values that produced it, so a stored
// launch can be explained after the parameters change. The total comes last because it needs all
// the amounts and both exemption flags.
void TProcessadorIPTU::CalcularLancamento(TIptuLancamento &lancamento, const std::shared_ptr<TImovel> &imovel)
{
    // A formula's run-time error fails the launch instead of storing 0 as if it were calculated.
    auto calcular = [&](TFormulaIPTU &formula, const char *sigla, const QString &texto, std::optional<QString> &coluna,
                        std::optional<QString> &memoria) {
        const double valor = formula.Calcular(imovel);
        // Calcular reports a run-time failure through ErrorMsg and not through its result, so the
        // message must be read right after the call and before the value is used.
        if (!formula.ErrorMsg().isEmpty())
            throw EErroFormula(QStringLiteral("Erro na fórmula de ") + QString::fromLatin1(sigla) +
                               QStringLiteral(": ") + formula.ErrorMsg());
        coluna = texto;
        memoria = formula.VariaveisEValores();
        return valor;
    };
    const TParametroIptu &p = *FParametrosIPTU;
    lancamento.VvtValor = calcular(*Formula_VVT, "VVT", p.FormulaVvt, lancamento.VvtFormula, lancamento.VvtVariaveis);
    lancamento.VveValor = calcular(*Formula_VVE, "VVE", p.FormulaVve, lancamento.VveFormula, lancamento.VveVariaveis);
    lancamento.VviValor = calcular(*Formula_VVI, "VVI", p.FormulaVvi, lancamento.VviFormula, lancamento.VviVariaveis);
    lancamento.IptuValorOriginal = TMoney::Truncate(
        calcular(*Formula_IPTU, "IPTU", p.FormulaIptu, lancamento.IptuFormula, lancamento.IptuVariaveis));
    lancamento.IptuId = FParametros->IdReceitaIptu;
    const double minimo = Valor(p.ValorMinimoIptu);
    // The minimum is a floor: with 50 and a calculated 32.40, IptuValor becomes 50 while
    // IptuValorOriginal keeps 32.40. A calculated 0 is raised as well.
    lancamento.IptuValor =
        minimo > *lancamento.IptuValorOriginal ? TMoney::Truncate(minimo) : *lancamento.IptuValorOriginal;
    lancamento.TclValor = TMoney::Truncate(
        calcular(*Formula_TCL, "TCL", p.FormulaTcl, lancamento.TclFormula, lancamento.TclVariaveis));
    lancamento.TclId = FParametros->IdReceitaTcl;
    lancamento.TccValor = TMoney::Truncate(
        calcular(*Formula_TCC, "TCC", p.FormulaTcc, lancamento.TccFormula, lancamento.TccVariaveis));
    lancamento.TccId = FParametros->IdReceitaTcc;
    lancamento.TipValor = TMoney::Truncate(
        calcular(*Formula_TIP, "TIP", p.FormulaTip, lancamento.TipFormula, lancamento.TipVariaveis));
    lancamento.TipId = FParametros->IdReceitaTip;
    lancamento.TlpValor = TMoney::Truncate(
        calcular(*Formula_TLP, "TLP", p.FormulaTlp, lancamento.TlpFormula, lancamento.TlpVariaveis));
    lancamento.TlpId = FParametros->IdReceitaTlp;

    const double soma = SomaDosValores(lancamento);
    const bool isentoIptu = lancamento.IsentoIptu == QStringLiteral("S");
    const bool isentoTsu = lancamento.IsentoTsu == QStringLiteral("S");
    const double taxas = *lancamento.TclValor + *lancamento.TccValor + *lancamento.TipValor + *lancamento.TlpValor;
    // With IPTU 300 and fees of 100, the total is 400 without exemption, 100 when exempt from
    // IPTU, 300 when exempt from the fees and 0 when exempt from both. A zero IPTU on a positive
    // VVI also gives 0, fees included. Only the total changes; the individual amounts keep their
    // calculated values.
    if ((isentoIptu && isentoTsu) || (*lancamento.IptuValor == 0 && *lancamento.VviValor > 0))
        lancamento.IptuValorTotal = 0.0;
    else if (isentoIptu)
        lancamento.IptuValorTotal = TMoney::Round(soma - *lancamento.IptuValor);
    else if (isentoTsu)
        lancamento.IptuValorTotal = TMoney::Round(soma - taxas);
    else
        lancamento.IptuValorTotal = soma;
}
