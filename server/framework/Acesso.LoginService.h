#pragma once
// The login contract (models "Login" and "Acesso"): issues signed tokens for an account's
// credentials and for a company the caller is accredited to, changes the caller's password,
// answers whether a user name or an e-mail address is taken, and starts a demonstration job.
// It publishes only these operations, never the six generic ones of its base.
//
// A token's claims, in this order: "jti", "iss" (the request's URL), "iat", "exp" (300 minutes
// later), "usuario" {"id", "nome", "suporte"} and, when a company with a tenant configuration is
// chosen, "empresa" {"id", "slug", "nome", "administrador"} and "permissoes" ["*"].
//
// Failed logins are counted per account name and client address (TTentativasLogin); while
// either is locked, Login answers 429 with Retry-After, whether the account exists or not.
//
// Registration and password recovery: SolicitarCadastro stores a request and mails its link,
// ConfirmarSolicitacao creates the account, SolicitarRecuperacaoSenha mails a recovery link and
// RecuperarSenha sets the new password. No answer tells whether an e-mail address is known: an
// address already taken (or without an account that may recover its password) gets the same
// 204, with nothing stored or sent. These calls and ExisteUsuario are counted per client address,
// the two that open a request also per e-mail address (TClientRateLimiter), and beyond the
// settings' limits answered 429 before any database work.

#include "Acesso.DataService.h"
#include "Tarvik.XData.Server.Service.h"

#include <QString>

#include <memory>

namespace Tarvik::Acesso {

class ILoginService : public virtual IRestDataService {
public:
    virtual bool ExisteUsuario(const QString &Usuario) = 0;
    // Needs a caller with a token: a registration form must not learn which addresses are known.
    virtual bool ExisteEmail(const QString &Email) = 0;
    virtual QString Login(const QString &Login, const QString &Senha, const QString &Sistema) = 0;
    virtual QString EscolherEmpresa(const QString &EmpresaId, const QString &Sistema) = 0;
    virtual void AlterarSenha(const QString &SenhaAtual, const QString &NovaSenha) = 0;
    // Needs a support user: each job holds a worker of the thread pool for five seconds.
    virtual QString StartJob() = 0;
    virtual void SolicitarCadastro(const std::shared_ptr<TUsuarioSolicitacaoCadastro> &Solicitacao) = 0;
    virtual void ConfirmarSolicitacao(const QString &Id, const QString &Senha, const QString &NovaSenha) = 0;
    virtual void SolicitarRecuperacaoSenha(const QString &Email) = 0;
    virtual void RecuperarSenha(const QString &Id, const QString &Codigo, const QString &NovaSenha) = 0;
};

class TLoginService : public TAbstractRestDataService<TUsuario, IUsuarioDataService>, public virtual ILoginService {
public:
    bool ExisteUsuario(const QString &Usuario) override;
    bool ExisteEmail(const QString &Email) override;
    QString Login(const QString &Login, const QString &Senha, const QString &Sistema) override;
    QString EscolherEmpresa(const QString &EmpresaId, const QString &Sistema) override;
    void AlterarSenha(const QString &SenhaAtual, const QString &NovaSenha) override;
    QString StartJob() override;
    void SolicitarCadastro(const std::shared_ptr<TUsuarioSolicitacaoCadastro> &Solicitacao) override;
    void ConfirmarSolicitacao(const QString &Id, const QString &Senha, const QString &NovaSenha) override;
    void SolicitarRecuperacaoSenha(const QString &Email) override;
    void RecuperarSenha(const QString &Id, const QString &Codigo, const QString &NovaSenha) override;

private:
    // Builds, signs and records a token; the token is answered only once its access is stored.
    QString GerarToken(const std::shared_ptr<TUsuario> &Usuario, const std::shared_ptr<TEmpresaLicenciada> &Empresa,
                       const QString &Sistema);
};

// Registers the access-control classes, the user data service and the login contract (once per
// process; later calls do nothing).
void RegisterLoginService();

} // namespace Tarvik::Acesso
