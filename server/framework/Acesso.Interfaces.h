#pragma once
// The access-control resources of the model "Acesso". Each but IMinhaContaService is the generic
// entity contract over one access entity with the operations its mark allows and its own ones:
//
//     IUsuarioService                      TUsuario                      all five; FindByEmail
//     IEmpresaLicenciadaService            TEmpresaLicenciada            List, Get
//     IUsuarioSolicitacaoCadastroService   TUsuarioSolicitacaoCadastro   List, Get
//     IUsuarioCredenciamentoService        TUsuarioCredenciamento        List, Get; MeusCredenciamentos
//     IPerfilService                       TPerfil                       all five; Permissoes
//     IUsuarioSolicitacaoCredenciamentoService
//                                          TUsuarioSolicitacaoCredenciamento
//                                                                        List, Get, Insert; Autorizar, Negar
//     IHistoricoAcessoService              THistoricoAcesso              List; MeusAcessos
//     IMinhaContaService                   (none)                        MinhaConta, AlterarNome
//
// Who may call what is read from the caller's token claims, never from the database.

#include "Acesso.DTO.h"
#include "Acesso.Entidades.h"
#include "Acesso.Permissoes.h"
#include "Tarvik.XData.Interfaces.h"

#include <memory>

namespace Tarvik::Acesso {

class IUsuarioService : public virtual IRestDataService {
public:
    virtual std::shared_ptr<TUsuario> FindByEmail(const QString &Email) = 0;
};

class IEmpresaLicenciadaService : public virtual IRestDataService {};

class IUsuarioSolicitacaoCadastroService : public virtual IRestDataService {};

class IUsuarioCredenciamentoService : public virtual IRestDataService {
public:
    virtual TCriteria<> MeusCredenciamentos() = 0;
};

class IPerfilService : public virtual IRestDataService {
public:
    // Both catalogues under one unselected root with an empty key.
    virtual std::shared_ptr<TPermissao> Permissoes() = 0;
};

class IUsuarioSolicitacaoCredenciamentoService : public virtual IRestDataService {
public:
    virtual void Autorizar(const QString &Id) = 0;
    virtual void Negar(const QString &Id) = 0;
};

class IHistoricoAcessoService : public virtual IRestDataService {
public:
    virtual TCriteria<> MeusAcessos() = 0;
};

class IMinhaContaService {
public:
    virtual ~IMinhaContaService() = default;
    virtual std::unique_ptr<TUsuarioDTO> MinhaConta() = 0;
    virtual void AlterarNome(const QString &Nome) = 0;
};

} // namespace Tarvik::Acesso
