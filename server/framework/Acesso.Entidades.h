#pragma once
// The access-control service's persistent classes (schema "acesso", models "Acesso" and "Login";
// the tenant company also "Config"): user accounts and their e-mail addresses, tenant companies,
// the accreditation of a user to a company with its profiles, profiles with their permission
// keys, the access history, password recovery, and the registration and accreditation requests.
//
// Ids are 36-character sequential GUIDs given at the first save. Lists hold their children
// through a foreign column the child does not map (or the child's reference back); no list but a
// profile's permission keys deletes what is taken out of it or removes its children with the
// owner. Passwords, codes and tokens are secret: never serialised, "***" in the SQL log and in
// the audit data.

#include "Tarvik.Persistence.Mapping.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace Tarvik::Acesso {

struct TEmpresaLicenciada;
struct TUsuario;
struct TUsuarioEmail;
struct TUsuarioCredenciamento;
struct TUsuarioCredenciamentoPerfil;
struct TUsuarioSolicitacaoCadastro;
struct TUsuarioSolicitacaoCredenciamento;
struct TPerfil;
struct TPerfilPermissao;

class TListUsuarioEmail : public TOwnedList<TUsuarioEmail> {
public:
    // The first entry marked main; null when none is.
    TUsuarioEmail *EmailPrincipal() const;
};

class TListUsuarioCredenciamento : public TOwnedList<TUsuarioCredenciamento> {
public:
    // The first accreditation whose company is this very object (the same row within one object
    // manager); null when there is none, or for no company.
    TUsuarioCredenciamento *GetCredenciamentoByEmpresa(const TEmpresaLicenciada *Empresa) const;
};

class TListUsuarioSolicitacaoCredenciamento : public TOwnedList<TUsuarioSolicitacaoCredenciamento> {};

class TListUsuarioSolicitacaoCadastro : public TOwnedList<TUsuarioSolicitacaoCadastro> {
public:
    // The first request not confirmed whose expiry is still ahead; null when there is none.
    TUsuarioSolicitacaoCadastro *SolicitacaoPendente() const;
};

struct TEmpresaLicenciada : TEntity {
    QString Id;
    QString Cnpj;
    QString RazaoSocial;
    QString Slug;
    TOwnedList<TUsuarioCredenciamento> Credenciamentos;
    static void Map(TEntityMap<TEmpresaLicenciada> &m);
};

struct TUsuario : TEntity {
    QString Id;
    QString Usuario;
    QString Nome;
    std::optional<QString> Celular;
    QString Senha;
    bool Ativo = true;
    bool Suporte = false;
    bool PodeAlterarSenha = true;
    bool SenhaDescartavel = false;
    TListUsuarioEmail Emails;
    TListUsuarioCredenciamento Credenciamentos;
    TListUsuarioSolicitacaoCredenciamento SolicitacoesCredenciamentos;
    TLazy<TUsuarioSolicitacaoCadastro> SolicitacaoCadastro;
    static void Map(TEntityMap<TUsuario> &m);
};

struct TUsuarioEmail : TEntity {
    QString Id;
    QString Email;
    bool Principal = false;
    static void Map(TEntityMap<TUsuarioEmail> &m);
};

struct THistoricoAcesso : TEntity {
    QString Id;
    QDateTime DataHora;
    QString Sistema;
    QString Ip;
    QString Token;
    TLazy<TUsuario> Usuario;
    TLazy<TEmpresaLicenciada> EmpresaLicenciada;
    static void Map(TEntityMap<THistoricoAcesso> &m);
};

struct TUsuarioRecuperacaoSenha : TEntity {
    QString Id;
    QDateTime DataHoraSolicitacao;
    QString Codigo;
    bool SenhaRecuperada = false;
    std::optional<QDateTime> DataHoraRecuperacao;
    TLazy<TUsuario> Usuario;
    static void Map(TEntityMap<TUsuarioRecuperacaoSenha> &m);
};

struct TUsuarioSolicitacaoCadastro : TEntity {
    QString Id;
    QDateTime DataHora;
    QString Usuario;
    QString Nome;
    QString Email;
    QString Senha;
    bool Confirmado = false;
    QDateTime DataHoraExpiracao;
    std::optional<QDateTime> DataHoraConfirmacao;
    TLazy<TUsuarioSolicitacaoCredenciamento> SolicitacaoCredenciamento;
    static void Map(TEntityMap<TUsuarioSolicitacaoCadastro> &m);
};

struct TUsuarioSolicitacaoCredenciamento : TEntity {
    QString Id;
    QDateTime DataHora;
    QString Nome;
    QString Email;
    QString Usuario;
    bool Confirmado = false;
    std::optional<QDateTime> DataHoraConfirmacao;
    std::optional<bool> Autorizado;
    std::optional<QDateTime> DataHoraAutorizacao;
    TLazy<TEmpresaLicenciada> EmpresaLicenciada;
    TListUsuarioSolicitacaoCadastro SolicitacoesCadastro;
    TLazy<TUsuario> UsuarioCadastro;
    static void Map(TEntityMap<TUsuarioSolicitacaoCredenciamento> &m);
};

struct TUsuarioCredenciamento : TEntity {
    QString Id;
    TLazy<TUsuario> Usuario;
    TLazy<TEmpresaLicenciada> EmpresaLicenciada;
    QDateTime DataHoraCredenciamento;
    bool Ativo = true;
    bool Administrador = false;
    TOwnedList<TUsuarioCredenciamentoPerfil> Perfis;
    TLazy<TUsuarioSolicitacaoCredenciamento> SolicitacaoCredenciamento;
    static void Map(TEntityMap<TUsuarioCredenciamento> &m);
};

struct TUsuarioCredenciamentoPerfil : TEntity {
    QString Id;
    TLazy<TPerfil> Perfil;
    static void Map(TEntityMap<TUsuarioCredenciamentoPerfil> &m);
};

struct TPerfil : TEntity {
    QString Id;
    QString Perfil;
    QString Descricao;
    bool Administrativo = false;
    TLazy<TEmpresaLicenciada> EmpresaLicenciada;
    TOwnedList<TPerfilPermissao> Permissoes;
    static void Map(TEntityMap<TPerfil> &m);
};

struct TPerfilPermissao : TEntity {
    QString Id;
    QString Permissao;
    static void Map(TEntityMap<TPerfilPermissao> &m);
};

// Registers the eleven classes with the entity catalogue (once per process; later calls do
// nothing).
void RegisterAcessoEntities();

} // namespace Tarvik::Acesso
