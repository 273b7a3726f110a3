// The property register on copies of the shared fixture with the shell's real access control
// ("admin"): the list opened from its menu item (latest versions, counts, filter, locate), the
// cancellation road, the property form's insertion, alteration and kept-version saves with their
// rules and exemption history, and the save checks of the form's rules class. The form's pages,
// the list and the cancellation dialog are rendered to PNG for looking at.

#include "ShellMenuTest.h"
#include "uTaxpayerFormsRegistrar.h"
#include "TestPictures.h"
#include "TestRecusa.h"

#include "DataService.Interfaces.Imovel.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Guard.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.Editors.h"
#include "UFCadImovel.Regras.h"
#include "UFCadImovel.h"
#include "UFCancelarImovel.h"
#include "UFImoveis.h"
#include "UFiltroSQL.h"
#include "UFuncoes.h"
#include "UFFiltroSimples.h"
#include "Tarvik.UI.ReportPreview.h"
#include "UDMDocumentos.h"
#include "UUsuarioLogado.h"
#include "uCxGridManager.h"
#include "uCollectionRegistrar.h"
#include "uPropertyFormsRegistrar.h"
#include "uPropertyRegistrar.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

// Drives the property list, form and cancellation dialog through their real widgets, then reads
// the outcome back from the database. The usual path is to open the list from the menu, select a
// code, click a button, find the opened form among the form manager's forms, save it, wait for it
// to close and for the list to reload, and query tb_imovel. Messages shown to the user are
// collected by Ui, while exceptions that reach the application's handler land in Erros, so a
// successful save is judged by both being empty. Loading and closing happen through the event
// loop, so the helpers wait or process events before anything is asserted. SetUp installs global
// state such as the logged user, the exception handler and the reason question, and TearDown has
// to take it out again.
class ImoveisTest : public TShellMenuTest {
protected:
    void SetUp() override
    {
        TShellMenuTest::SetUp();
        Janela.resize(1366, 768);
        // Logged in as "admin"; the access control's support user holds every key.
        TUsuarioLogado::Definir(QStringLiteral("admin"));
        Usuarios()->SetUsuarioLogado(QStringLiteral("#SUPORTE"));
        // An exception_ptr can only be examined by rethrowing it, hence the try inside the
        // handler. Keeping the text instead of letting the exception through lets a test go on and
        // assert how many errors a click caused.
        FHandlerAnterior = SetExceptionHandler([this](std::exception_ptr AErro) {
            try {
                std::rethrow_exception(AErro);
            } catch (const Tarvik::Exception &e) {
                Erros << e.Message();
            } catch (const std::exception &e) {
                Erros << QString::fromUtf8(e.what());
            }
        });
        // The ten land factor items of the fixture's properties: the second item of each factor.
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
        for (const QString &c : colunas) {
            const QStringList partes = c.split(QLatin1Char(':'));
            // Each entry reads column:factor:item code. "fator_ocupacao:FT_OCU:3" sets
            // fator_ocupacao to the id_item of item 3 of FT_OCU, the one the list shows as
            // CONSTRUÍDO. There is no where clause, so old versions get the factors and the
            // frontage of 12 too. Column names cannot be bound as parameters, so the text is
            // assembled with arg.
            Sql(QStringLiteral("update tb_imovel set %1 = (select id_item from ti_fator_itens where fator = '%2' and "
                               "cod_item = %3), testada_imovel = 12")
                    .arg(partes[0], partes[1], partes[2]));
        }
        // "update or insert ... matching" works whether or not the fixture already has the row,
        // and it fixes the descriptions that the form labels and the history texts are compared
        // with.
        Sql(QStringLiteral("update or insert into tb_isencao (id_isencao, descricao) values (1, 'IMÓVEL DE ENTIDADE RELIGIOSA') "
                           "matching (id_isencao)"));
        Sql(QStringLiteral("update or insert into tb_isencao (id_isencao, descricao) values (2, 'APOSENTADO DE BAIXA RENDA') "
                           "matching (id_isencao)"));
        Sql(QStringLiteral("update or insert into tb_motivo_cancelamento (id_motivo_cancelamento, descricao) values (1, 'DEMOLIÇÃO') "
                           "matching (id_motivo_cancelamento)"));
        // The question is a static hook of the list class, so one set by another test would still
        // be in force here.
        TFImoveis::DefinirPerguntaMotivo(nullptr);
    }
    void TearDown() override
    {
        // A test's replacement question may capture its local variables by reference, so it must
        // not stay installed after the test body has ended.
        TFImoveis::DefinirPerguntaMotivo(nullptr);
        // The installed handler captures this fixture object; leaving it in place would let a
        // later exception write into a destroyed Erros.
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
    }
    // Returns void because the ASSERT macros need that. A failing statement ends only this helper:
    // the test is marked as failed, but its body carries on with the next line.
    void Sql(const QString &ATexto)
    {
        QSqlQuery sql(SqlConnection().Database());
        ASSERT_TRUE(sql.exec(ATexto)) << sql.lastError().text().toStdString() << " " << ATexto.toStdString();
    }
    // A NULL comes out as 0 here, so checks that must tell NULL from zero use Value(...).isNull()
    // instead.
    int Inteiro(const QString &ASql) { return Value(ASql).toInt(); }
    // Waits for a load that is already under way, up to 15 seconds; if Carregando is false it
    // returns at once, so call it after the action that starts the reload. The extra processEvents
    // lets work queued at the end of the load run before the caller asserts.
    static void Esperar(TFTarvikUIBaseLista &AForm)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !AForm.Carregando(); }, 15000));
        QCoreApplication::processEvents();
    }
    // Counter 0 is the active properties and counter 1 the cancelled ones. The whole caption is
    // compared, text and number together.
    static QStringList Contadores(const TFImoveis &AForm)
    {
        return {AForm.Contador(0)->text(), AForm.Contador(1)->text()};
    }
    // Reads the grid's model from the first row down, so comparing the result checks the order of
    // the rows and the absence of duplicates as well as the codes.
    static QList<int> Codigos(TFImoveis &AForm)
    {
        QList<int> codigos;
        const int coluna = AForm.view()->ColumnByField(QStringLiteral("CODIGO"));
        for (int i = 0; i < AForm.grid()->Model()->rowCount(); ++i)
            codigos << AForm.grid()->Model()->Value(i, coluna).toInt();
        return codigos;
    }
    // Locate is followed by a wait on ValorAtual because the buttons act on the current row, not
    // on the located one. A code that is not in the list costs the full 10 seconds and records a
    // failure without stopping the test.
    static void Selecionar(TFImoveis &AForm, int ACodigo)
    {
        AForm.grid()->Locate(QStringLiteral("CODIGO"), ACodigo);
        EXPECT_TRUE(QTest::qWaitFor([&] { return AForm.ValorAtual(QStringLiteral("CODIGO")).toInt() == ACodigo; }, 10000));
        QCoreApplication::processEvents();
    }
    // May return null, since EXPECT does not stop anything; callers assert the pointer before
    // using it. The menu object is local, so the list has to outlive the menu that opened it.
    TFImoveis *AbrirLista()
    {
        TMenuPrincipal menu;
        EXPECT_TRUE(menu.Disponivel(QStringLiteral("MenuImoveis")));
        TFImoveis *form = AbrirPeloMenu<TFImoveis>(menu, QStringLiteral("MenuImoveis"));
        if (form)
            Esperar(*form);
        return form;
    }
    // The property form the list or the service opened last.
    static TFCadImovel *FormImovel()
    {
        // Keeps the last match while walking the manager's forms. Null means that no property form
        // is open, which the tests also use as the sign that a save has closed its form.
        TFCadImovel *ultimo = nullptr;
        for (QWidget *aberto : TFormManager::GetInstance()->Forms())
            if (auto *f = qobject_cast<TFCadImovel *>(aberto))
                ultimo = f;
        return ultimo;
    }
    // "Salvar [F4]" answered Yes; the messages shown.
    QStringList Salvar(TFCadImovel &AForm)
    {
        // Clearing first makes the returned messages belong to this click alone. An empty result
        // does not prove that the save worked: a database failure arrives as an exception in
        // Erros, so callers check that list or the stored rows as well.
        Ui.Clear();
        Ui.AnswerQuestion(true);
        AForm.btSalvar->click();
        QCoreApplication::processEvents();
        return Ui.Messages();
    }
    // Pending events are processed first so that layout and page changes are in the picture. Only
    // the writing of the file is checked, not what the image shows.
    void Fotografar(QWidget &AWidget, const QString &ANome)
    {
        QCoreApplication::processEvents();
        EXPECT_TRUE(AWidget.grab().save(TestPicturePath(ANome + QStringLiteral(".png"))));
    }
    // A new property typed into the form: location 3.3.3.3.0, not built, private, not exempt.
    static void PreencherNovo(TFCadImovel &AForm)
    {
        AForm.ed_distrito->setText(QStringLiteral("3"));
        AForm.ed_setor->setText(QStringLiteral("3"));
        AForm.ed_quadra->setText(QStringLiteral("3"));
        AForm.ed_lote->setText(QStringLiteral("3"));
        AForm.ed_unidade->setText(QStringLiteral("0"));
        AForm.ed_fator_localizacao->setText(QStringLiteral("1"));
        AForm.ed_logradouro->setText(QStringLiteral("1"));
        AForm.ed_numero->setText(QStringLiteral("77"));
        AForm.ed_bairro->setText(QStringLiteral("1"));
        AForm.ed_cep->setText(QStringLiteral("40020000"));
        AForm.ed_corresp_logradouro->setText(QStringLiteral("1"));
        AForm.ed_corresp_numero->setText(QStringLiteral("77"));
        AForm.ed_corresp_bairro->setText(QStringLiteral("1"));
        AForm.ed_corresp_cep->setText(QStringLiteral("40020000"));
        // Index 0 is the individual, for whom the form labels the number "CPF:"; the number typed
        // next is a CPF. The name that follows is deliberately not the registered one, so the
        // insertion test can see which of the two is stored.
        AForm.ed_proprietario_tipo->setCurrentIndex(0);
        AForm.ed_proprietario_cpf_cnpj->setText(QStringLiteral("52998224725"));
        AForm.ed_proprietario_nome->setText(QStringLiteral("NOME DIGITADO"));
        // This blanket choice has to come before the single picks below, because it would put any
        // of them that is in the list back to the first item.
        for (QComboBox *combo : AForm.CombosTerreno())
            combo->setCurrentIndex(0);
        AForm.cb_ft_pat->setCurrentIndex(1);      // PARTICULAR
        AForm.cb_ft_ise_iptu->setCurrentIndex(1); // NÃO
        AForm.cb_ft_ise_tsu->setCurrentIndex(1);
        AForm.cb_ft_sit->setCurrentIndex(1);      // UMA FRENTE
        AForm.cb_ft_ocu->setCurrentIndex(0);      // NÃO CONSTRUÍDO
        AForm.ed_gleba->setCurrentIndex(1);
        AForm.ed_area_terreno->SetValue(360);
        // The frontage is filled before the paving type is chosen, so there is already a 12 for
        // the paving frontage to take over.
        AForm.ed_testada_imovel->SetValue(12);
        // Index 2 is stored as type 3. In the yes/no combos that follow, index 0 is stored as S
        // and index 1 as N, so this property has lighting but no cleaning.
        AForm.ed_calcamento_tipo->setCurrentIndex(2);
        AForm.ed_iluminacao->setCurrentIndex(0);
        AForm.ed_limpeza->setCurrentIndex(1);
        for (QComboBox *combo : {AForm.ed_poco, AForm.ed_fossa, AForm.ed_telefone, AForm.ed_galeria_pluvial,
                                 AForm.ed_sarjeta, AForm.ed_esgoto, AForm.ed_coleta_lixo, AForm.ed_agua})
            combo->setCurrentIndex(1);
    }
    // What the fixture's versions leave empty and the form asks for.
    static void CompletarObrigatorios(TFCadImovel &AForm)
    {
        // Only gaps are filled, so values that came from the database stay as loaded. The digits
        // are tested rather than the text because an empty masked editor can still return its
        // separators.
        for (TMaskEdit *cep : {AForm.ed_cep, AForm.ed_corresp_cep})
            if (TFuncoes::getSomenteNumeros(cep->text()).isEmpty())
                cep->setText(QStringLiteral("40020000"));
        if (AForm.ed_corresp_numero->text().isEmpty())
            AForm.ed_corresp_numero->setText(QStringLiteral("12"));
        // Disabled combos are left alone: on a property that is not built they are off and must
        // stay without a choice.
        for (QComboBox *combo : AForm.CombosEdificacao())
            if (combo->isEnabled() && combo->currentIndex() < 0)
                combo->setCurrentIndex(0);
        // The unit area is settled before the total, because the total is then raised to at least
        // that value. With both at 0 they become 100 and 100; with a unit of 150 and no total, the
        // total becomes 150. A total below the unit would be refused on saving.
        if (AForm.ed_area_unidade->isEnabled() && AForm.ed_area_unidade->Value() <= 0)
            AForm.ed_area_unidade->SetValue(100);
        if (AForm.ed_area_total_edificacao->isEnabled() &&
            AForm.ed_area_total_edificacao->Value() < AForm.ed_area_unidade->Value())
            AForm.ed_area_total_edificacao->SetValue(AForm.ed_area_unidade->Value());
        if (AForm.ed_qtd_pavimentos->isEnabled() && AForm.ed_qtd_pavimentos->text().toInt() <= 0)
            AForm.ed_qtd_pavimentos->setText(QStringLiteral("1"));
        if (AForm.ed_calcamento_tipo->currentIndex() < 0)
            AForm.ed_calcamento_tipo->setCurrentIndex(0);
    }
    // Counts the exemption entries of the property over all its versions, because the history is
    // keyed by property code and not by version.
    int HistoricosIsencao(int ACodigo)
    {
        return Inteiro(QStringLiteral("select count(*) from tb_imovel_historico where codigo_imovel = %1 and "
                                      "tipo_historico = 'ISENCAO_IPTU_TSU'")
                           .arg(ACodigo));
    }
    // Takes the entry with the highest id_historico whatever its type, so the text is meaningful
    // only when the exemption entry was the last one written. The tests pair it with
    // HistoricosIsencao for that reason.
    QString UltimoHistorico(int ACodigo)
    {
        return Value(QStringLiteral("select first 1 historico from tb_imovel_historico where codigo_imovel = %1 "
                                    "order by id_historico desc")
                         .arg(ACodigo))
            .toString();
    }
    // Opens the latest version of a property through the list's "Alterar".
    TFCadImovel *Alterar(TFImoveis &AForm, int ACodigo)
    {
        Selecionar(AForm, ACodigo);
        AForm.bt_alterar->click();
        QCoreApplication::processEvents();
        TFCadImovel *cad = FormImovel();
        EXPECT_TRUE(cad);
        // Filling the gaps here means that even an alteration the test calls unchanged may store
        // new values. What stays untouched in that case is the exemption reason.
        if (cad)
            CompletarObrigatorios(*cad);
        return cad;
    }
    void FecharLista(TFImoveis *AForm)
    {
        AForm->close();
        QCoreApplication::processEvents();
    }

    // Texts of the exceptions caught by the handler from SetUp. It accumulates over a test, so a
    // test that provokes a failure clears it before checking the next step.
    QStringList Erros;

