#pragma once
// The access control of the desktop: a user record (IUserLogin, IUser), the catalogue of
// permission keys (IPermissionTree), the login and the permission cache (IUserManager), the
// permission check, row hashes and password change (IAccessControl) and the administrative-group
// question (IGroupManager). The container binds each to its one implementation.

#include "Tarvik.Core.ClassRegistry.h"
#include "Tarvik.Exceptions.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Tarvik {

// The login's narrow view of a user row.
class IUserLogin {
    TARVIK_INTERFACE(IUserLogin, void, QStringLiteral("Tarvik.Security.Interfaces.IUserLogin"))
public:
    virtual ~IUserLogin() = default;
    virtual QString getUsuario() const = 0;
    virtual QString getSenha() const = 0;
    virtual QString getNome() const = 0;
    virtual QString getHash() const = 0;
    virtual void setUsuario(const QString &Value) = 0;
    virtual void setSenha(const QString &Value) = 0;
    virtual void setNome(const QString &Value) = 0;
    virtual void setHash(const QString &Value) = 0;
};

// The full user row. It shares the getters of IUserLogin, but the container sees it as an
// interface of its own (no parent), so that the login view stays the only IUserLogin class.
class IUser : public IUserLogin {
    TARVIK_INTERFACE(IUser, void, QStringLiteral("Tarvik.Security.Interfaces.IUser"))
public:
    // Declared again here: the same values through either interface.
    QString getUsuario() const override = 0;
    virtual QString getEmail() const = 0;
    virtual QString getFone() const = 0;
    QString getSenha() const override = 0;
    QString getNome() const override = 0;
    QString getHash() const override = 0;
    void setUsuario(const QString &Value) override = 0;
    virtual void setEmail(const QString &Value) = 0;
    virtual void setFone(const QString &Value) = 0;
    void setSenha(const QString &Value) override = 0;
    void setNome(const QString &Value) override = 0;
    void setHash(const QString &Value) override = 0;
    virtual QString getGrupos() const = 0;
    virtual QString getSituacao() const = 0;
    virtual QString getProximoAcesso() const = 0;
    virtual QString getAlterarSenha() const = 0;
    virtual void setGrupos(const QString &Value) = 0;
    virtual void setSituacao(const QString &Value) = 0;
    virtual void setProximoAcesso(const QString &Value) = 0;
    virtual void setAlterarSenha(const QString &Value) = 0;
};

using IUserPtr = std::shared_ptr<IUser>;

// A node of the permission tree.
struct RPermissionAttributes {
    QString Name; // the permission key
    QString Description;
    std::vector<RPermissionAttributes> Permissions; // child nodes in display order; empty for a leaf

    static RPermissionAttributes Create(const QString &AName, const QString &ADescription,
                                        const std::vector<RPermissionAttributes> &APermissions)
    {
        return RPermissionAttributes{AName, ADescription, APermissions};
    }
};

// Taking the first entry of an empty permission tree.
TARVIK_EXCEPTION(EInvalidOpException, Exception)

// The catalogue of permission keys: entries of a name and a tree, of which only the first entry's
// tree counts (its value is the root). Read-only once filled, so any thread may read it.
class IPermissionTree {
    TARVIK_INTERFACE(IPermissionTree, void, QStringLiteral("Tarvik.Security.Interfaces.IPermissionTree"))
public:
    virtual ~IPermissionTree() = default;
    // The first entry; raises EInvalidOpException when there is none.
    virtual std::pair<QString, RPermissionAttributes> First() const = 0;
    // Some node, the root included, has that key (exact, case-sensitive).
    virtual bool ContainsPermission(const QString &AKey) const = 0;
    // The description of the first node with that key in pre-order; empty when none has it.
    virtual QString GetPermissionDescription(const QString &AKey) const = 0;
    // The key of every node, each node followed by the keys of its descendants, in tree order.
    // A new list on every call.
    virtual QStringList GetPermissionNames() const = 0;
};

using IPermissionTreePtr = std::shared_ptr<IPermissionTree>;

// The logged user, the login and the permission cache of the process.
class IUserManager {
    TARVIK_INTERFACE(IUserManager, void, QStringLiteral("Tarvik.Security.Interfaces.IUserManager"))
public:
    virtual ~IUserManager() = default;
    // A new user holding only that name becomes the logged user; the cache is left as it is.
    virtual void SetUsuarioLogado(const QString &AUsuario) = 0;
    virtual void SetUsuarioLogado(const IUserPtr &AUsuario) = 0;
    virtual IUserPtr UsuarioLogado() = 0;
    // The cached keys; empty for a system user or before any load.
    virtual QStringList PermissoesUsuarioLogado() = 0;
    // True when the user is logged in; false when the version gate (or a refused password change)
    // ended the login. Failures raise.
    virtual bool RealizarLogin(const QString &AUsuario, const QString &ASenha) = 0;
    virtual bool UsuarioSistema(const IUserPtr &AUser) = 0;
    virtual bool UsuarioTemPermissao(const IUserPtr &AUser, const QString &APermissionName) = 0;
    virtual bool UsuarioAdministrativo(const IUserPtr &AUser) = 0;
    virtual bool UsuarioTemGrupo(const IUserPtr &AUser) = 0;
    virtual bool UsuarioTemGrupo(const IUserPtr &AUser, const QString &AGrupo) = 0;
};

// Is there an administrative group.
class IGroupManager {
    TARVIK_INTERFACE(IGroupManager, void, QStringLiteral("Tarvik.Security.Interfaces.IGroupManager"))
public:
    virtual ~IGroupManager() = default;
    virtual bool ExisteGrupoADM() = 0;
    // Another group than _DiferenteDe is administrative; an empty name excludes none.
    virtual bool ExisteGrupoADM(const QString &_DiferenteDe) = 0;
};

// The one service through which the desktop asks about the logged user and his permissions.
class IAccessControl {
    TARVIK_INTERFACE(IAccessControl, void, QStringLiteral("Tarvik.Security.Interfaces.IAccessControl"))
public:
    virtual ~IAccessControl() = default;
    virtual IUserPtr UsuarioLogado() = 0;
    virtual IPermissionTreePtr DicionarioPermissoes() = 0;
    virtual std::shared_ptr<IUserManager> UserManager() = 0;
    virtual std::shared_ptr<IGroupManager> GroupManager() = 0;
    // Raises the permission-denied exception when the logged user lacks the key.
    virtual void VerificarPermissao(const QString &Id) = 0;
    // Stores a new password (trimmed) for the user; false when there is no such user.
    virtual bool AlterarSenha(const QString &AUsuario, const QString &ANovaSenha) = 0;
    virtual QString CalcularHashUsuario(const IUser &AUser) = 0;
    virtual QString CalcularHashUsuario(const QString &AUsuario, const QString &AEmail, const QString &AFone,
                                        const QString &ASenha, const QString &AGrupos, const QString &ASituacao,
                                        const QString &AProximoAcesso, const QString &AAlterarSenha) = 0;
    virtual QString CalcularHashGrupo(const QString &AGrupo, const QString &ANome, const QString &AAdministrativo) = 0;
    virtual QString CalcularHashPermissao(int32_t AId, const QString &AGrupo, const QString &AItem) = 0;
    // Always 0: logged users are not counted.
    virtual int32_t QtdUsuariosLogados() = 0;
};

} // namespace Tarvik
