/*
 * Holds the constants of the tenant modules and turns one record into a working module. The
 * TTenantModule constructor prepares the database first (schemas, tables, load files) and then
 * sets up the request checks. SchemasOfModel serves both that constructor and ProvisionModel,
 * which makes a model's tables without building a module. The records are filled during static
 * initialization, so static initializers in other source files must not read them.
 */
#include "Modulos.Tenant.h"

#include "Tarvik.Persistence.Database.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SqlIdentifier.h"
#include "Tarvik.XData.Server.Settings.h"

using namespace Tarvik;

namespace TenantModules {

namespace {

// Gives one path per table, in the order received: schema pux with table tb_material becomes
// carga_inicial\empresa\pux.tb_material.sql.
QStringList initialLoad(const QString &schema, const QStringList &tables)
{
    QStringList files;
    for (const QString &table : tables)
        files << QStringLiteral("carga_inicial\\empresa\\") + schema + QLatin1Char('.') + table + QStringLiteral(".sql");
    return files;
}

} // namespace

const TTenantModuleConstants YelSync{QStringLiteral("YelSync"), QStringLiteral("YelSyncModule"), QStringLiteral("yelsync"),
                                     {QStringLiteral("yelsync")}, false, {}};

// The load files run after the table update, so the scripts meet tables that are already up to
// date.
const TTenantModuleConstants Comum{
    QStringLiteral("Comum"), QStringLiteral("Comum"), QStringLiteral("comum"), {QStringLiteral("comum")}, true,
    initialLoad(QStringLiteral("comum"),
                {QStringLiteral("ti_cidade"), QStringLiteral("ti_banco"), QStringLiteral("ti_cnae"), QStringLiteral("ti_tipo_poder"),
                 QStringLiteral("ti_tipo_empresa"), QStringLiteral("ti_tipo_administracao"),
                 QStringLiteral("ti_tipo_conta_bancaria")})};

const TTenantModuleConstants Klv{QStringLiteral("Klv"), QStringLiteral("Klv"), QStringLiteral("klv"), {QStringLiteral("klv")}, false, {}};

// The related products' schemas come first and the module's own last. Each is created only if
// absent, so Pux, Qen and Compras can list one another's schemas without clashing.
const TTenantModuleConstants Pux{QStringLiteral("Pux"),
                                 QStringLiteral("Pux"),
                                 QStringLiteral("pux"),
                                 {QStringLiteral("administracao"), QStringLiteral("compras"), QStringLiteral("qen"), QStringLiteral("pux")},
                                 true,
                                 initialLoad(QStringLiteral("pux"), {QStringLiteral("tb_material")})};

const TTenantModuleConstants Qen{
    QStringLiteral("Qen"),
    QStringLiteral("Qen"),
    QStringLiteral("qen"),
    {QStringLiteral("administracao"), QStringLiteral("compras"), QStringLiteral("pux"), QStringLiteral("qen")},
    true,
    initialLoad(QStringLiteral("qen"),
                {QStringLiteral("ti_modalidade_licitacao"), QStringLiteral("ti_tipo_licitacao"), QStringLiteral("ti_regime_licitacao"),
                 QStringLiteral("ti_inf_complementar_licitacao"), QStringLiteral("ti_forma_publicacao"),
                 QStringLiteral("ti_situacao_contrato"), QStringLiteral("ti_reajuste_contrato"),
                 QStringLiteral("ti_garantia_contrato"), QStringLiteral("tb_tipo_obra")})};

const TTenantModuleConstants Compras{
    QStringLiteral("Compras"),
    QStringLiteral("Compras"),
    QStringLiteral("compras"),
    {QStringLiteral("administracao"), QStringLiteral("qen"), QStringLiteral("pux"), QStringLiteral("compras")},
    true,
    {}};

const TTenantModuleConstants Censo{QStringLiteral("Censo"), QStringLiteral("Censo"), QStringLiteral("censo"), {QStringLiteral("censo")}, true, {}};

const TTenantModuleConstants Administracao{QStringLiteral("Administracao"),
                                           QStringLiteral("Administracao"),
                                           QStringLiteral("administracao"),
                                           {QStringLiteral("administracao")},
                                           true,
                                           initialLoad(QStringLiteral("administracao"), {QStringLiteral("tb_tipo_legislacao")})};

// The URL segment is "ligislacao" while schema, model and module say "legislacao": clients use it.
const TTenantModuleConstants Legislacao{QStringLiteral("Legislacao"), QStringLiteral("Legislacao"), QStringLiteral("ligislacao"),
                                        {QStringLiteral("legislacao")}, true, {}};

const TTenantModuleConstants Protocolo{QStringLiteral("Protocolo"), QStringLiteral("Protocolo"), QStringLiteral("protocolo"),
                                       {QStringLiteral("administracao"), QStringLiteral("protocolo")}, true, {}};

const std::vector<const TTenantModuleConstants *> &All()
{
    // Built once, on the first call, and holds the addresses of the records, not copies. A new
    // module has to be added here by hand as well as declared in the header.
    static const std::vector<const TTenantModuleConstants *> all{&YelSync, &Comum,   &Klv,           &Pux,        &Qen,
                                                                 &Compras, &Censo, &Administracao, &Legislacao, &Protocolo};
    return all;
}

} // namespace TenantModules