private:
    // The handler that was active before SetUp, kept so that TearDown can put it back.
    TExceptionHandler FHandlerAnterior;
};

TEST_F(ImoveisTest, TheListOpensFromItsMenuItemWithTheLatestVersionsCountsFilterAndLocate)
{
    TFImoveis *form = AbrirLista();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Imóveis"));
    // 1001 has two versions in the fixture and 1002 has one, so two rows prove that the list gives
    // one row for each code.
    EXPECT_EQ(Codigos(*form), (QList<int>{1001, 1002}));
    EXPECT_EQ(Contadores(*form), (QStringList{QStringLiteral("Imóveis Ativos = 2"), QStringLiteral("Imóveis Cancelados = 0")}));
    Selecionar(*form, 1001);
    // The latest version of 1001, not its cancelled first one.
    EXPECT_EQ(form->ValorAtual(QStringLiteral("SEQUENCIAL")).toInt(), 2);
    EXPECT_EQ(form->ValorAtual(QStringLiteral("STATUS_DESCRICAO")).toString(), QStringLiteral("ATIVO"));
    // The five parts of the location are each padded to four digits: district 1, sector 1, block
    // 10, plot 5 and unit 0 give this text. The save checks use the same location to provoke a
    // clash.
    EXPECT_EQ(form->ValorAtual(QStringLiteral("LOCALIZACAO_CARTOGRAFICA")).toString(),
              QStringLiteral("0001.0001.0010.0005.0000"));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("PROPRIETARIO_CPF_CNPJ")).toString(), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("FT_OCU")).toString(), QStringLiteral("CONSTRUÍDO"));
    EXPECT_TRUE(form->bt_inserir->isEnabled());
    EXPECT_TRUE(form->bt_alterar->isEnabled());
    EXPECT_TRUE(form->bt_cancelar->isEnabled());
    EXPECT_TRUE(form->bt_bci->isEnabled());
    // No exemption reason: the button is off, the menu item on.
    EXPECT_FALSE(form->bt_requisicao_isencao->isEnabled());
    // Emitting the signal by hand runs what is connected to it without opening a popup, so the
    // state of the menu item can be read without a user dismissing the menu.
    emit form->PopupMenu1()->aboutToShow();
    EXPECT_TRUE(form->MenuRequisicaoIsencao->isEnabled());
    Fotografar(Janela, QStringLiteral("imoveis-lista"));

    // A grid filter counts the filtered rows only.
    TcxGridManager::GetInstance().AddFilter(form->view(), QStringLiteral("CODIGO"), 1002, toIgual);
    // Setting the filter is not enough for this check: the data is reloaded and awaited, so the
    // rows and the counters both come from the filtered load. Removing the filter below needs the
    // same two steps.
    form->AtualizarDados();
    Esperar(*form);
    EXPECT_EQ(Codigos(*form), QList<int>{1002});
    EXPECT_EQ(Contadores(*form), (QStringList{QStringLiteral("Imóveis Ativos = 1"), QStringLiteral("Imóveis Cancelados = 0")}));
    TcxGridManager::GetInstance().ClearFilters(form->view());
    form->AtualizarDados();
    Esperar(*form);
    EXPECT_EQ(Codigos(*form).size(), 2);

    // The locate dialog: "Inscrição" finds the property code in the list's own column.
    auto localizar = form->CriarLocalizador();
    QStringList itens;
    for (const auto &item : localizar->FiltroSQL()->Items())
        itens << item.Caption + QLatin1Char('=') + item.FieldName;
    EXPECT_EQ(itens, (QStringList{QStringLiteral("Inscrição=CODIGO"), QStringLiteral("Nome do Proprietário=PROPRIETARIO_NOME")}));
    // The value is added under the caption the user sees, and the resulting condition has to use
    // the field name behind it, CODIGO.
    localizar->FiltroSQL()->AdicionarValor(QStringLiteral("Inscrição"), 1002, toIgual);
    const TSqlCondition condicao = localizar->FiltroSQL()->FiltroSQL();
    // The condition is put around the list's own SQL as an outer where, so a field name that is
    // not a column of that query would fail on opening. Its values travel as parameters and are
    // bound before Open.
    IQueryPtr query = TFireDacQuery::New(Connection());
    query->SQL() << QStringLiteral("select codigo from (") + TFImoveis::SqlImoveis() + QStringLiteral(") where ") +
                        condicao.Text;
    for (const auto &[nome, valor] : condicao.Params)
        query->setParamValue(nome, valor);
    query->Open();
    ASSERT_FALSE(query->getDataset().Eof());
    EXPECT_EQ(query->Fields()[0].Value().toInt(), 1002);
    // Moving past the first record must reach the end, which proves that exactly one row matched.
    query->getDataset().Next();
    EXPECT_TRUE(query->getDataset().Eof());
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    FecharLista(form);
}

