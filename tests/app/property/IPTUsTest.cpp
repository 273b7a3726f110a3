// The IPTU workspace on copies of the shared fixture (properties 1001 at 1.1.10.5.0 and 1002 at
// 1.2.4.18.0, the open year 2024) with the shell's real access control: opened from its menu
// item, the new-batch rules and dialog, the progress dialog over real calculation runs (errors,
// auto-close, Esc), the batch and launch operations with their questions and reason box, the
// launch viewer's buttons, the DAM print options and the launch selected again after the viewer.
// Every window is rendered to PNG for looking at.

#include "ShellMenuTest.h"
#include "uTaxpayerFormsRegistrar.h"
#include "TestPictures.h"
#include "TestRecusa.h"

#include "DataService.Interfaces.Imovel.h"
#include "DataService.IptuLote.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "UFDAMsIPTU.h"
#include "UFIPTULancamento.h"
#include "UFIPTUNovoLote.h"
#include "UFIPTUProgresso.h"
#include "UFIPTUs.h"
#include "UFImprimirDAMsIPTU.h"
#include "UFluxosIPTU.h"
#include "UFuncoesCalculoIPTU.h"
#include "Tarvik.UI.ReportPreview.h"
#include "UDMDocumentos.h"
#include "UMensagemUsuario.h"
#include "UUsuarioLogado.h"
#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"
#include "uPropertyFormsRegistrar.h"
#include "uPropertyRegistrar.h"

#include <QApplication>
#include <QCheckBox>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

// The tests drive real forms and services against a fixture database and read the outcome from
// three places: the widgets, the tables through SQL, and the scripted user interaction that
// answers questions and records what was shown. Answers must be queued before the action that asks
// for them. Errors raised inside event handlers do not stop a test; they gather in Erros, so a
// test that clicks has to check that list itself.
class IPTUsTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        Janela.resize(1366, 768);
        TUsuarioLogado::Definir(QStringLiteral("admin"));
        Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
        // The handler turns an exception into a line of text and lets the test go on. The
        // framework's own exception type is tried first because its message is already a QString,
        // while a standard one has to be converted from UTF-8.
        FHandlerAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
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
        // The launch dialog replacement is static and may hold references to locals of the test
        // that set it, so it is cleared here. The exception handler captures this object and is
        // swapped back for the same reason, before the base class takes its own parts down.
        TFIPTUs::DefinirDialogoLancamento(nullptr);
        SetExceptionHandler(FHandlerAnterior);
        TUsuarioLogado::Definir(QString());
        TShellMenuTest::TearDown();
    }
    void RegistrarFormularios() override
    {
        RegisterCollectionClasses();
        RegisterPropertyClasses();
        RegisterDataAccessClasses();
        RegisterTaxpayerForms();
        RegisterPropertyForms();
        RegisterCollectionForms();
    }
    // A fatal assertion leaves only this helper, not the test that called it. A failed statement
    // is thus reported with its SQL text while the test carries on.
    void Sql(const QString &ATexto)
    {
        QSqlQuery sql(SqlConnection().Database());
        ASSERT_TRUE(sql.exec(ATexto)) << sql.lastError().text().toStdString() << " " << ATexto.toStdString();
    }
    int Inteiro(const QString &ASql) { return Value(ASql).toInt(); }
    // Pending events are handled first so that layout and repaints requested just before the call
    // are in the picture. A picture that cannot be saved fails the test without ending it.
    void Fotografar(QWidget &AWidget, const QString &ANome)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(AWidget.grab().save(TestPicturePath(ANome + QStringLiteral(".png"))));
    }
    // The year 2024 calculable: the four fee revenues and formulas with values.
    void AnoCalculavel()
    {
        // The ten land factor items of the fixture's properties: none exempt.
        const QStringList colunas = {QStringLiteral("fator_ocupacao:FT_OCU:3"),
                                     QStringLiteral("fator_topografia:FT_TOP:1"),
                                     QStringLiteral("fator_situacao_terreno:FT_SIT:2"),
                                     QStringLiteral("fator_pedologia:FT_PED:1"),
                                     QStringLiteral("fator_utilizacao:FT_UTI:1"),
                                     QStringLiteral("fator_patrimonio:FT_PAT:2"),
                                     QStringLiteral("fator_isento_iptu:FT_ISE_IPTU:2"),
                                     QStringLiteral("fator_isento_tsu:FT_ISE_TSU:2"),
                                     QStringLiteral("fator_uso_imovel:FT_USO:1"),
                                     QStringLiteral("fator_limitacao:FT_LIM:1")};
        // Each entry is column, factor and item code. The first one sets fator_ocupacao to the id
        // of the item with factor FT_OCU and code 3. There is no where clause, so every property
        // row gets the same ten items.
        for (const QString &c : colunas) {
            const QStringList partes = c.split(QLatin1Char(':'));
            Sql(QStringLiteral("update tb_imovel set %1 = (select id_item from ti_fator_itens where fator = '%2' and "
                               "cod_item = %3)")
                    .arg(partes[0], partes[1], partes[2]));
        }
        // Without these four revenues a run reports parameter errors, which the test of the
        // failing run depends on. This method must therefore be called before a run that is meant
        // to succeed, and left out of one that is meant to fail.
        Sql(QStringLiteral("update tb_parametros set id_receita_tcl = 1, id_receita_tcc = 1, id_receita_tip = 1, "
                           "id_receita_tlp = 1"));
        // The formulas assign constants, so results do not depend on the property. IPTU is 120 for
        // both launches, and that is the figure the log and the viewer are later checked for.
        Sql(QStringLiteral("update tb_parametros_imovel_iptu set formula_vvt = 'VVT := 1000;', formula_vve = 'VVE := 500;', "
                           "formula_vvi = 'VVI := 1500;', formula_iptu = 'IPTU_VALOR := 120;', formula_tcl = 'TCL_VALOR := 10;', "
                           "formula_tcc = 'TCC_VALOR := 5;', formula_tip = 'TIP_VALOR := 2;', formula_tlp = 'TLP_VALOR := 3;' "
                           "where data_exercicio = '2024-01-01'"));
    }
    // A batch of 2024 over both fixture properties.
    int32_t NovoLote()
    {
        // The range 1.1.1.1.0 to 1.9.99.99.0 takes in both fixture properties. The rule is called
        // directly with no instalment dates, so the batch starts without them, unlike one made
        // through TNovoLoteIPTU.
        return TFuncoesCalculoIPTU::IncluirNovoLote(QStringLiteral("LOTE 2024"), QDate(2024, 1, 1), QDate(2024, 3, 10),
                                                    std::nullopt, std::nullopt, std::nullopt, 1, 1, 1, 1, 0, 1, 9, 99,
                                                    99, 0);
    }
    // The ids come back in ascending order, and launches are numbered by location, so index 0 is
    // property 1001 and index 1 is property 1002.
    QList<int> Lancamentos(int32_t ALote)
    {
        QList<int> ids;
        QSqlQuery q(SqlConnection().Database());
        q.exec(QStringLiteral("select id_lancamento from tb_iptu_lancamentos where id_lote = %1 order by 1").arg(ALote));
        while (q.next())
            ids << q.value(0).toInt();
        return ids;
    }
    // The two grids load at different moments. Requiring the launch row to carry the current
    // batch's id keeps a test from reading rows left over from an earlier selection. It also means
    // the batch needs at least one launch, or the wait runs into its 15 seconds.
    static void Esperar(TFIPTUs &AForm)
    {
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !AForm.Carregando() && AForm.gridLotes()->Model()->CountKnown() && AForm.IdLoteAtual() > 0 &&
                         AForm.ValorAtual(QStringLiteral("ID_LOTE")).toInt() == AForm.IdLoteAtual(); },
            15000));
        QCoreApplication::processEvents();
        // Handling the events above can start another load, so the end of loading is awaited a
        // second time.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !AForm.Carregando(); }, 15000));
    }
    // Checks that access control offers the menu item before opening the form through it, so a
    // missing permission shows up as such and not as a form that failed to open.
    TFIPTUs *AbrirIPTU()
    {
        TMenuPrincipal menu;
        EXPECT_TRUE(menu.Disponivel(QStringLiteral("MenuIPTU")));
        return AbrirPeloMenu<TFIPTUs>(menu, QStringLiteral("MenuIPTU"));
    }
    // Waits for the progress dialog's run to end.
    static void AteOFim(TFIPTUProgresso &ADialogo)
    {
        // Waiting runs the event loop, which the calculation needs in order to advance. The events
        // handled afterwards let the dialog finish its closing or its change to the OK button.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !ADialogo.Processando(); }, 30000));
        QCoreApplication::processEvents();
    }

    QStringList Erros;
    TExceptionHandler FHandlerAnterior;
};

