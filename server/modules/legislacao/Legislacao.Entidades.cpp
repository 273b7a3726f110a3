/*
 * Maps the two legislation tables and enters their classes in the catalogue.
 */
#include "Legislacao.Entidades.h"

using namespace Tarvik;

namespace Legislacao {

namespace {

// What both tables share: schema, model and key. E must have a member Id; 36 is the length of a
// guid written with hyphens, 32 hexadecimal digits plus 4 hyphens.
template <class E> void MapTable(TEntityMap<E> &m, const QString &table)
{
    m.Table(table).Schema(QStringLiteral("legislacao")).Model(QStringLiteral("Legislacao"));
    m.template Key<&E::Id>(QStringLiteral("ID")).Length(36).Guid();
}

} // namespace

void TLegislacao::Map(TEntityMap<TLegislacao> &m)
{
    MapTable(m, QStringLiteral("TB_LEGISLACAO"));
    m.Column<&TLegislacao::Nome>(QStringLiteral("NOME")).Length(150).Required();
}

void TTipoLegislacao::Map(TEntityMap<TTipoLegislacao> &m)
{
    MapTable(m, QStringLiteral("TB_TIPO_LEGISLACAO"));
    m.Column<&TTipoLegislacao::Nome>(QStringLiteral("NOME")).Length(100).Required();
}

void RegisterLegislacaoEntities()
{
    TEntityCatalog::Register<TLegislacao>();
    TEntityCatalog::Register<TTipoLegislacao>();
}

} // namespace Legislacao
