/*
 * Maps the address tables, the shared code lists and the per-user settings, and builds the
 * printable name of a street. A neighbourhood and a street each point to a city, a street also to
 * its type, and TLogradouro::NomeCompleto joins the type's text with the street's own.
 */
#include "Entidades.Klv.h"

using namespace Tarvik;

void TCidade::Map(TEntityMap<TCidade> &m)
{
    m.Table("TC_CIDADE").Model("Klv");
    m.Key<&TCidade::IdCidade>("ID_CIDADE").Sequence("TC_CIDADE_PK");
    m.Column<&TCidade::Codigo>("CODIGO").Length(7).Required();
    m.Column<&TCidade::Descricao>("DESCRICAO").Length(100).Required();
    m.Column<&TCidade::Uf>("UF").Length(2).Required();
    m.Column<&TCidade::Cep>("CEP").Length(5);
}

void TBairro::Map(TEntityMap<TBairro> &m)
{
    m.Table("TB_BAIRRO").Model("Klv");
    m.Key<&TBairro::IdBairro>("ID_BAIRRO").Sequence("TB_BAIRRO_PK");
    m.Column<&TBairro::Descricao>("DESCRICAO").Length(100).Required();
    m.Association<&TBairro::Cidade>("ID_CIDADE").Required().Cascade(TCascadeType::Save);
}

void TLogradouroTipo::Map(TEntityMap<TLogradouroTipo> &m)
{
    m.Table("TB_LOGRADOURO_TIPO").Model("Klv");
    m.Key<&TLogradouroTipo::IdTipoLogradouro>("ID_TIPO_LOGRADOURO").Sequence("TB_LOGRADOURO_TIPO_PK");
    m.Column<&TLogradouroTipo::Descricao>("DESCRICAO").Length(20).Required();
}

void TLogradouro::Map(TEntityMap<TLogradouro> &m)
{
    m.Table("TB_LOGRADOURO").Model("Klv");
    m.Key<&TLogradouro::IdLogradouro>("ID_LOGRADOURO").Sequence("TB_LOGRADOURO_PK");
    m.Column<&TLogradouro::Descricao>("DESCRICAO").Length(100).Required();
    // The cascade passes a save of the street on to its type, and the next line does so for its
    // city. The column is ID_LOGRADOURO_TIPO although the key it refers to is named
    // ID_TIPO_LOGRADOURO.
    m.Association<&TLogradouro::LogradouroTipo>("ID_LOGRADOURO_TIPO").Required().Cascade(TCascadeType::Save);
    m.Association<&TLogradouro::Cidade>("ID_CIDADE").Required().Cascade(TCascadeType::Save);
}

void TGenerica::Map(TEntityMap<TGenerica> &m)
{
    // A code is unique within its list: code 1 may stand under both "PORTE_EMPRESA" and
    // "REGIME_TRIBUTACAO", but not twice under either.
    m.Table("TI_GENERICA").Model("Klv").Unique({"TABELA", "CODIGO"});
    m.Key<&TGenerica::Id>("ID").Sequence("TI_GENERICA_PK");
    m.Column<&TGenerica::Tabela>("TABELA").Length(50).Required();
    m.Column<&TGenerica::Codigo>("CODIGO").Required();
    m.Column<&TGenerica::Descricao>("DESCRICAO").Length(200).Required();
}

void TUsuarioConf::Map(TEntityMap<TUsuarioConf> &m)
{
    m.Table("TI_USUARIO_CONF").Model("Klv");
    m.Key<&TUsuarioConf::Usuario>("USUARIO").Length(20).Natural();
    m.Column<&TUsuarioConf::ConteudoJson>("CONTEUDO_JSON").Required();
}

QString TLogradouro::NomeCompleto() const
{
    // The pointer is null when the street has no type; the empty string passed on then makes the
    // overload return the description alone.
    const TLogradouroTipo *tipo = LogradouroTipo.Get();
    return NomeCompleto(tipo ? tipo->Descricao : QString(), Descricao);
}

QString TLogradouro::NomeCompleto(const QString &tipo, const QString &descricao)
{
    if (tipo.trimmed().isEmpty())
        return descricao;
    return tipo + QLatin1Char(' ') + descricao;
}
