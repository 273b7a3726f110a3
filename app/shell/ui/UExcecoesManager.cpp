/*
 * Turns escaped exceptions into a message box, a log entry or a full error report. OnMadExcept
 * rethrows the exception and sorts it by type: known types get a box, some of them also a log
 * entry, and the rest go to inesperada, which writes the report, logs it and lets the user
 * continue, restart or close. RegisterSettings stores the configuration before it installs the
 * hooks, because the signal handler reads text that DefinirConfiguracao has prepared. The
 * configuration and the ending hook share one mutex; the terminating flag is atomic.
 */
#include "UExcecoesManager.h"

#include "uReinicio.h"

#include "Log.Manager.Interfaces.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Refusals.h"
#include "Tarvik.UI.Exceptions.h"
#include "Tarvik.Utils.Helpers.h"
#include "UDialogUtils.h"
#include "UExcecoes.h"
#include "UFuncoes.h"
#include "uGlobalConfig.h"
#include "uProductSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace {

// Mutex guards the other two members. Readers copy a member out under the lock and work on the
// copy, so no callback runs while the mutex is held.
struct TEstado {
    std::mutex Mutex;
    TConfiguracaoRelatorioErro Configuracao;
    TTratamentoExcecoes::TEncerramento Encerramento;
};

TEstado &estado()
{
    // Built on first use, so it does not depend on the initialization order of globals in other
    // files; the language makes that first construction thread-safe.
    static TEstado instancia;
    return instancia;
}

std::atomic<bool> terminando{false};

QString demangle(const char *AName)
{
    int status = 0;
    // The buffer comes from malloc, hence the free below, which also accepts the null of a
    // failure. A name that cannot be demangled comes back unchanged.
    char *plain = abi::__cxa_demangle(AName, nullptr, nullptr, &status);
    const QString result = QString::fromUtf8(status == 0 && plain ? plain : AName);
    std::free(plain);
    return result;
}

// One line of backtrace_symbols ("lib(_ZN3Foo3barEv+0x1c) [0x...]") with the name demangled.
QString linhaPilha(const char *ALinha)
{
    QString line = QString::fromUtf8(ALinha);
    const qsizetype open = line.indexOf(QLatin1Char('('));
    const qsizetype plus = line.indexOf(QLatin1Char('+'), open);
    // Frames without a symbol, such as "prog(+0x1c) [0x...]", have the plus right after the
    // parenthesis; they come back as they are, and so do lines lacking either sign.
    if (open < 0 || plus <= open + 1)
        return line;
    // For the line in the comment above, open is 3 and plus is 17, so the 13 characters from 4 on
    // are the symbol and the result is "lib(Foo::bar()+0x1c) [0x...]".
    const QByteArray mangled = line.mid(open + 1, plus - open - 1).toUtf8();
    return line.left(open + 1) + demangle(mangled.constData()) + line.mid(plus);
}

QString descricaoThread()
{
    QThread *thread = QThread::currentThread();
    // The main thread is the one the application object lives in; before that object exists no
    // thread counts as main.
    const bool principal = QCoreApplication::instance() && thread == QCoreApplication::instance()->thread();
    QString name = principal ? QStringLiteral("principal") : thread->objectName();
    if (name.isEmpty())
        name = QStringLiteral("secundária");
    return name + QStringLiteral(" (id %1)").arg(static_cast<qulonglong>(gettid()));
}

// Appends, so earlier reports stay in the file. An empty path writes nothing, and a failed open
// goes to stderr instead of being thrown, since another error is already being handled.
void escreverRelatorio(const QString &AArquivo, const QString &ARelatorio)
{
    if (AArquivo.isEmpty())
        return;
    QFile file(AArquivo);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        std::fprintf(stderr, "Relatório de erro não gravado em %s: %s\n", qUtf8Printable(AArquivo),
                     qUtf8Printable(file.errorString()));
        return;
    }
    file.write(ARelatorio.toUtf8());
    file.write("\n");
}

