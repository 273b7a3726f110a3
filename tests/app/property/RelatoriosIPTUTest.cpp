// The IPTU batch listings, the calculation memory, the parameters report and the preview report
// through their launchers on the shared test database, with a batch of 2024 calculated and
// emitted by the runs: properties 1001 and 1003 in block 0001.0001.0010, 1002 in block
// 0001.0002.0004 (raised to the minimum) and 1004 exempt in the first block. Each report is
// written to PDF and read back with pdftotext (RELIPTU_PDF_DIR keeps a copy of each PDF).

#include "KlvCadastroTest.h"
#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDesktopDatabase.h"
#include "TestHelpers.h"
#include "TestRecusa.h"

#include "UDMDocumentos.h"
#include "UEmissorIPTU.h"
#include "UFuncoes.h"
#include "UFuncoesCalculoIPTU.h"
#include "UFuncoesImovel.h"
#include "UMensagemUsuario.h"
#include "UMigrationSupport.h"
#include "UProcessadorIPTU.h"
#include "UUsuarioLogado.h"
#include "uCollectionRegistrar.h"
#include "uPropertyRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "Tarvik.UI.ReportPreview.h"
#include "Tarvik.Utils.Format.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <mutex>

using namespace Tarvik;

namespace {
// Access keys that SetUp grants through TTestAccessControl. A launcher whose key is missing throws
// EBusinessException before any preview opens, so a report added to these tests needs its key here
// as well.
const QStringList RelIptuChaves = {"LAN_IPTU_LOTE_IMP_IMOB", "LAN_IPTU_LOTE_IMP_PROT", "LAN_IPTU_LOTE_IMP_BAIX",
                                   "LAN_IPTU_LOTE_IMP_PROP", "LAN_IPTU_LANC_IMP_MEMO", "PAR_IPTU_IMP", "LAN_IPTU_IMP_PREV"};

// The year 2024 with formulas over the areas, a minimum of 50.00, two instalments from a total of 65.00 on,
// the revenues of the fees, and the properties with every land factor item.
const char *const RelIptuDados[] = {
    "UPDATE TB_PARAMETROS SET ID_RECEITA_TCL = 2, ID_RECEITA_TCC = 3, ID_RECEITA_TIP = 4, ID_RECEITA_TLP = 5",
    "UPDATE TB_RECEITA SET ID_CONVENIO = 1 WHERE ID_RECEITA BETWEEN 1 AND 5",
    "UPDATE TB_PARAMETROS_IMOVEL_IPTU SET TIPO_ALIQUOTA_IPTU = 'V', VALOR_MINIMO_IPTU = 50, "
    "DATA_VENCIMENTO_1A_PARCELA = DATE '2024-03-10', DATA_VENCIMENTO_2A_PARCELA = DATE '2024-04-10', "
    "FORMULA_VVT = 'VVT := AREA_TERRENO * 10;', FORMULA_VVE = 'VVE := AREA_UNIDADE * 20;', FORMULA_VVI = 'VVI := VVT + VVE;', "
    "FORMULA_IPTU = 'IPTU_VALOR := VVI * 0.01;', FORMULA_TCL = 'TCL_VALOR := 10;', FORMULA_TCC = 'TCC_VALOR := 0;', "
    "FORMULA_TIP = 'TIP_VALOR := 0;', FORMULA_TLP = 'TLP_VALOR := 0;' WHERE DATA_EXERCICIO = DATE '2024-01-01'",
    "INSERT INTO TB_IPTU_REGRA_PARCELAS (ID, DATA, QTD_PARCELAS, VALOR_IPTU_MINIMO, VALOR_IPTU_MAXIMO) "
    "VALUES (GEN_ID(TB_IPTU_REGRA_PARCELAS_PK, 1), DATE '2024-01-01', 2, 65, 100000)",
    "INSERT INTO TB_IPTU_REGRA_PREVIO (ID, DATA, VALOR_IPTU1, VALOR_IPTU2) VALUES (GEN_ID(TB_IPTU_REGRA_PREVIO_PK, 1), "
    "DATE '2024-01-01', 0, 69.99)",
    "INSERT INTO TB_IPTU_REGRA_PREVIO (ID, DATA, VALOR_IPTU1, VALOR_IPTU2) VALUES (GEN_ID(TB_IPTU_REGRA_PREVIO_PK, 1), "
    "DATE '2024-01-01', 70, 1000)",
    "INSERT INTO TB_ISENCAO (ID_ISENCAO, DESCRICAO) VALUES (90, 'TEMPLO RELIGIOSO')",
    // 1003 beside 1001, and 1004 exempt, both in block 0001.0001.0010
    "INSERT INTO TB_IMOVEL (ID, CODIGO, SEQUENCIAL, COMANDO, DATA, USUARIO, INSCRICAO_DISTRITO, INSCRICAO_SETOR, INSCRICAO_QUADRA, "
    "INSCRICAO_LOTE, INSCRICAO_UNIDADE, ID_FATOR_LOCALIZACAO, LOGRADOURO_ID, LOGRADOURO_ID_BAIRRO, LOGRADOURO_NUMERO, CORRESPONDENCIA_ID, "
    "CORRESPONDENCIA_ID_BAIRRO, PROPRIETARIO_TIPO, PROPRIETARIO_NOME, PROPRIETARIO_CPF_CNPJ, ID_PROPRIETARIO, AREA_TERRENO, AREA_UNIDADE, "
    "SU_CALCAMENTO, SU_ILUMINACAO, SU_LIMPEZA, SU_AGUA, SU_COLETA_LIXO, SU_ESGOTO, SU_SARJETA, SU_GALERIA_PLUVIAL, SU_TELEFONE, SU_FOSSA, "
    "SU_POCO, GLEBA) VALUES (4, 1003, 1, 'I', TIMESTAMP '2022-01-10 10:00:00', 'admin', 1, 1, 10, 6, 0, 1, 1, 1, '14', 1, 1, 'J', "
    "'PADARIA BOM PÃO LTDA', '11222333000181', 2, 500, 200, 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'N', 'S', 'N', 'N', 'N')",
    "INSERT INTO TB_IMOVEL (ID, CODIGO, SEQUENCIAL, COMANDO, DATA, USUARIO, INSCRICAO_DISTRITO, INSCRICAO_SETOR, INSCRICAO_QUADRA, "
    "INSCRICAO_LOTE, INSCRICAO_UNIDADE, ID_FATOR_LOCALIZACAO, LOGRADOURO_ID, LOGRADOURO_ID_BAIRRO, LOGRADOURO_NUMERO, CORRESPONDENCIA_ID, "
    "CORRESPONDENCIA_ID_BAIRRO, PROPRIETARIO_TIPO, PROPRIETARIO_NOME, PROPRIETARIO_CPF_CNPJ, AREA_TERRENO, AREA_UNIDADE, "
    "SU_CALCAMENTO, SU_ILUMINACAO, SU_LIMPEZA, SU_AGUA, SU_COLETA_LIXO, SU_ESGOTO, SU_SARJETA, SU_GALERIA_PLUVIAL, SU_TELEFONE, SU_FOSSA, "
    "SU_POCO, GLEBA, ID_ISENCAO) VALUES (5, 1004, 1, 'I', TIMESTAMP '2022-01-11 10:00:00', 'admin', 1, 1, 10, 7, 0, 1, 1, 1, '16', 1, 1, "
    "'J', 'PARÓQUIA SÃO JOSÉ', '11444777000161', 200, 0, 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'N', 'S', 'N', 'N', 'N', 90)",
    "SET GENERATOR TB_IMOVEL_PK TO 5",
    "SET GENERATOR SEQ_TB_IMOVEL_CODIGO TO 1004",
};

// Every land factor: item 1 of each, not exempt, occupation AOcupacao; the exemption items SIM
// for 1004.
void RelIptuFatores(TSqlConnection &AConexao)
{
    // Each entry pairs a column of TB_IMOVEL with the factor whose items it points to, split at
    // the colon below. The two exemption columns and the occupation stay out because they take an
    // item other than 1.
    const QStringList colunas = {"FATOR_TOPOGRAFIA:FT_TOP", "FATOR_SITUACAO_TERRENO:FT_SIT", "FATOR_PEDOLOGIA:FT_PED",
                                 "FATOR_UTILIZACAO:FT_UTI", "FATOR_PATRIMONIO:FT_PAT", "FATOR_USO_IMOVEL:FT_USO",
                                 "FATOR_LIMITACAO:FT_LIM"};
    // Builds a scalar subquery instead of a literal id: the columns hold ID_ITEM, while the tests
    // know an item only by its factor and COD_ITEM.
    auto item = [](const QString &AFator, int ACodigo) {
        return QStringLiteral("(SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = '%1' AND COD_ITEM = %2)").arg(AFator).arg(ACodigo);
    };
    // Collects the assignments so that a single UPDATE sets all the land columns at once.
    QStringList sets;
    for (const QString &par : colunas)
        sets << par.section(':', 0, 0) + QStringLiteral(" = ") + item(par.section(':', 1, 1), 1);
    // Item 2 of both exemption factors means not exempt, item 1 exempt. With the seven columns
    // above at item 1 and occupation 3, the register listing opens the row of 1001 with "3 1 1 1 1
    // 1 2 2 1 1", followed by its five building items.
    sets << QStringLiteral("FATOR_ISENTO_IPTU = ") + item(QStringLiteral("FT_ISE_IPTU"), 2)
         << QStringLiteral("FATOR_ISENTO_TSU = ") + item(QStringLiteral("FT_ISE_TSU"), 2)
         << QStringLiteral("FATOR_OCUPACAO = ") + item(QStringLiteral("FT_OCU"), 3);
    // This statement has no WHERE and overwrites the factors of all rows, so it must run after the
    // inserts of RelIptuDados and before the exceptions below, which it would otherwise undo.
    TFireDacQuery::ExecuteRaw(AConexao, QStringLiteral("UPDATE TB_IMOVEL SET ") + sets.join(QStringLiteral(", ")));
    // Without a building: 1002 and 1004; 1004 exempt of both; a building item on 1001
    TFireDacQuery::ExecuteRaw(AConexao, QStringLiteral("UPDATE TB_IMOVEL SET FATOR_OCUPACAO = %1 WHERE ID IN (3, 5)")
                                            .arg(item(QStringLiteral("FT_OCU"), 1)));
    // Row id and property code differ: ID 5 is code 1004, ID 4 is 1003, ID 3 is 1002 and ID 2 is
    // 1001.
    TFireDacQuery::ExecuteRaw(AConexao, QStringLiteral("UPDATE TB_IMOVEL SET FATOR_ISENTO_IPTU = %1, FATOR_ISENTO_TSU = %2 WHERE ID = 5")
                                            .arg(item(QStringLiteral("FT_ISE_IPTU"), 1), item(QStringLiteral("FT_ISE_TSU"), 1)));
    // The only building factor filled in. The register listing shows it as the "3" among the "#"
    // marks of the empty ones.
    TFireDacQuery::ExecuteRaw(AConexao, QStringLiteral("UPDATE TB_IMOVEL SET FATOR_PISO = %1 WHERE ID = 2")
                                            .arg(item(QStringLiteral("FE_PIS"), 3)));
}

// Turns a PDF into text through the external pdftotext program, which must be on the PATH. A form
// feed closes each page in its output, which is what lets the tests split the text into sheets.
QString RelIptuPdfTexto(const QString &APdf)
{
    QProcess processo;
    // "-layout" keeps the columns of a printed row on one text line, which the row comparisons
    // depend on; the final "-" sends the text to standard output instead of a file.
    processo.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), APdf, QStringLiteral("-")});
    // A program that does not start, or runs longer than 120 seconds, gives an empty text, so the
    // title checks in the tests fail and show it.
    if (!processo.waitForFinished(120000))
        return QString();
    return QString::fromUtf8(processo.readAllStandardOutput());
}

