/*
 * Checks the data service interfaces from several sides: inheritance at compile time, the names
 * reflection gives them, one implementation working against a Firebird database, and the text of
 * their headers. The database fixture puts the mapping, a controller and the test's connection
 * into process-wide registries, where a service resolved from the container can get them. The
 * implementation has to be entered in the class registry before the data access classes are
 * registered and the first service is resolved. The header scan needs no database: it reads the
 * sources and matches them with regular expressions.
 */
#include "DesktopDatabase.h"
#include "TestHelpers.h"
#include "TestPaths.h"

#include "DataService.Interfaces.h"

#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Tarvik;

namespace {

// A lost base class or an interface made concrete stops the build here, before a test can run.
static_assert(std::is_base_of_v<IDocumentoService<TNotaFiscal>, INotaFiscalService>);
static_assert(std::is_base_of_v<IDataService<TItbi>, IItbiService>);
static_assert(std::is_abstract_v<IReceitaService>);

// What the area subsystems will do for each interface: a data service implementing it, entered
// in the class registry.
class TCidadeService : public TGenericDataService<TCidade>, public ICidadeService {
public:
    std::shared_ptr<TCidade> GetCidadeByIbge(const QString &ACodigoIbge) override
    {
        // The criterion names the member as it is spelled in TCidade. A code without a row gives a
        // null pointer, which the test relies on for "0000000".
        return CreateCriteria().Add(TExpression::Eq("Codigo", ACodigoIbge)).UniqueResult();
    }
};

// The least a controller can be: it reports success, does no work on start or end, and carries
// information only in its application type.
class TDesktopController : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

class DataServiceInterfaces : public DesktopDatabaseTest {
protected:
    void SetUp() override
    {
        // The base goes first because it creates the database and opens the transaction on the
        // connection that is captured below.
        DesktopDatabaseTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TDesktopController>(); },
                                                                  TLifetime::Singleton);
        // The lambda holds its own shared pointer to the connection. Although the lifetime is
        // transient, each resolution therefore returns the same connection, so separate services
        // work in the same database session.
        const IDBConnectionPtr connection = Connection();
        GlobalContainer().RegisterFactory<IDBConnection>([connection] { return connection; }, TLifetime::Transient);
    }
    void TearDown() override
    {
        // The container outlives the test. This factory takes the place of the one that captured
        // the connection, so that a later resolution does not get the connection of a finished
        // test, and it is put in before the base tears the database down.
        GlobalContainer().RegisterFactory<IDBConnection>([]() -> IDBConnectionPtr { return nullptr; },
                                                         TLifetime::Transient);
        DesktopDatabaseTest::TearDown();
    }
};

} // namespace

TEST(DataServiceInterfaceNames, AreQualifiedByTheirUnit)
{
    // The order matters, since the two lists are compared position by position: a new interface
    // needs its entry at the same place in both. The template case shows that the unit qualifies
    // the interface but not its type argument.
    const QStringList names = {
        TReflectionUtils::GetTypeName<IUsuarioService>(),        TReflectionUtils::GetTypeName<IGrupoService>(),
        TReflectionUtils::GetTypeName<IParametroService>(),      TReflectionUtils::GetTypeName<ILogService>(),
        TReflectionUtils::GetTypeName<IContribuinteService>(),   TReflectionUtils::GetTypeName<IDocumentoService<TAlvara>>(),
        TReflectionUtils::GetTypeName<INotaFiscalService>(),     TReflectionUtils::GetTypeName<IAlvaraService>(),
        TReflectionUtils::GetTypeName<IItbiService>(),           TReflectionUtils::GetTypeName<IHabiteService>(),
        TReflectionUtils::GetTypeName<IDamService>(),            TReflectionUtils::GetTypeName<IImovelService>(),
        TReflectionUtils::GetTypeName<IParametroIptuService>(),  TReflectionUtils::GetTypeName<IIptuLoteService>(),
        TReflectionUtils::GetTypeName<IIptuLancamentoService>(), TReflectionUtils::GetTypeName<ICidadeService>(),
        TReflectionUtils::GetTypeName<IReceitaService>(),
    };
    EXPECT_EQ(names, QStringList({"DataService.Interfaces.IUsuarioService",
                                  "DataService.Interfaces.IGrupoService",
                                  "DataService.Interfaces.IParametroService",
                                  "DataService.Interfaces.ILogService",
                                  "DataService.Interfaces.IContribuinteService",
                                  "DataService.Interfaces.IDocumentoService<TAlvara>",
                                  "DataService.Interfaces.INotaFiscalService",
                                  "DataService.Interfaces.IAlvaraService",
                                  "DataService.Interfaces.IItbiService",
                                  "DataService.Interfaces.IHabiteService",
                                  "DataService.Interfaces.IDamService",
                                  "DataService.Interfaces.IImovelService",
                                  "DataService.Interfaces.IParametroIptuService",
                                  "DataService.Interfaces.IIptuLoteService",
                                  "DataService.Interfaces.IIptuLancamentoService",
                                  "DataService.Interfaces.ICidadeService",
                                  "DataService.Interfaces.IReceitaService"}));
    // No area implements them in this library.
    EXPECT_EQ(messageOf<ETarvikCoreException>([] { TReflectionUtils::CheckSingleImplementation<IDamService>(); }),
              QStringLiteral("Não foi encontrada uma classe que implemente a interface DataService.Interfaces.IDamService."));
}