TEST_F(ImoveisTest, APropertyWithDebtsIsNotCancelledAndACancelledOneOpensOnlyForViewing)
{
    // An open DAM of property 1002.
    Sql(QStringLiteral("update tb_dam set codigo_imovel = 1002, status = 'L' where id_dam = 1"));
    TFImoveis *form = AbrirLista();
    ASSERT_TRUE(form);
    int perguntas = 0;
    // Stands in for the modal reason dialog, which would otherwise wait for a user. It returns
    // reason 1, seeded in SetUp, and counts its calls so that the test can tell whether the
    // question was asked at all.
    TFImoveis::DefinirPerguntaMotivo([&perguntas](QWidget *) {
        ++perguntas;
        return 1;
    });
    Selecionar(*form, 1002);
    Ui.Clear();
    form->bt_cancelar->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("O registro de imóvel selecionado não pode ser cancelado, pois possui "
                                                        "débitos!\rRegularize a situação do imóvel para poder cancelá-lo.")});
    EXPECT_EQ(Ui.Shown().at(0).MessageKind, mtInformation);
    // The debts are checked before the reason is asked, so a refused cancellation must not have
    // raised the question.
    EXPECT_EQ(perguntas, 0);
    // A cancellation is stored as a further version, so a single row shows that nothing was
    // written.
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from tb_imovel where codigo = 1002")), 1);

    // Paid off: the reason is asked and the property cancelled, listed and selected as such.
    Sql(QStringLiteral("update tb_dam set status = 'P' where id_dam = 1"));
    // 1002 is still the current row, so no new selection is needed. The status is changed only in
    // the database, which means the click has to look up the debts afresh.
    form->bt_cancelar->click();
    QCoreApplication::processEvents();
    Esperar(*form);
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(Contadores(*form), (QStringList{QStringLiteral("Imóveis Ativos = 1"), QStringLiteral("Imóveis Cancelados = 1")}));
    EXPECT_EQ(Codigos(*form), (QList<int>{1001, 1002}));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("CODIGO")).toInt(), 1002);
    EXPECT_EQ(form->ValorAtual(QStringLiteral("STATUS_DESCRICAO")).toString(), QStringLiteral("CANCELADO"));
    // The cancellation became version 2 of the property and carries the reason returned by the
    // replaced question.
    EXPECT_EQ(Inteiro(QStringLiteral("select id_motivo_cancelamento from tb_imovel where codigo = 1002 and sequencial = 2")), 1);
    EXPECT_FALSE(form->bt_alterar->isEnabled());
    EXPECT_FALSE(form->bt_cancelar->isEnabled());
    EXPECT_TRUE(form->bt_bci->isEnabled());

    // Enter opens the cancelled property in the viewing mode.
    form->grid()->Table()->setFocus();
    // The key goes to the inner table of the grid, which was given the focus first, as if the user
    // had pressed Enter on the selected row.
    QTest::keyClick(form->grid()->Table(), Qt::Key_Return);
    QCoreApplication::processEvents();
    TFCadImovel *cad = FormImovel();
    ASSERT_TRUE(cad);
    EXPECT_EQ(cad->Comando, QStringLiteral("C"));
    EXPECT_EQ(cad->windowTitle(), QStringLiteral("Visualização de Imóvel   [IMÓVEL CANCELADO]"));
    // With the button panel hidden and the editors disabled there is no way to save from this
    // mode, although the data is loaded, as the block number shows.
    EXPECT_FALSE(cad->PanelBotoes->isVisible());
    EXPECT_FALSE(cad->ed_distrito->isEnabled());
    EXPECT_EQ(cad->ed_quadra->text(), QStringLiteral("4"));
    for (int i = 0; i < cad->PageControlCadastro->count(); ++i) {
        if (!cad->PageControlCadastro->isTabVisible(i))
            continue;
        cad->PageControlCadastro->setCurrentIndex(i);
        Fotografar(*cad, QStringLiteral("imovel-visualizacao-aba%1").arg(i + 1));
    }
    cad->close();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    FecharLista(form);
}

