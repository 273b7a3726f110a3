// The IPTU DAM list on the shared fixture over batches emitted by the emission run: opened through
// the DAM service (refused without the municipality's CNPJ), filtered by batch or property, the
// counts of the three states, the buttons by row, the due-date change with its checks, and the
// list drawn for looking at.

#include "KlvFixture.h"
#include "TestAccessControl.h"
#include "TestDesktopDatabase.h"
#include "TestFormManagerWindow.h"
#include "TestPictures.h"

#include "DataService.Dam.h"
#include "Entidades.Klv.h"
#include "UEmissorIPTU.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFDAMsIPTU.h"
#include "UFuncoes.h"
#include "UFuncoesCalculoIPTU.h"
#include "UMensagemUsuario.h"
#include "UUsuarioLogado.h"
#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"
#include "uPropertyRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Interaction.Script.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {
// Checks the list of IPTU DAMs at two levels: its rules, called directly with fixed values, and
// the real window over DAMs emitted into the test database. The window tests emit a batch, open
// the list by a key name and an id, wait for it to load, and compare rows, counters and buttons
// with what SQL finds in the same tables. Errors raised while events are handled collect in Erros
// and messages shown to the user in Ui. The fixture replaces process-wide state, namely the login,
// the exception handler, the connection provider and the due-date dialog, so its tear-down has to
// put it back.
class TDamsIptuControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// Combines the window fixture with the registrations the list needs and with helpers that make
// data and read the screen. The helpers that wait report a timeout as a plain failure and let the
// test go on, so later failures in the same test may only be its consequence.
class DamsIptuLista : public TFormManagerWindowTestOf<KlvFixtureTest> {
protected:
    // Kept so that a test can take a permission away while the list is open.
    std::shared_ptr<TTestAccessControl> Acesso;
    void SetUp() override
    {
        TFormManagerWindowTestOf<KlvFixtureTest>::SetUp();
        // SetUp runs for each test, but a static local is initialised once per process, so the
        // entities are registered a single time however many tests run.
        static const bool mapeado = [] {
            RegisterKlvEntities();
            DesktopMapping();
            return true;
        }();
        (void)mapeado;
        // Stays outside the one-time block so that each test starts with this mapping as the
        // default.
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterPropertyClasses();
        RegisterCollectionClasses();
        RegisterCollectionForms();
        RegisterDataAccessClasses();
        RegisterThreadConnections();
        GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TDamsIptuControlador>(); },
                                                                  TLifetime::Singleton);
        // The provider resolves the connection at each call instead of holding one, so it follows
        // whatever the container offers at that moment.
        TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        // Grants the four keys the tests start with; LAN_DAM_VENC is the one taken away later, in
        // the due-date test.
        Acesso = TTestAccessControl::Registrar({QStringLiteral("LAN_DAM_EDI"), QStringLiteral("LAN_DAM_BAI"),
                                QStringLiteral("LAN_DAM_VENC"), QStringLiteral("LAN_DAM_RET")});
        // Has to be read before the next line replaces the login, since TearDown restores this
        // value.
        FUsuarioAnterior = TUsuarioLogado::Login();
        TUsuarioLogado::Definir(QStringLiteral("admin"));
        Janela.resize(1400, 700);
        // The list refuses to open without a CNPJ, so a blank one is filled in; coalesce and trim
        // make null and spaces count as blank, and a CNPJ already present is kept.
        Executar(QStringLiteral("update tb_parametros set cnpj = '12345678000195' where coalesce(trim(cnpj), '') = ''"));
        // The handler captures this fixture, so it must not outlive the test; the one it replaces
        // is kept for TearDown.
        FHandlerAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                // An exception_ptr cannot be inspected directly; rethrowing it lets the catch
                // clauses pick the text by type.
                std::rethrow_exception(AErro);
            } catch (const Tarvik::Exception &e) {
                Erros << e.Message();
            } catch (const std::exception &e) {
                Erros << QString::fromUtf8(e.what());
            }
        });
    }
    void TearDown() override
    {
        // The hook a test installs refers to that test's local variables, so it is removed before
        // another test could call it.
        TFDAMsIPTU::DefinirExecucaoVencimento({});
        SetExceptionHandler(FHandlerAnterior);
        TUsuarioLogado::Definir(FUsuarioAnterior);
        Acesso->Permissoes.clear();
        TFormManagerWindowTestOf<KlvFixtureTest>::TearDown();
        // Comes after the base tear-down, so anything that one runs can still ask for a
        // connection.
        TFuncoes::SetConnectionProvider(nullptr);
    }
    void Executar(const QString &ASql) { TFireDacQuery::ExecuteRaw(SqlConnection(), ASql); }
    int Inteiro(const QString &ASql) { return Value(ASql).toInt(); }

    // An emitted IPTU batch of 2024 over a range of sectors, made by the batch creation and the
    // emission run, each launch in three instalments and a single quota with a 10% discount.
    int32_t LoteEmitido(int32_t ASetorInicial, int32_t ASetorFinal)
    {
        // Guards the fixed parameters when a test emits two batches: the rule below is inserted
        // with id 1 and a second insert would repeat that id. The flag belongs to the fixture
        // object, which GoogleTest creates anew for each test.
        if (!FParametrosEmissao) {
            FParametrosEmissao = true;
            Executar(QStringLiteral("update tb_parametros set id_receita_tcl = 2, id_receita_tcc = 3, id_receita_tip = 4, id_receita_tlp = 5"));
            // The first due date, 10 March 2024, is the one the due-date test later expects to
            // find on the single quota.
            Executar(QStringLiteral("update tb_parametros_imovel_iptu set data_vencimento_1a_parcela = date '2024-03-10', "
                                    "data_vencimento_2a_parcela = date '2024-04-10', data_vencimento_3a_parcela = date '2024-05-10', "
                                    "desconto_cota_unica = 10"));
            // The launches below, with 540 of IPTU and 602.5 in all, fall inside this rule's range
            // of 80 to 100000.
            Executar(QStringLiteral("insert into tb_iptu_regra_parcelas (id, data, qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo) "
                                    "values (1, date '2024-01-01', 3, 80, 100000)"));
        }
        // The last ten arguments are a lower and an upper bound of five numbers each. Only the
        // second number of each bound varies, so calls with (1, 1) and (2, 2) make batches that do
        // not overlap.
        const int32_t lote = TFuncoesCalculoIPTU::IncluirNovoLote(QStringLiteral("LOTE 2024"), QDate(2024, 1, 1), QDate(2024, 3, 10),
                                                                  std::nullopt, std::nullopt, std::nullopt, 1, ASetorInicial, 1, 1, 0,
                                                                  1, ASetorFinal, 99, 99, 0);
        // Writes the amounts straight into the launches, so the tests know them beforehand: 36000
        // + 18000 = 54000 of value, 540 of tax, and 540 + 30 + 0 + 12.5 + 20 = 602.5 in total.
        Executar(QStringLiteral("update tb_iptu_lancamentos l set status = 'P', vvt_valor = 36000, vve_valor = 18000, "
                                "vvi_valor = 54000, iptu_valor_original = 540, iptu_valor = 540, tcl_valor = 30, tcc_valor = 0, "
                                "tip_valor = 12.5, tlp_valor = 20, iptu_valor_total = 602.5, isento_iptu = 'N', isento_tsu = 'N', "
                                "iptu_id = 1, tcl_id = 2, tcc_id = 3, tip_id = 4, tlp_id = 5, qtd_parcelas = 3 "
                                "where id_lote = %1").arg(lote));
        TEmissorIPTU emissao(lote);
        // Set before start so that no message is missed. The error kinds become test failures with
        // their text, which the error counter alone would not give; other messages are ignored.
        emissao.setNotifyProc([](TProcessadorTipoMensagem tipo, int32_t, const QString &mensagem, const TIptuLancamento *, int32_t) {
            if (tipo == TProcessadorTipoMensagem::pmErroLancamento || tipo == TProcessadorTipoMensagem::pmErroParametro)
                ADD_FAILURE() << mensagem.toStdString();
        });
        emissao.start();
        // The emission runs in its own thread; the counter and the DAMs may be read only once it
        // has ended.
        emissao.wait();
        EXPECT_EQ(emissao.ContadorErrosGeral(), 0);
        return lote;
    }
    // Returns the text of the query, not its result. Callers run it as a count or replace its
    // leading "select count(*)" with a min or max of d.id_dam, so that opening must keep its exact
    // wording. A condition can use the aliases d for the DAM and l for its launch.
    QString DamsDoLote(int32_t ALote, const QString &ACondicao = QStringLiteral("1 = 1"))
    {
        return QStringLiteral("select count(*) from tb_dam d join tb_iptu_lancamentos l on (l.id_lancamento = d.id_documento) "
                              "where d.id_tipo_dam = 3 and l.id_lote = %1 and %2")
            .arg(ALote)
            .arg(ACondicao);
    }

    // The list the service opened last.
    static TFDAMsIPTU *Lista()
    {
        // Later matches overwrite earlier ones, so with several lists open the last in the
        // manager's order is returned; with none open the result stays null, which the CNPJ test
        // relies on.
        TFDAMsIPTU *ultima = nullptr;
        for (QWidget *aberto : TFormManager::GetInstance()->Forms())
            if (auto *f = qobject_cast<TFDAMsIPTU *>(aberto))
                ultima = f;
        return ultima;
    }
    static TFDAMsIPTU *Abrir(const QString &ATipo, int32_t AId)
    {
        // The service returns no form, so the window is looked up among the open ones after
        // pending events have run. The result is null when nothing opened, hence the ASSERT_TRUE
        // in the tests.
        TFDAMsIPTU::Abrir(ATipo, AId);
        QCoreApplication::processEvents();
        TFDAMsIPTU *lista = Lista();
        if (lista)
            Esperar(*lista);
        return lista;
    }
    static void Esperar(TFTarvikUIBaseLista &AForm)
    {
        // Waits up to 15 seconds while events keep running, then lets those still queued by the
        // load reach the screen.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !AForm.Carregando(); }, 15000));
        QCoreApplication::processEvents();
    }
    static QStringList Contagens(const TFDAMsIPTU &AForm)
    {
        // The order is paid, launched, cancelled, the same as in the overload below that builds
        // the expected texts, so the two lists compare directly.
        return {AForm.Contador(0)->text(), AForm.Contador(1)->text(), AForm.Contador(2)->text()};
    }
    static QStringList Contagens(int APagos, int ALancados, int ACancelados)
    {
        return {QStringLiteral("DAMs Pagos = %1").arg(APagos), QStringLiteral("DAMs Lançados = %1").arg(ALancados),
                QStringLiteral("DAMs Cancelados = %1").arg(ACancelados)};
    }
    static void Selecionar(TFDAMsIPTU &AForm, int32_t AIdDam)
    {
        // Locating the row is not enough: the helper waits until the current row's values report
        // the wanted id, because buttons and values read earlier could belong to the previous row.
        AForm.grid()->Locate(QStringLiteral("ID_DAM"), AIdDam);
        EXPECT_TRUE(QTest::qWaitFor([&] { return AForm.ValorAtual(QStringLiteral("ID_DAM")).toInt() == AIdDam; }, 10000));
    }
    static std::vector<bool> Botoes(const TFDAMsIPTU &AForm)
    {
        // Follows the order of the flags in TBotoesDAMsIPTU, so the window tests and the rule test
        // read alike: view, booklet, due date, settlement.
        return {AForm.bt_visualizar->isEnabled(), AForm.bt_carne->isEnabled(), AForm.bt_vencimento->isEnabled(),
                AForm.bt_baixar->isEnabled()};
    }

    // Filled by the exception handler set in SetUp; tests that expect no error check that it is
    // still empty at their end.
    QStringList Erros;
    TScriptedUserInteraction Ui;

