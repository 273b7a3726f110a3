/*
 * Supplies the mappings, tenant generators and fixture steps that the data-access tests share.
 * Each Map function describes one entity's table, and DaoTestExplorer gathers these entities with
 * those of the object-relational tests into the default mapping. The generators read their values
 * from the statics of TTestTenant, so a test changes the tenant by setting a static. A fixture
 * sets NewAttachment, calls Start to fill the container and create the schema, and calls Stop
 * before its database goes away.
 */
#include "DaoTestSupport.h"

#include "Tarvik.Persistence.Attributes.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"

using namespace Tarvik;

namespace {

// Counts its own making and release, so that a test can compare the two numbers. Whether it is
// enabled is read from the value on each call, so a change of tenant takes effect on a generator
// that already exists.
class TTestGenerator : public TAbstractTenantValueGenerator {
public:
    TTestGenerator() { ++TTestTenant::Made; }
    ~TTestGenerator() override { ++TTestTenant::Released; }
    bool IsEnabled() override { return Value().isValid(); }
    // The entity is ignored: the value depends only on the tenant set by the test.
    QVariant GenerateTenantValue(TEntity *) override { return Value(); }

protected:
    virtual QVariant Value() const = 0;
};

class TEmpresaGenerator : public TTestGenerator {
    QVariant Value() const override { return TTestTenant::Empresa; }
};
class TFilialGenerator : public TTestGenerator {
    QVariant Value() const override { return TTestTenant::Filial; }
};
class TFatorGenerator : public TTestGenerator {
    QVariant Value() const override { return TTestTenant::Fator; }
};

} // namespace

void TTestEmpresa::Map(TEntityMap<TTestEmpresa> &m)
{
    m.Table("T_EMPRESA").Model("TesteDao");
    m.Key<&TTestEmpresa::IdEmpresa>("ID_EMPRESA");
    m.Column<&TTestEmpresa::Nome>("NOME").Length(60).Required();
}

void TTestLancamento::Map(TEntityMap<TTestLancamento> &m)
{
    m.Table("T_LANCAMENTO").Model("TesteDao");
    m.Key<&TTestLancamento::Id>("ID").Sequence("T_LANCAMENTO_PK");
    m.Column<&TTestLancamento::Empresa>("EMPRESA_ID").Required();
    m.Column<&TTestLancamento::Filial>("FILIAL").Length(10);
    m.Column<&TTestLancamento::Historico>("HISTORICO").Length(60);
    // The last argument says whether queries are restricted to the tenant: true here, false for
    // TTestNota.
    Multitenant(m, TMultitenantType::SingleTable, true);
    TenantDiscriminator<TEmpresaGenerator>(m, "Empresa");
    TenantDiscriminator<TFilialGenerator>(m, "FFilial");
    Replication(m, TReplicationProp::CargaInicial | TReplicationProp::Truncate);
}

void TTestNota::Map(TEntityMap<TTestNota> &m)
{
    m.Table("T_NOTA").Model("TesteDao");
    m.Key<&TTestNota::Id>("ID").Sequence("T_NOTA_PK");
    m.Column<&TTestNota::Numero>("NUMERO").Length(10);
    // The same EMPRESA_ID column that TTestLancamento maps as a plain number is an association
    // here, so the tenant discriminator below names a reference to a company.
    m.Association<&TTestNota::Empresa>("EMPRESA_ID");
    Multitenant(m, TMultitenantType::SingleTable, false);
    TenantDiscriminator<TEmpresaGenerator>(m, "Empresa");
    Replication(m, TReplicationProp::Truncate);
}

void TTestCota::Map(TEntityMap<TTestCota> &m)
{
    m.Table("T_COTA").Model("TesteDao");
    m.Key<&TTestCota::Id>("ID").Sequence("T_COTA_PK");
    m.Column<&TTestCota::Fator>("FATOR").Required();
    Multitenant(m, TMultitenantType::SingleTable, true);
    TenantDiscriminator<TFatorGenerator>(m, "Fator");
}

void TTestSemDiscriminador::Map(TEntityMap<TTestSemDiscriminador> &m)
{
    m.Table("T_SEM_DISCRIMINADOR").Model("TesteDao");
    m.Key<&TTestSemDiscriminador::Id>("ID").Sequence("T_SEM_DISCRIMINADOR_PK");
    Multitenant(m, TMultitenantType::SingleTable, true);
}