// The line of the text that holds ATrecho, with runs of blanks made one.
QString RelIptuLinha(const QString &ATexto, const QString &ATrecho)
{
    // The first match wins, so the fragment has to be specific enough not to occur on an earlier
    // line. simplified() reduces the column gaps to one blank, and expected rows can then be
    // written as "TCL 3 30,00 10,00" whatever the column widths.
    for (const QString &linha : ATexto.split(QLatin1Char('\n')))
        if (linha.contains(ATrecho))
            return linha.simplified();
    // No match gives an empty string, which fails both the equality and the startsWith checks of
    // the callers.
    return QString();
}

// Fixture that builds a complete batch for each test: SetUp adds the rows, creates the batch, runs
// calculation and emission, and then installs a hook that catches the previews. Texto() drives a
// launcher and reads the caught preview back as text, and Lancamento() finds a launch by property
// code. Process-wide settings changed here are put back in TearDown, since other tests share the
// process.
class RelatoriosIPTU : public KlvFixtureTest {
protected:
    // Kept so that a test can withdraw a single key from Permissoes after SetUp has granted them
    // all.
    std::shared_ptr<TTestAccessControl> Acesso;
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        RegisterKlvEntities();
        TMappingExplorer::SetDefault(DesktopMapping());
        // SetUp runs before each test but the registrars fill process-wide registries, so the flag
        // is static and they run once per process.
        static std::once_flag registrado;
        std::call_once(registrado, [] {
            RegisterPropertyClasses();
            RegisterCollectionClasses();
            RegisterDataAccessClasses();
        });
        // The runs resolve a connection of their own on their threads.
        RegisterThreadConnections();
        // The provider asks the container at each call instead of holding one connection, so a
        // run's thread gets the connection registered for that thread and not the one of the test.
        TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        // A controller registered earlier in the process is kept; only an empty slot gets the
        // desktop one.
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TCadastroControladorDesktop>(); },
                                                                      TLifetime::Singleton);
        // Ours even when another test of the program registered its own.
        Acesso = TTestAccessControl::Registrar(QSet<QString>(RelIptuChaves.begin(), RelIptuChaves.end()));
        // The statements run in array order: the exemption row 90 must exist before property 1004
        // refers to it. fromUtf8 preserves the accents of the owner names that the reports are
        // searched for.
        for (const char *sql : RelIptuDados)
            TFireDacQuery::ExecuteRaw(SqlConnection(), QString::fromUtf8(sql));
        // Comes after the inserts so that 1003 and 1004 receive their factors too, and before the
        // runs, which calculate from these rows.
        RelIptuFatores(SqlConnection());
        // The login is global state; the previous one is kept here and restored in TearDown.
        FUsuarioAnterior = TUsuarioLogado::Login();
        TUsuarioLogado::Definir(QStringLiteral("admin"));

        // The ten numbers after the empty value are the range of the batch, five for the start and
        // five for the end: 1, 1, 1, 1, 0 to 1, 9, 99, 99, 0. The protocol prints it as
        // "0001.0001.0001.0001.0000 : 0001.0009.0099.0099.0000". All four properties fall inside
        // it.
        FLote = TFuncoesCalculoIPTU::IncluirNovoLote(QStringLiteral("LOTE 2024"), QDate(2024, 1, 1), QDate(2024, 3, 10),
                                                     QDate(2024, 3, 10), QDate(2024, 4, 10), std::nullopt, 1, 1, 1, 1, 0, 1, 9,
                                                     99, 99, 0);
        // Calculation has to finish before emission, which works on the launches it leaves.
        // Rodar() waits for each run, so the two never overlap.
        Rodar<TProcessadorIPTU>();
        Rodar<TEmissorIPTU>();
        // One cancelled instalment, which the roll leaves out
        TFireDacQuery::ExecuteRaw(SqlConnection(),
                                  QStringLiteral("UPDATE TB_DAM SET STATUS = 'C' WHERE ID_TIPO_DAM = 3 AND PARCELA_NUM = 1 AND "
                                                 "ID_DOCUMENTO = %1")
                                      .arg(Lancamento(1003)));

        CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
        // Each preview a launcher shows is handed to the hook, and the fixture takes ownership of
        // it in FPreviews. The lambda captures this, so the hook must not outlive the fixture.
        FHookAnterior = TReportPreview::SetShowHook([this](TReportPreview *APreview) { FPreviews.emplace_back(APreview); });
    }
    void TearDown() override
    {
        // The hook goes back first, so no preview can reach FPreviews while it is being emptied.
        TReportPreview::SetShowHook(FHookAnterior);
        FPreviews.clear();
        TUsuarioLogado::Definir(FUsuarioAnterior);
        LiberarDmDocumentos();
        // Removes the provider installed in SetUp, so later tests in the process do not inherit
        // it.
        TFuncoes::SetConnectionProvider(nullptr);
        KlvFixtureTest::TearDown();
    }

    // Runs one stage of the batch to its end. The calculation and the emission share the same
    // constructor arguments and notification signature, which is why one template serves both.
    template <class TExecucao> void Rodar()
    {
        TExecucao run(FLote, 0);
        // Set before start() so that the first messages are caught as well. The messages are kept
        // only to explain a failed count of launches.
        run.setNotifyProc([this](TProcessadorTipoMensagem, int32_t, const QString &AMensagem, const TIptuLancamento *, int32_t) {
            FEventos << AMensagem;
        });
        run.start();
        // Blocks until the run is over: run is a local object and must not be destroyed while its
        // thread works, and the tests read FEventos and the tables right afterwards.
        run.wait();
    }
    // The launch of a property code in the batch.
    int32_t Lancamento(int32_t ACodigo)
    {
        // A launch points to the row id of the property, not to its code, hence the join. The
        // batch filter keeps launches of other batches out.
        return Value(QStringLiteral("SELECT L.ID_LANCAMENTO FROM TB_IPTU_LANCAMENTOS L JOIN TB_IMOVEL I ON (I.ID = L.ID_IMOVEL) "
                                    "WHERE I.CODIGO = %1 AND L.ID_LOTE = %2")
                         .arg(ACodigo)
                         .arg(FLote))
            .toInt();
    }

    // Runs a launcher and answers the text of the PDF its preview makes (empty when it showed
    // nothing); the pages count in APaginas.
    QString Texto(const std::function<void()> &ALancador, const QString &ANome, int *APaginas = nullptr)
    {
        // Comparing the count before and after tells whether this call opened a preview; looking
        // at the last element alone could pick up one left by an earlier call.
        const size_t antes = FPreviews.size();
        ALancador();
        if (FPreviews.size() == antes)
            return QString();
        // Names must differ between calls, also across tests: the directory belongs to one test,
        // but the copies kept below share one folder and QFile::copy does not overwrite.
        const QString pdf = FDir.filePath(ANome + QStringLiteral(".pdf"));
        // The report is written from the caught preview object itself, so no window needs to be
        // driven.
        FPreviews.back()->Report().WritePdf(pdf);
        // The page count comes from the report and not from the text, which makes it independent
        // of how pdftotext separates pages.
        if (APaginas)
            *APaginas = FPreviews.back()->Report().PageCount();
        if (qEnvironmentVariableIsSet("RELIPTU_PDF_DIR"))
            QFile::copy(pdf, qEnvironmentVariable("RELIPTU_PDF_DIR") + QLatin1Char('/') + ANome + QStringLiteral(".pdf"));
        return RelIptuPdfTexto(pdf);
    }
    // Lets a test compare the count around a refused launcher to prove that nothing opened.
    size_t Previas() const { return FPreviews.size(); }

    // Batch created in SetUp; the launchers, Rodar() and Lancamento() all work on it.
    int32_t FLote = 0;
    QStringList FEventos; // what the runs reported

