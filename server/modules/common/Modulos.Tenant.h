#pragma once
// The tenant modules of the sibling products: one constants record per module and the one
// construction they share. A product's module is
//
//     class TComumModule : public TTenantModule {
//     public:
//         TComumModule(const QString &ASlug, Tarvik::IDBConnectionPoolPtr APool,
//                      const Tarvik::TTkLogAppenderList &AAppenders)
//             : TTenantModule(TenantModules::Comum, ASlug, std::move(APool), AAppenders) {}
//     };
//
// built with TTarvikXDataServerModule::Make<TComumModule>(slug, pool, appenders), which logs
// "Module Comum criado." once the construction has finished.

#include "Tarvik.XData.Server.Module.h"

#include <QString>
#include <QStringList>

#include <vector>

// The fixed texts of one tenant module.
struct TTenantModuleConstants {
    QString ModelName;   // the ORM model it maps and serves
    QString ModuleName;  // its logger, audit and start-up log lines
    QString Path;        // URL segment after the tenant slug
    QStringList Schemas; // created in this order
    bool UpdateDatabase = false;
    // Initial-load files, relative to the working directory, run in this order at every start.
    QStringList InitialLoadFiles;
};

namespace TenantModules {

extern const TTenantModuleConstants YelSync;
extern const TTenantModuleConstants Comum;
extern const TTenantModuleConstants Klv;
extern const TTenantModuleConstants Pux;
extern const TTenantModuleConstants Qen;
extern const TTenantModuleConstants Compras;
extern const TTenantModuleConstants Censo;
extern const TTenantModuleConstants Administracao;
extern const TTenantModuleConstants Legislacao;
extern const TTenantModuleConstants Protocolo;

// The ten, in the order above.
const std::vector<const TTenantModuleConstants *> &All();

} // namespace TenantModules

// A module of one tenant: base URL https /{slug}/{path}; its own schemas, in order; where it
// updates its tables, first every other schema that its model's classes name (so it does not
// depend on another module having run), then the update; its initial-load files; "*" as the
// allowed origin; then CORS, JWT, refusal of anonymous and expired tokens and the check that the
// caller is accredited to the tenant. Any failure ends the construction.
class TTenantModule : public Tarvik::TTarvikXDataServerModule {
public:
    TTenantModule(const TTenantModuleConstants &AConstants, const QString &ASlug,
                  Tarvik::IDBConnectionPoolPtr AConnectionPool, const Tarvik::TTkLogAppenderList &ALogAppenders);
};

// The schemas that the classes of a model name, in the order the classes are mapped.
QStringList SchemasOfModel(const Tarvik::TMappingExplorer &AExplorer);

// Makes a model's tables on a tenant database without its module: the schemas its classes name,
// then the tables, columns and sequences the database lacks. For the models whose module creates
// its schema only (YelSync, Klv), before the module is built.
void ProvisionModel(const Tarvik::IDBConnectionPoolPtr &APool, const QString &AModelName);
