#pragma once
// The login and the logged user of the process: database file and connection, the log tables,
// name and password, the schema-version gate, the user row and its checks, the permission keys
// of the user's groups, and the LOGIN/OK event. Main thread only.
//
// Safe forms of the login: a name starting with "#" (a system user's) never logs in through
// RealizarLogin, whatever the table holds; system users exist only in-process, through
// SetUsuarioLogado. The logged user and the permission cache change only once the user row has
// passed every check; a refused forced password change ends the login with false.

#include "Tarvik.Security.Interfaces.h"

#include <functional>
#include <optional>

// What the login opens in other parts of the program; each does nothing until its part sets it.
struct TTelasLogin {
    // The migration wizard, from the database's version to the program's.
    std::function<void(int32_t ACurrentVersion, int32_t ATargetVersion)> AtualizarBanco;
    // The update form.
    std::function<void()> MostrarFormAtualizacao;
    // The change-password dialog for the user; true when it closed with OK.
    std::function<bool(const Tarvik::IUserPtr &AUser)> AlterarSenha;
    // A yes/no question of the login, Yes by default; true on Yes.
    std::function<bool(const QString &ATitulo, const QString &ATexto)> Perguntar;
    // A warning of the login.
    std::function<void(const QString &ATexto)> Avisar;
};

class TUserManager : public Tarvik::IUserManager {
public:
    TUserManager();

    void SetUsuarioLogado(const QString &AUsuario) override;
    void SetUsuarioLogado(const Tarvik::IUserPtr &AUsuario) override;
    Tarvik::IUserPtr UsuarioLogado() override { return FLoggedUser; }
    QStringList PermissoesUsuarioLogado() override { return FLoggedUserPermissions.value_or(QStringList()); }
    bool RealizarLogin(const QString &AUsuario, const QString &ASenha) override;
    bool UsuarioSistema(const Tarvik::IUserPtr &AUser) override;
    bool UsuarioTemPermissao(const Tarvik::IUserPtr &AUser, const QString &APermissionName) override;
    bool UsuarioAdministrativo(const Tarvik::IUserPtr &AUser) override;
    bool UsuarioTemGrupo(const Tarvik::IUserPtr &AUser) override;
    bool UsuarioTemGrupo(const Tarvik::IUserPtr &AUser, const QString &AGrupo) override;

    // The name starts with "#".
    static bool UsuarioSistema(const QString &AUser);
    // Raises EInvalidUserOrPassword for AUsuario as passed when the name (trimmed) or the password
    // is empty, the name is a system user's, there is no user at all, none of that name, or the
    // password as typed does not match.
    void VerificarUsuarioSenha(const QString &AUsuario, const QString &ASenha);
    // The database's schema version is the program's.
    bool VersaoAplicacaoIgualVersaoBanco();
    // The version gate: a migration in progress raises EMigrationInProgress; an older database
    // offers the migration (on this machine only), a newer one logs and offers the update.
    void RealizarMigration();
    // The checks of a loaded user: row hash, group, situation (each raising), then a due password
    // change. True when the user may go on. Nothing for a system user.
    bool ValidarUsuarioLogado(const Tarvik::IUserPtr &AUser);
    void AtualizarBanco(int32_t _CurrentVersion, int32_t _TargetVersion);
    void MostrarFormAtualizacao();

    // Sets what the login opens elsewhere.
    static void DefinirTelas(TTelasLogin ATelas);
    // What is set now (a part sets its own screen and keeps the others').
    static TTelasLogin Telas();

private:
    Tarvik::IUserPtr CarregarUsuario(const QString &AUsuario);
    std::optional<QStringList> CarregarPermissoes(const Tarvik::IUserPtr &AUser);
    // Rewrites a legacy password digest in the salted form, with a new row hash, in one
    // transaction; the row must still hold what the login checked.
    void AtualizarSenhaLegada(const Tarvik::IUserPtr &AUser, const QString &ASenha);

    Tarvik::IUserPtr FLoggedUser;
    std::optional<QStringList> FLoggedUserPermissions;
    // The typed password while the login's password matched a legacy digest.
    std::optional<QString> FSenhaLegada;
};
