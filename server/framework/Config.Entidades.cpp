/*
 * Maps the tenant configuration to its table and registers it together with the access-control
 * entities it points to.
 */
#include "Config.Entidades.h"

namespace Tarvik::Config {

void TEmpresaLicenciadaConfig::Map(TEntityMap<TEmpresaLicenciadaConfig> &m)
{
    m.Table(QStringLiteral("TB_EMPRESA_LICENCIADA_CONFIG")).Schema(QStringLiteral("\"$config\"")).Model(QStringLiteral("Config"));
    m.Key<&TEmpresaLicenciadaConfig::Id>(QStringLiteral("ID")).Length(36).Guid();
    m.Column<&TEmpresaLicenciadaConfig::Slug>(QStringLiteral("SLUG")).Length(30).Required();
    m.Column<&TEmpresaLicenciadaConfig::DatabaseName>(QStringLiteral("DATABASE_NAME")).Length(50).Required();
    m.Column<&TEmpresaLicenciadaConfig::DatabaseUser>(QStringLiteral("DATABASE_USER")).Length(20).Required();
    // Holds the encrypted text: 10 characters of prefix, 16 of nonce, a "$" and the Base64 of
    // password plus tag, so 255 leaves room for 155 UTF-8 bytes of password.
    m.Column<&TEmpresaLicenciadaConfig::DatabasePassword>(QStringLiteral("DATABASE_PASSWORD")).Length(255).Required().Secret();
    m.Association<&TEmpresaLicenciadaConfig::EmpresaLicenciada>(QStringLiteral("EMPRESA_LICENCIADA_ID"))
        .Required()
        .Cascade(CascadeAllButRemove());
    // These keys still refuse a duplicate when two writers pass the checks of WriteTenantConfig at
    // the same time.
    m.Unique({QStringLiteral("SLUG")});
    m.Unique({QStringLiteral("DATABASE_NAME")});
    m.Unique({QStringLiteral("DATABASE_USER")});
    m.Unique({QStringLiteral("EMPRESA_LICENCIADA_ID")});
}

void RegisterConfigEntities()
{
    Acesso::RegisterAcessoEntities();
    TEntityCatalog::Register<TEmpresaLicenciadaConfig>();
}

} // namespace Tarvik::Config
