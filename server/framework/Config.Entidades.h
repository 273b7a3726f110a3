#pragma once
// The database configuration of a tenant company (model "Config", schema "$config" of the
// access-control database): the tenant slug that tokens and tenant modules use, and the name,
// user and password of the company's own database. The password is secret: never serialised,
// "***" in the SQL log and the audit data, and it carries no unique key (an insert refused for a
// duplicate would tell that another tenant uses that password).

#include "Acesso.Entidades.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QString>

namespace Tarvik::Config {

struct TEmpresaLicenciadaConfig : TEntity {
    QString Id;
    QString Slug;
    QString DatabaseName;
    QString DatabaseUser;
    QString DatabasePassword;
    TLazy<Acesso::TEmpresaLicenciada> EmpresaLicenciada;
    static void Map(TEntityMap<TEmpresaLicenciadaConfig> &m);
};

// Registers the class, and the access-control classes it refers to (once per process).
void RegisterConfigEntities();

} // namespace Tarvik::Config