TEST_F(ImoveisTest, TheCancellationDialogAsksForAReason)
{
    TFCancelarImovel dialogo;
    // Shown with show() rather than exec(), which would block the test in the dialog's own event
    // loop.
    dialogo.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogo.windowTitle(), QStringLiteral("Cancelar Imóvel"));
    Ui.Clear();
    dialogo.btOk->click();
    EXPECT_EQ(Ui.Messages(), QStringList{QStringLiteral("Informe o motivo do cancelamento!")});
    // 0 is the result both before an answer and after a rejection, so the visibility check that
    // follows is needed to prove that the dialog stayed open.
    EXPECT_EQ(dialogo.result(), 0);
    EXPECT_TRUE(dialogo.isVisible());
    // Typing the code of the seeded reason must look up its description and show it in the label
    // beside it.
    dialogo.ed_motivo->setText(QStringLiteral("1"));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogo.lb_motivo->text(), QStringLiteral("DEMOLIÇÃO"));
    Fotografar(dialogo, QStringLiteral("imovel-cancelar-dialogo"));
    dialogo.btOk->click();
    EXPECT_EQ(dialogo.result(), QDialog::Accepted);
    EXPECT_EQ(dialogo.IdMotivo(), 1);
}

TEST_F(ImoveisTest, ANewPropertyNotBuiltTakesTheRegisteredOwnerAndAReservedCode)
{
    TFImoveis *form = AbrirLista();
    ASSERT_TRUE(form);
    form->bt_inserir->click();
    QCoreApplication::processEvents();
    TFCadImovel *cad = FormImovel();
    ASSERT_TRUE(cad);
    EXPECT_EQ(cad->Comando, QStringLiteral("I"));
    EXPECT_EQ(cad->windowTitle(), QStringLiteral("Cadastro de Imóvel"));
    // The code follows the fixture's highest, 1002, and is already shown before anything is saved.
    EXPECT_EQ(cad->lb_codigo->text(), QStringLiteral("1003"));
    EXPECT_FALSE(cad->bt_extrato_iptu->isEnabled());
    // Every factor combo holds its catalogue, "COD_ITEM - DESCRICAO".
    ASSERT_EQ(cad->cb_ft_ocu->count(), 3);
    EXPECT_EQ(cad->cb_ft_ocu->itemText(0), QStringLiteral("1 - NÃO CONSTRUÍDO"));
    EXPECT_EQ(cad->cb_ft_pat->itemText(0), QStringLiteral("1 - PÚBLICO"));
    EXPECT_EQ(cad->ed_cep->EditMask(), QStringLiteral("99999\\-999;1;_"));

    PreencherNovo(*cad);
    // Not built: the building page hidden, its editors cleared, off and optional.
    const int abaEdificacao = cad->PageControlCadastro->indexOf(cad->TabEdificacao);
    EXPECT_FALSE(cad->PageControlCadastro->isTabVisible(abaEdificacao));
    for (QComboBox *combo : cad->CombosEdificacao()) {
        EXPECT_FALSE(combo->isEnabled());
        EXPECT_EQ(combo->currentIndex(), -1);
        // The tag marks whether an editor is mandatory: 0 is optional, and the alteration test
        // expects 1 for the same kind of combo on a built property. Without this the save would
        // ask for fields the user cannot reach.
        EXPECT_EQ(TagDe(combo), 0);
    }
    EXPECT_FALSE(cad->ed_area_unidade->isEnabled());
    EXPECT_EQ(TagDe(cad->ed_area_total_edificacao), 0);
    // Paving chosen: its frontage takes the property's.
    EXPECT_TRUE(cad->ed_calcamento_testada->isEnabled());
    EXPECT_DOUBLE_EQ(cad->ed_calcamento_testada->Value(), 12);
    // Cleaning was answered with the second item, No, so its frontage is off; the stored column is
    // checked to be NULL further down.
    EXPECT_FALSE(cad->ed_limpeza_testada->isEnabled());
    // The exemption details stay hidden because both exemption combos say NÃO. isHidden is used
    // because it tells whether the widget itself was hidden, while isVisible is also false when a
    // parent is not on screen.
    EXPECT_FALSE(!cad->PageControlDetalhes->isHidden());
    EXPECT_EQ(cad->lb_proprietario_cpf_cnpj->text(), QStringLiteral("CPF:"));
    for (int i = 0; i < cad->PageControlCadastro->count(); ++i) {
        if (!cad->PageControlCadastro->isTabVisible(i))
            continue;
        cad->PageControlCadastro->setCurrentIndex(i);
        Fotografar(*cad, QStringLiteral("imovel-insercao-aba%1").arg(i + 1));
    }

    EXPECT_TRUE(Salvar(*cad).isEmpty()) << Ui.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    // The form does not have to be gone when Salvar returns, so its closing is awaited first and
    // the list's reload after it.
    EXPECT_TRUE(QTest::qWaitFor([] { return FormImovel() == nullptr; }, 10000));
    Esperar(*form);
    const QString novo = QStringLiteral("from tb_imovel where codigo = 1003");
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) ") + novo), 1);
    EXPECT_EQ(Inteiro(QStringLiteral("select sequencial ") + novo), 1);
    EXPECT_EQ(Value(QStringLiteral("select comando ") + novo).toString(), QStringLiteral("I"));
    EXPECT_EQ(Value(QStringLiteral("select usuario ") + novo).toString(), TUsuarioLogado::Login());
    // The registered name wins over the typed one.
    EXPECT_EQ(Value(QStringLiteral("select proprietario_nome ") + novo).toString(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(Inteiro(QStringLiteral("select id_proprietario ") + novo), 1);
    EXPECT_EQ(Value(QStringLiteral("select proprietario_cpf_cnpj ") + novo).toString(), QStringLiteral("52998224725"));
    // The editor shows the postal code with a hyphen, but the column holds digits only, as the CPF
    // column does.
    EXPECT_EQ(Value(QStringLiteral("select logradouro_cep ") + novo).toString(), QStringLiteral("40020000"));
    // Four columns in one comparison: paving S, paving type 3 from index 2, lighting S and gleba
    // N. A NULL in any of them would make the whole concatenation NULL, so none can be missing
    // unnoticed.
    EXPECT_EQ(Value(QStringLiteral("select su_calcamento || su_calcamento_tipo || su_iluminacao || gleba ") + novo).toString(),
              QStringLiteral("S3SN"));
    EXPECT_EQ(Value(QStringLiteral("select su_calcamento_testada ") + novo).toDouble(), 12);
    EXPECT_TRUE(Value(QStringLiteral("select su_limpeza_testada ") + novo).isNull());
    EXPECT_FALSE(Value(QStringLiteral("select senha_web ") + novo).toString().isEmpty());
    // The columns of the building and of the exemption must be NULL, not zero, when they do not
    // apply.
    for (const QString &coluna : {QStringLiteral("fator_caracterizacao"), QStringLiteral("fator_fachada"),
                                  QStringLiteral("area_unidade"), QStringLiteral("area_total_edificacao"),
                                  QStringLiteral("qtd_pavimentos_edificacao"), QStringLiteral("id_isencao")})
        EXPECT_TRUE(Value(QStringLiteral("select %1 ").arg(coluna) + novo).isNull()) << coluna.toStdString();
    // An increment of 0 reads the generator without advancing it. 1003 shows that the insertion
    // used up one code and that the save did not draw a second one.
    EXPECT_EQ(Inteiro(QStringLiteral("select gen_id(SEQ_TB_IMOVEL_CODIGO, 0) from rdb$database")), 1003);
    // The list shows and selects it.
    EXPECT_EQ(form->ValorAtual(QStringLiteral("CODIGO")).toInt(), 1003);
    EXPECT_EQ(Contadores(*form), (QStringList{QStringLiteral("Imóveis Ativos = 3"), QStringLiteral("Imóveis Cancelados = 0")}));
    FecharLista(form);
}

TEST_F(ImoveisTest, AlterationsAddVersionsAndTheExemptionHistoryFollowsTheReason)
{
    TFImoveis *form = AbrirLista();
    ASSERT_TRUE(form);
    TFCadImovel *cad = Alterar(*form, 1001);
    ASSERT_TRUE(cad);
    EXPECT_EQ(cad->Comando, QStringLiteral("A"));
    // In an alteration the code is shown with a thousands separator, unlike the plain 1003 of the
    // insertion.
    EXPECT_EQ(cad->lb_codigo->text(), QStringLiteral("1.001"));
    EXPECT_EQ(cad->lb_id->text(), QStringLiteral("2"));
    EXPECT_EQ(cad->lb_ultima_alteracao->text(), QStringLiteral("admin em 03/05/2023 às 14:30:00"));
    EXPECT_EQ(cad->ed_quadra->text(), QStringLiteral("10"));
    EXPECT_EQ(cad->ed_proprietario_cpf_cnpj->text(), QStringLiteral("529.982.247-25"));
    // Index 2 is the third item of the catalogue, the item code 3 that SetUp gave to every
    // property.
    EXPECT_EQ(cad->cb_ft_ocu->currentIndex(), 2);
    EXPECT_TRUE(cad->bt_extrato_iptu->isEnabled());
    // The building page of a built property: its combos mandatory.
    EXPECT_TRUE(cad->PageControlCadastro->isTabVisible(cad->PageControlCadastro->indexOf(cad->TabEdificacao)));
    EXPECT_EQ(TagDe(cad->cb_fe_car), 1);
    // The fixture leaves the building factors empty; the first item was chosen by
    // CompletarObrigatorios, not loaded.
    EXPECT_EQ(cad->CombosEdificacao().front()->currentIndex(), 0);
    // Equal to the unit area of 150 that the version holds, which is the smallest total the save
    // accepts.
    cad->ed_area_total_edificacao->SetValue(150);
    // Exempt from IPTU: the exemption page with its mandatory reason.
    cad->cb_ft_ise_iptu->setCurrentIndex(0);
    EXPECT_TRUE(!cad->PageControlDetalhes->isHidden());
    EXPECT_EQ(TagDe(cad->ed_isencao), 1);
    cad->ed_isencao->setText(QStringLiteral("1"));
    EXPECT_EQ(cad->lb_isencao->text(), QStringLiteral("IMÓVEL DE ENTIDADE RELIGIOSA"));
    for (int i = 0; i < cad->PageControlCadastro->count(); ++i) {
        cad->PageControlCadastro->setCurrentIndex(i);
        Fotografar(*cad, QStringLiteral("imovel-alteracao-aba%1").arg(i + 1));
    }
    EXPECT_TRUE(Salvar(*cad).isEmpty()) << Ui.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return FormImovel() == nullptr; }, 10000));
    Esperar(*form);
    // A third version with a new id; the second left as it was.
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from tb_imovel where codigo = 1001")), 3);
    EXPECT_EQ(Inteiro(QStringLiteral("select id_isencao from tb_imovel where codigo = 1001 and sequencial = 3")), 1);
    // The fixture's rows use the ids 1 to 3, so a greater id proves that a row was added and not
    // overwritten.
    EXPECT_GT(Inteiro(QStringLiteral("select id from tb_imovel where codigo = 1001 and sequencial = 3")), 3);
    EXPECT_TRUE(Value(QStringLiteral("select id_isencao from tb_imovel where id = 2")).isNull());
    // The old row must keep its area and its missing building factor, although the form had been
    // filled in before saving.
    EXPECT_EQ(Value(QStringLiteral("select area_unidade from tb_imovel where id = 2")).toDouble(), 150);
    EXPECT_TRUE(Value(QStringLiteral("select fator_caracterizacao from tb_imovel where id = 2")).isNull());
    EXPECT_EQ(Value(QStringLiteral("select comando from tb_imovel where codigo = 1001 and sequencial = 3")).toString(),
              QStringLiteral("A"));
    EXPECT_EQ(HistoricosIsencao(1001), 1);
    EXPECT_EQ(UltimoHistorico(1001), QStringLiteral("Motivo da isenção: IMÓVEL DE ENTIDADE RELIGIOSA"));
    EXPECT_EQ(form->ValorAtual(QStringLiteral("SEQUENCIAL")).toInt(), 3);

    // Unchanged: a version, no entry.
    cad = Alterar(*form, 1001);
    ASSERT_TRUE(cad);
    // The form remembers the reason it was loaded with. The reason is still 1 at this save, so a
    // fourth version is written but the history count stays at 1.
    EXPECT_EQ(cad->IdIsencaoAnterior, 1);
    EXPECT_TRUE(Salvar(*cad).isEmpty()) << Ui.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return FormImovel() == nullptr; }, 10000));
    Esperar(*form);
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from tb_imovel where codigo = 1001")), 4);
    EXPECT_EQ(HistoricosIsencao(1001), 1);

    // Another reason: one entry with the new description.
    cad = Alterar(*form, 1001);
    ASSERT_TRUE(cad);
    cad->ed_isencao->setText(QStringLiteral("2"));
    EXPECT_TRUE(Salvar(*cad).isEmpty()) << Ui.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return FormImovel() == nullptr; }, 10000));
    Esperar(*form);
    EXPECT_EQ(HistoricosIsencao(1001), 2);
    EXPECT_EQ(UltimoHistorico(1001), QStringLiteral("Motivo da isenção: APOSENTADO DE BAIXA RENDA"));

    // Removed, but the save fails in the database: neither the version nor the entry stays.
    Sql(QStringLiteral("create exception e_teste_imovel 'falha de teste'"));
    // The trigger raises the exception before any insert into tb_imovel, so the save breaks inside
    // the database after the form's own checks have passed.
    Sql(QStringLiteral("create trigger tg_teste_imovel for tb_imovel before insert as begin "
                       "exception e_teste_imovel; end"));
    cad = Alterar(*form, 1001);
    ASSERT_TRUE(cad);
    // Answering NÃO hides the exemption page and also empties the reason, so no leftover code can
    // be saved with a property that is not exempt.
    cad->cb_ft_ise_iptu->setCurrentIndex(1);
    EXPECT_FALSE(!cad->PageControlDetalhes->isHidden());
    EXPECT_TRUE(cad->ed_isencao->text().isEmpty());
    // The returned messages are ignored because this failure arrives through the exception
    // handler; the next line expects exactly one entry there.
    Salvar(*cad);
    EXPECT_EQ(Erros.size(), 1);
    EXPECT_TRUE(FormImovel() == cad);
    // Two versions from the fixture plus three successful saves make 5. The history count of 2
    // shows that the entry for the removed exemption did not survive the failed insert either.
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from tb_imovel where codigo = 1001")), 5);
    EXPECT_EQ(HistoricosIsencao(1001), 2);

    // Without the failure: one entry of the cancelled exemption.
    Erros.clear();
    Sql(QStringLiteral("drop trigger tg_teste_imovel"));
    // The same open form is saved again without being reloaded, so the failed attempt must have
    // left it able to repeat the save and still aware of the reason it started from.
    EXPECT_TRUE(Salvar(*cad).isEmpty()) << Ui.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([] { return FormImovel() == nullptr; }, 10000));
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from tb_imovel where codigo = 1001")), 6);
    // One more than before, although the save was tried twice: the failed attempt left no entry
    // behind.
    EXPECT_EQ(HistoricosIsencao(1001), 3);
    EXPECT_EQ(UltimoHistorico(1001), QStringLiteral("Isenção de IPTU/TSU cancelada."));
    Esperar(*form);
    FecharLista(form);
}