// For slug acme and the Censo record, the base URL is made from the path acme/censo. The pool is
// moved into the base class, so the body must not use AConnectionPool and works through inherited
// methods instead.
TTenantModule::TTenantModule(const TTenantModuleConstants &AConstants, const QString &ASlug, IDBConnectionPoolPtr AConnectionPool,
                             const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(ASlug, AConstants.ModuleName,
                               ServerSettings().BaseUrl(QStringLiteral("https"), ASlug + QLatin1Char('/') + AConstants.Path),
                               std::move(AConnectionPool), AConstants.ModelName, ALogAppenders)
{
    for (const QString &schema : AConstants.Schemas)
        CreateSchemaIfNotExists(schema);
    if (AConstants.UpdateDatabase) {
        // The model reaches into other products' schemas (comum above all): make them here rather
        // than count on their modules having been built first.
        for (const QString &schema : SchemasOfModel(*Explorer()))
            if (!AConstants.Schemas.contains(schema))
                CreateSchemaIfNotExists(schema);
        // Runs once the schemas exist, since a table cannot be created in a missing schema.
        UpdateDatabase();
    }
    for (const QString &file : AConstants.InitialLoadFiles)
        ExecuteScriptFile(file);
    SetAccessControlAllowOrigin(QStringLiteral("*"));
    // CORS is set up ahead of the token checks because a browser's preflight request carries no
    // token.
    UseCors();
    UseJwt();
    // This refusal and the two checks after it judge the identity taken from the token, so they
    // stay below UseJwt.
    UseRejectAnonymousAccess();
    UseRejectExpiredJwt();
    UseUsuarioCredenciadoNaEmpresa(ASlug);
}

// Collects each schema once: classes naming comum, compras and comum again give comum, compras. A
// class without a schema, such as Censo's TFuncionario, adds nothing.
QStringList SchemasOfModel(const TMappingExplorer &AExplorer)
{
    QStringList schemas;
    for (const TEntityDescriptor *descriptor : AExplorer.Descriptors())
        if (!descriptor->Schema.isEmpty()) {
            // As the database stores it: the tables are made with the name unquoted.
            const QString schema = StoredSqlIdentifier(descriptor->Schema);
            // Compared after conversion, so two spellings that the database stores alike count as
            // one schema.
            if (!schemas.contains(schema))
                schemas << schema;
        }
    return schemas;
}

// The classes of AModelName must already be registered, since the explorer is built from the
// model's name alone.
void ProvisionModel(const IDBConnectionPoolPtr &APool, const QString &AModelName)
{
    const TMappingExplorer explorer(QStringList{AModelName});
    const IDBConnectionPtr connection = APool->GetConnection();
    // A pooled connection may already be open, so only a closed one is connected.
    if (!connection->IsConnected())
        connection->Connect();
    // Quoting makes PostgreSQL match the name letter by letter, which works because SchemasOfModel
    // returns the stored form. Schemas already there are left as they are.
    for (const QString &schema : SchemasOfModel(explorer))
        TFireDacQuery::ExecuteRaw(RequireFireDacAdapter(connection).Connection(),
                                  QStringLiteral("CREATE SCHEMA IF NOT EXISTS ") + TPostgresDatabase::QuotedIdentifier(schema));
    // The same explorer serves both steps, so the schemas just made are the ones these tables
    // name.
    UpdateDatabaseSchema(connection, explorer);
}
