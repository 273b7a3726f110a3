#pragma once
// The access control the tests register in the container instead of a logged user's: every key
// granted (Todas) or only the keys in Permissoes, never those in Negadas; any other key is refused
// with the shell's text. It records the keys checked.
//
//   Acesso = TTestAccessControl::Registrar({QStringLiteral("LAN_DAM_EMI")});
//   Acesso->Permissoes.remove(QStringLiteral("LAN_DAM_EMI"));

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Security.Interfaces.h"

#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>

class TTestAccessControl : public Tarvik::IAccessControl {
public:
    bool Todas = false;
    QSet<QString> Permissoes;
    QSet<QString> Negadas;
    QStringList Verificadas;
    // What the user manager answers of the logged user (none: null).
    std::shared_ptr<Tarvik::IUserManager> Usuarios;
    // Raises the refusal of a key; the shell's text by default (a test that links the shell may
    // raise its EPermissionDenied instead).
    std::function<void(const QString &)> Recusar = [](const QString &AId) {
        throw Tarvik::EBusinessException(QStringLiteral("Você não tem permissão para executar essa ação!\rIdentificador: ") + AId);
    };

    // A new one, registered so that every resolve of IAccessControl answers it.
    static std::shared_ptr<TTestAccessControl> Registrar(QSet<QString> APermissoes)
    {
        auto acesso = std::make_shared<TTestAccessControl>();
        acesso->Permissoes = std::move(APermissoes);
        Tarvik::GlobalContainer().RegisterFactory<Tarvik::IAccessControl>([acesso] { return acesso; },
                                                                          Tarvik::TLifetime::Transient);
        return acesso;
    }
    static std::shared_ptr<TTestAccessControl> RegistrarTodas()
    {
        auto acesso = Registrar({});
        acesso->Todas = true;
        return acesso;
    }

    void VerificarPermissao(const QString &Id) override
    {
        Verificadas << Id;
        if (Negadas.contains(Id) || (!Todas && !Permissoes.contains(Id)))
            Recusar(Id);
    }
    Tarvik::IUserPtr UsuarioLogado() override { return nullptr; }
    Tarvik::IPermissionTreePtr DicionarioPermissoes() override { return nullptr; }
    std::shared_ptr<Tarvik::IUserManager> UserManager() override { return Usuarios; }
    std::shared_ptr<Tarvik::IGroupManager> GroupManager() override { return nullptr; }
    bool AlterarSenha(const QString &, const QString &) override { return false; }
    QString CalcularHashUsuario(const Tarvik::IUser &) override { return {}; }
    QString CalcularHashUsuario(const QString &, const QString &, const QString &, const QString &, const QString &,
                                const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString CalcularHashGrupo(const QString &, const QString &, const QString &) override { return {}; }
    QString CalcularHashPermissao(int32_t, const QString &, const QString &) override { return {}; }
    int32_t QtdUsuariosLogados() override { return 0; }
};