TEST_F(ImoveisTest, KeepingTheVersionUpdatesTheLoadedRow)
{
    bool fechou = false;
    // An unknown version is refused and opens nothing.
    EXPECT_EQ(RecusaDe([&] { TFCadImovel::EditarImovel(987654, [&fechou] { fechou = true; }, true); }),
              (TMensagem{TTipoMensagem::Erro, QStringLiteral("Imóvel não encontrado!")}));
    QCoreApplication::processEvents();
    EXPECT_EQ(FormImovel(), nullptr);
    // The callback reports the closing of a form, so it must stay silent when none was opened.
    EXPECT_FALSE(fechou);

    // The first argument is the id of a version row, not the property code: 3 is the single
    // version of 1002. The last argument asks for the version to be kept, which the form exposes
    // as ManterSequencial.
    TFCadImovel::EditarImovel(3, [&fechou] { fechou = true; }, true);
    QCoreApplication::processEvents();
    TFCadImovel *cad = FormImovel();
    ASSERT_TRUE(cad);
    EXPECT_TRUE(cad->ManterSequencial);
    CompletarObrigatorios(*cad);
    cad->ed_numero->setText(QStringLiteral("301"));
    EXPECT_TRUE(Salvar(*cad).isEmpty()) << Ui.Messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fechou; }, 10000));
    // Still one row, and the same id 3 carries the new number: the save updated the version in
    // place where a normal alteration would have added sequence 2.
    EXPECT_EQ(Inteiro(QStringLiteral("select count(*) from tb_imovel where codigo = 1002")), 1);
    EXPECT_EQ(Value(QStringLiteral("select logradouro_numero from tb_imovel where id = 3")).toString(), QStringLiteral("301"));
    EXPECT_EQ(Value(QStringLiteral("select comando from tb_imovel where id = 3")).toString(), QStringLiteral("A"));
}