TEST_F(IPTUsTest, NovoLoteRecusaFaixaVaziaEConflitoECriaComVencimentosDoAno)
{
    const auto parametro = GlobalContainer().Resolve<IParametroIptuService>()->Find(QVariant(QDate(2024, 1, 1)));
    ASSERT_TRUE(parametro);
    // A range is ten numbers, five for the start and five for the end: district, sector, block,
    // lot and unit. District 5 has no property in the fixture, so the count is the text 0, while
    // the range over district 1 finds both.
    const TNovoLoteIPTU::TFaixa vazia{5, 1, 1, 1, 0, 5, 9, 9, 9, 0};
    EXPECT_EQ(TNovoLoteIPTU::ContagemFaixa(vazia), QStringLiteral("0"));
    const TNovoLoteIPTU::TFaixa toda{1, 1, 1, 1, 0, 1, 9, 99, 99, 0};
    EXPECT_EQ(TNovoLoteIPTU::ContagemFaixa(toda), QStringLiteral("2"));

    using TCampo = ERecusaNovoLote::TCampo;
    // The refusal and the editor it is about.
    const auto recusa = [&](const QString &ADescricao, const TNovoLoteIPTU::TFaixa &AFaixa, const QString &AContagem) {
        try {
            TNovoLoteIPTU::Criar(ADescricao, QDate(2024, 1, 1), parametro.get(), AFaixa, AContagem);
        } catch (const ERecusaNovoLote &e) {
            EXPECT_EQ(e.Tipo(), TTipoMensagem::Informacao);
            return std::make_pair(e.Campo(), e.Message());
        }
        // Reached when nothing was refused. The marker text matches none of the expected messages,
        // so a missing refusal fails the comparison; by then a batch would have been created as
        // well.
        return std::make_pair(TCampo::Descricao, QStringLiteral("(sem recusa)"));
    };
    // A description of blanks counts as empty, and the refusal points at the description field.
    // The range and the count are valid here, so nothing else can be the cause.
    EXPECT_EQ(recusa(QStringLiteral("   "), toda, QStringLiteral("2")),
              std::make_pair(TCampo::Descricao, QStringLiteral("Informe uma descrição para o lote!")));
    EXPECT_EQ(recusa(QStringLiteral("X"), vazia, QStringLiteral("0")),
              std::make_pair(TCampo::Faixa, QStringLiteral("Não existem nenhum imóvel cadastrado no intervalo informado!")));
    // The surrounding blanks are removed before saving. No due date is passed in, so the 10 March
    // read back below can only come from the parameters of the year.
    const int32_t id = TNovoLoteIPTU::Criar(QStringLiteral(" LOTE 1 "), QDate(2024, 1, 1), parametro.get(), toda, QStringLiteral("2"));
    EXPECT_GT(id, 0);
    EXPECT_EQ(Value(QStringLiteral("select descricao from tb_iptu_lotes where id_lote = %1").arg(id)).toString(),
              QStringLiteral("LOTE 1"));
    EXPECT_EQ(Value(QStringLiteral("select data_vencimento_1a_parcela from tb_iptu_lotes where id_lote = %1").arg(id)).toDate(),
              QDate(2024, 3, 10));
    EXPECT_EQ(Lancamentos(id).size(), 2);
    // The range touches the first batch: refused, nothing created.
    const TNovoLoteIPTU::TFaixa sobreposta{1, 2, 4, 18, 0, 1, 2, 4, 18, 0};
    EXPECT_EQ(recusa(QStringLiteral("X"), sobreposta, QStringLiteral("1")),
              std::make_pair(TCampo::Faixa, QStringLiteral("A faixa informada possui imóvel(is) que já estão incluídos em "
                                                           "outro lote desse mesmo exercício!")));
    // Still one batch after three refusals: each of them happened before anything was written.
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from tb_iptu_lotes")), 1);
    // The dialog says the batch was created, not the rule.
    EXPECT_TRUE(Ui.Messages().isEmpty());
}

