#include "uShellRegistrar.h"

#include "DataService.Log.h"
#include "DataService.Security.h"
#include "Log.Manager.h"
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
#include "uAccessControl.h"
#include "uApplicationConfig.h"
#include "uGroupManager.h"
#include "uPermissoes.h"
#include "uUserManager.h"
#include "URelatoriosMenu.h"
#include "uUIConfig.h"
#include "uXDataConfig.h"

#include <QApplication>

using Tarvik::TClassRegistry;

void RegisterShellClasses()
{
    TClassRegistry::Register<TApplicationConfig>(QStringLiteral("uApplicationConfig.TApplicationConfig"))
        .Implements<Tarvik::IApplicationConfig>();
    TClassRegistry::Register<TXDataConfig>(QStringLiteral("uXDataConfig.TXDataConfig")).Implements<Tarvik::IXDataConfig>();
    TClassRegistry::Register<TUIConfig>(QStringLiteral("uUIConfig.TUIConfig")).Implements<Tarvik::IUIConfig>();
    TClassRegistry::Register<TLogManager>(QStringLiteral("Log.Manager.TLogManager")).Implements<ILogManager>();
    TClassRegistry::Register<TLogService>(QStringLiteral("DataService.Log.TLogService")).Implements<ILogService>();
    TClassRegistry::Register<TAccessControl>(QStringLiteral("uAccessControl.TAccessControl"))
        .Implements<Tarvik::IAccessControl>();
    TClassRegistry::Register<TPermissionTree>(QStringLiteral("uPermissoes.TPermissionTree"))
        .Implements<Tarvik::IPermissionTree>();
    TClassRegistry::Register<TUserManager>(QStringLiteral("uUserManager.TUserManager")).Implements<Tarvik::IUserManager>();
    TClassRegistry::Register<TGroupManager>(QStringLiteral("uGroupManager.TGroupManager"))
        .Implements<Tarvik::IGroupManager>();
    TClassRegistry::Register<TUsuario>(QStringLiteral("Entidades.Security.TUsuario")).Implements<Tarvik::IUser>();
    TClassRegistry::Register<TUsuarioProxyLogin>(QStringLiteral("Entidades.Security.TUsuarioProxyLogin"))
        .Implements<Tarvik::IUserLogin>();
    TClassRegistry::Register<TUsuarioService>(QStringLiteral("DataService.Security.TUsuarioService"))
        .Implements<IUsuarioService>();
    TClassRegistry::Register<TGrupoService>(QStringLiteral("DataService.Security.TGrupoService"))
        .Implements<IGrupoService>();
}

void RegisterShellForms()
{
    Tarvik::TFormManager::RegisterFormClass<TFImportaCNAE>(QStringLiteral("TFImportaCNAE"));
    Tarvik::TFormManager::RegisterFormClass<TFBackupRestore>(QStringLiteral("TFBackupRestore"));
    Tarvik::TFormManager::RegisterFormClass<TFSobre>(QStringLiteral("TFSobre"));
    Tarvik::TFormManager::RegisterCadastroClass<TUsuario, TFCadUsuarios>(QStringLiteral("TFCadUsuarios"));
    Tarvik::TFormManager::RegisterCadastroClass<TGrupo, TFCadGrupos>(QStringLiteral("TFCadGrupos"));
    Tarvik::TFormManager::RegisterFormClass<TFAlterarSenha>(QStringLiteral("TFAlterarSenha"));
    Tarvik::TFormManager::RegisterFormClass<TFPermissoesGrupos>(QStringLiteral("TFPermissoesGrupos"));
    RegistrarRelatoriosNotasTributos();
    RegistrarRelatoriosCadastros();
    RegistrarRelatoriosDAMs();
    TTelasLogin telas = TUserManager::Telas();
    // A password change due at login opens the dialog for the user being checked.
    telas.AlterarSenha = [](const Tarvik::IUserPtr &AUsuario) {
        TFAlterarSenha dialogo(QApplication::activeWindow());
        dialogo.SetUsuario(AUsuario);
        return dialogo.exec() == QDialog::Accepted;
    };
    // The login offers the update when the database is newer than the program.
    telas.MostrarFormAtualizacao = [] {
        if (!Tarvik::TQtUserInteraction::HasWidgets())
            return;
        Tarvik::TQtUserInteraction::RunOnGuiThread([] {
            TFAtualizacao dialogo;
            dialogo.exec();
        });
    };
    // The login's update of an older database on its own machine.
    telas.AtualizarBanco = [](int32_t ACurrentVersion, int32_t ATargetVersion) {
        if (!Tarvik::TQtUserInteraction::HasWidgets())
            return;
        Tarvik::TQtUserInteraction::RunOnGuiThread([ACurrentVersion, ATargetVersion] {
            TFMigration assistente(QApplication::activeWindow());
            assistente.CurrentVersion = ACurrentVersion;
            assistente.TargetVersion = ATargetVersion;
            assistente.exec();
        });
    };
    TUserManager::DefinirTelas(std::move(telas));
    RegisterReportFilterForms();
}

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