TEST_F(ImoveisTest, TheSaveChecksRunInTheirOrder)
{
    // The real service is needed because the location rule looks for clashes among the stored
    // properties.
    auto imoveis = GlobalContainer().Resolve<IImovelService>();
    using R = TRegrasCadImovel;
    // A valid starting point that each case spoils in one respect. The location 9.9.9.9.0 is free
    // in the fixture, and the paving, lighting and cleaning frontages equal the property's 10, the
    // highest value allowed. The pairs hold whether the editor is enabled and its value.
    const auto entrada = [] {
        R::TEntradaValidacao e;
        const int32_t partes[5] = {9, 9, 9, 9, 0};
        for (int i = 0; i < 5; ++i)
            e.Partes[i] = partes[i];
        e.Comando = R::Insercao;
        e.TestadaImovel = 10;
        e.PosicaoSituacaoTerreno = 1;
        e.TestadaCalcamento = {true, 10};
        e.TestadaIluminacao = {true, 10};
        e.TestadaLimpeza = {true, 10};
        e.AreaUnidade = {true, 80};
        e.AreaTotal = {true, 80};
        return e;
    };
    // One change to the valid entry and the expected outcome. An empty Campo means the entry must
    // pass; otherwise both the field to be focused and the message have to match.
    struct Caso {
        const char *Nome;
        std::function<void(R::TEntradaValidacao &)> Mudar;
        std::optional<R::TCampo> Campo;
        QString Mensagem;
    };
    // Several cases sit on a limit: a paving frontage of 10 passes against 10 and 10.01 is
    // refused; a total of 80 passes against a unit of 80 and 79.99 is refused. A total of 0 is
    // also below the unit, yet it expects MsgAreaTotal, which fixes the zero check before the
    // comparison.
    const std::vector<Caso> casos = {
        {"equal frontages and areas pass", [](auto &) {}, std::nullopt, QString()},
        {"plot empty", [](auto &e) { e.Partes[3].reset(); }, R::TCampo::Lote, R::MsgLocalizacaoIncompleta},
        {"location of the active 1001", [](auto &e) {
             const int32_t p[5] = {1, 1, 10, 5, 0};
             for (int i = 0; i < 5; ++i)
                 e.Partes[i] = p[i];
         },
         R::TCampo::Distrito, R::MsgLocalizacaoExistente},
        {"1001 itself may keep its location", [](auto &e) {
             const int32_t p[5] = {1, 1, 10, 5, 0};
             for (int i = 0; i < 5; ++i)
                 e.Partes[i] = p[i];
             // In an alteration the property's own code is left out of the search for clashes;
             // without that no property could be saved again at its own location.
             e.Comando = R::Alteracao;
             e.Codigo = 1001;
         },
         std::nullopt, QString()},
        {"paving one cent more", [](auto &e) { e.TestadaCalcamento.Valor = 10.01; }, R::TCampo::TestadaCalcamento,
         R::MsgTestadaCalcamento},
        {"paving disabled is not checked", [](auto &e) { e.TestadaCalcamento = {false, 99}; }, std::nullopt, QString()},
        {"lighting more", [](auto &e) { e.TestadaIluminacao.Valor = 11; }, R::TCampo::TestadaIluminacao,
         R::MsgTestadaIluminacao},
        {"cleaning more", [](auto &e) { e.TestadaLimpeza.Valor = 11; }, R::TCampo::TestadaLimpeza, R::MsgTestadaLimpeza},
        {"no frontage", [](auto &e) {
             e.TestadaImovel = 0;
             // The three service frontages are switched off because their 10 would exceed a
             // property frontage of 0 and could be refused with a message of their own.
             e.TestadaCalcamento = e.TestadaIluminacao = e.TestadaLimpeza = {false, 0};
         },
         R::TCampo::TestadaImovel, R::MsgTestadaZero},
        {"no frontage, landlocked", [](auto &e) {
             e.TestadaImovel = 0;
             // Position 2 is the landlocked plot, the case in which a frontage of 0 is accepted.
             e.PosicaoSituacaoTerreno = 2;
             e.TestadaCalcamento = e.TestadaIluminacao = e.TestadaLimpeza = {false, 0};
         },
         std::nullopt, QString()},
        {"unit area 0", [](auto &e) { e.AreaUnidade.Valor = 0; }, R::TCampo::AreaUnidade, R::MsgAreaUnidade},
        {"total area 0", [](auto &e) { e.AreaTotal.Valor = 0; }, R::TCampo::AreaTotal, R::MsgAreaTotal},
        {"total under the unit", [](auto &e) { e.AreaTotal.Valor = 79.99; }, R::TCampo::AreaTotal, R::MsgAreaTotalMenor},
        {"not built", [](auto &e) { e.AreaUnidade = e.AreaTotal = {false, 0}; }, std::nullopt, QString()},
    };
    for (const Caso &caso : casos) {
        // A fresh entry for each case, so that one case's change cannot leak into the next.
        R::TEntradaValidacao e = entrada();
        caso.Mudar(e);
        const auto falha = R::ValidarImovel(e, *imoveis);
        // An ASSERT, so that the optional field is read below only when both sides hold a failure;
        // the first mismatch ends the test and names its case.
        ASSERT_EQ(falha.has_value(), caso.Campo.has_value()) << caso.Nome;
        if (falha) {
            EXPECT_EQ(falha->Campo, *caso.Campo) << caso.Nome;
            EXPECT_EQ(falha->Mensagem, caso.Mensagem) << caso.Nome;
        }
    }
    // The check digits of 529982247 work out as 2 and 5: the weighted sums are 295 and 347, and
    // ten times each leaves 2 and 5 when divided by 11. An ending of 24 is therefore wrong and 25
    // is right.
    EXPECT_EQ(R::ValidarCpfCnpj(QStringLiteral("F"), QStringLiteral("529.982.247-24")), QStringLiteral("CPF inválido!"));
    EXPECT_EQ(R::ValidarCpfCnpj(QStringLiteral("F"), QStringLiteral("529.982.247-25")), QString());
    EXPECT_EQ(R::ValidarCpfCnpj(QStringLiteral("J"), QStringLiteral("11.222.333/0001-80")), QStringLiteral("CNPJ inválido!"));
    // A mask without digits counts as not filled in and gives no error here.
    EXPECT_EQ(R::ValidarCpfCnpj(QStringLiteral("J"), QStringLiteral("__.___.___/____-__")), QString());
}