TEST_F(IPTUsTest, DialogoNovoLotePreencheFaixaDoCadastroEContaAoVivo)
{
    TFIPTUNovoLote dialogo(&Janela);
    dialogo.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('|').toStdString();
    // One entry, the open year of the fixture.
    EXPECT_EQ(dialogo.cb_data_exercicio->count(), 1);
    EXPECT_EQ(dialogo.cb_data_exercicio->currentText(), QStringLiteral("01.01.2024"));
    const QStringList faixa = {dialogo.ed_distrito1->text(), dialogo.ed_setor1->text(), dialogo.ed_quadra1->text(),
                               dialogo.ed_lote1->text(),     dialogo.ed_unidade1->text(), dialogo.ed_distrito2->text(),
                               dialogo.ed_setor2->text(),    dialogo.ed_quadra2->text(),  dialogo.ed_lote2->text(),
                               dialogo.ed_unidade2->text()};
    // The dialog proposes the lowest and the highest registered location. The ending block 4 is
    // smaller than the starting block 10 because the sector is compared first, so 1.1.10.5.0 still
    // comes before 1.2.4.18.0.
    EXPECT_EQ(faixa, (QStringList{"1", "1", "10", "5", "0", "1", "2", "4", "18", "0"}));
    EXPECT_EQ(dialogo.lb_qtd_imoveis->text(), QStringLiteral("2"));
    Fotografar(dialogo, QStringLiteral("iptu_novo_lote"));
    // The end becomes 1.2.3.18.0, which is just below property 1002, and the count drops to 1
    // without further action. An empty field makes the range incomplete, and the count is then
    // blank rather than 0.
    dialogo.ed_quadra2->setText(QStringLiteral("3"));
    EXPECT_EQ(dialogo.lb_qtd_imoveis->text(), QStringLiteral("1"));
    dialogo.ed_lote2->clear();
    EXPECT_TRUE(dialogo.lb_qtd_imoveis->text().isEmpty());
    // Closing without a batch asks; No keeps it open, Yes closes.
    Ui.AnswerQuestion(false);
    // Refusing the question must leave the dialog open. The number of questions is asserted as
    // fatal because the first one is read by index right after.
    dialogo.reject();
    EXPECT_TRUE(dialogo.isVisible());
    ASSERT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question).size(), 1u);
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question)[0].Text,
              QStringLiteral("Deseja realmente cancelar a inclusão desse novo lote de IPTU?"));
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question)[0].Default, bNo);
    Ui.AnswerQuestion(true);
    dialogo.reject();
    EXPECT_FALSE(dialogo.isVisible());

    // "Criar" with a description: the batch, its message, the dialog closed without a question.
    TFIPTUNovoLote criar(&Janela);
    criar.show();
    QCoreApplication::processEvents();
    QTest::keyClicks(criar.ed_descricao, QStringLiteral("LOTE DO DIALOGO"));
    // Drops the questions recorded for the first dialog. Without this the later check that no
    // question was asked would find the old ones.
    Ui.Clear();
    criar.bt_criar->click();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('|').toStdString();
    EXPECT_FALSE(criar.isVisible());
    // The flag and the created id are how the caller learns the outcome after the dialog has
    // closed; the id is used below to read the batch back.
    EXPECT_TRUE(criar.CriouLote());
    const auto mensagens = Ui.Shown(TScriptedUserInteraction::TKind::Message);
    ASSERT_EQ(mensagens.size(), 1u);
    EXPECT_EQ(mensagens[0].MessageKind, mtInformation);
    EXPECT_EQ(mensagens[0].Text, QStringLiteral("Lote criado com sucesso!"));
    EXPECT_TRUE(Ui.Shown(TScriptedUserInteraction::TKind::Question).empty());
    EXPECT_EQ(Value(QStringLiteral("select descricao from tb_iptu_lotes where id_lote = %1").arg(criar.IdLoteCriado()))
                  .toString(),
              QStringLiteral("LOTE DO DIALOGO"));
}