private:
    // Removed together with its PDFs when the fixture is destroyed.
    QTemporaryDir FDir;
    // Owns the caught previews. They stay alive until TearDown because Texto() reads the last one
    // after its launcher has returned.
    std::vector<std::unique_ptr<TReportPreview>> FPreviews;
    TReportPreview::TShowHook FHookAnterior;
    QString FUsuarioAnterior;
};

} // namespace

// Checks the ground the other tests stand on: 1001, 1002 and 1003 emitted ('E') and 1004 exempt
// ('Z'). If this fails, look here first, since the reports print these launches; the messages of
// both runs are shown with the failure.
TEST_F(RelatoriosIPTU, TheRunsLeaveThreeEmittedLaunchesAndOneExempt)
{
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE STATUS = 'E' AND ID_LOTE = %1").arg(FLote)).toInt(), 3)
        << qPrintable(FEventos.join(QLatin1Char('\n')));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE STATUS = 'Z' AND ID_LOTE = %1").arg(FLote)).toInt(), 1);
}

// The report groups by block: 1001 and 1003 share the first sheet and 1002 has the second to
// itself.
TEST_F(RelatoriosIPTU, TheProtocolPrintsOnePagePerBlockWithItsEmittedLaunchesOnly)
{
    int paginas = 0;
    const QString texto = Texto([this] { TFuncoesImovel::ImprimirProtocoloEntrega(FLote); }, QStringLiteral("protocolo"), &paginas);
    EXPECT_TRUE(texto.contains(QStringLiteral("PROTOCOLO DE ENTREGA DE DAM'S / IPTU"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("EXERCÍCIO: 2024")));
    EXPECT_TRUE(texto.contains(QStringLiteral("CÓD. LOTE: %1").arg(FLote)));
    EXPECT_TRUE(texto.contains(QStringLiteral("0001.0001.0001.0001.0000 : 0001.0009.0099.0099.0000")));
    EXPECT_EQ(paginas, 2);
    // Two pages give three parts, the last one after the closing form feed, so the check asks for
    // at least two. It is an ASSERT because the lines below index the list.
    const QStringList folhas = texto.split(QLatin1Char('\f'));
    ASSERT_GE(folhas.size(), 2);
    EXPECT_TRUE(folhas[0].contains(QStringLiteral("QUADRA: 0001.0001.0010")));
    EXPECT_TRUE(folhas[0].contains(QStringLiteral("* Quantidade: 2")));
    EXPECT_TRUE(folhas[1].contains(QStringLiteral("QUADRA: 0001.0002.0004")));
    EXPECT_TRUE(folhas[1].contains(QStringLiteral("* Quantidade: 1")));
    EXPECT_TRUE(texto.contains(QStringLiteral("___/___/______")));
    // Lot 5 of the first block is 1001: 1003 has lot 6 and 1004 has lot 7.
    EXPECT_TRUE(texto.contains(QStringLiteral("0001.0001.0010.0005.0000")));
    // The exempt launch of the same block is no emitted launch.
    EXPECT_FALSE(texto.contains(QStringLiteral("PARÓQUIA SÃO JOSÉ")));
}

// Follows the instalment rule inserted by RelIptuDados: totals from 65,00 on get two instalments
// beside the single quota. 1001 (70,00) and 1003 (100,00) qualify, 1002 (60,00) does not.
TEST_F(RelatoriosIPTU, TheWriteOffRollPrintsTheQuotasLeavesTheCancelledDamOutAndCountsTheLaunches)
{
    const QString texto = Texto([this] { TFuncoesImovel::ImprimirRelatorioBaixas(FLote); }, QStringLiteral("rol_baixas"));
    EXPECT_TRUE(texto.contains(QStringLiteral("ROL DE BAIXAS / IPTU"))) << qPrintable(texto);
    // 1001 and 1003: single quota and two instalments (1003's first cancelled); 1002: single quota
    EXPECT_EQ(texto.count(QStringLiteral("COTA ÚNICA")), 3);
    // Only the first instalment of 1001 remains, because SetUp cancelled that of 1003; both second
    // instalments are still there.
    EXPECT_EQ(texto.count(QStringLiteral("1a COTA")), 1);
    EXPECT_EQ(texto.count(QStringLiteral("2a COTA")), 2);
    // SetUp cancelled exactly one instalment, so the query finds a single number. It is padded to
    // six digits as the roll prints it.
    const QString cancelado =
        Value(QStringLiteral("SELECT ID_DAM FROM TB_DAM WHERE STATUS = 'C' AND ID_TIPO_DAM = 3")).toString().rightJustified(6, '0');
    // The trailing blank keeps the number from matching the beginning of a longer run of digits.
    EXPECT_FALSE(texto.contains(cancelado + QLatin1Char(' '))) << qPrintable(cancelado);
    const QStringList folhas = texto.split(QLatin1Char('\f'));
    ASSERT_GE(folhas.size(), 2);
    // The quantity counts launches and not printed quotas: the first sheet holds five quotas,
    // three of 1001 and two of 1003, and still says 2.
    EXPECT_TRUE(folhas[0].contains(QStringLiteral("* Quantidade: 2")));
    EXPECT_TRUE(folhas[1].contains(QStringLiteral("* Quantidade: 1")));
    // 1001: VVT 3.000,00, VVE 3.000,00, VVI 6.000,00, IPTU 60,00, TSU 10,00, total 70,00
    const QString linha = RelIptuLinha(texto, QStringLiteral("VVT: 3.000,00"));
    // The values follow from the formulas of 2024: 300 m² of land at 10 give 3.000,00, the
    // building at 20 gives another 3.000,00, 1% of the 6.000,00 is 60,00, and the fixed TCL adds
    // 10,00.
    EXPECT_EQ(linha, QStringLiteral("VVT: 3.000,00 VVE: 3.000,00 VVI: 6.000,00 IPTU: 60,00 TSU: 10,00 TOTAL: 70,00")) << qPrintable(texto);
}

// Unlike the protocol, these two listings include the exempt launch, so all four properties appear
// until one launch is cancelled.
TEST_F(RelatoriosIPTU, RegisterAndOwnerListingsShowTheLaunchesNotCancelled)
{
    const QString cadastro = Texto([this] { TFuncoesImovel::ImprimirCadastroImobiliario(FLote); }, QStringLiteral("cadastro"));
    EXPECT_TRUE(cadastro.contains(QStringLiteral("LISTAGEM DO CADASTRO IMOBILIÁRIO"))) << qPrintable(cadastro);
    for (const char *nome : {"MARIA DA SILVA", "PADARIA BOM PÃO LTDA", "PARÓQUIA SÃO JOSÉ"})
        EXPECT_TRUE(cadastro.contains(QString::fromUtf8(nome))) << nome;
    EXPECT_TRUE(RelIptuLinha(cadastro, QStringLiteral("* Quantidade:")).startsWith(QStringLiteral("* Quantidade: 4")));
    // The line about launches left out is printed only when there are some; here all properties
    // have their factors and addresses.
    EXPECT_FALSE(cadastro.contains(QStringLiteral("Fora desta listagem")));
    // 1001's factor codes: the land items, "3" for its floor and "#" for the other building items
    EXPECT_TRUE(RelIptuLinha(cadastro, QStringLiteral("3.000,00")).startsWith(QStringLiteral("3 1 1 1 1 1 2 2 1 1 # # 3 # #")))
        << qPrintable(RelIptuLinha(cadastro, QStringLiteral("3.000,00")));

    const QString proprietario = Texto([this] { TFuncoesImovel::ImprimirRelatorioProprietario(FLote); }, QStringLiteral("proprietario"));
    EXPECT_TRUE(proprietario.contains(QStringLiteral("RELATÓRIO POR PROPRIETÁRIO"))) << qPrintable(proprietario);
    // By owner name: MARIA, PADARIA, PARÓQUIA
    const int maria = proprietario.indexOf(QStringLiteral("MARIA DA SILVA"));
    const int padaria = proprietario.indexOf(QStringLiteral("PADARIA BOM PÃO LTDA"));
    const int paroquia = proprietario.indexOf(QStringLiteral("PARÓQUIA SÃO JOSÉ"));
    // A missing name gives -1. Only the first needs its own check, since the chain of comparisons
    // already fails when a later one is -1.
    EXPECT_TRUE(maria >= 0 && maria < padaria && padaria < paroquia);
    // Stored as bare digits in TB_IMOVEL; the report adds the punctuation.
    EXPECT_TRUE(proprietario.contains(QStringLiteral("11.222.333/0001-81")));

    // A cancelled launch leaves both.
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'C' WHERE ID_LANCAMENTO = %1")
                                                   .arg(Lancamento(1003)));
    // The same launcher runs again after the update, under a new file name, so the text comes from
    // a fresh query and not from the earlier PDF.
    EXPECT_FALSE(Texto([this] { TFuncoesImovel::ImprimirCadastroImobiliario(FLote); }, QStringLiteral("cadastro2"))
                     .contains(QStringLiteral("PADARIA")));
    EXPECT_FALSE(Texto([this] { TFuncoesImovel::ImprimirRelatorioProprietario(FLote); }, QStringLiteral("proprietario2"))
                     .contains(QStringLiteral("PADARIA")));
}