TEST_F(ImoveisTest, TheListPrintsTheBulletinAndTheExemptionRequestOfTheCurrentVersion)
{
    // Supplies a plain generated picture as the logo, so the documents do not depend on an image
    // file.
    CriarDmDocumentos(Connection(), [] {
        TImagensDocumento imagens;
        imagens.Logomarca1 = QImage(60, 60, QImage::Format_RGB32);
        imagens.Logomarca1.fill(Qt::darkBlue);
        return imagens;
    });
    std::vector<std::unique_ptr<TReportPreview>> previas;
    // The hook receives the previews instead of having them shown, and the vector takes ownership
    // of them. It captures a local variable, so the earlier hook must be restored before the test
    // ends.
    const auto anterior = TReportPreview::SetShowHook([&previas](TReportPreview *APrevia) { previas.emplace_back(APrevia); });
    // Done before the list is opened, so that the loaded row already has a reason; without one the
    // request button would be off.
    Sql(QStringLiteral("update tb_imovel set id_isencao = 1 where id = 3"));
    TFImoveis *form = AbrirLista();
    ASSERT_TRUE(form);
    Selecionar(*form, 1002);
    EXPECT_TRUE(form->bt_requisicao_isencao->isEnabled());
    form->bt_bci->click();
    form->bt_requisicao_isencao->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(previas.size(), 2u);
    // The order matters: first the hook is put back, then the collected previews are destroyed,
    // and only then is the documents module released, so that no preview outlives it.
    TReportPreview::SetShowHook(anterior);
    previas.clear();
    LiberarDmDocumentos();
    FecharLista(form);
}