// The log may be down as well; a failure to log must not hide the original error.
void registrar(bool AErro, const QString &ATipo, const QString &ASubtipo, const QString &AHistorico)
{
    try {
        GlobalConfig().LogManager()->LogSync(AErro, ATipo, ASubtipo, AHistorico);
    } catch (const std::exception &e) {
        // Cut to 200 characters because the history may be a whole report with its call stack.
        std::fprintf(stderr, "%s %s: %s (não registrado: %s)\n", qUtf8Printable(ATipo), qUtf8Printable(ASubtipo),
                     qUtf8Printable(AHistorico.left(200)), e.what());
    }
}

// Ends the process in one of three ways: the function set by DefinirEncerramento, else a queued
// exit when an event loop is running, else at once.
void encerrar(int ACodigo)
{
    TTratamentoExcecoes::TEncerramento encerramento;
    {
        // Copied under the lock and called outside it, so the function may itself call
        // DefinirEncerramento or Configuracao without blocking on this non-recursive mutex.
        std::lock_guard lock(estado().Mutex);
        encerramento = estado().Encerramento;
    }
    if (encerramento) {
        encerramento(ACodigo);
        return;
    }
    QCoreApplication *app = QCoreApplication::instance();
    if (app && app->thread()->loopLevel() > 0) {
        // Queued, so exit() runs from the event loop in the application's own thread and not in
        // the middle of this call.
        QMetaObject::invokeMethod(app, [ACodigo] { QCoreApplication::exit(ACodigo); }, Qt::QueuedConnection);
        return;
    }
    // Without a running loop exit() would have nothing to end. _Exit skips destructors and stdio's
    // own flushing, so the open streams are flushed by hand first.
    std::fflush(nullptr);
    std::_Exit(ACodigo);
}

// The path for exceptions OnMadExcept does not recognise. The report is built and written to its
// file before the log and the box are tried, so it is kept even if one of those fails.
void inesperada(std::exception_ptr AExcecao)
{
    const TConfiguracaoRelatorioErro configuracao = TTratamentoExcecoes::Configuracao();
    const QString classe = TTratamentoExcecoes::NomeClasse(AExcecao);
    const QString mensagem = TTratamentoExcecoes::Mensagem(AExcecao);

    QString relatorio;
    // The lambda fills relatorio by reference, and the code below relies on it having run by the
    // time RunWithNotice returns.
    Tarvik::UserInteraction().RunWithNotice(configuracao.TituloAguarde, configuracao.TextoAguarde, [&] {
        relatorio = TTratamentoExcecoes::MontarRelatorio(classe, mensagem);
        escreverRelatorio(configuracao.ArquivoRelatorio, relatorio);
    });
    // The log's subtype gets the first 100 characters of the message; the whole report goes in as
    // the history.
    registrar(true, classe, mensagem.left(100), relatorio);

    Tarvik::TCrashReport crash;
    crash.Texts = configuracao.Textos;
    // An exception without a message, such as a thrown int, shows the general text instead of an
    // empty box; the report keeps the empty message.
    crash.Message = mensagem.isEmpty() ? configuracao.MensagemGeral : mensagem;
    crash.Details = QStringLiteral("Classe: %1\nData/hora: %2\nThread: %3\nRelatório: %4")
                        .arg(classe, QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")),
                             descricaoThread(), configuracao.ArquivoRelatorio);
    crash.Report = relatorio;
    crash.ReportFile = configuracao.ArquivoRelatorio;
    switch (Tarvik::UserInteraction().ShowCrash(crash)) {
    case Tarvik::TCrashChoice::Continue:
        break;
    case Tarvik::TCrashChoice::Restart:
        // The new copy waits until this one has gone, and with it the database's lock.
        Tarvik::UserInteraction().StartProcess(QCoreApplication::applicationFilePath(), TReinicio::ArgumentosNovaCopia(),
                                               QDir::currentPath());
        encerrar(0);
        break;
    case Tarvik::TCrashChoice::Close:
        encerrar(1);
        break;
    }
}

