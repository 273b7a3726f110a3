/*
 * Connects the shell's dialogs to the code that opens them without knowing their classes.
 * RegisterShellForms enters form classes in the form manager under text names, calls the report
 * registrations and fills the callbacks through which the user manager asks for dialogs during
 * login. It has to run before a form is opened by name or a login needs one of those callbacks.
 */
#include "uShellFormsRegistrar.h"

#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.h"
#include "UFAlterarSenha.h"
#include "UFAtualizacao.h"
#include "UFBackupRestore.h"
#include "UFMigration.h"
#include "UFCadGrupos.h"
#include "UFCadUsuarios.h"
#include "UFEscolherPeriodo.h"
#include "UFEscolherPeriodoIPTU.h"
#include "UFEscolherPeriodoNotasEmitidas.h"
#include "UFEscolherPeriodoReceita.h"
#include "UFEscolherPeriodoStatusContribuinte.h"
#include "UFEscolherPeriodoValorNotasEmitidas.h"
#include "UFImportaCNAE.h"
#include "UFImprimirDIRF.h"
#include "UFPermissoesGrupos.h"
#include "UFRelatorioCadastroEconomico.h"
#include "UFRelatorioContribuinte.h"
#include "UFSobre.h"
#include "Entidades.Security.h"
#include "UDialogUtils.h"
#include "URelatoriosMenu.h"
#include "uUserManager.h"

#include <QApplication>

void RegisterShellForms()
{
    // The text is the key under which the form is looked up, so it must stay equal to the name the
    // opener uses; the compiler does not check it.
    Tarvik::TFormManager::RegisterFormClass<TFImportaCNAE>(QStringLiteral("TFImportaCNAE"));
    Tarvik::TFormManager::RegisterFormClass<TFBackupRestore>(QStringLiteral("TFBackupRestore"));
    Tarvik::TFormManager::RegisterFormClass<TFSobre>(QStringLiteral("TFSobre"));
    // The registry forms are registered together with the entity they edit, unlike the plain
    // dialogs around them.
    Tarvik::TFormManager::RegisterCadastroClass<TUsuario, TFCadUsuarios>(QStringLiteral("TFCadUsuarios"));
    Tarvik::TFormManager::RegisterCadastroClass<TGrupo, TFCadGrupos>(QStringLiteral("TFCadGrupos"));
    Tarvik::TFormManager::RegisterFormClass<TFAlterarSenha>(QStringLiteral("TFAlterarSenha"));
    Tarvik::TFormManager::RegisterFormClass<TFPermissoesGrupos>(QStringLiteral("TFPermissoesGrupos"));
    RegistrarRelatoriosNotasTributos();
    RegistrarRelatoriosCadastros();
    RegistrarRelatoriosDAMs();
    // The current set is taken, changed and handed back whole, so a callback not assigned here
    // keeps its earlier value.
    TTelasLogin telas = TUserManager::Telas();
    // A password change due at login opens the dialog for the user being checked.
    telas.AlterarSenha = [](const Tarvik::IUserPtr &AUsuario) {
        TFAlterarSenha dialogo(QApplication::activeWindow());
        // The user has to be set before exec, which blocks until the dialog closes. Closing or
        // cancelling it returns false, so only an accepted dialog counts as a changed password.
        dialogo.SetUsuario(AUsuario);
        return dialogo.exec() == QDialog::Accepted;
    };
    // The login offers the update when the database is newer than the program.
    telas.MostrarFormAtualizacao = [] {
        // Without widgets no dialog can be built, so the request ends silently.
        if (!Tarvik::TQtUserInteraction::HasWidgets())
            return;
        // Qt widgets may be used only on the GUI thread, so the dialog is both created and run
        // inside the call.
        Tarvik::TQtUserInteraction::RunOnGuiThread([] {
            TFAtualizacao dialogo;
            dialogo.exec();
        });
    };
    // The login's update of an older database on its own machine.
    telas.AtualizarBanco = [](int32_t ACurrentVersion, int32_t ATargetVersion) {
        if (!Tarvik::TQtUserInteraction::HasWidgets())
            return;
        // Both versions are captured by value and set before exec, so the assistant knows its
        // start and target when it opens.
        Tarvik::TQtUserInteraction::RunOnGuiThread([ACurrentVersion, ATargetVersion] {
            TFMigration assistente(QApplication::activeWindow());
            assistente.CurrentVersion = ACurrentVersion;
            assistente.TargetVersion = ATargetVersion;
            assistente.exec();
        });
    };
    telas.Perguntar = [](const QString &ATitulo, const QString &ATexto) {
        return Tarvik::UserInteraction().Question(ATitulo, ATexto, Tarvik::bYes);
    };
    telas.Avisar = [](const QString &ATexto) { Tarvik::UserInteraction().ShowMessage(Tarvik::mtWarning, ATexto); };
    // The callbacks take effect only here; telas is moved from and must not be used afterwards.
    TUserManager::DefinirTelas(std::move(telas));
    RegisterReportFilterForms();
}

// Stands apart so that the report filters can be registered without the other shell dialogs;
// RegisterShellForms already includes it.
void RegisterReportFilterForms()
{
    using Tarvik::TFormManager;
    TFormManager::RegisterFormClass<TFEscolherPeriodo>(QStringLiteral("TFEscolherPeriodo"));
    TFormManager::RegisterFormClass<TFEscolherPeriodoNotasEmitidas>(QStringLiteral("TFEscolherPeriodoNotasEmitidas"));
    TFormManager::RegisterFormClass<TFEscolherPeriodoStatusContribuinte>(QStringLiteral("TFEscolherPeriodoStatusContribuinte"));
    TFormManager::RegisterFormClass<TFEscolherPeriodoIPTU>(QStringLiteral("TFEscolherPeriodoIPTU"));
    TFormManager::RegisterFormClass<TFEscolherPeriodoValorNotasEmitidas>(QStringLiteral("TFEscolherPeriodoValorNotasEmitidas"));
    TFormManager::RegisterFormClass<TFEscolherPeriodoReceita>(QStringLiteral("TFEscolherPeriodoReceita"));
    TFormManager::RegisterFormClass<TFImprimirDIRF>(QStringLiteral("TFImprimirDIRF"));
    TFormManager::RegisterFormClass<TFRelatorioContribuinte>(QStringLiteral("TFRelatorioContribuinte"));
    TFormManager::RegisterFormClass<TFRelatorioCadastroEconomico>(QStringLiteral("TFRelatorioCadastroEconomico"));
}
