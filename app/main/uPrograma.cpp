#include "uPrograma.h"

#include "Tarvik.Audit.DataLogger.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Firebird.h"
#include "UCabecalhoImpressao.h"
#include "UDMDocumentos.h"
#include "UDialogUtils.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"
#include "UExcecoesManager.h"
#include "UFPrincipal.h"
#include "UFuncoes.h"
#include "UFLogin.h"
#include "UMigrationRegistrar.h"
#include "UPixService.h"
#include "Tarvik.Utils.Helpers.h"
#include "Tarvik.Utils.IniFile.h"
#include "uApplicationConfig.h"
#include "uApplicationController.h"
#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"
#include "uConnectionManager.h"
#include "uDirfFormsRegistrar.h"
#include "uPermitsFormsRegistrar.h"
#include "uPermitsRegistrar.h"
#include "uDMConnection.h"
#include "uGlobalConfig.h"
#include "uProductSettings.h"
#include "uPropertyFormsRegistrar.h"
#include "uPropertyRegistrar.h"
#include "uReinicio.h"
#include "uShellFormsRegistrar.h"
#include "uShellRegistrar.h"
#include "uSinaisEncerramento.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QApplication>
#include <QDialog>
#include <QThread>
#include <QScopeGuard>
#include <QThreadPool>

#include <cstdio>

using namespace Tarvik;

void RegistrarClassesDoPrograma()
{
    RegisterShellClasses();
    RegisterPropertyClasses();
    RegisterCollectionClasses();
    RegisterTaxpayerClasses();
    RegisterPermitsClasses();
    RegisterTaxpayerForms();
    RegisterPropertyForms();
    RegisterCollectionForms();
    RegisterShellForms();
    RegisterDirfForms();
    RegisterPermitsForms();
    RegisterDefaultAuditDataLogger();
    RegisterKlvMigrations();
    RegisterApplicationController();
}