private:
    bool FParametrosEmissao = false;
    QString FUsuarioAnterior;
    TExceptionHandler FHandlerAnterior;
};

} // namespace

TEST(DamsIptuRegras, ButtonsTitlesAmountsAndDueDateChecks)
{
    using B = TBotoesDAMsIPTU;
    // Without a current row everything is off, whatever the status says.
    EXPECT_EQ(TDAMsIPTULogica::Botoes(false, QString()), (B{}));
    EXPECT_EQ(TDAMsIPTULogica::Botoes(false, QStringLiteral("L")), (B{}));
    // A launched DAM allows all four actions, a paid one loses the due-date change and the
    // settlement, and a cancelled one can only be viewed.
    EXPECT_EQ(TDAMsIPTULogica::Botoes(true, QStringLiteral("L")), (B{true, true, true, true}));
    EXPECT_EQ(TDAMsIPTULogica::Botoes(true, QStringLiteral("P")), (B{true, true, false, false}));
    EXPECT_EQ(TDAMsIPTULogica::Botoes(true, QStringLiteral("C")), (B{true, false, false, false}));

    EXPECT_EQ(TDAMsIPTULogica::TituloVisualizacao(QStringLiteral("C")), QStringLiteral("Visualização de DAM   [DAM CANCELADO]"));
    EXPECT_EQ(TDAMsIPTULogica::TituloVisualizacao(QStringLiteral("P")), QStringLiteral("Visualização de DAM   [DAM JÁ PAGO]"));
    EXPECT_EQ(TDAMsIPTULogica::TituloVisualizacao(QStringLiteral("L")), QStringLiteral("Visualização de DAM   [DAM JÁ EMITIDO]"));

    // Instalment 0 is the single quota: its own amount, 542.25, is 602.5 less 10%, and the rule
    // returns the undiscounted 602.5. A numbered instalment keeps its own amount, here 200.83.
    EXPECT_DOUBLE_EQ(TDAMsIPTULogica::ValorParcelaVencimento(0, 542.25, 602.5), 602.5);
    EXPECT_DOUBLE_EQ(TDAMsIPTULogica::ValorParcelaVencimento(2, 200.83, 602.5), 200.83);

    // Today is passed in as an argument, so the cases do not depend on the day the test runs.
    const QDate hoje(2026, 6, 15);
    const QDate lancamento(2026, 1, 10), vencimento(2026, 3, 10);
    struct Caso {
        QDate Novo, Lancamento, Vencimento;
        QString Mensagem;
    };
    // The rule compares first with the launch date, then with the current due date, then with
    // today, and equality fails the first two. 10 March fails both the second and the third check
    // and gets the second's message; 10 January fails all three and gets the first's. In the last
    // case only the launch date, also today, stands in the way.
    const Caso casos[] = {
        {hoje, lancamento, vencimento, QString()},                                 // today is accepted
        {hoje.addDays(1), lancamento, vencimento, QString()},
        {hoje.addDays(-1), lancamento, vencimento, TDAMsIPTULogica::MsgVencimentoHoje}, // yesterday is not
        {vencimento, lancamento, vencimento, TDAMsIPTULogica::MsgVencimentoAposAtual},
        {lancamento, lancamento, vencimento, TDAMsIPTULogica::MsgVencimentoAposLancamento}, // first check first
        {hoje, hoje, hoje.addDays(-30), TDAMsIPTULogica::MsgVencimentoAposLancamento},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.Novo.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(TDAMsIPTULogica::ValidarNovoVencimento(c.Novo, c.Lancamento, c.Vencimento, hoje), c.Mensagem);
    }
}