TEST_F(IPTUsTest, ProgressoComErrosFicaAbertoComOkMesmoComFechamentoAutomatico)
{
    // The fixture's municipality has no fee revenues: the run reports parameter errors.
    const int32_t lote = NovoLote();
    TFIPTUProcessarLancamento dialogo(&Janela);
    dialogo.id_lote = lote;
    // Closing automatically is the default, which is what gives this test its point: errors must
    // keep the window open in spite of it.
    EXPECT_TRUE(dialogo.ck_fechar_automaticamente->isChecked());
    EXPECT_EQ(dialogo.bt_ok_cancelar->text(), QStringLiteral("Cancelar processamento"));
    dialogo.show();
    // At the end of the run the same button changes its role, from cancelling the run to closing
    // the window with OK.
    AteOFim(dialogo);
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_EQ(dialogo.bt_ok_cancelar->text(), QStringLiteral("OK"));
    EXPECT_GT(dialogo.QtdErros(), 0);
    // The log begins with a fixed heading and a rule of 29 equal signs. At least four lines are
    // required so that something follows that heading.
    const QStringList linhas = dialogo.mmLog->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(linhas.size(), 4);
    EXPECT_EQ(linhas[0], QStringLiteral("Processamento Iniciado."));
    EXPECT_EQ(linhas[1], QString(29, QLatin1Char('=')));
    EXPECT_EQ(dialogo.lb_lote->text(), QString::number(lote));
    EXPECT_EQ(dialogo.lb_exercicio->text(), QStringLiteral("01/01/2024"));
    EXPECT_EQ(dialogo.lb_total_imoveis->text(), QStringLiteral("2"));
    Fotografar(dialogo, QStringLiteral("iptu_processamento_erros"));
    dialogo.bt_ok_cancelar->click();
    EXPECT_FALSE(dialogo.isVisible());
}

TEST_F(IPTUsTest, ProgressoSemErrosFechaSozinhoEContaValidados)
{
    AnoCalculavel();
    const int32_t lote = NovoLote();
    TFIPTUProcessarLancamento dialogo(&Janela);
    dialogo.id_lote = lote;
    // Unchecked so that the window stays open and its counters, log and picture can still be
    // examined after the run.
    dialogo.ck_fechar_automaticamente->setChecked(false);
    dialogo.show();
    AteOFim(dialogo);
    EXPECT_EQ(dialogo.QtdErros(), 0) << dialogo.mmLog->toPlainText().toStdString();
    EXPECT_EQ(dialogo.QtdValidados(), 2);
    EXPECT_EQ(dialogo.lb_qtd_validados->text(), QStringLiteral("2"));
    // The amount comes from the constant 120 in the formula and is shown with a decimal comma.
    // Searching the log for it proves that the formula was really evaluated.
    EXPECT_TRUE(dialogo.mmLog->toPlainText().contains(QStringLiteral("IPTU: 120,00")));
    EXPECT_TRUE(dialogo.mmLog->toPlainText().endsWith(QStringLiteral("Processamento Finalizado.")));
    Fotografar(dialogo, QStringLiteral("iptu_processamento"));
    dialogo.close();

    // Again with the box checked: the dialog closes itself.
    TFIPTUProcessarLancamento outro(&Janela);
    // The same batch is run a second time, which is allowed because processed launches can be
    // processed again. With the box left checked and no errors, the dialog ends as accepted.
    outro.id_lote = lote;
    outro.show();
    AteOFim(outro);
    EXPECT_FALSE(outro.isVisible());
    EXPECT_EQ(outro.result(), QDialog::Accepted);
}

TEST_F(IPTUsTest, EscCancelaARodadaNaoFechaDuranteEUmSegundoEscFecha)
{
    AnoCalculavel();
    const int32_t lote = NovoLote();
    TFIPTUProcessarLancamento dialogo(&Janela);
    dialogo.id_lote = lote;
    dialogo.show();
    // Before event 0 reaches the dialog: remembered, the run stops after its first launch.
    QTest::keyClick(&dialogo, Qt::Key_Escape);
    // The disabled button shows that the request was taken and cannot be repeated. Closing the
    // window is refused until the run has come to its end.
    EXPECT_FALSE(dialogo.bt_ok_cancelar->isEnabled());
    dialogo.close();
    EXPECT_TRUE(dialogo.isVisible());
    AteOFim(dialogo);
    // Automatic closing is still checked here, yet a cancelled run stays open so that its log can
    // be read.
    EXPECT_TRUE(dialogo.isVisible());
    EXPECT_TRUE(dialogo.mmLog->toPlainText().endsWith(QStringLiteral("Processamento Cancelado.")))
        << dialogo.mmLog->toPlainText().toStdString();
    EXPECT_EQ(dialogo.bt_ok_cancelar->text(), QStringLiteral("OK"));
    // One of the two launches was calculated before the stop, and the other still has status N.
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from tb_iptu_lancamentos where id_lote = %1 and status = 'N'").arg(lote)),
              1);
    // Once the run has ended, the same key means close and no longer cancel.
    QTest::keyClick(&dialogo, Qt::Key_Escape);
    EXPECT_FALSE(dialogo.isVisible());
}

TEST_F(IPTUsTest, EmissaoSemCriadorMostraAMensagemETerminaComOk)
{
    const int32_t lote = NovoLote();
    // Without a creator there is nothing to run, so the dialog goes straight to its finished
    // state. That is why handling pending events is enough here and no wait for the end is needed.
    TFIPTUEmitirLancamentos::DefinirCriadorEmissor(nullptr);
    TFIPTUEmitirLancamentos dialogo(&Janela);
    dialogo.id_lote = lote;
    dialogo.show();
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialogo.Processando());
    EXPECT_EQ(dialogo.bt_ok_cancelar->text(), QStringLiteral("OK"));
    EXPECT_TRUE(dialogo.mmLog->toPlainText().startsWith(QStringLiteral("Emissão de IPTU indisponível!")));
    Fotografar(dialogo, QStringLiteral("iptu_emissao"));
    // The creator was cleared in static state that outlives this test. Registering the forms again
    // keeps the null from reaching a test that runs later in the same process.
    RegisterCollectionForms();
}

