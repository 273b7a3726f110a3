#pragma once
// The rules of the access-control service: registration and accreditation requests, accounts and
// their passwords, password recovery, accreditations and the access history. Each service works on
// the object manager of the request (or job) running on its thread, so services made during one
// request see the same entities and join one database transaction: each public operation commits
// or rolls back as a whole. Refusals raise EBusinessException with the text shown to the user.
//
// Passwords are stored as salted PBKDF2 digests (TPasswordDigest); a bare SHA-256 digest of an
// older account still logs in and is replaced at its next login. Registration secrets and
// recovery codes are stored as their SHA-256 only: the clear value goes to the caller once.

#include "Acesso.Entidades.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Security.Password.h"

#include <QString>

#include <memory>

namespace Tarvik::Acesso {

class IUsuarioSolicitacaoCadastroDataService : public virtual IDataService<TUsuarioSolicitacaoCadastro> {
    TARVIK_INTERFACE(IUsuarioSolicitacaoCadastroDataService, IDataService<TUsuarioSolicitacaoCadastro>,
                     QStringLiteral("Acesso.DataService.IUsuarioSolicitacaoCadastroDataService"))
public:
    virtual bool ExisteSolicitacaoPendenteEmail(const QString &Email) = 0;
    virtual bool ExisteSolicitacaoPendenteUsuario(const QString &Usuario) = 0;
    // Validates and stores a new request; answers its secret in the clear (only its digest is kept).
    virtual QString SalvarSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCadastro> &Solicitacao) = 0;
    // The presented secret is the request's.
    virtual bool SegredoConfere(const TUsuarioSolicitacaoCadastro &Solicitacao, const QString &Segredo) = 0;
};

class IUsuarioSolicitacaoCredenciamentoDataService : public virtual IDataService<TUsuarioSolicitacaoCredenciamento> {
    TARVIK_INTERFACE(IUsuarioSolicitacaoCredenciamentoDataService, IDataService<TUsuarioSolicitacaoCredenciamento>,
                     QStringLiteral("Acesso.DataService.IUsuarioSolicitacaoCredenciamentoDataService"))
public:
    virtual void AddCriteriaEmpresa(TCriteria<TUsuarioSolicitacaoCredenciamento> &ACriteria, const QString &EmpresaId) = 0;
    // Validates and stores a new request; answers the clear secret of the registration request
    // made for a person without account, empty when none was made.
    virtual QString SalvarSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao,
                                      bool AdministradorSolicitando) = 0;
    virtual void Autorizar(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao) = 0;
    virtual void Negar(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao) = 0;
};

// A recovery request just opened, with its code in the clear (only its digest is kept).
struct TRecuperacaoSenhaSolicitada {
    std::shared_ptr<TUsuarioRecuperacaoSenha> Solicitacao;
    QString Codigo;
};

class IUsuarioDataService : public virtual IDataService<TUsuario> {
    TARVIK_INTERFACE(IUsuarioDataService, IDataService<TUsuario>, QStringLiteral("Acesso.DataService.IUsuarioDataService"))
public:
    virtual bool ExisteUsuario(const QString &Usuario) = 0;
    virtual bool ExisteEmail(const QString &Email) = 0;
    virtual void CriarUsuario(const std::shared_ptr<TUsuarioSolicitacaoCadastro> &Solicitacao, const QString &NovaSenha) = 0;
    virtual std::shared_ptr<TUsuario> GetUserFromCredentials(const QString &Login, const QString &Senha) = 0;
    virtual std::shared_ptr<TUsuario> GetUsuario(const QString &AUsuario, const QString &AEmail) = 0;
    virtual std::shared_ptr<TUsuario> FindByEmail(const QString &Email) = 0;
    virtual void AlterarSenha(const QString &UsuarioId, const QString &SenhaAtual, const QString &NovaSenha) = 0;
    virtual TRecuperacaoSenhaSolicitada SolicitarRecuperacaoSenha(const QString &Email) = 0;
    virtual std::shared_ptr<TUsuarioRecuperacaoSenha> RecuperarSenha(const QString &Id, const QString &Codigo,
                                                                     const QString &NovaSenha) = 0;
};

