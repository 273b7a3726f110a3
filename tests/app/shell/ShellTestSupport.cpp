/*
 * Builds a working desktop environment in a temporary folder and gives tests small SQL helpers on
 * its connection. SetUp goes from files to services: configuration, database file, class
 * registrations, then the connection module that reads the configuration. Value, Strings and Exec
 * share prepared(), which binds named parameters on the main connection. TearDown closes that
 * connection before the folder is removed.
 */
#include "ShellTestSupport.h"

#include "DataService.Interfaces.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.h"
#include "TestDesktopDatabase.h"
#include "UArquivoINI.h"
#include "uConnectionManager.h"
#include "uProductSettings.h"
#include "uDMConnection.h"
#include "uGlobalConfig.h"
#include "uShellRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QDir>

using namespace Tarvik;

namespace {
// The program's controller comes with the start-up; data services only ask which kind it is.
class TTestApplicationController : public IApplicationController {
public:
    // Starts nothing and reports success; the useful answer is the application type below.
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};
} // namespace

void SemMonitorInternet()
{
    // Changes a copy of the current settings, so every other product setting keeps its value.
    TProductSettings produto = ProductSettings();
    produto.MonitorInternetAtivo = false;
    SetProductSettings(produto);
}

void ShellDatabaseTest::SetUp()
{
    SemMonitorInternet();
    // The container outlives a single test, so the controller is registered only when none is
    // there; one registered earlier is kept.
    if (!GlobalContainer().HasRegistration<IApplicationController>())
        GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TTestApplicationController>(); },
                                                                  TLifetime::Singleton);
    { TArquivoINI ini; }
    // The folder must exist before a database file can be copied or created in it. mkpath also
    // succeeds when it already exists.
    QDir().mkpath(Home.FilePath(QStringLiteral("dados")));
    // Derived fixtures override DesktopSchema() to get an empty database in place of the copy.
    if (DesktopSchema()) {
        CopyDesktopDatabase(DatabasePath());
    } else {
        TFirebirdDatabaseSpec spec;
        spec.Database = DatabasePath();
        TFirebirdApi::CreateDatabase(spec);
    }
    DesktopMapping();
    RegisterShellClasses();
    RegisterTaxpayerClasses();
    TContainerManager::RegisterType<IApplicationConfig>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IXDataConfig>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IUIConfig>(TRegistrationLifetimeType::rmSingleton);
    TContainerManager::RegisterType<IParametroService>(TRegistrationLifetimeType::rmDefault);
    RegisterConnectionServices();
    // Last, because it needs the configuration file, the database path and the registered services
    // in place.
    dmConnection().CarregarConfiguracoes();
}

// Home is a member and deletes its folder after this method; an open database file could block
// that deletion on Windows.
void ShellDatabaseTest::TearDown() { dmConnection().Connection().Close(); }

namespace {
// Parameter names are given without the colon: {"G", grupo} fills :G. The query comes back
// unopened, so the caller decides between Open and ExecSQL.
IQueryPtr prepared(const QString &sql, const QVariantMap &params)
{
    IQueryPtr query = TFireDacQuery::New(GlobalConfig().DBConnection());
    query->SQL() << sql;
    for (auto it = params.begin(); it != params.end(); ++it)
        query->setParamValue(it.key(), it.value());
    return query;
}
} // namespace

QVariant ShellDatabaseTest::Value(const QString &sql, const QVariantMap &params)
{
    IQueryPtr query = prepared(sql, params);
    query->Open();
    // No row gives an invalid QVariant, which toInt() turns into 0.
    return query->getDataset().Eof() ? QVariant() : query->Fields()[0].Value();
}

QStringList ShellDatabaseTest::Strings(const QString &sql, const QVariantMap &params)
{
    IQueryPtr query = prepared(sql, params);
    query->Open();
    QStringList values;
    // rows is a reference, so Next() moves the query's own dataset and Fields()[0] follows to the
    // new row. An empty result gives an empty list.
    for (TDataSet &rows = query->getDataset(); !rows.Eof(); rows.Next())
        values << query->Fields()[0].AsString();
    return values;
}

void ShellDatabaseTest::Exec(const QString &sql, const QVariantMap &params) { prepared(sql, params)->ExecSQL(); }

void ShellDatabaseTest::InsertParametros()
{
    // Inserted first because the parameters row below refers to this model by its ID, 1.
    Exec(QStringLiteral("INSERT INTO TB_MODELO_CERTIDAO_NEGATIVA (ID, TITULO, LEGISLACAO) VALUES (1, 'Modelo', 'Lei')"));
    // Values match the columns by position: 30, 1, 1 are the validity, the next certificate number
    // and the model's ID. A column added in the middle needs its value at the same place.
    Exec(QStringLiteral(
        "INSERT INTO TB_PARAMETROS (ID, CNPJ, NOME, CEP, PREENCHER_DATA_NA_OP, EXIBIR_INFO_CREDITO_CC_OP, "
        "EXIBIR_MULTA_JUROS, CERTIDAO_VALIDADE, CERTIDAO_PROX_NUMERO, MODELO_CERTIDAO_NEGATIVA_ID, HABITE_TIPO_CALCULO, "
        "HABITE_COBRAR_TX_EXPEDIENTE, IMP_NOTA_APOS_PAGAMENTO, IMP_NOTA_APOS_PAGAMENTO_TE, IMP_ALV_APOS_PAGAMENTO, "
        "IMP_ALV_APOS_PAGAMENTO_TE, IMP_ITBI_APOS_PAGAMENTO, IMP_ITBI_APOS_PAGAMENTO_TE, IMP_HAB_APOS_PAGAMENTO, "
        "IMP_HAB_APOS_PAGAMENTO_TE, EXIBIR_CARIMBO_OP_NOTA, ALVARA_COBRAR_TAXA, NOTA_SERIE) VALUES ('P1', "
        "'12345678000195', 'Prefeitura', '64000000', 'N', 'N', 'N', 30, 1, 1, 'A', 'N', 'N', '', 'N', '', 'N', '', "
        "'N', '', 'N', 'N', '001')"));
}
