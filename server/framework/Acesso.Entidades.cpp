/*
 * Describes how the access-control entities are stored: each Map gives its class a table in one
 * schema, then its columns, links and unique keys. MapCommon comes first in every Map, and
 * RegisterAcessoEntities enters the classes in the entity catalog. Links take two forms: a list
 * with MappedBy reuses the foreign key that an association on the other class declares, while a
 * list given a column name puts that column in the child's table, whose class maps no way back.
 * The three list methods at the top search lists already held by an entity and answer null when
 * nothing fits.
 */
#include "Acesso.Entidades.h"

namespace Tarvik::Acesso {

namespace {

const QString Schema = QStringLiteral("acesso");

// What every class of the unit shares: its table in the schema, its models, its GUID key.
template <class E> void MapCommon(TEntityMap<E> &m, const QString &table, bool config = false)
{
    // Models add up: each class joins both of these, and only the licensed company passes config
    // to join the third as well.
    m.Table(table).Schema(Schema).Model(QStringLiteral("Acesso")).Model(QStringLiteral("Login"));
    if (config)
        m.Model(QStringLiteral("Config"));
    // 36 characters fit a GUID written without braces: 32 hexadecimal digits and 4 hyphens.
    m.template Key<&E::Id>(QStringLiteral("ID")).Length(36).Guid();
}

} // namespace

// Answers the first address flagged as principal, so with two flagged the list order decides. An
// empty list, or one with no flag set, gives null, which callers must expect.
TUsuarioEmail *TListUsuarioEmail::EmailPrincipal() const
{
    for (TUsuarioEmail *email : *this)
        if (email->Principal)
            return email;
    return nullptr;
}

// Compares object addresses, not ids, so Empresa must come from the same object manager as the
// list; another copy of the same company is not found. An accreditation is returned whether or not
// it is active, so the caller has to look at Ativo.
TUsuarioCredenciamento *TListUsuarioCredenciamento::GetCredenciamentoByEmpresa(const TEmpresaLicenciada *Empresa) const
{
    // The test on Empresa keeps a null argument from matching an accreditation whose company is
    // null too.
    for (TUsuarioCredenciamento *credenciamento : *this)
        if (credenciamento->EmpresaLicenciada.Get() == Empresa && Empresa)
            return credenciamento;
    return nullptr;
}

// Pending means unconfirmed and not yet expired. The comparison is strict: a request expiring at
// 14:00 is pending at 13:59 and no longer at 14:00 exactly.
TUsuarioSolicitacaoCadastro *TListUsuarioSolicitacaoCadastro::SolicitacaoPendente() const
{
    for (TUsuarioSolicitacaoCadastro *solicitacao : *this) {
        const QDateTime agora = QDateTime::currentDateTime();
        // The expiry column is optional, so the date may be missing; such a request never counts
        // as pending.
        if (solicitacao->DataHoraExpiracao.isValid() && solicitacao->DataHoraExpiracao > agora && !solicitacao->Confirmado)
            return solicitacao;
    }
    return nullptr;
}

void TEmpresaLicenciada::Map(TEntityMap<TEmpresaLicenciada> &m)
{
    MapCommon(m, QStringLiteral("TB_EMPRESA_LICENCIADA"), true);
    // 14 characters hold a CNPJ without punctuation; the punctuated form takes 18 and would not
    // fit.
    m.Column<&TEmpresaLicenciada::Cnpj>(QStringLiteral("CNPJ")).Length(14).Required();
    m.Column<&TEmpresaLicenciada::RazaoSocial>(QStringLiteral("RAZAO_SOCIAL")).Length(100).Required();
    m.Column<&TEmpresaLicenciada::Slug>(QStringLiteral("SLUG")).Length(30).Required();
    // The link is the EMPRESA_LICENCIADA_ID column of the accreditation's table. The cascade
    // leaves out removal, so deleting a company does not carry over to its accreditations through
    // this list.
    m.List<&TEmpresaLicenciada::Credenciamentos>()
        .MappedBy<&TUsuarioCredenciamento::EmpresaLicenciada>()
        .Cascade(CascadeAllButRemove());
    m.Unique({QStringLiteral("CNPJ")});
}

void TUsuario::Map(TEntityMap<TUsuario> &m)
{
    MapCommon(m, QStringLiteral("TB_USUARIO"));
    m.Column<&TUsuario::Usuario>(QStringLiteral("USUARIO")).Length(100).Required();
    m.Column<&TUsuario::Nome>(QStringLiteral("NOME")).Length(255).Required();
    m.Column<&TUsuario::Celular>(QStringLiteral("CELULAR")).Length(20);
    // Room for a salted digest, not only a bare SHA-256.
    m.Column<&TUsuario::Senha>(QStringLiteral("SENHA")).Length(255).Required().Secret();
    m.Column<&TUsuario::Ativo>(QStringLiteral("ATIVO")).Required();
    m.Column<&TUsuario::Suporte>(QStringLiteral("SUPORTE")).Required();
    m.Column<&TUsuario::PodeAlterarSenha>(QStringLiteral("PODE_ALTERAR_SENHA")).Required();
    m.Column<&TUsuario::SenhaDescartavel>(QStringLiteral("SENHA_DESCARTAVEL")).Required();
    // USUARIO_ID is a column of TB_USUARIO_EMAIL although TUsuarioEmail does not map it. Being
    // required, it keeps an address from being stored without an account.
    m.List<&TUsuario::Emails>(QStringLiteral("USUARIO_ID")).Required().Cascade(CascadeAllButRemove());
    // OrderBy takes the name of the member, DataHoraCredenciamento, not that of its column,
    // DATA_HORA_CREDENCIAMENTO; renaming the member means changing this text too.
    m.List<&TUsuario::Credenciamentos>()
        .MappedBy<&TUsuarioCredenciamento::Usuario>()
        .OrderBy(QStringLiteral("DataHoraCredenciamento"))
        .Cascade(CascadeAllButRemove());
    m.List<&TUsuario::SolicitacoesCredenciamentos>()
        .MappedBy<&TUsuarioSolicitacaoCredenciamento::UsuarioCadastro>()
        .OrderBy(QStringLiteral("DataHora"))
        .Cascade(CascadeAllButRemove());
    // Optional, so an account can exist without a registration request behind it.
    m.Association<&TUsuario::SolicitacaoCadastro>(QStringLiteral("SOLICITACAO_ID")).Cascade(CascadeAllButRemove());
    // Accounts match without regard to case.
    m.Unique({QStringLiteral("USUARIO")}).UniqueIgnoringCase(QStringLiteral("USUARIO"));
}

void TUsuarioEmail::Map(TEntityMap<TUsuarioEmail> &m)
{
    MapCommon(m, QStringLiteral("TB_USUARIO_EMAIL"));
    m.Column<&TUsuarioEmail::Email>(QStringLiteral("EMAIL")).Length(100).Required();
    m.Column<&TUsuarioEmail::Principal>(QStringLiteral("PRINCIPAL")).Required();
    // The key spans the whole table: an address belongs to one account at most, even when spelled
    // with other capitals.
    m.Unique({QStringLiteral("EMAIL")}).UniqueIgnoringCase(QStringLiteral("EMAIL"));
}

void THistoricoAcesso::Map(TEntityMap<THistoricoAcesso> &m)
{
    MapCommon(m, QStringLiteral("TB_HISTORICO_ACESSO"));
    m.NotAudited();
    m.Column<&THistoricoAcesso::DataHora>(QStringLiteral("DATA_HORA")).Required();
    m.Column<&THistoricoAcesso::Sistema>(QStringLiteral("SISTEMA")).Length(100).Required();
    // Wide enough for IPv6, whose longest text form takes 45 characters.
    m.Column<&THistoricoAcesso::Ip>(QStringLiteral("IP")).Length(64).Required();
    m.Column<&THistoricoAcesso::Token>(QStringLiteral("TOKEN")).Required().Secret();
    m.Association<&THistoricoAcesso::Usuario>(QStringLiteral("USUARIO_ID")).Required().Cascade(CascadeAllButRemove());
    // Not required, unlike the user: an access can be recorded with no company.
    m.Association<&THistoricoAcesso::EmpresaLicenciada>(QStringLiteral("EMPRESA_LICENCIADA_ID")).Cascade(CascadeAllButRemove());
}

void TUsuarioRecuperacaoSenha::Map(TEntityMap<TUsuarioRecuperacaoSenha> &m)
{
    MapCommon(m, QStringLiteral("TB_USUARIO_RECUPERACAO_SENHA"));
    m.Column<&TUsuarioRecuperacaoSenha::DataHoraSolicitacao>(QStringLiteral("DATA_HORA_SOLICITACAO")).Required();
    // A SHA-256 digest is 32 bytes, which makes 64 hexadecimal digits.
    m.Column<&TUsuarioRecuperacaoSenha::Codigo>(QStringLiteral("CODIGO")).Length(64).Required().Secret();
    m.Column<&TUsuarioRecuperacaoSenha::SenhaRecuperada>(QStringLiteral("SENHA_RECUPERADA"));
    // Left optional because a request is stored before its code is used.
    m.Column<&TUsuarioRecuperacaoSenha::DataHoraRecuperacao>(QStringLiteral("DATA_HORA_RECUPERACAO"));
    m.Association<&TUsuarioRecuperacaoSenha::Usuario>(QStringLiteral("USUARIO_ID")).Required().Cascade(CascadeAllButRemove());
}

void TUsuarioSolicitacaoCadastro::Map(TEntityMap<TUsuarioSolicitacaoCadastro> &m)
{
    MapCommon(m, QStringLiteral("TB_USUARIO_SOLICITACAO_CADASTRO"));
    m.NotAudited();
    m.Column<&TUsuarioSolicitacaoCadastro::DataHora>(QStringLiteral("DATA_HORA")).Required();
    // No unique key covers the user name or the address, so several requests for one person can
    // stand in the table. Expiry and confirmation tell which is pending, as in
    // SolicitacaoPendente.
    m.Column<&TUsuarioSolicitacaoCadastro::Usuario>(QStringLiteral("USUARIO")).Length(100).Required();
    m.Column<&TUsuarioSolicitacaoCadastro::Nome>(QStringLiteral("NOME")).Length(255).Required();
    m.Column<&TUsuarioSolicitacaoCadastro::Email>(QStringLiteral("EMAIL")).Length(100).Required();
    // Sized for the SHA-256 of the request's secret, 64 hexadecimal digits, and not for a salted
    // digest as in TUsuario.
    m.Column<&TUsuarioSolicitacaoCadastro::Senha>(QStringLiteral("SENHA")).Length(64).Required().Secret();
    m.Column<&TUsuarioSolicitacaoCadastro::Confirmado>(QStringLiteral("CONFIRMADO")).Required();
    m.Column<&TUsuarioSolicitacaoCadastro::DataHoraExpiracao>(QStringLiteral("DATA_HORA_EXPIRACAO"));
    m.Column<&TUsuarioSolicitacaoCadastro::DataHoraConfirmacao>(QStringLiteral("DATA_HORA_CONFIRMACAO"));
    // Set when the registration arose from an accreditation request for a person without account;
    // otherwise empty.
    m.Association<&TUsuarioSolicitacaoCadastro::SolicitacaoCredenciamento>(QStringLiteral("SOLICITACAO_CREDENCIAMENTO_ID"))
        .Cascade(CascadeAllButRemove());
}

void TUsuarioSolicitacaoCredenciamento::Map(TEntityMap<TUsuarioSolicitacaoCredenciamento> &m)
{
    MapCommon(m, QStringLiteral("TB_USUARIO_SOLICITACAO_CREDENCIAMENTO"));
    m.NotAudited();
    m.Column<&TUsuarioSolicitacaoCredenciamento::DataHora>(QStringLiteral("DATA_HORA")).Required();
    m.Column<&TUsuarioSolicitacaoCredenciamento::Nome>(QStringLiteral("NOME")).Length(255).Required();
    m.Column<&TUsuarioSolicitacaoCredenciamento::Email>(QStringLiteral("EMAIL")).Length(100).Required();
    m.Column<&TUsuarioSolicitacaoCredenciamento::Usuario>(QStringLiteral("USUARIO")).Length(100).Required();
    m.Column<&TUsuarioSolicitacaoCredenciamento::Confirmado>(QStringLiteral("CONFIRMADO")).Required();
    m.Column<&TUsuarioSolicitacaoCredenciamento::DataHoraConfirmacao>(QStringLiteral("DATA_HORA_CONFIRMACAO"));
    // Unlike Confirmado this may be null, which leaves room for a request not yet decided beside
    // the authorized and the denied ones.
    m.Column<&TUsuarioSolicitacaoCredenciamento::Autorizado>(QStringLiteral("AUTORIZADO"));
    m.Column<&TUsuarioSolicitacaoCredenciamento::DataHoraAutorizacao>(QStringLiteral("DATA_HORA_AUTORIZACAO"));
    m.Association<&TUsuarioSolicitacaoCredenciamento::EmpresaLicenciada>(QStringLiteral("EMPRESA_LICENCIADA_ID"))
        .Required()
        .Cascade(CascadeAllButRemove());
    m.List<&TUsuarioSolicitacaoCredenciamento::SolicitacoesCadastro>()
        .MappedBy<&TUsuarioSolicitacaoCadastro::SolicitacaoCredenciamento>()
        .Cascade(CascadeAllButRemove());
    // Optional, since accreditation can be requested for someone who has no account yet.
    m.Association<&TUsuarioSolicitacaoCredenciamento::UsuarioCadastro>(QStringLiteral("USUARIO_ID"))
        .Cascade(CascadeAllButRemove());
}

void TUsuarioCredenciamento::Map(TEntityMap<TUsuarioCredenciamento> &m)
{
    MapCommon(m, QStringLiteral("TB_USUARIO_CREDENCIAMENTO"));
    m.Association<&TUsuarioCredenciamento::Usuario>(QStringLiteral("USUARIO_ID")).Required().Cascade(CascadeAllButRemove());
    m.Association<&TUsuarioCredenciamento::EmpresaLicenciada>(QStringLiteral("EMPRESA_LICENCIADA_ID"))
        .Required()
        .Cascade(CascadeAllButRemove());
    m.Column<&TUsuarioCredenciamento::DataHoraCredenciamento>(QStringLiteral("DATA_HORA_CREDENCIAMENTO")).Required();
    m.Column<&TUsuarioCredenciamento::Ativo>(QStringLiteral("ATIVO")).Required();
    m.Column<&TUsuarioCredenciamento::Administrador>(QStringLiteral("ADMINISTRADOR")).Required();
    m.List<&TUsuarioCredenciamento::Perfis>(QStringLiteral("CREDENCIAMENTO_ID")).Required().Cascade(CascadeAllButRemove());
    m.Association<&TUsuarioCredenciamento::SolicitacaoCredenciamento>(QStringLiteral("SOLICITACAO_CREDENCIAMENTO_ID"))
        .Cascade(CascadeAllButRemove());
    // One accreditation for each pair: a user may hold one in company A and one in company B, but
    // a second in A is refused by the database.
    m.Unique({QStringLiteral("EMPRESA_LICENCIADA_ID"), QStringLiteral("USUARIO_ID")});
}

void TUsuarioCredenciamentoPerfil::Map(TEntityMap<TUsuarioCredenciamentoPerfil> &m)
{
    MapCommon(m, QStringLiteral("TB_USUARIO_CREDENCIAMENTO_PERFIL"));
    m.Association<&TUsuarioCredenciamentoPerfil::Perfil>(QStringLiteral("PERFIL_ID")).Required().Cascade(CascadeAllButRemove());
    // CREDENCIAMENTO_ID is declared by the Perfis list of TUsuarioCredenciamento, not in this
    // class; the two names must stay equal. The key stops a profile from being given twice to one
    // accreditation.
    m.Unique({QStringLiteral("CREDENCIAMENTO_ID"), QStringLiteral("PERFIL_ID")});
}

void TPerfil::Map(TEntityMap<TPerfil> &m)
{
    MapCommon(m, QStringLiteral("TB_PERFIL"));
    m.Column<&TPerfil::Perfil>(QStringLiteral("PERFIL")).Length(50).Required();
    m.Column<&TPerfil::Descricao>(QStringLiteral("DESCRICAO")).Length(255).Required();
    m.Column<&TPerfil::Administrativo>(QStringLiteral("ADMINISTRATIVO")).Required();
    m.Association<&TPerfil::EmpresaLicenciada>(QStringLiteral("EMPRESA_LICENCIADA_ID")).Cascade(CascadeAllButRemove());
    // The one list that owns its children: keys taken out are deleted, and go with the profile.
    m.List<&TPerfil::Permissoes>(QStringLiteral("PERFIL_ID")).Required();
    // Profile names are unique within a company, so two companies can each have one of the same
    // name.
    m.Unique({QStringLiteral("EMPRESA_LICENCIADA_ID"), QStringLiteral("PERFIL")});
}

void TPerfilPermissao::Map(TEntityMap<TPerfilPermissao> &m)
{
    MapCommon(m, QStringLiteral("TB_PERFIL_PERMISSAO"));
    m.Column<&TPerfilPermissao::Permissao>(QStringLiteral("PERMISSAO")).Length(255).Required();
    // PERFIL_ID comes from the Permissoes list of TPerfil and must keep the name given there. A
    // profile holds each permission once.
    m.Unique({QStringLiteral("PERFIL_ID"), QStringLiteral("PERMISSAO")});
}

// A new entity class needs its line here besides its Map. The classes refer to one another in
// their links, so they are registered together.
void RegisterAcessoEntities()
{
    TEntityCatalog::Register<TEmpresaLicenciada>();
    TEntityCatalog::Register<TUsuario>();
    TEntityCatalog::Register<TUsuarioEmail>();
    TEntityCatalog::Register<THistoricoAcesso>();
    TEntityCatalog::Register<TUsuarioRecuperacaoSenha>();
    TEntityCatalog::Register<TUsuarioSolicitacaoCadastro>();
    TEntityCatalog::Register<TUsuarioSolicitacaoCredenciamento>();
    TEntityCatalog::Register<TUsuarioCredenciamento>();
    TEntityCatalog::Register<TUsuarioCredenciamentoPerfil>();
    TEntityCatalog::Register<TPerfil>();
    TEntityCatalog::Register<TPerfilPermissao>();
}

} // namespace Tarvik::Acesso
