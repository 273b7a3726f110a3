/*
 * Binds the access-control entities to their tables and columns through the static Map functions
 * and enters the four types in the entity catalogue. TUsuario and TUsuarioProxyLogin map the same
 * table, so a change to the name, length or Required flag of a column they share has to be made in
 * both maps. CodigosGrupos reads the one packed text column, GRUPOS, as a list.
 */
#include "Entidades.Security.h"

using namespace Tarvik;

void TUsuario::Map(TEntityMap<TUsuario> &m)
{
    m.Table("TB_ACESSO_USUARIOS").Model("Security");
    m.Key<&TUsuario::Usuario>("USUARIO").Length(100).Natural();
    m.Column<&TUsuario::Email>("EMAIL").Length(100);
    m.Column<&TUsuario::Fone>("FONE").Length(20);
    m.Column<&TUsuario::Nome>("NOME").Length(255).Required();
    m.Column<&TUsuario::Senha>("SENHA").Length(128).Required();
    m.Column<&TUsuario::Grupos>("GRUPOS").Length(80);
    m.Column<&TUsuario::Situacao>("SITUACAO").Length(1).Required();
    m.Column<&TUsuario::ProximoAcesso>("PROXIMO_ACESSO").Length(1).Required();
    m.Column<&TUsuario::AlterarSenha>("ALTERAR_SENHA").Length(1).Required();
    m.Column<&TUsuario::Perfil>("PERFIL");
    m.Column<&TUsuario::Hash>("HASH").Length(32).Required();
}

void TUsuarioProxyLogin::Map(TEntityMap<TUsuarioProxyLogin> &m)
{
    m.Table("TB_ACESSO_USUARIOS");
    m.Key<&TUsuarioProxyLogin::Usuario>("USUARIO").Length(100).Natural();
    m.Column<&TUsuarioProxyLogin::Senha>("SENHA").Length(128).Required();
    m.Column<&TUsuarioProxyLogin::Nome>("NOME").Length(255).Required();
    m.Column<&TUsuarioProxyLogin::Hash>("HASH").Length(32).Required();
}

void TGrupo::Map(TEntityMap<TGrupo> &m)
{
    m.Table("TB_ACESSO_GRUPOS").Model("Security");
    m.Key<&TGrupo::Grupo>("GRUPO").Length(20).Natural();
    m.Column<&TGrupo::Nome>("NOME").Length(255).Required();
    m.Column<&TGrupo::Administrativo>("ADMINISTRATIVO").Length(1).Required();
    m.Column<&TGrupo::Hash>("HASH").Length(32).Required();
}

void TPermissao::Map(TEntityMap<TPermissao> &m)
{
    // The key is a sequence number and would not by itself rule out a repeated grant, so the pair
    // of group and item is declared unique.
    m.Table("TB_ACESSO_PERMISSOES").Model("Security").Unique({"GRUPO", "ITEM"});
    m.Key<&TPermissao::Id>("ID").Sequence("TB_ACESSO_PERMISSOES_PK");
    m.Column<&TPermissao::Item>("ITEM").Length(255).Required();
    // Same length as the key of TGrupo, whose codes this column holds; the two lengths have to
    // change together.
    m.Column<&TPermissao::Grupo>("GRUPO").Length(20).Required();
    m.Column<&TPermissao::Hash>("HASH").Length(32).Required();
}

// Codes keep their order and any duplicates: "ADMIN | |VENDAS" splits into "ADMIN ", " " and
// "VENDAS" and gives ADMIN, VENDAS. An empty text splits into one empty part, which is skipped, so
// the list is empty.
QStringList TUsuario::CodigosGrupos(const QString &grupos)
{
    QStringList codigos;
    for (const QString &parte : grupos.split(QLatin1Char('|'))) {
        const QString codigo = parte.trimmed();
        if (!codigo.isEmpty())
            codigos << codigo;
    }
    return codigos;
}

void RegisterSecurityEntities()
{
    TEntityCatalog::Register<TUsuario>();
    TEntityCatalog::Register<TUsuarioProxyLogin>();
    TEntityCatalog::Register<TGrupo>();
    TEntityCatalog::Register<TPermissao>();
}
