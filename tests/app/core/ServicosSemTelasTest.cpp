// The tax rules without a screen: an invoice emitted and cancelled, an IPTU batch calculated and a
// bank return posted through the core libraries alone, on copies of the shared fixture, under the
// real access control with the fixture's administrator logged in. Nothing here may open a window:
// the program links no Qt Widgets.

#include "KlvFixture.h"
#include "RetornoFebrabanExemplo.h"
#include "TestDesktopDatabase.h"
#include "TestRecusa.h"

#include "DataService.Interfaces.h"
#include "DataService.NotaFiscal.h"
#include "Entidades.Security.h"
#include "Log.Manager.Interfaces.h"
#include "UArquivoRetornoProcesso.h"
#include "UDMDocumentos.h"
#include "UFuncoes.h"
#include "UFuncoesCalculoIPTU.h"
#include "UProcessadorIPTU.h"
#include "uAccessControl.h"
#include "uGlobalConfig.h"
#include "uCollectionRegistrar.h"
#include "uPropertyRegistrar.h"
#include "uShellRegistrar.h"
#include "uTaxpayerRegistrar.h"
#include "uUserManager.h"

#include "Tarvik.Core.ClassRegistry.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Config.Interfaces.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Security.Hash.h"
#include "Tarvik.Security.Interfaces.h"

#include <QCoreApplication>

using namespace Tarvik;

namespace {

// Minimal controller that reports a desktop application without starting one. SetUp registers it
// only when the container has no controller yet.
class TControladorSemTelas : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// Gives each test the wiring the services expect: mapping, connections, class registrations, a
// logged-in administrator and the documents module. Much of this lives in process-wide objects, so
// TearDown clears the parts tied to one test.
class ServicosSemTelas : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        // The check goes by class name, so it needs neither the header nor the library of Qt
        // Widgets. A failure here ends SetUp and skips the test body, but TearDown still runs.
        ASSERT_FALSE(QCoreApplication::instance()->inherits("QApplication"));
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        // The global container can still hold the registration from an earlier test in the same
        // process, so it is added only when absent.
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TControladorSemTelas>(); },
                                                                      TLifetime::Singleton);
        // The connection is resolved on each call and not captured now, so the provider holds no
        // connection of its own.
        TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        RegisterShellClasses();
        RegisterPropertyClasses();
        RegisterCollectionClasses();
        RegisterTaxpayerClasses();
        RegisterDataAccessClasses();
        TContainerManager::RegisterType<IApplicationConfig>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IAccessControl>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IPermissionTree>(TRegistrationLifetimeType::rmSingleton);
        // The user manager has to be a singleton: the user set below on one resolved instance must
        // be the one other code sees when it resolves the interface again, and the one TearDown
        // clears.
        TContainerManager::RegisterType<IUserManager>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IGroupManager>(TRegistrationLifetimeType::rmSingleton);
        TContainerManager::RegisterType<IUser>(TRegistrationLifetimeType::rmDefault);
        TContainerManager::RegisterType<IUserLogin>(TRegistrationLifetimeType::rmDefault);
        TContainerManager::RegisterType<ILogManager>(TRegistrationLifetimeType::rmSingleton);
        // The result of Find is dereferenced at once, so both classes must already be in the class
        // registry when these lines run. That is why they come after the Register calls above.
        GlobalContainer().RegisterClass(*TClassRegistry::Find(typeid(TUserManager)), TLifetime::Singleton);
        GlobalContainer().RegisterClass(*TClassRegistry::Find(typeid(TAccessControl)), TLifetime::Singleton);
        // The administrator may emit invoices: the permission row, hashed as the program hashes it.
        const int32_t idPermissao = Value("SELECT GEN_ID(TB_ACESSO_PERMISSOES_PK, 1) FROM RDB$DATABASE").toInt();
        // The hash covers the id, the group and the item. The id is therefore drawn from the
        // generator first, and the same value goes into both the row and the hash; changing one of
        // the three means computing the hash again.
        TFireDacQuery::ExecuteRaw(SqlConnection(),
                                  QStringLiteral("INSERT INTO TB_ACESSO_PERMISSOES (ID, GRUPO, ITEM, HASH) VALUES (%1, 'ADMIN', "
                                                 "'LAN_NF_EMI', '%2')")
                                      .arg(idPermissao)
                                      .arg(TSecurityHash::CalcularHashPermissao(idPermissao, QStringLiteral("ADMIN"),
                                                                                QStringLiteral("LAN_NF_EMI"))));
        // The user is loaded through the DAO, so the mapping and the connection registrations must
        // be in place by now. Without this row no test could act as administrator, hence the
        // ASSERT before the login.
        const std::shared_ptr<TUsuario> admin = GlobalConfig().GenericDAO<TUsuario>()->Find(QVariant(QStringLiteral("admin")));
        ASSERT_TRUE(admin);
        GlobalContainer().Resolve<IUserManager>()->SetUsuarioLogado(admin);
        // The supplier returns a default-built set of images, so documents are prepared without
        // loading pictures.
        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
    }
    // Undoes the global state before the base class finishes: first the documents module, then the
    // logged-in user, then the connection provider. Left in place, these would carry over into the
    // next test.
    void TearDown() override
    {
        LiberarDmDocumentos();
        GlobalContainer().Resolve<IUserManager>()->SetUsuarioLogado(IUserPtr());
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    void Executar(const QString &ASql) { TFireDacQuery::ExecuteRaw(SqlConnection(), ASql); }
    QString Texto(const QString &ASql) { return Value(ASql).toString(); }
    int Contar(const QString &ASql) { return Value(ASql).toInt(); }
};