TEST_F(DamsIptuLista, WithoutTheMunicipalityCnpjTheListDoesNotOpen)
{
    // Undoes the CNPJ that SetUp made sure of, which is the only condition this test changes.
    Executar(QStringLiteral("update tb_parametros set cnpj = ''"));
    try {
        TFDAMsIPTU::Abrir(QStringLiteral("ID_IMOVEL"), 1);
        // Reached only when the call returns normally, so a missing refusal fails the test instead
        // of passing unnoticed.
        ADD_FAILURE() << "opened without a CNPJ";
    } catch (const ERecusa &e) {
        EXPECT_EQ(e.Tipo(), TTipoMensagem::Informacao);
        EXPECT_EQ(e.Message(), QStringLiteral("É necessário configurar os parâmetros da empresa!"));
    }
    // Gives a form whose opening was merely queued the chance to appear before the check that
    // there is none.
    QCoreApplication::processEvents();
    EXPECT_EQ(Lista(), nullptr);
}

TEST_F(DamsIptuLista, AnEmptyListDisablesEveryRowActionAndCountsZero)
{
    // The test emits no batch, so the id matches nothing and the list opens empty.
    TFDAMsIPTU *lista = Abrir(QStringLiteral("ID_LOTE"), 987654);
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->windowTitle(), QStringLiteral("DAMs de IPTU"));
    EXPECT_EQ(lista->grid()->Model()->rowCount(), 0);
    EXPECT_EQ(Botoes(*lista), (std::vector<bool>{false, false, false, false}));
    // These two do not act on the current row, so they stay enabled when there is none.
    EXPECT_TRUE(lista->bt_retorno->isEnabled());
    EXPECT_TRUE(lista->bt_exportar->isEnabled());
    EXPECT_EQ(Contagens(*lista), Contagens(0, 0, 0));
    EXPECT_TRUE(lista->NomeExportacao().startsWith(QStringLiteral("DAMS de IPTU - ")));
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DamsIptuLista, ABatchListCountsTheThreeStatesAndKeepsItsFilterUnderTheUsersOwn)
{
    const int32_t lote = LoteEmitido(1, 1);
    const int32_t outro = LoteEmitido(2, 2);
    const int total = Inteiro(DamsDoLote(lote));
    // The later arithmetic and the choice of instalments 1, 2 and 0 rest on this count, so the
    // test stops if it differs.
    ASSERT_EQ(total, 4) << "one launch: three instalments and the single quota";
    // The second batch must have DAMs of its own; otherwise showing only the first batch's would
    // prove nothing about the filter.
    ASSERT_GT(Inteiro(DamsDoLote(outro)), 0);
    // One instalment paid, one cancelled, in the batch.
    const int32_t pago = Inteiro(DamsDoLote(lote, QStringLiteral("d.parcela_num = 1")).replace(
        QStringLiteral("select count(*)"), QStringLiteral("select min(d.id_dam)")));
    const int32_t cancelado = Inteiro(DamsDoLote(lote, QStringLiteral("d.parcela_num = 2")).replace(
        QStringLiteral("select count(*)"), QStringLiteral("select min(d.id_dam)")));
    // The states are changed directly in the table before the list opens, so its first load
    // already contains them.
    Executar(QStringLiteral("update tb_dam set status = 'P', valor_pago = valor_total, data_pagamento = date '2024-03-01', "
                            "tipo_baixa = 'M' where id_dam = %1").arg(pago));
    Executar(QStringLiteral("update tb_dam set status = 'C', cancelamento_data = current_date, "
                            "cancelamento_motivo = 'TESTE' where id_dam = %1").arg(cancelado));

    TFDAMsIPTU *lista = Abrir(QStringLiteral("ID_LOTE"), lote);
    ASSERT_TRUE(lista);
    EXPECT_EQ(lista->id_lote(), lote);
    EXPECT_EQ(lista->grid()->Model()->rowCount(), total) << "only the batch's DAMs";
    // Of the four DAMs one is paid and one cancelled, which leaves 4 - 2 = 2 launched.
    EXPECT_EQ(Contagens(*lista), Contagens(1, total - 2, 1));

    // Buttons and the status colour by row.
    const int situacao = lista->view()->ColumnByField(QStringLiteral("STATUS_DESCRICAO"));
    // Reads the cell of whichever row is current at the time of the call, so each call has to
    // follow a Selecionar.
    const auto cor = [&] {
        return lista->grid()->Model()->index(lista->grid()->CurrentRow(), situacao).data(Qt::BackgroundRole).value<QColor>();
    };
    Selecionar(*lista, cancelado);
    EXPECT_EQ(lista->ValorAtual(QStringLiteral("STATUS_DESCRICAO")).toString(), QStringLiteral("CANCELADO"));
    EXPECT_EQ(Botoes(*lista), (std::vector<bool>{true, false, false, false}));
    const QColor corCancelado = cor();
    Selecionar(*lista, pago);
    EXPECT_EQ(lista->ValorAtual(QStringLiteral("STATUS_DESCRICAO")).toString(), QStringLiteral("PAGO"));
    EXPECT_EQ(lista->ValorAtual(QStringLiteral("PARCELA_DESCRICAO")).toString(), QStringLiteral("1a COTA"));
    EXPECT_EQ(Botoes(*lista), (std::vector<bool>{true, true, false, false}));
    const QColor corPago = cor();
    lista->grid()->SetCurrentRow(0);
    QCoreApplication::processEvents();
    const int32_t primeiro = lista->ValorAtual(QStringLiteral("ID_DAM")).toInt();
    // The highest id among the batch's DAMs must be on row 0, which pins the list's default order.
    EXPECT_EQ(primeiro, Inteiro(DamsDoLote(lote).replace(QStringLiteral("select count(*)"), QStringLiteral("select max(d.id_dam)"))))
        << "the newest launch and DAM first";
    // Instalment 0 was left alone by the two updates above, so it is still in the launched state.
    const int32_t lancado = Inteiro(DamsDoLote(lote, QStringLiteral("d.parcela_num = 0")).replace(
        QStringLiteral("select count(*)"), QStringLiteral("select max(d.id_dam)")));
    Selecionar(*lista, lancado);
    EXPECT_EQ(lista->ValorAtual(QStringLiteral("STATUS_DESCRICAO")).toString(), QStringLiteral("LANÇADO"));
    EXPECT_EQ(lista->ValorAtual(QStringLiteral("PARCELA_DESCRICAO")).toString(), QStringLiteral("ÚNICA"));
    // The sum of the four fees written by LoteEmitido: 30 + 0 + 12.5 + 20 = 62.5.
    EXPECT_DOUBLE_EQ(lista->ValorAtual(QStringLiteral("TSU_VALOR")).toDouble(), 62.5);
    EXPECT_FALSE(lista->ValorAtual(QStringLiteral("LOCALIZACAO_CARTOGRAFICA")).toString().isEmpty());
    EXPECT_EQ(Botoes(*lista), (std::vector<bool>{true, true, true, true}));
    const QColor corLancado = cor();
    EXPECT_NE(corCancelado, corPago);
    EXPECT_NE(corLancado, corPago);
    EXPECT_NE(corLancado, corCancelado);
    ASSERT_TRUE(Janela.grab().save(TestPicturePath(QStringLiteral("lista_dams_iptu.png"))));

    // The user's filter on the single quotas: the batch filter stays and the counts follow both.
    TcxGridManager::GetInstance().AddFilter(lista->view(), QStringLiteral("PARCELA_NUM"), 0, toIgual);
    // The filter is added to the view; the list then has to be queried again and awaited before
    // its rows and counters are compared.
    lista->AtualizarDados();
    Esperar(*lista);
    const int cotas = Inteiro(DamsDoLote(lote, QStringLiteral("d.parcela_num = 0")));
    EXPECT_EQ(lista->grid()->Model()->rowCount(), cotas);
    // The paid and cancelled DAMs are instalments 1 and 2, so the filter on 0 removes them and
    // their counters drop to zero.
    EXPECT_EQ(Contagens(*lista), Contagens(0, cotas, 0));
    // The counts alone could not show this, so the query's own condition is checked for the batch
    // key.
    EXPECT_TRUE(lista->SqlAtual().Where.contains(QStringLiteral("ID_LOTE"), Qt::CaseInsensitive));
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DamsIptuLista, ADueDateChangeReplacesTheDamAndRefusesYesterday)
{
    const int32_t lote = LoteEmitido(1, 1);
    const int32_t idAntigo = Inteiro(DamsDoLote(lote, QStringLiteral("d.parcela_num = 0")).replace(
        QStringLiteral("select count(*)"), QStringLiteral("select min(d.id_dam)")));
    // Issued well before today so that today is a valid new due date.
    Executar(QStringLiteral("update tb_dam set data_lancamento = date '2024-01-05' where id_dam = %1").arg(idAntigo));
    const double base = Value(QStringLiteral("select base_calculo_valor from tb_dam where id_dam = %1").arg(idAntigo)).toDouble();
    const double totalComDesconto = Value(QStringLiteral("select valor_total from tb_dam where id_dam = %1").arg(idAntigo)).toDouble();
    // The dialog's amount is compared with the base further down; that check could not tell the
    // two amounts apart if they were equal.
    ASSERT_LT(totalComDesconto, base) << "the single quota carries its discount";
    const int32_t imovel = Inteiro(QStringLiteral("select l.id_imovel from tb_dam d join tb_iptu_lancamentos l on "
                                                  "(l.id_lancamento = d.id_documento) where d.id_dam = %1").arg(idAntigo));
    const QDate hoje = Value(QStringLiteral("select current_date from rdb$database")).toDate();

    TFDAMsIPTU *lista = Abrir(QStringLiteral("ID_IMOVEL"), imovel);
    ASSERT_TRUE(lista);
    // Taken before the change, as the reference for the one extra row expected after it.
    const int linhas = lista->grid()->Model()->rowCount();
    EXPECT_EQ(linhas, Inteiro(QStringLiteral("select count(*) from tb_dam d join tb_iptu_lancamentos l on "
                                             "(l.id_lancamento = d.id_documento) where d.id_tipo_dam = 3 and l.id_imovel = %1")
                                  .arg(imovel)));
    Selecionar(*lista, idAntigo);

    // Yesterday, then today: the first is refused with a warning and the dialog opens afresh.
    std::vector<QDate> respostas{hoje.addDays(-1), hoje};
    std::vector<std::pair<QDate, double>> abertos;
    // Stands in for the dialog: it records the values each opening shows, types the next answer
    // and returns true as if confirmed. Using at() makes an unexpected third opening throw instead
    // of reading past the answers.
    TFDAMsIPTU::DefinirExecucaoVencimento([&](TFAlterarVencimentoDAM &ADialogo) {
        abertos.emplace_back(ADialogo.DataVencimento, ADialogo.ValorParcela);
        ADialogo.NovoVencimento = respostas.at(abertos.size() - 1);
        return true;
    });
    lista->bt_vencimento->click();
    Esperar(*lista);
    // One opening for the refused date and one for the accepted date; an accepted answer ends the
    // loop.
    ASSERT_EQ(abertos.size(), 2u);
    for (const auto &aberto : abertos) {
        // Both openings show the stored due date, so the refused date left nothing behind.
        EXPECT_EQ(aberto.first, QDate(2024, 3, 10));
        EXPECT_DOUBLE_EQ(aberto.second, base) << "the amount before the single-quota discount";
    }
    // The refused date's warning, then the screen's confirmation of the change.
    EXPECT_EQ(Ui.Messages(), (QStringList{TDAMsIPTULogica::MsgVencimentoHoje, QStringLiteral("Data de vencimento alterada com sucesso!")}));

    // No row is selected here on purpose: after the change the list itself has to stand on the new
    // DAM.
    const int32_t idNovo = lista->ValorAtual(QStringLiteral("ID_DAM")).toInt();
    EXPECT_NE(idNovo, idAntigo);
    EXPECT_EQ(lista->ValorAtual(QStringLiteral("STATUS_DESCRICAO")).toString(), QStringLiteral("LANÇADO"));
    EXPECT_EQ(lista->ValorAtual(QStringLiteral("DATA_VENCIMENTO")).toDate(), hoje);
    // The old DAM is not overwritten: it stays in the list as cancelled and the new one is added,
    // so the count grows by one.
    EXPECT_EQ(lista->grid()->Model()->rowCount(), linhas + 1);
    Selecionar(*lista, idAntigo);
    EXPECT_EQ(lista->ValorAtual(QStringLiteral("STATUS_DESCRICAO")).toString(), QStringLiteral("CANCELADO"));
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();

    // Without the key nothing opens.
    Selecionar(*lista, idNovo);
    // The selected DAM is launched, so its button is enabled and only the missing permission can
    // stop the click.
    Acesso->Permissoes.remove(QStringLiteral("LAN_DAM_VENC"));
    // Empties the two openings recorded above, so that any entry found afterwards comes from this
    // click.
    abertos.clear();
    lista->bt_vencimento->click();
    EXPECT_TRUE(abertos.empty());
    // The refusal travels as an exception to the handler and lands in Erros, which was empty until
    // now. The ASSERT protects the front() below.
    ASSERT_EQ(Erros.size(), 1);
    EXPECT_TRUE(Erros.front().contains(QStringLiteral("LAN_DAM_VENC")));
}

