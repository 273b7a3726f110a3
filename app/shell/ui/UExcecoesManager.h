#pragma once
// The process-wide exception handler: decides how each exception reaches the user and the event
// log, and writes the error report of the unexpected ones. It is reached from the application's
// event dispatch (TTarvikApplication), from every worker body (ExecutarProtegido), from
// std::terminate, and, with a short report only, from the fatal signals.

#include "Tarvik.UI.Interaction.h"

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>

// The crash report's settings.
struct TConfiguracaoRelatorioErro {
    Tarvik::TCrashDialogTexts Textos; // title: the product's long name
    QString ArquivoRelatorio;         // where the report goes
    QString TituloAguarde = QStringLiteral("Informação");
    QString TextoAguarde = QStringLiteral("Por favor, aguarde um momento...");
    QString MensagemGeral = QStringLiteral("Ocorreu um erro no sistema.");
};

class TTratamentoExcecoes {
public:
    // The crash report's settings: the title SistemaDescricao, the report file beside the
    // executable; then the hooks (std::set_terminate, SIGSEGV, SIGABRT, SIGFPE).
    static void RegisterSettings();
    // The settings RegisterSettings applies.
    static TConfiguracaoRelatorioErro ConfiguracaoPadrao();
    static TConfiguracaoRelatorioErro Configuracao();
    static void DefinirConfiguracao(const TConfiguracaoRelatorioErro &AConfiguracao);

    // The handler, for the exception being handled (inside a catch block) or a given one.
    static void OnMadExcept();
    static void OnMadExcept(std::exception_ptr AExcecao);
    // Runs a worker's body; what escapes it goes to the handler instead of ending the process
    // (Tarvik::RunGuarded, for code below the shell, reaches the same handler).
    static void ExecutarProtegido(const std::function<void()> &ABody);

    // While the application terminates the handler shows and logs nothing.
    static void DefinirTerminando(bool ATerminando);
    static bool Terminando();

    // The report file of an executable: its path with the extension replaced by ".error.txt",
    // in AFolder when one is given.
    static QString NomeArquivoRelatorio(const QString &AExecutavel, const QString &AFolder = {});
    // The class of an exception: ClassName() in our hierarchy, else the demangled C++ type.
    static QString NomeClasse(std::exception_ptr AExcecao);
    // The message of an exception (empty for a type without one).
    static QString Mensagem(std::exception_ptr AExcecao);
    // The full report text: class, message, time, versions, build, thread, call stack.
    static QString MontarRelatorio(const QString &AClasse, const QString &AMensagem);

    // How the process ends after "fechar" (exit code 1) or "reiniciar" (0, after starting the
    // program again). By default the event loop is left; tests replace it.
    using TEncerramento = std::function<void(int)>;
    static TEncerramento DefinirEncerramento(TEncerramento AEncerramento);
};

// The desktop's application object: an exception that escapes an event handler or a slot goes to
// TTratamentoExcecoes instead of ending the program.
class TTarvikApplication : public QApplication {
public:
    TTarvikApplication(int &argc, char **argv);
    bool notify(QObject *AReceiver, QEvent *AEvent) override;
};