TEST_F(ImoveisTest, TheFormsTextEditorsTypeInUpperCaseAndAnEmptyMaskedEditorFillsFromItsStart)
{
    TFImoveis *form = AbrirLista();
    ASSERT_TRUE(form);
    form->bt_inserir->click();
    QCoreApplication::processEvents();
    TFCadImovel *cad = FormImovel();
    ASSERT_TRUE(cad);
    // Typed keys and focus changes need an active window to behave as they do for a user.
    cad->activateWindow();
    for (QLineEdit *texto : {cad->ed_complemento, cad->ed_proprietario_nome, cad->ed_corresp_complemento}) {
        texto->setFocus();
        QTest::keyClicks(texto, QStringLiteral("casa dos fundos"));
        EXPECT_EQ(texto->text(), QStringLiteral("CASA DOS FUNDOS")) << texto->objectName().toStdString();
    }
    // A click in the middle of the empty CPF editor: the digits fill it from its first blank.
    cad->ed_proprietario_tipo->setCurrentIndex(0);
    TMaskEdit *cpf = cad->ed_proprietario_cpf_cnpj;
    // The rest of the test is meaningful only with a mask in force; an unmasked editor would
    // accept the digits at any position.
    ASSERT_FALSE(cpf->inputMask().isEmpty());
    ASSERT_TRUE(cpf->isEnabled() && cpf->isVisible()) << cpf->isEnabled() << cpf->isVisible();
    cpf->clear();
    // Two thirds along the width lies well inside the empty mask, where an ordinary click would
    // leave the cursor between later blanks. The digits would then start there and the number
    // would be cut short.
    QTest::mouseClick(cpf, Qt::LeftButton, {}, QPoint(cpf->width() * 2 / 3, cpf->height() / 2));
    EXPECT_EQ(cpf->cursorPosition(), 0);
    QTest::keyClicks(cpf, QStringLiteral("52998224725"));
    EXPECT_EQ(TFuncoes::getSomenteNumeros(cpf->text()), QStringLiteral("52998224725"));
    // With digits in it, a click places the cursor where the mouse fell.
    QTest::mouseClick(cpf, Qt::LeftButton, {}, QPoint(4, cpf->height() / 2));
    // The click lands 4 pixels from the left edge, so a position below 3 shows that the cursor
    // followed the mouse and did not stay after the last digit typed.
    EXPECT_LT(cpf->cursorPosition(), 3);
    Fotografar(*cad, QStringLiteral("imovel-maiusculas-cpf"));
    EXPECT_TRUE(Erros.isEmpty()) << Erros.join(QLatin1Char('\n')).toStdString();
}