TEST_F(RelatoriosIPTU, ExemptListingOrAWarningWithoutExemptLaunches)
{
    const QString texto = Texto([this] { TFuncoesImovel::ImprimirImoveisIsentos(FLote); }, QStringLiteral("isentos"));
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO DOS IMÓVEIS ISENTOS"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("PARÓQUIA SÃO JOSÉ")));
    EXPECT_TRUE(texto.contains(QStringLiteral("TEMPLO RELIGIOSO")));
    EXPECT_FALSE(texto.contains(QStringLiteral("MARIA DA SILVA")));

    // Turns the exempt launch into a processed one, leaving the batch with none to list.
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'P' WHERE STATUS = 'Z'"));
    const size_t antes = Previas();
    // The launcher refuses with a warning that names the batch instead of printing an empty
    // report. The type is compared along with the text, so an error with the same words would not
    // pass.
    EXPECT_EQ(RecusaDe([this] { TFuncoesImovel::ImprimirImoveisIsentos(FLote); }),
              (TMensagem{TTipoMensagem::Aviso, QStringLiteral("O Lote %1 não possui lançamentos isentos!").arg(FLote)}));
    EXPECT_EQ(Previas(), antes);
}

// Contrasts two cases: a missing permission stops the launcher before any preview, while a batch
// without matching launches still gives a printed roll with its headers.
TEST_F(RelatoriosIPTU, ARefusedKeyOpensNothingAndAnEmptyListingPrintsItsHeaders)
{
    Acesso->Permissoes.remove(QStringLiteral("LAN_IPTU_LOTE_IMP_PROT"));
    const size_t antes = Previas();
    EXPECT_THROW(TFuncoesImovel::ImprimirProtocoloEntrega(FLote), EBusinessException);
    // The exempt listing depends on the key of the register listing, not on one of its own.
    Acesso->Permissoes.remove(QStringLiteral("LAN_IPTU_LOTE_IMP_IMOB"));
    {
        // Records what would be shown to the user. The inner block ends its life before the roll
        // is printed further down.
        TScriptedUserInteraction usuario;
        EXPECT_THROW(TFuncoesImovel::ImprimirImoveisIsentos(FLote), EBusinessException);
        EXPECT_TRUE(usuario.Shown().empty()); // the refusal is the only word
    }
    EXPECT_EQ(Previas(), antes);

    // With no launch left in 'E', the roll has no rows. The title and batch number must still
    // appear, and "COTA" must not.
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_IPTU_LANCAMENTOS SET STATUS = 'P'"));
    const QString texto = Texto([this] { TFuncoesImovel::ImprimirRelatorioBaixas(FLote); }, QStringLiteral("rol_vazio"));
    EXPECT_TRUE(texto.contains(QStringLiteral("ROL DE BAIXAS / IPTU"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("CÓD. LOTE: %1").arg(FLote)));
    EXPECT_FALSE(texto.contains(QStringLiteral("COTA")));
}

TEST_F(RelatoriosIPTU, TheMemoryPrintsTheFourFormulasWithTheirStoredMemories)
{
    const int32_t lancamento = Lancamento(1001);
    const QString texto = Texto([lancamento] { TFuncoesImovel::ImprimirMemoriaCalculoIPTU(lancamento); }, QStringLiteral("memoria"));
    EXPECT_TRUE(texto.contains(QStringLiteral("MEMÓRIA DE CÁLCULO DO IPTU"))) << qPrintable(texto);
    // The order of the columns matters below: index 0 is the time of the status, and 1 to 8 are
    // the four formulas, each followed by its variables.
    const auto linha = QueryRows(Connection(),
                                 QStringLiteral("SELECT STATUS_DATAHORA, IPTU_FORMULA, IPTU_VARIAVEIS, VVI_FORMULA, VVI_VARIAVEIS, "
                                                "VVT_FORMULA, VVT_VARIAVEIS, VVE_FORMULA, VVE_VARIAVEIS FROM TB_IPTU_LANCAMENTOS "
                                                "WHERE ID_LANCAMENTO = :id"),
                                 {{QStringLiteral("id"), lancamento}});
    // ASSERT, because the lines below read the first row.
    ASSERT_EQ(linha.size(), 1u);
    const QDateTime processado = linha[0][0].toDateTime();
    EXPECT_TRUE(texto.contains(processado.toString(QStringLiteral("dd/MM/yyyy 'às' HH:mm:ss")))) << qPrintable(texto);
    // Long formulas wrap in the PDF, so the whole text is brought to single blanks and compared
    // with stored values reduced in the same way.
    const QString plano = texto.simplified();
    for (int i = 1; i < 9; ++i) {
        const QString armazenado = linha[0][i].toString().replace(QLatin1Char('\r'), QLatin1Char('\n')).simplified();
        // Needed beside the next check, because an empty string is contained in any text and would
        // pass there unnoticed.
        EXPECT_FALSE(armazenado.isEmpty()) << i;
        EXPECT_TRUE(plano.contains(armazenado)) << qPrintable(armazenado);
    }
    for (const char *bloco : {"FÓRMULA DO IPTU", "FÓRMULA DO VVI", "FÓRMULA DO VVT", "FÓRMULA DO VVE"})
        EXPECT_EQ(texto.count(QString::fromUtf8(bloco)), 1) << bloco;
    // One list of variables for each of the four formulas.
    EXPECT_EQ(texto.count(QStringLiteral("Variáveis:")), 4);
    EXPECT_TRUE(texto.contains(QStringLiteral("529.982.247-25")));
    EXPECT_TRUE(texto.contains(QStringLiteral("300,00 m²")));
    EXPECT_TRUE(texto.contains(QStringLiteral("CERÂMICA OU MOSAICO")));
    EXPECT_TRUE(texto.contains(QStringLiteral("#######")));
    EXPECT_TRUE(texto.contains(QStringLiteral("EMITIDO")));
    // These words belong to the notice printed in place of the memory when the property lacks
    // data; 1001 is complete.
    EXPECT_FALSE(texto.contains(QStringLiteral("não impressa")));
}

// Takes data away step by step and expects the listing to account for each launch it omits, giving
// the reason, and the memory to print a notice instead of its formulas.
TEST_F(RelatoriosIPTU, LaunchesTheListingAndTheMemoryLeaveOutAreCountedAndExplained)
{
    // 1002 without its topography item, 1004 without its limitation item, and 1003 in a district
    // the registry no longer has (a database made before the keys).
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_IMOVEL SET FATOR_TOPOGRAFIA = NULL WHERE ID = 3"));
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_IMOVEL SET FATOR_LIMITACAO = NULL WHERE ID = 5"));
    // The foreign key would reject 999, so it is dropped before the update.
    DropForeignKeys(QStringLiteral("TB_IMOVEL"), QStringLiteral("LOGRADOURO_ID_BAIRRO"));
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_IMOVEL SET LOGRADOURO_ID_BAIRRO = 999 WHERE ID = 4"));

    const QString cadastro = Texto([this] { TFuncoesImovel::ImprimirCadastroImobiliario(FLote); }, QStringLiteral("cadastro_deixados"));
    // Of the four launches, 1002 and 1004 lack a land factor and 1003 lacks its district, which
    // leaves 1001.
    EXPECT_TRUE(RelIptuLinha(cadastro, QStringLiteral("* Quantidade:")).startsWith(QStringLiteral("* Quantidade: 1")))
        << qPrintable(cadastro);
    EXPECT_TRUE(cadastro.contains(QStringLiteral("MARIA DA SILVA")));
    EXPECT_FALSE(cadastro.contains(QStringLiteral("PADARIA BOM PÃO LTDA")));
    // One line per reason, with the noun agreeing with the count: "2 lançamentos" here, "1
    // lançamento" below.
    EXPECT_EQ(RelIptuLinha(cadastro, QStringLiteral("* Fora desta listagem: 2")),
              QStringLiteral("* Fora desta listagem: 2 lançamentos sem todos os fatores do terreno"));
    EXPECT_EQ(RelIptuLinha(cadastro, QStringLiteral("* Fora desta listagem: 1")),
              QStringLiteral("* Fora desta listagem: 1 lançamento sem logradouro, bairro ou cidade do imóvel"));

    // Every launch out: the counts still print under the headers.
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_IMOVEL SET FATOR_USO_IMOVEL = NULL WHERE ID = 2"));
    const QString vazio = Texto([this] { TFuncoesImovel::ImprimirCadastroImobiliario(FLote); }, QStringLiteral("cadastro_vazio"));
    EXPECT_TRUE(vazio.contains(QStringLiteral("LISTAGEM DO CADASTRO IMOBILIÁRIO"))) << qPrintable(vazio);
    // Without listed rows there is no total line, only the counts of those left out.
    EXPECT_FALSE(vazio.contains(QStringLiteral("* Quantidade:")));
    EXPECT_EQ(RelIptuLinha(vazio, QStringLiteral("* Fora desta listagem: 3")),
              QStringLiteral("* Fora desta listagem: 3 lançamentos sem todos os fatores do terreno"));

    // The reason for 1003 is worded differently from the listing: the memory also names the
    // location factor among the data it needs.
    const struct {
        int32_t Codigo;
        QString Motivo;
    } memorias[] = {{1002, QStringLiteral("sem todos os fatores do terreno")},
                    {1003, QStringLiteral("sem logradouro, bairro, cidade ou fator de localização")}};
    for (const auto &memoria : memorias) {
        const int32_t lancamento = Lancamento(memoria.Codigo);
        int paginas = 0;
        const QString texto = Texto([lancamento] { TFuncoesImovel::ImprimirMemoriaCalculoIPTU(lancamento); },
                                    QStringLiteral("memoria_%1").arg(memoria.Codigo), &paginas);
        EXPECT_EQ(paginas, 1);
        EXPECT_TRUE(texto.contains(QStringLiteral("MEMÓRIA DE CÁLCULO DO IPTU"))) << qPrintable(texto);
        // The notice may wrap in the PDF, so the text is reduced to single blanks before the
        // search. The first placeholder takes the launch number, the second the reason.
        EXPECT_TRUE(texto.simplified().contains(QStringLiteral("Memória de cálculo não impressa: o imóvel do lançamento %1 está %2.")
                                                    .arg(lancamento)
                                                    .arg(memoria.Motivo)))
            << qPrintable(texto);
        EXPECT_FALSE(texto.contains(QStringLiteral("FÓRMULA DO IPTU")));
    }
}

// Inserts one rate band without a factor item (ID_ITEM -1) and one tied to occupation item 3.
// Their odd upper limits, 77777.77 and 88888.88, serve as markers that show which band a report
// printed.
TEST_F(RelatoriosIPTU, TheParametersReportListsTheRateBandsOfTheMode)
{
    const char *const faixas[] = {
        "INSERT INTO TB_IPTU_REGRA_ALIQUOTA (ID, ID_ITEM, ALIQUOTA, VALOR_VENAL_MINIMO, VALOR_VENAL_MAXIMO, DATA) VALUES "
        "(GEN_ID(TB_IPTU_REGRA_ALIQUOTA_PK, 1), -1, 1.25, 0, 77777.77, DATE '2024-01-01')",
        "INSERT INTO TB_IPTU_REGRA_ALIQUOTA (ID, ID_ITEM, ALIQUOTA, VALOR_VENAL_MINIMO, VALOR_VENAL_MAXIMO, DATA) VALUES "
        "(GEN_ID(TB_IPTU_REGRA_ALIQUOTA_PK, 1), (SELECT ID_ITEM FROM TI_FATOR_ITENS WHERE FATOR = 'FT_OCU' AND COD_ITEM = 3), 2.5, "
        "0, 88888.88, DATE '2024-01-01')",
    };
    for (const char *sql : faixas)
        TFireDacQuery::ExecuteRaw(SqlConnection(), QString::fromUtf8(sql));
    const QDate ano(2024, 1, 1);

    // Mode 'F' takes the rates from the items of the named factor, so only the occupation band may
    // appear.
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET TIPO_ALIQUOTA_IPTU = 'F', "
                                                              "FATOR_ALIQUOTA_IPTU = 'FT_OCU'"));
    const QString f = Texto([ano] { TFuncoesImovel::ImprimirParametrosIPTU(ano); }, QStringLiteral("parametros_f"));
    for (const char *secao : {"PARÂMETROS GERAIS", "FÓRMULAS DE CÁLCULO", "ALÍQUOTAS DE IPTU", "ALÍQUOTAS DE TSU",
                              "REGRAS DE PARCELAMENTO DO IPTU", "FATOR LOCALIZAÇÃO", "SUBTIPOS", "INFORMAÇÕES GERAIS DO TERRENO",
                              "INFORMAÇÕES SOBRE A EDIFICAÇÃO"})
        EXPECT_TRUE(f.contains(QString::fromUtf8(secao))) << secao << qPrintable(f);
    EXPECT_TRUE(f.contains(QStringLiteral("88.888,88")));
    EXPECT_FALSE(f.contains(QStringLiteral("77.777,77")));
    EXPECT_TRUE(f.contains(QStringLiteral("VVT := AREA_TERRENO * 10;")));
    EXPECT_TRUE(f.contains(QStringLiteral("ISOLADA - ALINHADA")));
    // No exemption factors among the factor tables.
    EXPECT_FALSE(f.contains(QStringLiteral("FT_ISE_IPTU")));

    // FATOR_ALIQUOTA_IPTU keeps its value from above, so the change of bands comes from the mode
    // alone.
    TFireDacQuery::ExecuteRaw(SqlConnection(), QStringLiteral("UPDATE TB_PARAMETROS_IMOVEL_IPTU SET TIPO_ALIQUOTA_IPTU = 'V'"));
    const QString v = Texto([ano] { TFuncoesImovel::ImprimirParametrosIPTU(ano); }, QStringLiteral("parametros_v"));
    EXPECT_TRUE(v.contains(QStringLiteral("77.777,77"))) << qPrintable(v);
    EXPECT_FALSE(v.contains(QStringLiteral("88.888,88")));
}