class IEmpresaLicenciadaDataService : public virtual IDataService<TEmpresaLicenciada> {
    TARVIK_INTERFACE(IEmpresaLicenciadaDataService, IDataService<TEmpresaLicenciada>,
                     QStringLiteral("Acesso.DataService.IEmpresaLicenciadaDataService"))
};

class IHistoricoAcessoDataService : public virtual IDataService<THistoricoAcesso> {
    TARVIK_INTERFACE(IHistoricoAcessoDataService, IDataService<THistoricoAcesso>,
                     QStringLiteral("Acesso.DataService.IHistoricoAcessoDataService"))
public:
    virtual void LogarAcesso(const std::shared_ptr<TUsuario> &Usuario, const std::shared_ptr<TEmpresaLicenciada> &Empresa,
                             const QString &Sistema, const QString &Ip, const QString &Token) = 0;
    virtual std::shared_ptr<TEmpresaLicenciada> UltimaEmpresaAcessada(const TUsuario *Usuario) = 0;
    virtual std::shared_ptr<TEmpresaLicenciada> UltimaEmpresaAcessada(const TUsuario *Usuario, const QString &Sistema) = 0;
};

class IUsuarioCredenciamentoDataService : public virtual IDataService<TUsuarioCredenciamento> {
    TARVIK_INTERFACE(IUsuarioCredenciamentoDataService, IDataService<TUsuarioCredenciamento>,
                     QStringLiteral("Acesso.DataService.IUsuarioCredenciamentoDataService"))
public:
    virtual void AddCriteriaEmpresa(TCriteria<TUsuarioCredenciamento> &ACriteria, const QString &EmpresaId) = 0;
    virtual void AddCriteriaUsuario(TCriteria<TUsuarioCredenciamento> &ACriteria, const QString &UsuarioId) = 0;
    virtual void SalvarBaseadoNaSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao) = 0;
};

class IPerfilDataService : public virtual IDataService<TPerfil> {
    TARVIK_INTERFACE(IPerfilDataService, IDataService<TPerfil>, QStringLiteral("Acesso.DataService.IPerfilDataService"))
public:
    virtual void AddCriteriaEmpresa(TCriteria<TPerfil> &ACriteria, const QString &EmpresaId) = 0;
};

class TUsuarioSolicitacaoCadastroDataService : public TGenericDataService<TUsuarioSolicitacaoCadastro>,
                                               public virtual IUsuarioSolicitacaoCadastroDataService {
public:
    using TGenericDataService<TUsuarioSolicitacaoCadastro>::TGenericDataService;
    bool ExisteSolicitacaoPendenteEmail(const QString &Email) override;
    bool ExisteSolicitacaoPendenteUsuario(const QString &Usuario) override;
    QString SalvarSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCadastro> &Solicitacao) override;
    bool SegredoConfere(const TUsuarioSolicitacaoCadastro &Solicitacao, const QString &Segredo) override;

    // A request stays open this long.
    static constexpr int MinutosValidade = 120;

private:
    TCriteria<TUsuarioSolicitacaoCadastro> CriteriaPendente();
    void ValidarSolicitacao(const TUsuarioSolicitacaoCadastro *Solicitacao);
};

class TUsuarioSolicitacaoCredenciamentoDataService : public TGenericDataService<TUsuarioSolicitacaoCredenciamento>,
                                                     public virtual IUsuarioSolicitacaoCredenciamentoDataService {
public:
    using TGenericDataService<TUsuarioSolicitacaoCredenciamento>::TGenericDataService;
    void AddCriteriaEmpresa(TCriteria<TUsuarioSolicitacaoCredenciamento> &ACriteria, const QString &EmpresaId) override;
    QString SalvarSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao,
                              bool AdministradorSolicitando) override;
    void Autorizar(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao) override;
    void Negar(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao) override;

private:
    void ValidarSolicitacao(const TUsuarioSolicitacaoCredenciamento *Solicitacao);
    QString CriarSolicitacaoCadastro(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao);
};