TEST_F(DataServiceInterfaces, AnImplementationIsFoundRegisteredAndResolved)
{
    TClassRegistry::Register<TCidadeService>(QStringLiteral("DataService.Cidade.TCidadeService")).Implements<ICidadeService>();
    // Throws when no class implements the interface, as the names test shows with IDamService, so
    // it has to follow the registration.
    TReflectionUtils::CheckSingleImplementation<ICidadeService>();
    RegisterDataAccessClasses();

    const auto service = GlobalContainer().Resolve<ICidadeService>();
    auto cidade = std::make_shared<TCidade>();
    cidade->Codigo = QStringLiteral("3509502");
    cidade->Descricao = QStringLiteral("Campinas");
    cidade->Uf = QStringLiteral("SP");
    service->StartTransaction();
    service->Save(cidade);
    service->Commit();
    // This compares pointers, not contents: the query has to return the very object that was
    // saved, which means the service's manager recognises the row as one it already holds.
    EXPECT_EQ(service->GetCidadeByIbge("3509502"), cidade);
    EXPECT_EQ(service->GetCidadeByIbge("0000000"), nullptr);
    // Another resolution is another service with its own manager, on the same connection.
    const auto other = GlobalContainer().Resolve<IDataService<TCidade>>();
    // The addresses of the managers are compared, so two services sharing one manager would fail
    // here. The count of 1 then shows that the second service sees the row the first one saved.
    EXPECT_NE(&other->Manager(), &service->Manager());
    EXPECT_EQ(other->CountAll(), 1);
}

// A listing's SQL crosses into a service only with its values: no operation of the interfaces
// takes SQL as a bare text, and the listing counts take the listing object.
TEST(DataServiceInterfaceSql, NoOperationTakesSqlTextWithoutItsValues)
{
    // Every header of the interfaces, one per area.
    const QDir domain(TestPath("source") + QStringLiteral("/../../domain"));
    const QStringList headers = domain.entryList({QStringLiteral("DataService.Interfaces*.h")}, QDir::Files);
    // With no headers found, the loops below would match nothing and prove nothing, so a wrong
    // path has to stop the test here. At least two files are required.
    ASSERT_GT(headers.size(), 1) << domain.absolutePath().toStdString();
    QString text;
    for (const QString &name : headers) {
        QFile header(domain.filePath(name));
        ASSERT_TRUE(header.open(QIODevice::ReadOnly)) << header.fileName().toStdString();
        text += QString::fromUtf8(header.readAll());
    }
    // A text parameter named after SQL or a query ("ASql", "_sql", "AQuery", "sentenca").
    static const QRegularExpression bareSql(QStringLiteral(R"(QString\s*&?\s*(\w*(sql|query|sentenca|where)\w*)\s*[,)=])"),
                                            QRegularExpression::CaseInsensitiveOption);
    // For example, "const QString &ASql)" is reported as ASql, while "const TListingSql &ALista"
    // does not match because its type is not QString. ADD_FAILURE does not end the test, so one
    // run reports each match.
    for (auto it = bareSql.globalMatch(text); it.hasNext();)
        ADD_FAILURE() << "parâmetro de SQL sem valores: " << it.next().captured(1).toStdString();
    static const QRegularExpression counts(QStringLiteral(R"(virtual int32_t (get|Get)Qtd\w+\(([^)]*)\))"));
    int found = 0;
    for (auto it = counts.globalMatch(text); it.hasNext(); ++found) {
        const auto match = it.next();
        // The second group is the whole parameter list as written, so the comparison is one of
        // spelling: an extra parameter or another parameter name fails as well.
        EXPECT_EQ(match.captured(2), QStringLiteral("const Tarvik::TListingSql &ALista")) << match.captured(0).toStdString();
    }
    // The fixed total shows that the pattern still finds the declarations. Adding or removing a
    // listing count in the headers means changing it.
    EXPECT_EQ(found, 19);
}
