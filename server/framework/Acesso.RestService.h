#pragma once
// The access-control resources (contracts in Acesso.Interfaces). Every check runs before the
// data-service work it guards; a refusal is 403 "Permissão negada." unless noted.
//
// Accounts written by a support user never take a password from the body: a new account gets an
// unusable random digest and must set its password through recovery; a change keeps the stored
// digest.

#include "Acesso.DataService.h"
#include "Acesso.Interfaces.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.Service.h"

#include <vector>

namespace Tarvik::Acesso {

class TUsuarioService : public TAbstractRestDataService<TUsuario, IUsuarioDataService>, public virtual IUsuarioService {
    using TBase = TAbstractRestDataService<TUsuario, IUsuarioDataService>;

public:
    TCriteria<> List() override;
    std::shared_ptr<TEntity> Get(const QVariant &Id) override;
    std::shared_ptr<TEntity> Post(const std::shared_ptr<TEntity> &Entity) override;
    std::shared_ptr<TEntity> Put(const std::shared_ptr<TEntity> &Entity) override;
    std::shared_ptr<TEntity> Patch(const std::shared_ptr<TEntity> &Entity) override;
    void Delete(const QVariant &Id) override;
    // 400 "Usuário não encontrado." when no account has the address.
    std::shared_ptr<TUsuario> FindByEmail(const QString &Email) override;
};

class TEmpresaLicenciadaService : public TAbstractRestDataService<TEmpresaLicenciada, IEmpresaLicenciadaDataService>,
                                  public virtual IEmpresaLicenciadaService {
    using TBase = TAbstractRestDataService<TEmpresaLicenciada, IEmpresaLicenciadaDataService>;

public:
    // Support: every company; an administrator: the token's company; anyone else: every company
    // as "Id", "Cnpj" and "RazaoSocial" only.
    TCriteria<> List() override;
    // Support, or the administrator of that company.
    std::shared_ptr<TEntity> Get(const QVariant &Id) override;
};

class TUsuarioSolicitacaoCadastroService
    : public TAbstractRestDataService<TUsuarioSolicitacaoCadastro, IUsuarioSolicitacaoCadastroDataService>,
      public virtual IUsuarioSolicitacaoCadastroService {
    using TBase = TAbstractRestDataService<TUsuarioSolicitacaoCadastro, IUsuarioSolicitacaoCadastroDataService>;

public:
    TCriteria<> List() override;
    std::shared_ptr<TEntity> Get(const QVariant &Id) override;
};

class TUsuarioCredenciamentoService
    : public TAbstractRestDataService<TUsuarioCredenciamento, IUsuarioCredenciamentoDataService>,
      public virtual IUsuarioCredenciamentoService {
    using TBase = TAbstractRestDataService<TUsuarioCredenciamento, IUsuarioCredenciamentoDataService>;

public:
    // The administrator's company's accreditations.
    TCriteria<> List() override;
    // 400 "Credenciamento não localizado" outside the administrator's company.
    std::shared_ptr<TEntity> Get(const QVariant &Id) override;
    // The caller's own accreditations in every company.
    TCriteria<> MeusCredenciamentos() override;

private:
    TCriteria<TUsuarioCredenciamento> EscopoEmpresa();
};

// An administrator's profiles, all of the token's company. A profile is written only under the
// token's company: Put refuses another one named in the body, Patch and Post replace it.
class TPerfilService : public TAbstractRestDataService<TPerfil, IPerfilDataService>, public virtual IPerfilService {
    using TBase = TAbstractRestDataService<TPerfil, IPerfilDataService>;

public:
    TCriteria<> List() override;
    // No answer (not an error) for an id outside the token's company.
    std::shared_ptr<TEntity> Get(const QVariant &Id) override;
    std::shared_ptr<TEntity> Post(const std::shared_ptr<TEntity> &Entity) override;
    std::shared_ptr<TEntity> Put(const std::shared_ptr<TEntity> &Entity) override;
    std::shared_ptr<TEntity> Patch(const std::shared_ptr<TEntity> &Entity) override;
    void Delete(const QVariant &Id) override;
    // Support or administrator.
    std::shared_ptr<TPermissao> Permissoes() override;

private:
    TCriteria<TPerfil> EscopoEmpresa();
    // A stored profile of that id in another company than the token's is refused.
    void RecusarPerfilDeOutraEmpresa(const QVariant &Id);
};

// Accreditation requests. A request naming a company is the caller's own request to join it; one
// naming none is an administrator's invitation to the token's company, authorised at once. A
// person without account gets a registration request and its e-mail once the whole is stored.
class TUsuarioSolicitacaoCredenciamentoService
    : public TAbstractRestDataService<TUsuarioSolicitacaoCredenciamento, IUsuarioSolicitacaoCredenciamentoDataService>,
      public virtual IUsuarioSolicitacaoCredenciamentoService {
    using TBase = TAbstractRestDataService<TUsuarioSolicitacaoCredenciamento, IUsuarioSolicitacaoCredenciamentoDataService>;

public:
    TCriteria<> List() override;
    // No answer (not an error) for an id outside the token's company.
    std::shared_ptr<TEntity> Get(const QVariant &Id) override;
    std::shared_ptr<TEntity> Post(const std::shared_ptr<TEntity> &Entity) override;
    // The administrator of the request's company only; business failures answer 400.
    void Autorizar(const QString &Id) override;
    void Negar(const QString &Id) override;

private:
    TCriteria<TUsuarioSolicitacaoCredenciamento> EscopoEmpresa();
    // The request of that id, checked to belong to the token's company; AAcao names the refusal.
    std::shared_ptr<TUsuarioSolicitacaoCredenciamento> SolicitacaoParaDecidir(IUsuarioSolicitacaoCredenciamentoDataService &ADataService,
                                                                              const QString &Id, const QString &AAcao);
};

class THistoricoAcessoService : public TAbstractRestDataService<THistoricoAcesso>, public virtual IHistoricoAcessoService {
    using TBase = TAbstractRestDataService<THistoricoAcesso>;

public:
    // Support: every entry; an administrator: the token's company's; newest first. Anyone else:
    // 403 "Permissão negada" (no full stop).
    TCriteria<> List() override;
    // The caller's own entries, newest first.
    TCriteria<> MeusAcessos() override;
};

class TMinhaContaService : public IMinhaContaService {
public:
    // 400 "Usuário não localizado na base de dados." when the token's account is gone.
    std::unique_ptr<TUsuarioDTO> MinhaConta() override;
    // 400 "Informe o nome do usuário" for an empty name; the name is stored as sent.
    void AlterarNome(const QString &Nome) override;
};

// Registers the data services and the contracts of the model "Acesso" (once per process).
void RegisterAcessoServices();
// The own account's operations, served by the Acesso module.
std::vector<TServiceOperation> MinhaContaServiceOperations();

} // namespace Tarvik::Acesso