TEST_F(IPTUsTest, CancelarLoteAskaMotivoERecusaMotivoCurto)
{
    const int32_t lote = NovoLote();
    Ui.AnswerQuestion(true);
    // The text has 16 characters with its blanks and 12 without them. Being refused for having
    // fewer than 15 shows that the reason is trimmed before it is measured.
    Ui.AnswerText(QStringLiteral("  curto demais  "));
    EXPECT_EQ(RecusaDe([&] { TFluxosIPTU::CancelarLote(lote); }),
              (TMensagem{TTipoMensagem::Erro, QStringLiteral("O motivo deve conter, no mínimo, 15 caracteres!")}));
    // The status is still empty: the reason is checked before the batch is touched.
    EXPECT_EQ(Value(QStringLiteral("select coalesce(status, '') from tb_iptu_lotes where id_lote = %1").arg(lote)).toString().trimmed(),
              QString());
    ASSERT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question).size(), 1u);
    // Line breaks in the question are carriage returns, and the text ends with one. No is the
    // preselected answer, so pressing Enter by accident does not cancel a batch.
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question)[0].Text,
              QStringLiteral("DESEJA CANCELAR O LOTE ABAIXO?\rCód. Lote: %1\rExercício: 01/01/2024\r").arg(lote));
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question)[0].Default, bNo);
    ASSERT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Text).size(), 1u);
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Text)[0].Title, QStringLiteral("Cancelamento de Emissão de IPTU"));
    EXPECT_TRUE(Ui.Shown(TScriptedUserInteraction::TKind::Message).empty());

    Ui.AnswerQuestion(true);
    Ui.AnswerText(QStringLiteral("Lote criado por engano"));
    EXPECT_TRUE(TFluxosIPTU::CancelarLote(lote));
    EXPECT_EQ(Value(QStringLiteral("select status from tb_iptu_lotes where id_lote = %1").arg(lote)).toString(),
              QStringLiteral("C"));
    // Cancelling the batch reaches both launches and stores the reason on each of them as it was
    // typed.
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from tb_iptu_lancamentos where id_lote = %1 and status = 'C' and "
                                     "status_motivo = 'Lote criado por engano'")
                          .arg(lote)),
              2);
    ASSERT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Message).size(), 1u);
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Message)[0].MessageKind, mtInformation);
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Message)[0].Text, QStringLiteral("Lote cancelado com sucesso!"));
}

TEST_F(IPTUsTest, AtualizarVencimentosNaoSoRecontaESimAtualiza)
{
    const int32_t lote = NovoLote();
    // The counter is set to a wrong value and the date is removed, so the two effects can be told
    // apart. After the answer No the counter is 2 again while the date is still empty: the recount
    // does not depend on the answer, the date does.
    Sql(QStringLiteral("update tb_iptu_lotes set data_vencimento_1a_parcela = null, qtd_novo = 0 where id_lote = %1").arg(lote));
    Ui.AnswerQuestion(false);
    EXPECT_FALSE(TFluxosIPTU::AtualizarVencimentos(lote));
    EXPECT_TRUE(Value(QStringLiteral("select data_vencimento_1a_parcela from tb_iptu_lotes where id_lote = %1").arg(lote)).isNull());
    EXPECT_EQ(Inteiro(QStringLiteral("select qtd_novo from tb_iptu_lotes where id_lote = %1").arg(lote)), 2);
    EXPECT_TRUE(Ui.Shown(TScriptedUserInteraction::TKind::Message).empty());
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question)[0].Text,
              QStringLiteral("Deseja atualizar as datas de vencimento de acordo com os parâmetros do exercício?\r"
                             "Cód. Lote: %1\rExercício: 01/01/2024\r")
                  .arg(lote));

    Ui.AnswerQuestion(true);
    // With Yes the empty date is filled from the parameters of the year, and the result is true. A
    // single message is expected in all, since the earlier No showed none.
    EXPECT_TRUE(TFluxosIPTU::AtualizarVencimentos(lote));
    EXPECT_EQ(Value(QStringLiteral("select data_vencimento_1a_parcela from tb_iptu_lotes where id_lote = %1").arg(lote)).toDate(),
              QDate(2024, 3, 10));
    const auto mostradas = Ui.Shown(TScriptedUserInteraction::TKind::Message);
    ASSERT_EQ(mostradas.size(), 1u);
    EXPECT_EQ(mostradas[0].MessageKind, mtInformation);
    EXPECT_TRUE(mostradas[0].Text.contains(QStringLiteral("cancelar a emissão  e reprocessá-los.")));
    EXPECT_TRUE(mostradas[0].Text.startsWith(QStringLiteral("Lote atualizado com sucesso!\r")));
}

TEST_F(IPTUsTest, CancelarEmissaoDeLoteSemEmitidosRecusaDepoisDaPergunta)
{
    const int32_t lote = NovoLote();
    Ui.AnswerQuestion(true);
    // The order is question first, then the check for issued launches, then the reason. The
    // refusal comes before the reason box, so the user is not asked to explain a cancellation that
    // cannot happen.
    EXPECT_EQ(RecusaDe([&] { TFluxosIPTU::CancelarEmissaoLote(lote); }),
              (TMensagem{TTipoMensagem::Erro, QStringLiteral("O lote não possui lançamentos emitidos. Cancelamento não realizado!")}));
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question)[0].Text,
              QStringLiteral("Cancelar a emissão de todos os lançamentos do lote %1?").arg(lote));
    EXPECT_TRUE(Ui.Shown(TScriptedUserInteraction::TKind::Text).empty());
    EXPECT_TRUE(Ui.Messages().isEmpty());
}

