#pragma once
// What the access control asks of a user record: the login data (IUserLogin) and the full
// user (IUser). The user entities implement them.

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace Tarvik {

class IUserLogin {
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

class IUser : public IUserLogin {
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

// A node of the permission tree.
struct RPermissionAttributes {
    QString Name; // the permission key
    QString Description;
    std::vector<RPermissionAttributes> Permissions; // child nodes

    static RPermissionAttributes Create(const QString &AName, const QString &ADescription,
                                        const std::vector<RPermissionAttributes> &APermissions)
    {
        return RPermissionAttributes{AName, ADescription, APermissions};
    }
};

// The catalogue of permission keys the access control knows. Held by the container; migrations
// that grant every key read it through this interface only.
class IPermissionTree {
public:
    virtual ~IPermissionTree() = default;
    // The key of every node, each node followed by the keys of its descendants, in tree order.
    // A new list on every call.
    virtual QStringList GetPermissionNames() const = 0;
};

using IPermissionTreePtr = std::shared_ptr<IPermissionTree>;

} // namespace Tarvik