// What the fatal-signal handler writes, prepared beforehand: it may only use async-signal-safe calls.
char caminhoSinal[4096];
char cabecalhoSinal[512];
// Handed to the kernel by sigaltstack, so it must stay allocated while signals can arrive, hence
// static.
char pilhaAlternativa[64 * 1024];

// The cast and negation discard the result of write; a failed write could not be reported from a
// signal handler anyway.
void escreverTexto(int fd, const char *texto) { (void)!write(fd, texto, std::strlen(texto)); }

// Unsigned number as decimal text, at least ADigitos digits, into ABuffer (ends in '\0').
void numero(char *ABuffer, unsigned long AValor, int ADigitos)
{
    // Digits are produced last first, padded with zeros and then reversed: 7 with two digits gives
    // "70" here and "07" in ABuffer. The caller's buffer must hold up to 23 digits and the
    // terminator.
    char tmp[24];
    int n = 0;
    // The body runs at least once, so 0 still gives one digit.
    do {
        tmp[n++] = char('0' + AValor % 10);
        AValor /= 10;
    } while (AValor && n < 23);
    while (n < ADigitos && n < 23)
        tmp[n++] = '0';
    for (int i = 0; i < n; ++i)
        ABuffer[i] = tmp[n - 1 - i];
    ABuffer[n] = '\0';
}

// "yyyy-mm-dd hh:mm:ss UTC" from the clock, by arithmetic only.
void dataHoraUtc(char *ABuffer)
{
    const long segundos = static_cast<long>(time(nullptr));
    long dias = segundos / 86400;
    const long resto = segundos % 86400;
    // Civil date from days since 1970-01-01.
    dias += 719468;
    // The count now starts on 1 March of year 0, which puts a leap day at the end of its year; an
    // era is 400 years, or 146097 days.
    const long era = dias / 146097;
    const long doe = dias - era * 146097;
    // Day 0 of the Unix clock is 719468 here: era 4, doe 135080, yoe 369, doy 306, mp 10, so dia
    // is 1, mes is 1 and ano is 369 + 1600 + 1 = 1970.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months are counted from March: 0 is March, 9 is December, 10 and 11 are January and
    // February. Those last two belong to the next calendar year, which is why ano adds 1 for them.
    const long mp = (5 * doy + 2) / 153;
    const long dia = doy - (153 * mp + 2) / 5 + 1;
    const long mes = mp < 10 ? mp + 3 : mp - 9;
    const long ano = yoe + era * 400 + (mes <= 2 ? 1 : 0);
    const long partes[] = {ano, mes, dia, resto / 3600, resto % 3600 / 60, resto % 60};
    // The last separator is the blank before "UTC". With a four-digit year the text takes 23
    // characters and a terminator, within the 40 bytes of the caller.
    const char separadores[] = {'-', '-', ' ', ':', ':', ' '};
    char *p = ABuffer;
    for (int i = 0; i < 6; ++i) {
        numero(p, static_cast<unsigned long>(partes[i]), i == 0 ? 4 : 2);
        p += std::strlen(p);
        *p++ = separadores[i];
    }
    std::strcpy(p, "UTC");
}

// MontarRelatorio cannot serve here: it allocates memory and locks the state's mutex, which the
// interrupted thread may hold. This shorter report uses prepared text, local buffers and raw
// writes.
extern "C" void sinalFatal(int ASinal)
{
    const char *nome = ASinal == SIGSEGV ? "SIGSEGV (acesso inválido à memória)"
                       : ASinal == SIGFPE ? "SIGFPE (erro aritmético)"
                       : ASinal == SIGABRT ? "SIGABRT (término anormal)"
                                           : "sinal";
    char quando[40];
    dataHoraUtc(quando);
    void *quadros[64];
    const int n = backtrace(quadros, 64);
    // The same text goes to the report file and to stderr. A file that cannot be opened gives -1
    // and is skipped, so stderr still gets the report.
    for (int fd : {open(caminhoSinal, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644), int(STDERR_FILENO)}) {
        if (fd < 0)
            continue;
        escreverTexto(fd, "\n==== Erro fatal ====\n");
        escreverTexto(fd, cabecalhoSinal);
        escreverTexto(fd, "Sinal: ");
        escreverTexto(fd, nome);
        escreverTexto(fd, "\nData/hora: ");
        escreverTexto(fd, quando);
        escreverTexto(fd, "\nPilha de chamadas:\n");
        backtrace_symbols_fd(quadros, n, fd);
        if (fd != STDERR_FILENO)
            close(fd);
    }
    // The default action (end of the process, core file) follows.
    signal(ASinal, SIG_DFL);
    // The signal is blocked while its handler runs, so this one stays pending and takes the
    // default action when the handler returns.
    raise(ASinal);
}