TEST_F(IPTUsTest, VisualizadorHabilitaBotoesPeloStatus)
{
    struct Caso {
        QString Status;
        bool Processar, Emitir, Carne, Cancelar;
        QString Caption;
    };
    // P is the one status that can be issued, and E the one that can print its slips. An issued
    // launch cannot be processed again, and its cancel button refers to the issue instead of the
    // launch. A cancelled launch allows none of the four actions.
    const Caso casos[] = {{"N", true, false, false, true, "Cancelar"}, {"P", true, true, false, true, "Cancelar"},
                          {"I", true, false, false, true, "Cancelar"}, {"Z", true, false, false, true, "Cancelar"},
                          {"E", false, false, true, true, "Cancelar Emissão"}, {"C", false, false, false, false, "Cancelar"}};
    for (const Caso &c : casos) {
        const auto b = TBotoesLancamentoIPTU::DoStatus(c.Status);
        EXPECT_EQ(b.Processar, c.Processar) << c.Status.toStdString();
        EXPECT_EQ(b.Emitir, c.Emitir) << c.Status.toStdString();
        EXPECT_EQ(b.Carne, c.Carne) << c.Status.toStdString();
        EXPECT_EQ(b.Cancelar, c.Cancelar) << c.Status.toStdString();
        EXPECT_EQ(b.CaptionCancelar, c.Caption) << c.Status.toStdString();
    }

    AnoCalculavel();
    const int32_t lote = NovoLote();
    const QList<int> ids = Lancamentos(lote);
    {
        // The inner block destroys the dialog once the run is over. The run is needed because the
        // viewer is later checked for calculated values.
        TFIPTUProcessarLancamento dialogo(&Janela);
        dialogo.id_lote = lote;
        dialogo.show();
        AteOFim(dialogo);
    }
    // The statuses are set by SQL after the run, which leaves the calculated amounts in place. The
    // cancelled launch can therefore still show 120,00.
    Sql(QStringLiteral("update tb_iptu_lancamentos set status = 'C' where id_lancamento = %1").arg(ids[0]));
    Sql(QStringLiteral("update tb_iptu_lancamentos set status = 'E' where id_lancamento = %1").arg(ids[1]));
    TFIPTULancamento cancelado(&Janela);
    cancelado.id_lancamento = ids[0];
    cancelado.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('|').toStdString();
    EXPECT_EQ(cancelado.lb_status->text(), QStringLiteral("CANCELADO"));
    EXPECT_EQ(cancelado.lb_codigo_imovel->text(), QStringLiteral("1.001"));
    // The four buttons that change or print the launch follow its status. The four in the next
    // loop only consult data and stay available for a cancelled launch.
    for (QPushButton *b : {cancelado.btProcessar, cancelado.btEmitir, cancelado.btImprimirCarne, cancelado.btCancelar})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    for (QPushButton *b : {cancelado.btBCI, cancelado.btVisualizarImovel, cancelado.btExtrato, cancelado.btMemoria})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    const QStringList abas = [&] {
        QStringList t;
        for (int i = 0; i < cancelado.pcCalculos->count(); ++i)
            t << cancelado.pcCalculos->tabText(i);
        return t;
    }();
    EXPECT_EQ(abas, (QStringList{"IPTU", "VVI", "VVT", "VVE", "TCL", "TCC", "TIP", "TLP"}));
    // Index 0 belongs to the first tab, IPTU, in both arrays. The formula shown is the text it was
    // calculated with.
    EXPECT_EQ(cancelado.edValor[0]->text(), QStringLiteral("120,00"));
    EXPECT_EQ(cancelado.mmFormula[0]->toPlainText(), QStringLiteral("IPTU_VALOR := 120;"));
    Fotografar(cancelado, QStringLiteral("iptu_lancamento_cancelado"));

    TFIPTULancamento emitido(&Janela);
    emitido.id_lancamento = ids[1];
    emitido.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(emitido.btCancelar->text(), QStringLiteral("Cancelar Emissão"));
    EXPECT_TRUE(emitido.btCancelar->isEnabled());
    EXPECT_TRUE(emitido.btImprimirCarne->isEnabled());
    EXPECT_FALSE(emitido.btProcessar->isEnabled());
    Fotografar(emitido, QStringLiteral("iptu_lancamento_emitido"));
}

TEST_F(IPTUsTest, CancelarLancamentoPeloVisualizador)
{
    const int32_t lote = NovoLote();
    const int32_t id = Lancamentos(lote)[0];
    TFIPTULancamento dialogo(&Janela);
    dialogo.id_lancamento = id;
    dialogo.show();
    QCoreApplication::processEvents();
    Ui.AnswerQuestion(true);
    Ui.AnswerText(QStringLiteral("Imóvel demolido em 2023"));
    // The handler is called directly, with the answer and the reason already queued, so both boxes
    // are answered within the call.
    dialogo.btCancelarClick();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('|').toStdString();
    // Every part of the location is padded to four digits, so 1.1.10.5.0 is shown as
    // 0001.0001.0010.0005.0000.
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Question)[0].Text,
              QStringLiteral("Cancelar o lançamento de IPTU do imóvel 0001.0001.0010.0005.0000?"));
    EXPECT_EQ(Ui.Shown(TScriptedUserInteraction::TKind::Text)[0].Title, QStringLiteral("Cancelamento de Lançamento de IPTU"));
    // The open viewer takes on the new status by itself; it is neither closed nor loaded again by
    // the test.
    EXPECT_EQ(dialogo.lb_status->text(), QStringLiteral("CANCELADO"));
    EXPECT_FALSE(dialogo.btCancelar->isEnabled());
    // Cancelling a single launch here puts the word Motivo before the reason, whereas cancelling a
    // whole batch stores the bare text. Searches on this column have to allow for both forms.
    EXPECT_EQ(Value(QStringLiteral("select status_motivo from tb_iptu_lancamentos where id_lancamento = %1").arg(id)).toString(),
              QStringLiteral("Motivo: Imóvel demolido em 2023"));
    const auto mostradas = Ui.Shown(TScriptedUserInteraction::TKind::Message);
    ASSERT_EQ(mostradas.size(), 1u);
    EXPECT_EQ(mostradas[0].MessageKind, mtInformation);
    EXPECT_EQ(mostradas[0].Text, QStringLiteral("Cancelamento realizado com sucesso!"));
}

