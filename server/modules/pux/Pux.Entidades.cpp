/*
 * Maps the materials table and enters its class in the catalogue.
 */
#include "Pux.Entidades.h"

using namespace Tarvik;

namespace Pux {

void TMaterial::Map(TEntityMap<TMaterial> &m)
{
    // Model is given twice because the class belongs to both models, Pux and Qen; the table itself
    // stays in schema pux for either of them.
    m.Table(QStringLiteral("TB_MATERIAL")).Schema(QStringLiteral("pux")).Model(QStringLiteral("Pux")).Model(QStringLiteral("Qen"));
    m.Key<&TMaterial::Id>(QStringLiteral("ID")).Length(36).Guid();
    m.Column<&TMaterial::Codigo>(QStringLiteral("CODIGO"));
    m.Column<&TMaterial::Descricao>(QStringLiteral("DESCRICAO")).Length(220).Required();
    m.Column<&TMaterial::Complemento>(QStringLiteral("COMPLEMENTO")).Length(150);
    m.Column<&TMaterial::Und>(QStringLiteral("UND")).Length(10);
}

void RegisterPuxEntities()
{
    TEntityCatalog::Register<TMaterial>();
}

} // namespace Pux
