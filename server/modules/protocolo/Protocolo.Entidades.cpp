/*
 * Describes the protocol tables to the mapper and enters their classes in the catalogue. The
 * helpers set what the tables share, and TProcesso ties the other three classes together with an
 * administrative unit.
 */
#include "Protocolo.Entidades.h"

using namespace Tarvik;

namespace Protocolo {

namespace {

// Gives a table its schema, model and guid key; 36 is 32 hexadecimal digits plus 4 hyphens.
template <class E> void MapTable(TEntityMap<E> &m, const QString &table)
{
    m.Table(table).Schema(QStringLiteral("protocolo")).Model(QStringLiteral("Protocolo"));
    m.template Key<&E::Id>(QStringLiteral("ID")).Length(36).Guid();
}

// Associations load on first use and cascade everything but removal.
template <auto M> TAssociationMap MapAssociation(auto &m, const QString &column)
{
    // The type of m is deduced, so callers write only the member; the template keyword is needed
    // because that type is a dependent one.
    TAssociationMap association = m.template Association<M>(column);
    association.Cascade(CascadeAllButRemove());
    return association;
}

} // namespace

void TNatureza::Map(TEntityMap<TNatureza> &m)
{
    MapTable(m, QStringLiteral("TB_NATUREZA"));
    m.Column<&TNatureza::Nome>(QStringLiteral("NOME")).Length(150).Required();
    m.Column<&TNatureza::Ativo>(QStringLiteral("ATIVO")).Required();
}

void TSituacao::Map(TEntityMap<TSituacao> &m)
{
    MapTable(m, QStringLiteral("TB_SITUACAO"));
    m.Column<&TSituacao::Descricao>(QStringLiteral("DESCRICAO")).Length(100).Required();
    m.Column<&TSituacao::Ativo>(QStringLiteral("ATIVO")).Required();
}

void TInteressado::Map(TEntityMap<TInteressado> &m)
{
    MapTable(m, QStringLiteral("TB_INTERESSADO"));
    // The name must be the same text as the association's column on the next line.
    m.Unique({QStringLiteral("PESSOA_ID")});
    MapAssociation<&TInteressado::Pessoa>(m, QStringLiteral("PESSOA_ID"));
}

void TProcesso::Map(TEntityMap<TProcesso> &m)
{
    MapTable(m, QStringLiteral("TB_PROCESSO"));
    // Nothing in this mapping makes the number unique, so two processes may carry the same one.
    m.Column<&TProcesso::Numero>(QStringLiteral("NUMERO"));
    m.Column<&TProcesso::Confidencial>(QStringLiteral("CONFIDENCIAL"));
    m.Column<&TProcesso::Volume>(QStringLiteral("VOLUME"));
    m.Column<&TProcesso::Pagina>(QStringLiteral("PAGINA"));
    m.Column<&TProcesso::Titulo>(QStringLiteral("TITULO")).Required();
    m.Column<&TProcesso::Assunto>(QStringLiteral("ASSUNTO")).Required();
    // A process needs all four of these associations, so its party, nature, situation and unit
    // must be known when it is saved.
    MapAssociation<&TProcesso::Interessado>(m, QStringLiteral("INTERESSADO_ID")).Required();
    MapAssociation<&TProcesso::Natureza>(m, QStringLiteral("NATUREZA_ID")).Required();
    MapAssociation<&TProcesso::Situacao>(m, QStringLiteral("SITUACAO_ID")).Required();
    MapAssociation<&TProcesso::Orgao>(m, QStringLiteral("ORGAO_ID")).Required();
}

void RegisterProtocoloEntities()
{
    TEntityCatalog::Register<TNatureza>();
    TEntityCatalog::Register<TSituacao>();
    TEntityCatalog::Register<TInteressado>();
    TEntityCatalog::Register<TProcesso>();
}

} // namespace Protocolo