// Compares the preview for the year with figures read from the launches and with totals worked out
// from the formulas, section by section.
TEST_F(RelatoriosIPTU, ThePreviewSummaryMatchesTheLaunchesAndCountsTheMinimum)
{
    const QDate ano(2024, 1, 1);
    const QString texto = Texto([ano] { TFuncoesImovel::ImprimirRelatorioPrevio(ano); }, QStringLiteral("previo"));
    EXPECT_TRUE(texto.contains(QStringLiteral("RELATÓRIO PRÉVIO DE IPTU 2024"))) << qPrintable(texto);
    EXPECT_TRUE(texto.contains(QStringLiteral("RESUMO GERAL DO EXERCÍCIO")));
    const QStringList situacoes = {"EMITIDO", "PROCESSADO", "ISENTO", "INCONSISTENTE", "CANCELADO", "SEM PROCESSAMENTO"};
    // Starting at -1 makes a missing status fail too: its position is also -1, which is not
    // greater.
    int anterior = -1;
    for (const QString &s : situacoes) {
        // The pattern wants the status at the start of a line and followed by a number, so the
        // same word in a heading or inside another row is not taken for the summary row.
        const int posicao = texto.indexOf(QRegularExpression(QStringLiteral("\\n\\s*") + s + QStringLiteral("\\s+\\d")));
        EXPECT_GT(posicao, anterior) << qPrintable(s);
        anterior = posicao;
    }
    // E: 1001 (60,00 + 10,00), 1002 (raised to 50,00 + 10,00), 1003 (90,00 + 10,00)
    const auto soma = QueryRows(Connection(), QStringLiteral("SELECT COUNT(*), SUM(VVT_VALOR), SUM(IPTU_VALOR), SUM(IPTU_VALOR_TOTAL) "
                                                             "FROM TB_IPTU_LANCAMENTOS WHERE STATUS = 'E'"));
    ASSERT_EQ(soma.size(), 1u);
    const QString emitido = RelIptuLinha(texto, QStringLiteral("EMITIDO "));
    // The count and the land value total are read from the table, while the two amounts below are
    // fixed by the formulas and the minimum.
    EXPECT_TRUE(emitido.startsWith(QStringLiteral("EMITIDO %1 ").arg(soma[0][0].toInt()))) << qPrintable(emitido);
    EXPECT_TRUE(emitido.contains(FormatFloat(QStringLiteral("#,0.00"), soma[0][1].toDouble()))) << qPrintable(emitido);
    // The IPTU without fees: 60,00 + 50,00 + 90,00. For 1003, 500 m² at 10 plus 200 m² at 20 make
    // 9.000,00, of which 1% is 90,00.
    EXPECT_TRUE(emitido.contains(QStringLiteral(" 200,00 "))) << qPrintable(emitido);
    // The same 200,00 plus the TCL of 10,00 for each of the three launches.
    EXPECT_TRUE(emitido.endsWith(QStringLiteral(" 230,00"))) << qPrintable(emitido);
    EXPECT_TRUE(RelIptuLinha(texto, QStringLiteral("ISENTO ")).startsWith(QStringLiteral("ISENTO 1 ")));
    // A status without launches keeps its row, with zeros.
    EXPECT_TRUE(RelIptuLinha(texto, QStringLiteral("SEM PROCESSAMENTO")).startsWith(QStringLiteral("SEM PROCESSAMENTO 0 0,00")));

    for (const char *secao : {"LANÇAMENTOS POR QUADRA", "LANÇAMENTOS POR LOGRADOURO", "LANÇAMENTOS POR LOCALIZAÇÃO",
                              "LANÇAMENTOS POR BAIRRO", "LANÇAMENTOS POR FAIXA DE IPTU/TSU", "LANÇAMENTOS POR QTD DE PARCELAS",
                              "CÁLCULO DE TRIBUTOS MÉDIOS DE IPTU", "CÁLCULO DE TRIBUTOS MÉDIOS DE TSU", "IPTU MÍNIMO"})
        EXPECT_TRUE(texto.contains(QString::fromUtf8(secao))) << secao;
    // Blocks: 0001.0001.0010 holds 1001 and 1003
    EXPECT_TRUE(RelIptuLinha(texto, QStringLiteral("0001.0001.0010")).startsWith(QStringLiteral("0001.0001.0010 2 ")));
    // Bands on the total: 1002 (60,00) in the first, 1001 (70,00) and 1003 (100,00) in the second
    EXPECT_TRUE(RelIptuLinha(texto, QStringLiteral("0,00 a 69,99")).startsWith(QStringLiteral("0,00 a 69,99 1 ")))
        << qPrintable(RelIptuLinha(texto, QStringLiteral("0,00 a 69,99")));
    // The bands are the two rows of TB_IPTU_REGRA_PREVIO. 1001 lies exactly on the lower limit of
    // 70,00, so this also shows that the limit belongs to the band.
    EXPECT_TRUE(RelIptuLinha(texto, QStringLiteral("70,00 a 1.000,00")).startsWith(QStringLiteral("70,00 a 1.000,00 2 ")));
    // TCL: three launches with 10,00
    EXPECT_EQ(RelIptuLinha(texto, QStringLiteral("TCL ")), QStringLiteral("TCL 3 30,00 10,00"));
    // The TCC formula yields 0 for all launches, so none is counted and the average prints as
    // 0,00.
    EXPECT_EQ(RelIptuLinha(texto, QStringLiteral("TCC ")), QStringLiteral("TCC 0 0,00 0,00"));
    // Occupation without launches: average 0
    EXPECT_EQ(RelIptuLinha(texto, QStringLiteral("CONSTRUÇÃO EM ANDAMENTO")), QStringLiteral("2 - CONSTRUÇÃO EM ANDAMENTO 0 0,00 0,00"));
    // The minimum: as many as the launches whose calculated IPTU lies below the charged one
    const int minimo = Value(QStringLiteral("SELECT COUNT(*) FROM TB_IPTU_LANCAMENTOS WHERE IPTU_VALOR_ORIGINAL < IPTU_VALOR")).toInt();
    // Makes sure the comparison below has something to count; 1002, raised to 50,00, is the
    // expected case.
    EXPECT_GE(minimo, 1);
    // Cuts the text at the heading of the section, so that its values are found by position and
    // not confused with other numbers of the report.
    const QString trecho = texto.mid(texto.indexOf(QStringLiteral("Lançamentos elevados ao mínimo")));
    QStringList linhas = trecho.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // SkipEmptyParts drops only zero-length lines; lines made of blanks would still shift the
    // index used below.
    linhas.removeIf([](const QString &l) { return l.trimmed().isEmpty(); });
    ASSERT_GE(linhas.size(), 2);
    EXPECT_TRUE(linhas[1].simplified().startsWith(QString::number(minimo) + QLatin1Char(' '))) << qPrintable(trecho);
}