TEST_F(IPTUsTest, OpcoesDeImpressaoRecusamEGravamAsLinhasEmTodosOsLotes)
{
    const int32_t lote1 = NovoLote();
    // District 7 has no property in the fixture, so this batch exists without launches. It is
    // still offered for printing below.
    const int32_t lote2 = TFuncoesCalculoIPTU::IncluirNovoLote(QStringLiteral("VAZIO"), QDate(2024, 1, 1), QDate(2024, 3, 10),
                                                              std::nullopt, std::nullopt, std::nullopt, 7, 1, 1, 1, 0, 7,
                                                              1, 1, 1, 0);
    Sql(QStringLiteral("update tb_iptu_lotes set dam_linha1 = 'PREFEITURA' where id_lote = %1").arg(lote1));
    // The refusals are raised as exceptions and not shown as messages, which is why the list of
    // messages is still empty after both. The first call passes a valid batch, so the print model
    // alone is at fault; the second passes no batch at all.
    EXPECT_EQ(RecusaDe([&] { TOpcoesDAMsIPTU::Imprimir({lote1}, QString(), QString(), false, 2, true); }),
              (TMensagem{TTipoMensagem::Aviso, QStringLiteral("Modelo de impressão habilitado somente para Cotas Únicas!")}));
    EXPECT_EQ(RecusaDe([&] { TOpcoesDAMsIPTU::Imprimir({}, QString(), QString(), false, 0, true); }),
              (TMensagem{TTipoMensagem::Aviso, QStringLiteral("Selecione pelo menos 1 lote para impressão dos DAMs de IPTU!")}));
    EXPECT_TRUE(Ui.Messages().isEmpty());

    TFImprimirDAMsIPTU dialogo(&Janela);
    dialogo.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogo.ed_lotes->count(), 2);
    // The newest batch is listed first, and its box starts out checked.
    EXPECT_EQ(dialogo.ed_lotes->item(0)->text(), QStringLiteral("LOTE: %1 | EXERCÍCIO: 01.01.2024").arg(lote2));
    EXPECT_EQ(dialogo.ed_lotes->item(0)->checkState(), Qt::Checked);
    // Only the older batch had a first line, so the dialog takes the text from wherever one was
    // stored. The second line was never set and falls back to the standard text.
    EXPECT_EQ(dialogo.ed_dam_linha1->text(), QStringLiteral("PREFEITURA"));
    EXPECT_EQ(dialogo.ed_dam_linha2->text(), TIptuLoteService::Linha2Padrao);
    EXPECT_EQ(dialogo.rg_qtd_dam_folha->checkedId(), 0);
    EXPECT_TRUE(dialogo.ck_quebrar_pagina->isChecked());
    Fotografar(dialogo, QStringLiteral("iptu_opcoes_impressao"));

    // The standard text too is written into every checked batch.
    TOpcoesDAMsIPTU::GravarLinhas({lote1, lote2}, QStringLiteral("IPTU 2024"), TIptuLoteService::Linha2Padrao);
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from tb_iptu_lotes where dam_linha1 = 'IPTU 2024' and "
                                     "dam_linha2 is not null")),
              2);
    EXPECT_EQ(Value(QStringLiteral("select dam_linha2 from tb_iptu_lotes where id_lote = %1").arg(lote2)).toString(),
              TIptuLoteService::Linha2Padrao);
}

