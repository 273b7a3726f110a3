/*
 * Creates the first administrator and, when needed, the administrative group that user belongs to.
 * The user service resolves the group service from the container, has it make the group if the
 * count is zero, then reads back the group's code for the new user. Both rows carry a hash
 * computed from their own field values just before saving.
 */
#include "DataService.Security.h"

#include "Tarvik.Core.Container.h"
#include "UMensagemUsuario.h"
#include "UMigrationNewDatabase.h"
#include "uAccessControl.h"
#include "uGlobalConfig.h"
#include "uGroupManager.h"
#include "uUserManager.h"

using Tarvik::TExpression;

bool TGrupoService::ExisteGrupoAdmin() { return TGroupManager::ContarGruposADM(*this) > 0; }

void TGrupoService::CadastrarGrupoAdmin()
{
    auto grupo = std::make_shared<TGrupo>();
    grupo->Grupo = KlvAdminGroup();
    grupo->Nome = KlvAdminGroupName();
    grupo->Administrativo = QStringLiteral("S");
    // Computed after the three fields are set; a later change to any of them needs a new hash.
    grupo->Hash = GlobalConfig().AccessControl()->CalcularHashGrupo(grupo->Grupo, grupo->Nome, grupo->Administrativo);
    Save(grupo);
}

QString TGrupoService::GetGrupoAdmin()
{
    const std::shared_ptr<TGrupo> grupo =
        CreateCriteria().Add(TExpression::Eq(QStringLiteral("Administrativo"), QStringLiteral("S"))).Take(1).UniqueResult();
    return grupo ? grupo->Grupo : QString();
}

void TUsuarioService::CadastrarNovoUsuarioAdmin(const QString &AUsuario, const QString &AEmail, const QString &AFone,
                                                const QString &ASenha)
{
    // Trimmed for the check, so leading blanks cannot hide the "#".
    if (TUserManager::UsuarioSistema(AUsuario.trimmed()))
        ERecusa::Erro(QStringLiteral("O caractere # não é permitido no nome do usuário!"));
    auto usuario = std::make_shared<TUsuario>();
    usuario->Usuario = AUsuario;
    usuario->Nome = AUsuario;
    usuario->Email = AEmail;
    usuario->Fone = AFone;
    usuario->Senha = TAccessControl::SenhaArmazenada(ASenha);
    usuario->Situacao = QStringLiteral("A");
    GrupoDataService = Tarvik::GlobalContainer().Resolve<IGrupoService>();
    // Must come before GetGrupoAdmin, which returns an empty code while no administrative group
    // exists.
    if (!GrupoDataService->ExisteGrupoAdmin())
        GrupoDataService->CadastrarGrupoAdmin();
    usuario->Grupos = GrupoDataService->GetGrupoAdmin();
    usuario->ProximoAcesso = QStringLiteral("N");
    usuario->AlterarSenha = QStringLiteral("S");
    // Covers the stored form of the password, not the typed one, and leaves out Nome.
    usuario->Hash = GlobalConfig().AccessControl()->CalcularHashUsuario(
        usuario->Usuario, usuario->Email, usuario->Fone, usuario->Senha, usuario->Grupos, usuario->Situacao,
        usuario->ProximoAcesso, usuario->AlterarSenha);
    Save(usuario);
}