namespace {

// Closes every window and leaves every event loop: a modal window answers "rejected".
void fecharJanelas()
{
    TTratamentoExcecoes::DefinirTerminando(true);
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (auto *dialogo = qobject_cast<QDialog *>(janela); dialogo && dialogo->isVisible())
            dialogo->reject();
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
}

// Waits for the workers still running, then closes every connection.
void encerrarEmOrdem()
{
    while (TLogin::VerificacoesEmAndamento() > 0) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    QThreadPool::globalInstance()->waitForDone();
    // The statements still running in the background end before their connections close.
    for (const QString &falha : TBDProcedures::AguardarScripts())
        std::fprintf(stderr, "Falha ao executar comando em segundo plano: %s\n", qUtf8Printable(falha));
    QCoreApplication::processEvents();
    try {
        if (GlobalContainer().HasRegistration<TConnectionManager>())
            GlobalContainer().Resolve<TConnectionManager>()->DisconnectAll();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
    dmConnection().Connection().Close();
}

// The images of the parameters row for the documents; an unreadable one prints as an empty frame.
TImagensDocumento imagensDocumentos()
{
    TImagensDocumento imagens;
    const auto ler = [](QImage (TGlobalConfig::*ALeitura)(), QImage &ADestino) {
        try {
            ADestino = (GlobalConfig().*ALeitura)();
        } catch (const std::exception &) {
        }
    };
    ler(&TGlobalConfig::Logomarca1, imagens.Logomarca1);
    ler(&TGlobalConfig::Logomarca2, imagens.Logomarca2);
    ler(&TGlobalConfig::AssinaturaNotaImg, imagens.AssinaturaNota);
    return imagens;
}

// The Pix service's address and token, from the configuration file; a section that does not read
// leaves Pix without an address (its charges are then refused with their own message).
void carregarPixSettings()
{
    try {
        const TIniFile ini(TUtilsHelper::InstallFilePath(TApplicationConfig().ArquivoIniConexao()));
        SetPixSettings(LerPixSettings(ini));
    } catch (const std::exception &) {
        SetPixSettings({});
    }
}

// The update server and the connectivity monitor as the installation sets them in config.ini.
void carregarConfiguracoesInstalacao()
{
    try {
        const TIniFile ini(TUtilsHelper::InstallFilePath(TApplicationConfig().ArquivoIniConexao()));
        SetProductSettings(LerConfiguracoesInstalacao(ini, ProductSettings()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

void mostrarErroPartida(std::exception_ptr AExcecao)
{
    const QString mensagem = TTratamentoExcecoes::Mensagem(AExcecao);
    std::fprintf(stderr, "%s\n", mensagem.toUtf8().constData());
    UserInteraction().ShowMessage(mtError, ProductSettings().SistemaDescricao, mensagem);
}

} // namespace

int ExecutarPrograma()
{
    RegistrarClassesDoPrograma();
    carregarPixSettings();
    carregarConfiguracoesInstalacao();
    TSinaisEncerramento sinais(fecharJanelas);
    // The database client takes the signals at its first call (the making of a first database,
    // or the login's check on its worker): they come back to the program right after it.
    TFirebirdApi::SetClientLoadedHook(&TSinaisEncerramento::Reinstalar);

    // The form manager's host form, freed before the application object goes.
    std::unique_ptr<QWidget> hostFormularios;
    TApplicationController::Etapas().MostrarHostFormularios = [&hostFormularios] {
        hostFormularios.reset(TFormManager::GetFormInvisivel());
        hostFormularios->show();
    };
    // A signal while the first database is made stops the making (nothing is left under the
    // database's name) and ends the program as the user's close does.
    TApplicationController::Etapas().FimPedido = [&sinais] { return sinais.Recebido(); };
    const auto esquecerEtapas = qScopeGuard([] {
        TApplicationController::Etapas().MostrarHostFormularios = {};
        TApplicationController::Etapas().FimPedido = {};
        TFirebirdApi::SetClientLoadedHook({});
    });

    // A copy started by a restart opens the database only once the copy before it has gone.
    if (!TReinicio::AguardarAnterior())
        std::fprintf(stderr, "A cópia anterior do sistema ainda não terminou.\n");
    const std::shared_ptr<IApplicationController> controlador = GlobalContainer().Resolve<IApplicationController>();
    bool logou = false;
    try {
        logou = controlador->Initialize();
    } catch (...) {
        if (!sinais.Recebido())
            mostrarErroPartida(std::current_exception());
        encerrarEmOrdem();
        return sinais.Recebido() ? 0 : 1;
    }
    int codigo = 0;
    if (logou && !sinais.Recebido()) {
        // The data modules (controls, reports, IPTU) come here as their parts arrive, after the
        // documents' one; the main window is the first window made and the application's main one.
        // Printed listings take the municipality, its logo and the logged user from here on.
        InstalarCabecalhoImpressao();
        CriarDmDocumentos(GlobalConfig().DBConnection(), &imagensDocumentos);
        TdmDocumentos::DefinirRodapeCertidao(ProductSettings().RodapeCertidao);
        const auto liberarDocumentos = qScopeGuard(&LiberarDmDocumentos);
        const auto principal = std::make_unique<TFPrincipal>();
        QObject::connect(principal.get(), &TFPrincipal::Fechada, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        // The form manager's host form stays "open" (invisible): the program ends with the main
        // window, not with its last window.
        const bool sairNaUltimaJanela = QApplication::quitOnLastWindowClosed();
        QApplication::setQuitOnLastWindowClosed(false);
        principal->show();
        codigo = QApplication::exec();
        QApplication::setQuitOnLastWindowClosed(sairNaUltimaJanela);
    } else if (!logou) {
        controlador->Terminate();
    }
    encerrarEmOrdem();
    // The restart a restore or an update asked for: this copy no longer holds the database.
    if (!sinais.Recebido())
        TReinicio::IniciarNovaCopia();
    else
        TReinicio::Cancelar();
    return sinais.Recebido() ? 0 : codigo;
}