TEST_F(ServicosSemTelas, AnInvoiceIsEmittedAndCancelledWithItsDamAndNothingIsShown)
{
    // Invoice 1 of the fixture: the bakery's 1.000,00 to Maria, ISS 50,00 at 5%.
    Executar("INSERT INTO TB_NOTA_FISCAL_ITEM (ID_NF_LANCAMENTO, ID_NOTA_FISCAL, ORDEM, UNIDADE, DESCRICAO, QUANTIDADE, "
             "VALOR_UNITARIO, VALOR_TOTAL) VALUES (NEXT VALUE FOR TB_NOTA_FISCAL_ITEM_PK, 1, 1, 'UN', 'Sistema de pedidos', 1, "
             "1000, 1000)");
    // The tax fields are written directly so that the expected DAM is known: 5% of a base of 1000
    // is 50.
    Executar("UPDATE TB_NOTA_FISCAL SET ALIQUOTA_BASE_CALCULO = 5, TIPO_RECIBO = 'N', ISS_ID = 6, ISS_TIPO_VALOR = 'I', ISS_BASE_CALCULO = 1000, "
             "ISS_REFERENCIA = 5, ISS_VALOR = 50 WHERE ID_NOTA_FISCAL = 1");
    TNotaFiscalService notas(std::make_shared<TGenericDAO<TNotaFiscal>>(true, Connection(), DesktopMapping()));
    std::shared_ptr<const TPreparedReport> mostrado;
    // This viewer keeps the prepared report instead of opening a window, which lets the test prove
    // that a document was produced.
    TdmDocumentos::DefinirVisualizador([&](std::shared_ptr<const TPreparedReport> AImpresso) { mostrado = AImpresso; });

    // The options an emission dialog would have asked for, given by the caller.
    notas.EmitirNotaFiscal(1, true, false, true, false, QStringLiteral("N"));
    EXPECT_EQ(Texto("SELECT STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1"), QStringLiteral("E"));
    // Emission must create exactly one launched DAM, tied to the invoice by document type and
    // number. Its total is the tax of 50.00, not the invoice's 1,000.00.
    EXPECT_EQ(Contar("SELECT COUNT(*) FROM TB_DAM WHERE ID_TIPO_DAM = 1 AND ID_DOCUMENTO = 1 AND STATUS = 'L'"), 1);
    EXPECT_EQ(Value("SELECT VALOR_TOTAL FROM TB_DAM WHERE ID_TIPO_DAM = 1 AND ID_DOCUMENTO = 1").toDouble(), 50.0);
    ASSERT_TRUE(mostrado);
    EXPECT_GT(mostrado->PageCount(), 0);

    // The reason the screen would have asked for.
    EXPECT_EQ(RecusaDe([&] { notas.CancelarNota(1, QStringLiteral("curto")); }),
              (TMensagem{TTipoMensagem::Erro, QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")}));
    // The five-letter reason was refused, and the invoice must still be issued. This has to be
    // read before the valid cancellation below changes the status.
    EXPECT_EQ(Texto("SELECT STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1"), QStringLiteral("E"));
    // This reason has 24 characters, above the minimum of 15.
    notas.CancelarNota(1, QStringLiteral("serviço não foi prestado"));
    EXPECT_EQ(Texto("SELECT STATUS FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1"), QStringLiteral("C"));
    EXPECT_EQ(Texto("SELECT CANCELAMENTO_MOTIVO FROM TB_NOTA_FISCAL WHERE ID_NOTA_FISCAL = 1"),
              QStringLiteral("serviço não foi prestado"));
    // Cancelling the invoice cancels its DAM as well.
    EXPECT_EQ(Texto("SELECT STATUS FROM TB_DAM WHERE ID_TIPO_DAM = 1 AND ID_DOCUMENTO = 1"), QStringLiteral("C"));
    TdmDocumentos::DefinirVisualizador(nullptr);
}

TEST_F(ServicosSemTelas, AnIptuBatchIsCalculatedByTheYearsFormulas)
{
    // Constant formulas make the result independent of each property's data. The values 79.999 and
    // 10.129 carry a third decimal on purpose: the final check expects 79.99 and 10.12, so cents
    // are cut, where rounding would give 80.00 and 10.13.
    Executar("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET FORMULA_VVT = 'VVT := 1000;', FORMULA_VVE = 'VVE := 500;', "
             "FORMULA_VVI = 'VVI := 1500;', FORMULA_IPTU = 'IPTU_VALOR := 79.999;', FORMULA_TCL = 'TCL_VALOR := 10.129;', "
             "FORMULA_TCC = 'TCC_VALOR := 0;', FORMULA_TIP = 'TIP_VALOR := 0;', FORMULA_TLP = 'TLP_VALOR := 0;' "
             "WHERE DATA_EXERCICIO = DATE '2024-01-01'");
    Executar("UPDATE TB_PARAMETROS SET ID_RECEITA_IPTU = 1, ID_RECEITA_TCL = 2, ID_RECEITA_TCC = 3, ID_RECEITA_TIP = 4, "
             "ID_RECEITA_TLP = 5");
    // With no WHERE clause, every property gets the same factors. The item ids are looked up by
    // factor and code because the columns store the id, not the code.
    Executar("UPDATE TB_IMOVEL SET "
             "FATOR_ISENTO_IPTU = (SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = 'FT_ISE_IPTU' AND COD_ITEM = 2), "
             "FATOR_ISENTO_TSU = (SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = 'FT_ISE_TSU' AND COD_ITEM = 2), "
             "FATOR_OCUPACAO = (SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = 'FT_OCU' AND COD_ITEM = 3)");
    // Must match the DATA_EXERCICIO of the row whose formulas were set above; another year would
    // not use them.
    const QDate ano(2024, 1, 1);
    const int32_t lote = TFuncoesCalculoIPTU::IncluirNovoLote(QStringLiteral("LOTE 2024"), ano, QDate(2024, 3, 10), std::nullopt,
                                                             std::nullopt, std::nullopt, 1, 1, 1, 1, 0, 9, 99, 99, 99, 99);
    ASSERT_GT(lote, 0);
    // Creating the batch already inserts its entries, so they are counted before processing. The
    // final check compares against this number, and requiring more than zero keeps it from passing
    // as 0 equal to 0.
    const int lancamentos = Contar(QStringLiteral("SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = %1").arg(lote));
    ASSERT_GT(lancamentos, 0);

    QStringList mensagens;
    TProcessadorIPTU processador(lote);
    // The callback fills the list while the batch runs, so the list is read only after wait has
    // confirmed the end.
    processador.setNotifyProc([&](TProcessadorTipoMensagem, int32_t, const QString &AMensagem, const TIptuLancamento *, int32_t) {
        mensagens << AMensagem;
    });
    processador.start();
    // Waits at most 120 seconds, so a stuck batch fails the test instead of hanging it.
    ASSERT_TRUE(processador.wait(120000));

    EXPECT_TRUE(mensagens.contains(QStringLiteral("Lançamento OK"))) << mensagens.join(QLatin1Char('|')).toStdString();
    // The count must equal the whole batch: a single entry with another value or status makes the
    // test fail.
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE ID_LOTE = %1 AND IPTU_VALOR = 79.99 "
                                    "AND TCL_VALOR = 10.12 AND STATUS = 'P'")
                         .arg(lote)),
              lancamentos);
}