void aoTerminar()
{
    static std::atomic<bool> dentro{false};
    // Only the first entry reports; another thread, or a failure inside the report itself, goes
    // straight to the abort.
    if (!dentro.exchange(true)) {
        // An exception is current when one escaped a thread or a noexcept function. Without one,
        // as when a joinable std::thread is destroyed, there is nothing to classify and the report
        // only goes to the file.
        if (std::exception_ptr excecao = std::current_exception())
            TTratamentoExcecoes::OnMadExcept(excecao);
        else
            escreverRelatorio(TTratamentoExcecoes::Configuracao().ArquivoRelatorio,
                              TTratamentoExcecoes::MontarRelatorio(QStringLiteral("std::terminate"),
                                                                   QStringLiteral("término sem exceção")));
    }
    signal(SIGABRT, SIG_DFL); // reported already
    // A terminate handler may not return, so the process ends here even if the user chose to
    // continue.
    std::abort();
}

void instalarGanchos()
{
    // Calling RegisterSettings again renews the configuration but does not install the hooks a
    // second time.
    static std::once_flag uma;
    std::call_once(uma, [] {
        void *aquecer[2];
        backtrace(aquecer, 2); // loads the unwinder now, not inside a signal handler
        stack_t pilha{};
        pilha.ss_sp = pilhaAlternativa;
        pilha.ss_size = sizeof pilhaAlternativa;
        sigaltstack(&pilha, nullptr); // a stack overflow still gets its report
        struct sigaction acao {};
        acao.sa_handler = sinalFatal;
        // SA_RESETHAND puts the default action back on entry, so a second fault of the same kind
        // inside sinalFatal ends the process instead of entering it again.
        acao.sa_flags = SA_ONSTACK | SA_RESETHAND;
        sigemptyset(&acao.sa_mask);
        for (int sinal : {SIGSEGV, SIGABRT, SIGFPE})
            sigaction(sinal, &acao, nullptr);
        std::set_terminate(aoTerminar);
    });
}

} // namespace

TConfiguracaoRelatorioErro TTratamentoExcecoes::ConfiguracaoPadrao()
{
    TConfiguracaoRelatorioErro configuracao;
    // Only the title and the report path are set; the waiting and general texts keep the defaults
    // of the struct.
    configuracao.Textos.Title = ProductSettings().SistemaDescricao;
    configuracao.ArquivoRelatorio =
        NomeArquivoRelatorio(QCoreApplication::applicationFilePath(), Tarvik::TUtilsHelper::InstallFolder());
    return configuracao;
}

void TTratamentoExcecoes::RegisterSettings()
{
    DefinirConfiguracao(ConfiguracaoPadrao());
    Tarvik::SetExceptionHandler([](std::exception_ptr AExcecao) { OnMadExcept(AExcecao); });
    instalarGanchos();
}

TConfiguracaoRelatorioErro TTratamentoExcecoes::Configuracao()
{
    std::lock_guard lock(estado().Mutex);
    return estado().Configuracao;
}