class TUsuarioDataService : public TGenericDataService<TUsuario>, public virtual IUsuarioDataService {
public:
    using TGenericDataService<TUsuario>::TGenericDataService;
    bool ExisteUsuario(const QString &Usuario) override;
    bool ExisteEmail(const QString &Email) override;
    void CriarUsuario(const std::shared_ptr<TUsuarioSolicitacaoCadastro> &Solicitacao, const QString &NovaSenha) override;
    std::shared_ptr<TUsuario> GetUserFromCredentials(const QString &Login, const QString &Senha) override;
    std::shared_ptr<TUsuario> GetUsuario(const QString &AUsuario, const QString &AEmail) override;
    std::shared_ptr<TUsuario> FindByEmail(const QString &Email) override;
    void AlterarSenha(const QString &UsuarioId, const QString &SenhaAtual, const QString &NovaSenha) override;
    TRecuperacaoSenhaSolicitada SolicitarRecuperacaoSenha(const QString &Email) override;
    std::shared_ptr<TUsuarioRecuperacaoSenha> RecuperarSenha(const QString &Id, const QString &Codigo,
                                                             const QString &NovaSenha) override;

private:
    // Ids of the accounts whose user name and/or e-mail address match, both lower-cased.
    QStringList IdsUsuarios(const QString &Usuario, const QString &Email);
    std::shared_ptr<TUsuario> UnicoUsuario(const QString &Usuario, const QString &Email);
    void ValidarPodeAlterarSenha(const TUsuario *Usuario);
    void ValidarSenhaAtual(const TUsuario &Usuario, const QString &SenhaAtual);
    void ValidarNovaSenha(const TUsuario &Usuario, const QString &NovaSenha);
    void AplicarNovaSenha(TUsuario &Usuario, const QString &NovaSenha);
    // Marks every open recovery request of the user as used.
    void EncerrarRecuperacoes(const TUsuario &Usuario);
};

class TEmpresaLicenciadaDataService : public TGenericDataService<TEmpresaLicenciada>,
                                      public virtual IEmpresaLicenciadaDataService {
public:
    using TGenericDataService<TEmpresaLicenciada>::TGenericDataService;
};

class THistoricoAcessoDataService : public TGenericDataService<THistoricoAcesso>, public virtual IHistoricoAcessoDataService {
public:
    using TGenericDataService<THistoricoAcesso>::TGenericDataService;
    void LogarAcesso(const std::shared_ptr<TUsuario> &Usuario, const std::shared_ptr<TEmpresaLicenciada> &Empresa,
                     const QString &Sistema, const QString &Ip, const QString &Token) override;
    std::shared_ptr<TEmpresaLicenciada> UltimaEmpresaAcessada(const TUsuario *Usuario) override;
    std::shared_ptr<TEmpresaLicenciada> UltimaEmpresaAcessada(const TUsuario *Usuario, const QString &Sistema) override;
};

class TUsuarioCredenciamentoDataService : public TGenericDataService<TUsuarioCredenciamento>,
                                          public virtual IUsuarioCredenciamentoDataService {
public:
    using TGenericDataService<TUsuarioCredenciamento>::TGenericDataService;
    void AddCriteriaEmpresa(TCriteria<TUsuarioCredenciamento> &ACriteria, const QString &EmpresaId) override;
    void AddCriteriaUsuario(TCriteria<TUsuarioCredenciamento> &ACriteria, const QString &UsuarioId) override;
    void SalvarBaseadoNaSolicitacao(const std::shared_ptr<TUsuarioSolicitacaoCredenciamento> &Solicitacao) override;

private:
    bool ExisteCredenciamento(const TUsuario &Usuario, const TEmpresaLicenciada &Empresa);
};

class TPerfilDataService : public TGenericDataService<TPerfil>, public virtual IPerfilDataService {
public:
    using TGenericDataService<TPerfil>::TGenericDataService;
    void AddCriteriaEmpresa(TCriteria<TPerfil> &ACriteria, const QString &EmpresaId) override;
};

// The stored form of a new password, and whether a typed one matches a stored form (the salted
// digest, or the bare SHA-256 of older accounts as pmLegacyMatch), compared in constant time.
QString SenhaArmazenada(const QString &ASenha);
TPasswordMatch VerificarSenha(const QString &ASenha, const QString &AArmazenada);

} // namespace Tarvik::Acesso