TEST_F(IPTUsTest, EspacoDeTrabalhoPeloMenuComLegendaBotoesEReselecaoAposVisualizador)
{
    AnoCalculavel();
    const int32_t lote = NovoLote();
    TFIPTUs *form = AbrirIPTU();
    ASSERT_TRUE(form);
    Esperar(*form);
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('|').toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("IPTU - Imposto Predial e Territorial Urbano"));
    EXPECT_EQ(form->IdLoteAtual(), lote);
    // Two rows for the two properties. In the legend, counter 0 stands for new launches and
    // counter 5 for cancelled ones.
    EXPECT_EQ(form->grid()->Model()->rowCount(), 2);
    EXPECT_EQ(form->Contador(0)->text(), QStringLiteral("Novo = 2"));
    EXPECT_EQ(form->Contador(5)->text(), QStringLiteral("Cancelado = 0"));
    for (QPushButton *b : {form->bt_cancelar_lote, form->bt_processar, form->bt_emitir, form->bt_imprimir,
                           form->bt_cancelar_emissao, form->bt_atualizar_vencimentos, form->bt_ver_lancamento})
        EXPECT_TRUE(b->isEnabled()) << b->objectName().toStdString();
    QStringList itens;
    // Separators are written as a dash so that one comparison covers the order and the grouping of
    // the menu as well as its texts.
    for (QAction *a : form->MenuRelatorios->actions())
        itens << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(itens, (QStringList{"Tabela de Parâmetros", "-", "Relatório Prévio", "Relatório de Cadastro Imobiliário",
                                  "Relatório de Imóveis Isentos", "Relatório por Proprietário", "Relatório de Logradouros",
                                  "Relatório de Bairros", "-", "Carnês de IPTU", "Protocolo de Entrega de DAM's",
                                  "Rol de Baixas", "-", "Memória de Cálculo do IPTU"}));
    Fotografar(*form, QStringLiteral("iptu_workspace"));

    // "DAMs de IPTU": the IPTU DAM list of this batch.
    form->bt_dams_iptu->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('|').toStdString();
    TFDAMsIPTU *dams = nullptr;
    // The button opens the list as a form of its own, so it is looked up by type among the open
    // forms. It is closed again before the test returns to the workspace.
    for (QWidget *aberto : TFormManager::GetInstance()->Forms())
        if (auto *f = qobject_cast<TFDAMsIPTU *>(aberto))
            dams = f;
    ASSERT_TRUE(dams);
    dams->close();
    QCoreApplication::processEvents();

    // The viewer cancels the second launch: the same launch is selected again, the legend counts it.
    const int32_t segundo = Lancamentos(lote)[1];
    // The second launch is chosen because a reload would naturally land on the first row; only a
    // real reselection brings back the second. Moving to a row may complete later, hence the wait.
    form->grid()->Locate(QStringLiteral("ID_LANCAMENTO"), segundo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ValorAtual(QStringLiteral("ID_LANCAMENTO")).toInt() == segundo; }, 10000));
    int32_t visto = 0;
    // Stands in for the viewer window: it notes which launch it was asked to show and cancels it
    // through the service, as a user would. It holds a reference to a local variable, which is why
    // TearDown removes it.
    TFIPTUs::DefinirDialogoLancamento([&](QWidget *, int32_t, int32_t id) {
        visto = id;
        GlobalContainer().Resolve<IIptuLancamentoService>()->CancelarLancamento(id, QStringLiteral("Motivo de teste longo"));
        return true;
    });
    form->bt_ver_lancamento->click();
    Esperar(*form);
    EXPECT_EQ(visto, segundo);
    EXPECT_EQ(form->ValorAtual(QStringLiteral("ID_LANCAMENTO")).toInt(), segundo);
    // One launch has moved from new to cancelled, so the counters go from 2 and 0 to 1 and 1.
    EXPECT_EQ(form->Contador(5)->text(), QStringLiteral("Cancelado = 1"));
    EXPECT_EQ(form->Contador(0)->text(), QStringLiteral("Novo = 1"));

    // A cancelled batch: every batch button off, its launches still viewable and reportable.
    Sql(QStringLiteral("update tb_iptu_lotes set status = 'C' where id_lote = %1").arg(lote));
    // The status was changed behind the form's back by SQL, so the batches have to be loaded
    // again.
    form->CarregarLotes();
    Esperar(*form);
    // The wait above may already be satisfied, since the batch id has not changed. The status
    // column is what tells that the new row has arrived.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->ValorLote(QStringLiteral("STATUS")).toString() == QLatin1String("C"); }, 10000));
    QCoreApplication::processEvents();
    for (QPushButton *b : {form->bt_cancelar_lote, form->bt_processar, form->bt_emitir, form->bt_imprimir,
                           form->bt_cancelar_emissao, form->bt_atualizar_vencimentos})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_TRUE(form->bt_ver_lancamento->isEnabled());
    // Brings the report menu up to date without opening it on screen.
    form->AtualizarMenuRelatorios();
    EXPECT_TRUE(form->MenuCadastroImobiliario->isEnabled());
    EXPECT_TRUE(form->MenuMemoriaCalculo->isEnabled());
    Fotografar(*form, QStringLiteral("iptu_workspace_cancelado"));
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('|').toStdString();
}

TEST_F(IPTUsTest, WhatTheLaunchViewerOpensShowsInFrontOfItAsTheActiveWindow)
{
    // The printed property sheet needs this documents module, here without images. It is created
    // before the viewer is used and released at the end.
    CriarDmDocumentos(Connection(), [] { return TImagensDocumento(); });
    // Previews open as tabs of the main window, as the shell makes them; none may go behind.
    int abas = 0;
    // The hook counts each preview that is sent to a tab, so the count must stay at 0 when the
    // viewer opens one. The tab deletes the preview when it is closed. The former hook is kept
    // because this one refers to a local variable and has to be replaced before the test ends.
    const auto anterior = TReportPreview::SetShowHook([&abas, this](TReportPreview *APrevia) {
        ++abas;
        APrevia->setAttribute(Qt::WA_DeleteOnClose);
        TFormManager::GetInstance()->MdiArea()->addSubWindow(APrevia)->showMaximized();
    });
    AnoCalculavel();
    const int32_t lote = NovoLote();
    const QList<int> ids = Lancamentos(lote);
    ASSERT_FALSE(ids.isEmpty());
    // The viewer as the workspace shows it: modal over the main window.
    TFIPTULancamento visualizador(&Janela);
    visualizador.id_lancamento = ids[0];
    // Modality has to be set before the window is shown to take effect. With the main window
    // blocked, a preview opened as one of its tabs could not be reached by the user.
    visualizador.setWindowModality(Qt::ApplicationModal);
    visualizador.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&visualizador));
    ASSERT_EQ(QApplication::activeModalWidget(), &visualizador);

    visualizador.btBCI->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(abas, 0) << "the preview went to a tab behind the viewer";
    // The active window itself is examined, so a preview that is open but lies behind the viewer
    // fails here.
    auto *previa = dynamic_cast<TReportPreview *>(QApplication::activeWindow());
    ASSERT_TRUE(previa) << (QApplication::activeWindow() ? QApplication::activeWindow()->objectName().toStdString() : "none");
    EXPECT_TRUE(previa->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(previa));
    Fotografar(*previa, QStringLiteral("iptu_lancamento_bci_na_frente"));
    previa->close();
    QCoreApplication::processEvents();
    // Puts the viewer back in front so that the next button is pressed from the same situation as
    // the first.
    visualizador.activateWindow();

    // The statement of the property's IPTU DAMs, a work form: in front too, not a tab.
    const int abasAntes = TFormManager::GetInstance()->MdiArea()->subWindowList().size();
    visualizador.btExtrato->click();
    QCoreApplication::processEvents();
    auto *extrato = qobject_cast<TFDAMsIPTU *>(QApplication::activeWindow());
    ASSERT_TRUE(extrato);
    EXPECT_TRUE(extrato->isVisible());
    EXPECT_EQ(TFormManager::GetInstance()->MdiArea()->subWindowList().size(), abasAntes);
    extrato->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join('|').toStdString();
    visualizador.close();
    TReportPreview::SetShowHook(anterior);
    LiberarDmDocumentos();
}