void TTratamentoExcecoes::DefinirConfiguracao(const TConfiguracaoRelatorioErro &AConfiguracao)
{
    std::lock_guard lock(estado().Mutex);
    estado().Configuracao = AConfiguracao;
    // encodeName gives the bytes open() expects for a file name. snprintf cuts a text that exceeds
    // its buffer and still ends it with a zero.
    const QByteArray caminho = QFile::encodeName(AConfiguracao.ArquivoRelatorio);
    std::snprintf(caminhoSinal, sizeof caminhoSinal, "%s", caminho.constData());
    std::snprintf(cabecalhoSinal, sizeof cabecalhoSinal, "%s %s, build %d\n",
                  qUtf8Printable(AConfiguracao.Textos.Title), qUtf8Printable(TFuncoesVersao::VersaoSistema()),
                  TFuncoesVersao::getBuildNumber());
}

TTratamentoExcecoes::TEncerramento TTratamentoExcecoes::DefinirEncerramento(TEncerramento AEncerramento)
{
    std::lock_guard lock(estado().Mutex);
    // The previous function is handed back so that a caller can restore it; setting an empty one
    // brings back the default ending in encerrar.
    return std::exchange(estado().Encerramento, std::move(AEncerramento));
}

void TTratamentoExcecoes::DefinirTerminando(bool ATerminando) { terminando = ATerminando; }

// closingDown() covers the destruction of the application object even if the flag was not set.
bool TTratamentoExcecoes::Terminando() { return terminando || QCoreApplication::closingDown(); }

void TTratamentoExcecoes::OnMadExcept() { OnMadExcept(std::current_exception()); }

void TTratamentoExcecoes::OnMadExcept(std::exception_ptr AExcecao)
{
    // The pointer is null when OnMadExcept() is called outside a catch block, and rethrowing a
    // null pointer is undefined.
    if (!AExcecao || Terminando())
        return;
    // The inner try sorts the exception; the outer one stops what the boxes or the log throw
    // meanwhile, so nothing leaves this method into notify or a worker.
    try {
        try {
            std::rethrow_exception(AExcecao);
        } catch (const Tarvik::EcxEditValidationError &e) {
            Tarvik::UserInteraction().ShowMessage(mtInformation, e.Message());
        } catch (const ERecusa &e) {
            // Validation errors and refusals are ordinary answers to the user, so neither is
            // logged; a refusal also decides the kind of its box.
            Tarvik::UserInteraction().ShowMessage(TipoDeCaixa(e.Tipo()), e.Message());
        } catch (const EBaseException &e) {
            // The level decides only whether the event is logged and whether as an error; the box
            // is shown for each level.
            switch (e.LoggingLevel()) {
            case TLoggingLevel::logInfo:
                registrar(false, e.Tipo(), e.Subtipo(), e.Message());
                break;
            case TLoggingLevel::logError:
                registrar(true, e.Tipo(), e.Subtipo(), e.Message());
                break;
            case TLoggingLevel::logNone:
                break;
            }
            Tarvik::UserInteraction().ShowMessage(mtError, e.Message());
        } catch (const Tarvik::EBusinessException &e) {
            Tarvik::UserInteraction().ShowMessage(mtError, e.Message());
        } catch (const Tarvik::ERestrictionInDeleteOperation &e) {
            Tarvik::UserInteraction().ShowMessage(mtInformation, e.Message());
        } catch (const Tarvik::ESqlError &e) {
            // A refusal the user's own action caused: what blocks, in Portuguese; the engine's
            // text and the statement go to the event log only.
            const QString recusa = Tarvik::MensagemRecusaBanco(e);
            // An empty text means the database error is not a refusal the user can act on, so it
            // gets the full report.
            if (recusa.isEmpty()) {
                inesperada(AExcecao);
                return;
            }
            registrar(true, QStringLiteral("BANCO_DADOS"), QStringLiteral("RECUSA"),
                      e.Message() + QStringLiteral("\n") + e.Sql);
            Tarvik::UserInteraction().ShowMessage(mtWarning, recusa);
        } catch (...) {
            inesperada(AExcecao);
        }
    } catch (const std::exception &e) {
        // The handler itself failed (a box, the log): say so where someone can read it.
        std::fprintf(stderr, "Falha no tratamento de exceção: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Falha no tratamento de exceção.\n");
    }
}