void TTestSemFiltro::Map(TEntityMap<TTestSemFiltro> &m)
{
    m.Table("T_SEM_FILTRO").Model("TesteDao");
    m.Key<&TTestSemFiltro::Id>("ID").Sequence("T_SEM_FILTRO_PK");
    Multitenant(m, TMultitenantType::SingleTable, false);
}

void TTestDocumento::Map(TEntityMap<TTestDocumento> &m)
{
    m.Table("T_DOCUMENTO").Model("TesteDao");
    // A GUID takes 36 characters as text, or 38 with braces, so both forms fit. No sequence is
    // named; the tests set the key before saving.
    m.Key<&TTestDocumento::Id>("ID").Length(38);
    m.Column<&TTestDocumento::Titulo>("TITULO").Length(60);
}

std::shared_ptr<TTestCidade> NewTestCidade(const QString &nome)
{
    // Code and state are the same for every city, so tests tell cities apart by name or by the
    // key. That key is left unset for Save to fill.
    auto city = std::make_shared<TTestCidade>();
    city->Codigo = QStringLiteral("3550308");
    city->Descricao = nome;
    city->Uf = QStringLiteral("SP");
    return city;
}

std::shared_ptr<TMappingExplorer> DaoTestExplorer()
{
    // Built once per process, on the first call; later calls return the same explorer and do not
    // set the default again.
    static const std::shared_ptr<TMappingExplorer> explorer = [] {
        // Called for its effect, with the result dropped, before this function registers its own
        // entities.
        OrmTestExplorer();
        TEntityCatalog::Register<TTestEmpresa>();
        TEntityCatalog::Register<TTestLancamento>();
        TEntityCatalog::Register<TTestNota>();
        TEntityCatalog::Register<TTestCota>();
        TEntityCatalog::Register<TTestSemDiscriminador>();
        TEntityCatalog::Register<TTestSemFiltro>();
        TEntityCatalog::Register<TTestDocumento>();
        // The two model names join both sets: the entities mapped above all carry the model
        // TesteDao.
        auto all = std::make_shared<TMappingExplorer>(QStringList{"Teste", "TesteDao"},
                                                      std::vector{TEntityCatalog::Find(typeid(TTestParametroLogo))},
                                                      QStringLiteral("Default"));
        TMappingExplorer::SetDefault(all);
        return all;
    }();
    return explorer;
}

// Statics are cleared first, so that values and counts left by the previous test cannot leak in.
// The schema comes last, once the connection is registered.
void DaoTest::Start(const IDBConnectionPtr &connection)
{
    FConnection = connection;
    TTestTenant::Clear();
    TTestApplicationController::Type = TApplicationType::atDesktopApplication;
    GlobalContainer().RegisterFactory<IApplicationController>(
        [] { return std::make_shared<TTestApplicationController>(); }, TLifetime::Singleton);
    // The factory holds its own copy of the pointer, so the container keeps this connection alive
    // until Stop puts another factory in its place.
    GlobalContainer().RegisterFactory<IDBConnection>([connection] { return connection; }, TLifetime::Transient);
    TSchemaCreator(*DaoTestExplorer()).CreateSchema(connection);
}

void DaoTest::Stop()
{
    // The next test registers its own connection; this one's must not outlive its database.
    GlobalContainer().RegisterFactory<IDBConnection>([]() -> IDBConnectionPtr { return nullptr; }, TLifetime::Transient);
    FConnection.reset();
}

// Works only after the fixture has set NewAttachment. The table name is joined into the statement
// as it stands, so callers pass a plain identifier.
int DaoTest::CommittedRows(const QString &table)
{
    const IDBConnectionPtr other = std::make_shared<TFireDacConnectionAdapter>(NewAttachment());
    IQueryPtr query = TFireDacQuery::New(other);
    query->SQL() << QStringLiteral("SELECT COUNT(*) FROM ") + table;
    query->Open();
    const int rows = query->Fields()[0].AsInteger();
    // The query is released before the disconnect, so no statement is still open on the attachment
    // when it closes.
    query.reset();
    other->Disconnect();
    return rows;
}