TEST_F(DamsIptuLista, ThePropertysCodeListsTheDamsOfEveryVersion)
{
    const int32_t lote = LoteEmitido(1, 1);
    const int32_t idDam = Inteiro(DamsDoLote(lote, QStringLiteral("d.parcela_num = 0")).replace(
        QStringLiteral("select count(*)"), QStringLiteral("select min(d.id_dam)")));
    // Goes from the DAM to its launch, to the property version the launch points to, and to the
    // code that the versions of one property share.
    const int32_t codigo = Inteiro(QStringLiteral("select i.codigo from tb_dam d join tb_iptu_lancamentos l on "
                                                  "(l.id_lancamento = d.id_documento) join tb_imovel i on "
                                                  "(i.id = l.id_imovel) where d.id_dam = %1").arg(idDam));
    // Differs from opening by ID_IMOVEL, which names a single version, as the due-date test does.
    TFDAMsIPTU *lista = Abrir(QStringLiteral("IMOVEL_CODIGO"), codigo);
    ASSERT_TRUE(lista);
    const int esperadas = Inteiro(QStringLiteral("select count(*) from tb_dam d join tb_iptu_lancamentos l on "
                                                 "(l.id_lancamento = d.id_documento) join tb_imovel i on "
                                                 "(i.id = l.id_imovel) where d.id_tipo_dam = 3 and i.codigo = %1")
                                      .arg(codigo));
    // Rules out a match of zero with zero in the comparison that follows.
    EXPECT_GT(esperadas, 0);
    EXPECT_EQ(lista->grid()->Model()->rowCount(), esperadas);
}