TEST_F(ServicosSemTelas, ABankReturnPaysTheDamItLocates)
{
    using namespace RetornoExemplo;
    // DAM 1 of the fixture: 100,00 due 2024-04-10, launched.
    const QDate pagamento(2024, 4, 9);
    // A header, one payment line and a trailer. Amounts are in cents, so 10000 stands for 100.00,
    // and the bar code carries the amount, due date and number of DAM 1, which is what lets the
    // line be matched.
    const QStringList linhas{Cabecalho(1, QStringLiteral("123456"), QDate(2024, 4, 12)),
                             LinhaG(1, pagamento, CodigoBarras(10000, QDate(2024, 4, 10), 1), 10000), Trailer(3)};
    TArquivoRetornoRCB001 layout;
    // Latin-1 gives one byte per character, so positions in the text and in the bytes agree. The
    // last line gets its line break too.
    layout.setBytes(linhas.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    ASSERT_TRUE(layout.IsValidLayout()) << layout.getError().toStdString();

    TArquivoRetornoProcesso processo([] { return GlobalContainer().Resolve<IDBConnection>(); }, QStringLiteral("admin"));
    // Importing stores the file and returns the id that the next two steps work on. Locating must
    // come before posting, since it finds the DAM that each line pays; each step is asserted
    // because the next depends on it.
    const TResultadoRetorno importado = processo.Importar(layout, QStringLiteral("retorno.ret"));
    ASSERT_TRUE(importado.Sucesso) << importado.Mensagem.toStdString();
    ASSERT_TRUE(processo.Localizar(importado.IdRetorno, TConsultaLinhasRetorno::Todas()).Sucesso);
    ASSERT_TRUE(processo.Baixar(importado.IdRetorno, TConsultaLinhasRetorno::Todas()).Sucesso);

    EXPECT_EQ(Texto("SELECT STATUS FROM TB_DAM WHERE ID_DAM = 1"), QStringLiteral("P"));
    EXPECT_EQ(Texto("SELECT TIPO_BAIXA FROM TB_DAM WHERE ID_DAM = 1"), QStringLiteral("R"));
    // The date comes from the payment line, 9 April, and is neither the due date of 10 April nor
    // the header's 12 April.
    EXPECT_EQ(Value("SELECT DATA_PAGAMENTO FROM TB_DAM WHERE ID_DAM = 1").toDate(), pagamento);
    EXPECT_EQ(Value("SELECT VALOR_PAGO FROM TB_DAM WHERE ID_DAM = 1").toDouble(), 100.0);
}

} // namespace