void TTratamentoExcecoes::ExecutarProtegido(const std::function<void()> &ABody)
{
    try {
        ABody();
    } catch (...) {
        OnMadExcept(std::current_exception());
    }
}

QString TTratamentoExcecoes::NomeArquivoRelatorio(const QString &AExecutavel, const QString &AFolder)
{
    const QFileInfo executavel(AExecutavel);
    // Only the last suffix is replaced: "app.x86.bin" gives "app.x86.error.txt", and a name
    // without a suffix just gains the ending.
    const QString nome = executavel.completeBaseName() + QStringLiteral(".error.txt");
    if (AFolder.isEmpty())
        return executavel.dir().filePath(nome);
    return QDir(AFolder).filePath(nome);
}

QString TTratamentoExcecoes::NomeClasse(std::exception_ptr AExcecao)
{
    try {
        std::rethrow_exception(AExcecao);
    } catch (const Tarvik::Exception &e) {
        return e.ClassName();
    } catch (...) {
        // catch (...) gives no object to ask, but the C++ runtime still knows the type being
        // handled; it may be null for an exception thrown by another language.
        const std::type_info *tipo = abi::__cxa_current_exception_type();
        return tipo ? demangle(tipo->name()) : QStringLiteral("desconhecida");
    }
}

QString TTratamentoExcecoes::Mensagem(std::exception_ptr AExcecao)
{
    try {
        std::rethrow_exception(AExcecao);
    } catch (const Tarvik::Exception &e) {
        return e.Message();
    } catch (const std::exception &e) {
        // what() carries plain bytes, which are read as UTF-8 here.
        return QString::fromUtf8(e.what());
    } catch (...) {
        return {};
    }
}

QString TTratamentoExcecoes::MontarRelatorio(const QString &AClasse, const QString &AMensagem)
{
    QStringList linhas;
    linhas << QStringLiteral("==== Relatório de erro ====")
           << QStringLiteral("Sistema: ") + Configuracao().Textos.Title
           << QStringLiteral("Versão: %1, build %2").arg(TFuncoesVersao::VersaoSistema()).arg(TFuncoesVersao::getBuildNumber())
           << QStringLiteral("Data/hora: ") + QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"))
           << QStringLiteral("Classe: ") + AClasse << QStringLiteral("Mensagem: ") + AMensagem
           << QStringLiteral("Thread: ") + descricaoThread()
           << QStringLiteral("Executável: ") + QCoreApplication::applicationFilePath()
           << QStringLiteral("Sistema operacional: ") + QSysInfo::prettyProductName() + QStringLiteral(" (") +
                  QSysInfo::currentCpuArchitecture() + QLatin1Char(')')
           << QStringLiteral("Qt: ") + QString::fromLatin1(qVersion()) << QStringLiteral("Pilha de chamadas:");
    void *quadros[64];
    // Records the stack of the current call: for an exception already caught, as in notify, the
    // frames lead to the handler and not to the throw.
    const int n = backtrace(quadros, 64);
    // All strings lie in one malloc'ed block, so a single free releases them. Null, for lack of
    // memory, leaves the report without frames.
    if (char **simbolos = backtrace_symbols(quadros, n)) {
        // Frame 1, the caller, is therefore printed as #0.
        for (int i = 1; i < n; ++i) // 0 is this function
            linhas << QStringLiteral("  #%1 ").arg(i - 1) + linhaPilha(simbolos[i]);
        std::free(simbolos);
    }
    return linhas.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

TTarvikApplication::TTarvikApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // Comes when the main event loop ends, before the windows are destroyed, so exceptions from
    // that teardown stay silent.
    connect(this, &QCoreApplication::aboutToQuit, this, [] { TTratamentoExcecoes::DefinirTerminando(true); });
}

bool TTarvikApplication::notify(QObject *AReceiver, QEvent *AEvent)
{
    // Exceptions must not pass through Qt's event loop, so they stop here; false tells Qt the
    // event was not handled.
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        TTratamentoExcecoes::OnMadExcept(std::current_exception());
        return false;
    }
}
