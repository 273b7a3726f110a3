#pragma once
// The access control of the desktop: the logged user and the permission check (both through the
// user manager), the row hashes (TSecurityHash) and the password change. Keeps no state: each
// call resolves the user manager, group manager or permission tree from the container.

#include "Tarvik.Security.Interfaces.h"

class TAccessControl : public Tarvik::IAccessControl {
public:
    Tarvik::IUserPtr UsuarioLogado() override;
    Tarvik::IPermissionTreePtr DicionarioPermissoes() override;
    std::shared_ptr<Tarvik::IUserManager> UserManager() override;
    std::shared_ptr<Tarvik::IGroupManager> GroupManager() override;
    // Raises EPermissionDenied "Você não tem permissão para executar essa ação!\rIdentificador:
    // <Id>\rItem: <description in the tree, or empty>".
    void VerificarPermissao(const QString &Id) override;
    // SENHA the digest of the trimmed password, PROXIMO_ACESSO "N", a new HASH, in one
    // transaction; false when the user does not exist.
    bool AlterarSenha(const QString &AUsuario, const QString &ANovaSenha) override;
    QString CalcularHashUsuario(const Tarvik::IUser &AUser) override;
    QString CalcularHashUsuario(const QString &AUsuario, const QString &AEmail, const QString &AFone, const QString &ASenha,
                                const QString &AGrupos, const QString &ASituacao, const QString &AProximoAcesso,
                                const QString &AAlterarSenha) override;
    QString CalcularHashGrupo(const QString &AGrupo, const QString &ANome, const QString &AAdministrativo) override;
    QString CalcularHashPermissao(int32_t AId, const QString &AGrupo, const QString &AItem) override;
    int32_t QtdUsuariosLogados() override { return 0; }

    // The stored form of a password that a user defines: the digest of the text without leading
    // and trailing blanks and control characters.
    static QString SenhaArmazenada(const QString &ASenha);
};
