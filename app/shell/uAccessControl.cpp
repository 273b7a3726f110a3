/*
 * Answers questions about users and permissions by forwarding them to services resolved from the
 * container, and computes row hashes through TSecurityHash. The password change is the one
 * operation that writes: it loads the user, changes the entity, recomputes its hash and commits.
 * The managers must be registered in the container before these calls are made.
 */
#include "uAccessControl.h"

#include "Entidades.Security.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Security.Hash.h"
#include "Tarvik.Security.Password.h"
#include "Tarvik.Utils.h"
#include "UExcecoes.h"
#include "uGlobalConfig.h"

using namespace Tarvik;

IUserPtr TAccessControl::UsuarioLogado() { return UserManager()->UsuarioLogado(); }

IPermissionTreePtr TAccessControl::DicionarioPermissoes() { return GlobalContainer().Resolve<IPermissionTree>(); }

std::shared_ptr<IUserManager> TAccessControl::UserManager() { return GlobalContainer().Resolve<IUserManager>(); }

std::shared_ptr<IGroupManager> TAccessControl::GroupManager() { return GlobalContainer().Resolve<IGroupManager>(); }

void TAccessControl::VerificarPermissao(const QString &Id)
{
    const std::shared_ptr<IUserManager> manager = UserManager();
    // The permission tree is consulted only after a refusal, to describe the item in the error.
    if (manager->UsuarioTemPermissao(manager->UsuarioLogado(), Id))
        return;
    throw EPermissionDenied(Id, DicionarioPermissoes()->GetPermissionDescription(Id));
}

QString TAccessControl::SenhaArmazenada(const QString &ASenha) { return TPasswordDigest::Gerar(Tarvik::TStringUtils::Trim(ASenha)); }

bool TAccessControl::AlterarSenha(const QString &AUsuario, const QString &ANovaSenha)
{
    const auto dao = GlobalConfig().GenericDAO<TUsuario>();
    const std::shared_ptr<TUsuario> usuario = dao->Find(QVariant(AUsuario));
    // An unknown user ends here, before a transaction is opened.
    if (!usuario)
        return false;
    usuario->Senha = SenhaArmazenada(ANovaSenha);
    usuario->ProximoAcesso = QStringLiteral("N");
    // The hash comes after the two assignments because the password and the next-access flag are
    // among the hashed fields, as the overload with separate values shows. Computed earlier, it
    // would describe the old row.
    usuario->Hash = CalcularHashUsuario(*usuario);
    const IDBTransactionPtr transaction = dao->BeginTransaction();
    try {
        // No call names the changed entity: Flush relies on the DAO tracking the object that Find
        // returned.
        dao->Flush();
        transaction->Commit();
    } catch (...) {
        // A failed Commit may already have ended the transaction, so it is rolled back only while
        // active. The error then goes on to the caller, so false means only that the user was not
        // found.
        if (transaction->Active())
            transaction->Rollback();
        throw;
    }
    return true;
}

QString TAccessControl::CalcularHashUsuario(const IUser &AUser) { return TSecurityHash::CalcularHashUsuario(AUser); }

QString TAccessControl::CalcularHashUsuario(const QString &AUsuario, const QString &AEmail, const QString &AFone,
                                            const QString &ASenha, const QString &AGrupos, const QString &ASituacao,
                                            const QString &AProximoAcesso, const QString &AAlterarSenha)
{
    return TSecurityHash::CalcularHashUsuario(
        RUsuarioHash{AUsuario, AEmail, AFone, ASenha, AGrupos, ASituacao, AProximoAcesso, AAlterarSenha});
}

QString TAccessControl::CalcularHashGrupo(const QString &AGrupo, const QString &ANome, const QString &AAdministrativo)
{
    return TSecurityHash::CalcularHashGrupo(AGrupo, ANome, AAdministrativo);
}

QString TAccessControl::CalcularHashPermissao(int32_t AId, const QString &AGrupo, const QString &AItem)
{
    return TSecurityHash::CalcularHashPermissao(AId, AGrupo, AItem);
}
