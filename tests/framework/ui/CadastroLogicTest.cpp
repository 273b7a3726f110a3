/*
 * Exercises the registry form's logic without widgets: a TNaturezaHost takes the place of the
 * form. Its Campos stand for the editors, and its other members record what the logic asked for,
 * such as enabling the editors, colouring the mandatory ones or closing with a result. A typical
 * test opens the logic in a mode, calls the button methods, then compares State(), Tela(), Campos
 * and the database. Listings are read again after saves and deletions, so Esperar has to succeed
 * before row numbers or the current id are checked. Questions and permission checks are recorded
 * by the UI and Access objects of the fixture.
 */
#include "CadastroTestSupport.h"

#include "uCxGridManager.h"

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

using TKind = TScriptedUserInteraction::TKind;

// What the five buttons allow now, in the order Novo, Editar, Cancelar, Deletar, Salvar.
std::vector<bool> Botoes(const TCadastroLogic &logic)
{
    // One vector lets a single comparison cover the whole button state. Browsing with rows gives
    // {true, true, false, true, false}, inserting {false, false, true, false, true}, and an empty
    // listing leaves just the first one true.
    const auto &t = logic.Tela();
    return {t.NovoHabilitado, t.EditarHabilitado, t.CancelarHabilitado, t.DeletarHabilitado, t.SalvarHabilitado};
}

} // namespace

// The numeric values are part of the contract: the button bits run from 11 to 22 and the panel
// bits end at 10, so a member inserted in the middle would shift those after it and fail here.
TEST(CadastroTypes, ModeMembersKeepTheirBitNumbers)
{
    EXPECT_EQ(unsigned(modoCadastro), 1u);
    EXPECT_EQ(unsigned(modoVisualizacao), 1u << 6);
    EXPECT_EQ(unsigned(pnlGrid), 1u << 7);
    EXPECT_EQ(unsigned(pnlPopup), 1u << 10);
    EXPECT_EQ(unsigned(btnNovoVisible), 1u << 11);
    EXPECT_EQ(unsigned(btnImprimirEnabled), 1u << 22);
    // The argument is a bit number, not a mask: 19 stands for the flag 1 << 19.
    EXPECT_EQ(StateOfVisualComponent(19), btnSalvarVisible);
    // The sum is 0x1 for the mode, 0x80 for pnlGrid, 0x100 for pnlBotoes and 0x7FF800 for bits 11
    // to 22. Since pnlCadastro is not among them, tests that want the current row in the editors
    // while browsing add it.
    EXPECT_EQ(ModoPadraoCadastro.toInt(), 0x7FF981); // modoCadastro, pnlGrid, pnlBotoes and the twelve button bits
    // The search mode leaves edition and deletion disabled, while the delete button still has its
    // visible bit.
    EXPECT_FALSE(ModoPadraoBusca.testFlag(btnEditarEnabled));
    EXPECT_FALSE(ModoPadraoBusca.testFlag(btnDeletarEnabled));
    EXPECT_TRUE(ModoPadraoBusca.testFlag(btnDeletarVisible));
    EXPECT_EQ(ModoPopupLookup, TModo(modoPopup | pnlGrid | pnlPopup));
    EXPECT_EQ(ModoSomenteBuscaLista, TModo(modoSomenteBusca | pnlGrid));
}

TEST(CadastroTypes, RowIdIsOneColumnOrTheCompositeColumnsInOrder)
{
    const QVariantMap row{{"CODIGO", "07"}, {"ANO", 2024}, {"SEQ", 3}};
    // IdDaLinha gets values through a callback by column name, so it does not depend on where the
    // row is stored.
    const auto valor = [&](const QString &column) { return row.value(column); };
    EXPECT_EQ(IdDaLinha("CODIGO", valor), QVariant("07"));
    // The id follows the order of the names between the bars, not the map's own key order: SEQ
    // comes first although ANO sorts before it. Swapping the names would give a different id for
    // the same row.
    EXPECT_EQ(IdDaLinha("SEQ|ANO", valor), QVariant(QVariantList{3, 2024}));
    EXPECT_EQ(IdDaLinha("ANO|SEQ|CODIGO", valor), QVariant(QVariantList{2024, 3, "07"}));
}

// Adds nothing to CadastroTest; it gives these tests a suite name of their own.
class CadastroLogicTest : public CadastroTest {};

TEST_F(CadastroLogicTest, ShowListsTheRowsSortedAndShowsTheFirstOne)
{
    TNaturezaHost host;
    Abrir(host.Logic, ModoPadraoCadastro | pnlCadastro);
    EXPECT_TRUE(host.Logic.ListaAberta());
    EXPECT_EQ(host.Logic.QuantidadeLinhas(), 21);
    EXPECT_EQ(host.Logic.LinhaAtual(), 0);
    EXPECT_EQ(host.Campos.Codigo, "01");
    EXPECT_EQ(host.Campos.Descricao, "Compra e Venda");
    EXPECT_EQ(Botoes(host.Logic), (std::vector<bool>{true, true, false, true, false}));
    EXPECT_EQ(host.Logic.State(), browse);
    EXPECT_EQ(host.Logic.Caption(), "Natureza de ITBI");
    // The icon index follows the state: 1 while browsing, 2 while inserting and 3 while editing.
    EXPECT_EQ(host.Logic.IconIndex(), 1);
    EXPECT_FALSE(host.Habilitados);

    // The base query: the entity's columns from its mapping, wrapped, then the manager's sort.
    const TListingSql sql = TcxGridManager::GetInstance().getSQL(host.Logic.View());
    // The columns are named one by one from the mapping, and the sort stays out of Base in a part
    // of its own. The test fixes the text of Base but of OrderBy just that there is one.
    EXPECT_EQ(sql.Base, "SELECT * FROM (SELECT CODIGO, DESCRICAO, PERMITIR_TRANSMITENTE, FRACAO_SOBRE_VALOR_VENAL "
                        "FROM TB_NATUREZA_ITBI)");
    EXPECT_FALSE(sql.OrderBy.isEmpty());

    // Moving to a row shows it.
    host.Logic.SetLinhaAtual(4);
    ASSERT_TRUE(Esperar(host.Logic));
    EXPECT_EQ(host.Campos.Codigo, "05");
}

TEST_F(CadastroLogicTest, AWhereSentenceAndALocateNarrowAndPlaceTheListing)
{
    TNaturezaHost host;
    // The condition names its parameter with a colon, while the map key goes without it.
    host.Logic.SENTENCA_WHERE = TSqlCondition(QStringLiteral("PERMITIR_TRANSMITENTE = :permite"), {{"permite", "S"}});
    host.Logic.SetLocateField(QStringLiteral("CODIGO"));
    host.Logic.SetLocateValue(QStringLiteral("12"));
    Abrir(host.Logic, ModoPadraoCadastro | pnlCadastro);
    EXPECT_EQ(host.Logic.QuantidadeLinhas(), 19); // 03 and 04 do not allow a transmitter
    EXPECT_EQ(host.Campos.Codigo, "12");
    // In the full listing code 12 would be at index 11. With 03 and 04 filtered out before it, it
    // moves up to 9.
    EXPECT_EQ(host.Logic.LinhaAtual(), 9);

    // A Null value skips the locate even with a field.
    TNaturezaHost outro;
    outro.Logic.SetLocateField(QStringLiteral("CODIGO"));
    Abrir(outro.Logic, ModoPadraoCadastro | pnlCadastro);
    EXPECT_EQ(outro.Campos.Codigo, "01");
}

TEST_F(CadastroLogicTest, AWhereSentenceTakesItsValuesBoundEvenWithQuotesAndSemicolons)
{
    // The doubled quote is SQL escaping inside a literal, so the stored text is D'Ávila; cessão
    // with one quote.
    TFireDacQuery::New(Connection())->ExecSQL(
        QStringLiteral("INSERT INTO TB_NATUREZA_ITBI (CODIGO, DESCRICAO, PERMITIR_TRANSMITENTE, FRACAO_SOBRE_VALOR_VENAL) "
                       "VALUES ('30', 'D''Ávila; cessão', 'S', 100)"));
    for (const char *descricao : {"D'Ávila; cessão", "Compra e Venda"}) {
        TNaturezaHost host;
        // The value travels as a parameter, so its quote needs no doubling and its semicolon does
        // not cut the statement. Each of the two descriptions must match exactly one row.
        host.Logic.SENTENCA_WHERE =
            TSqlCondition(QStringLiteral("DESCRICAO = :descricao"), {{"descricao", QString::fromUtf8(descricao)}});
        Abrir(host.Logic, ModoPadraoCadastro | pnlCadastro);
        EXPECT_EQ(host.Logic.QuantidadeLinhas(), 1) << descricao;
        EXPECT_EQ(host.Campos.Descricao, QString::fromUtf8(descricao));
    }
    // The form's own statement keeps a ";" of its literals; only a trailing terminator goes.
    TNaturezaHost host;
    host.Logic.SetSQL(QStringLiteral("SELECT N.* FROM TB_NATUREZA_ITBI N WHERE N.DESCRICAO <> 'D''Ávila; cessão';"));
    Abrir(host.Logic, ModoPadraoCadastro);
    // There are 22 rows after the insertion above, and the statement leaves out the new one.
    // Cutting at the first semicolon would have broken the literal.
    EXPECT_EQ(host.Logic.QuantidadeLinhas(), 21);
}

TEST_F(CadastroLogicTest, AnEmptyModeShowsNothingAndNoClassFailsTheReload)
{
    TNaturezaHost host;
    host.Logic.SetDAO(DAO);
    host.Logic.SetClazz<TNaturezaItbi>();
    // No mode is set before showing, so the listing stays closed and the host is not asked to show
    // an object.
    host.Logic.FormCreate();
    host.Logic.InternalShow();
    EXPECT_FALSE(host.Logic.ListaAberta());
    EXPECT_EQ(host.Mostrados, 0);

    TNaturezaHost semClasse;
    semClasse.Logic.SetDAO(DAO);
    // A reload needs the entity class. Without it the call throws, and the message names the form
    // so that the caller can be found.
    EXPECT_EQ(messageOf<Exception>([&] { semClasse.Logic.RecarregarGrid(); }), "FClazz nulo em TFCadNaturezaItbi");
}

TEST_F(CadastroLogicTest, EachActionChecksItsPermissionAndARefusalChangesNothing)
{
    TNaturezaHost host;
    Access->Permissoes = {"TAB_NAT_ITBI_EDI"};
    Abrir(host.Logic, ModoPadraoCadastro | pnlCadastro);

    // The lines of the message are separated by a carriage return, so section 1 is the second
    // line. The identifier is the form's prefix followed by _INS, and deletion and edition use
    // _DEL and _EDI in the same way.
    EXPECT_EQ(messageOf<EPermissionDenied>([&] { host.Logic.btNovoClick(); }).section('\r', 1, 1),
              "Identificador: TAB_NAT_ITBI_INS");
    EXPECT_EQ(host.Logic.State(), browse);
    EXPECT_EQ(host.Campos.Codigo, "01");
    EXPECT_THROW(host.Logic.btDeletarClick(), EPermissionDenied);
    // The permission is checked before the delete question, so a refused user is not asked
    // anything.
    EXPECT_TRUE(UI->Shown().empty());
    EXPECT_EQ(Naturezas(), 21);
    host.Logic.btEditarClick();
    EXPECT_EQ(host.Logic.State(), edit);
    // The list holds the three button actions in call order. Opening the listing added no check of
    // its own.
    EXPECT_EQ(Access->Verificadas, (QStringList{"TAB_NAT_ITBI_INS", "TAB_NAT_ITBI_DEL", "TAB_NAT_ITBI_EDI"}));

    // An empty prefix checks nothing.
    Access->Verificadas.clear();
    Access->Permissoes.clear();
    TNaturezaHost livre;
    Abrir(livre.Logic, ModoPadraoCadastro, QString());
    livre.Logic.btNovoClick();
    EXPECT_EQ(livre.Logic.State(), insert);
    EXPECT_TRUE(Access->Verificadas.isEmpty());
}

TEST_F(CadastroLogicTest, InsertionSavesAfterTheQuestionAndReturnsToBrowse)
{
    TNaturezaHost host;
    Abrir(host.Logic, ModoPadraoCadastro);
    host.Logic.btNovoClick();
    EXPECT_EQ(host.Logic.State(), insert);
    EXPECT_EQ(host.Logic.Caption(), "Natureza de ITBI (Inserindo)");
    EXPECT_EQ(host.Logic.IconIndex(), 2);
    EXPECT_EQ(Botoes(host.Logic), (std::vector<bool>{false, false, true, false, true}));
    EXPECT_FALSE(host.Logic.Tela().SairHabilitado);
    EXPECT_FALSE(host.Logic.Tela().GridHabilitado);
    EXPECT_TRUE(host.Habilitados);
    EXPECT_TRUE(host.Campos.Codigo.isEmpty());
    // The mandatory editors take the failure colour as soon as the insertion starts, before any
    // attempt to save.
    EXPECT_EQ(host.CorObrigatorios, CorObrigatorioFalha());

    host.Campos = {"22", "Doação com encargo", "S", 80.5};
    // A scripted answer serves one question. The save after this one finds none left and takes the
    // default.
    UI->AnswerQuestion(false);
    host.Logic.btSalvarClick();
    EXPECT_EQ(host.Logic.State(), insert);
    EXPECT_EQ(Naturezas(), 21);

    host.Logic.btSalvarClick(); // the default answer: Yes
    const auto perguntas = UI->Shown(TKind::Question);
    // The size check is fatal because the lines after it index the second question.
    ASSERT_EQ(perguntas.size(), 2u);
    EXPECT_EQ(perguntas[1].Title, "Confirmação");
    EXPECT_EQ(perguntas[1].Text, "Salvar os Dados?");
    EXPECT_EQ(perguntas[1].Default, bYes);
    EXPECT_EQ(host.Logic.State(), browse);
    EXPECT_EQ(Value("SELECT DESCRICAO FROM TB_NATUREZA_ITBI WHERE CODIGO = '22'").toString(), "Doação com encargo");
    EXPECT_DOUBLE_EQ(Value("SELECT FRACAO_SOBRE_VALOR_VENAL FROM TB_NATUREZA_ITBI WHERE CODIGO = '22'").toDouble(), 80.5);
    // A save in the registry counts as a choice, yet the window stays open, so Fechado keeps no
    // value.
    EXPECT_TRUE(host.Logic.Escolheu);
    EXPECT_FALSE(host.Fechado.has_value());
    EXPECT_EQ(host.CorObrigatorios, CorObrigatorioNormal());
    EXPECT_EQ(Botoes(host.Logic), (std::vector<bool>{true, true, false, true, false}));
    // The listing is read again and placed on the new row.
    ASSERT_TRUE(Esperar(host.Logic));
    EXPECT_EQ(host.Logic.QuantidadeLinhas(), 22);
    // Code 22 sorts after the 21 seeded codes, so it gets index 21 out of 22 rows.
    EXPECT_EQ(host.Logic.LinhaAtual(), 21);
    EXPECT_EQ(host.Logic.IdLinhaAtual(), QVariant("22"));
}

TEST_F(CadastroLogicTest, SaveRefusesMissingMandatoryValuesAndAnExistingId)
{
    TNaturezaHost host;
    Abrir(host.Logic, ModoPadraoCadastro);
    host.Logic.btNovoClick();
    // A description of blanks counts as missing, just as an empty one would.
    host.Campos = {"23", "  ", "S", 100};
    host.Logic.btSalvarClick();
    EXPECT_EQ(UI->Messages(), QStringList{"Preencha todos os campos obrigatórios!"});
    EXPECT_EQ(UI->Shown(TKind::Message).at(0).MessageKind, mtInformation);
    EXPECT_EQ(host.Logic.State(), insert);

    // Clearing the record makes at(0) below refer to the second refusal and not to the first.
    UI->Clear();
    host.Campos = {"01", "Outra compra", "S", 100};
    host.Logic.btSalvarClick();
    EXPECT_EQ(UI->Messages(),
              QStringList{"Não foi possível salvar, pois o registro com Id (01)\rjá existe no banco de dados."});
    EXPECT_EQ(UI->Shown(TKind::Message).at(0).MessageKind, mtWarning);
    EXPECT_EQ(host.Logic.State(), insert);
    // The refused insertion must not turn into an update of the row that already has code 01.
    EXPECT_EQ(Value("SELECT DESCRICAO FROM TB_NATUREZA_ITBI WHERE CODIGO = '01'").toString(), "Compra e Venda");
    EXPECT_EQ(Naturezas(), 21);
}

TEST_F(CadastroLogicTest, AFailedSaveRollsBackAndLeavesStateAndEditors)
{
    TNaturezaHost host;
    Abrir(host.Logic, ModoPadraoCadastro);
    host.Logic.btNovoClick();
    const TNaturezaCampos campos{"24", "Usucapião", "N", 100};
    host.Campos = campos;
    // The flag makes the host throw during the save. The state stays at insert and the editors
    // keep their values, so the user can correct them and try again.
    host.FalharAntesDeSalvar = true;
    EXPECT_THROW(host.Logic.btSalvarClick(), EBusinessException);
    EXPECT_EQ(host.Logic.State(), insert);
    EXPECT_EQ(host.Campos.Descricao, campos.Descricao);
    EXPECT_EQ(Naturezas(), 21);

    // A failure in the database itself: a description longer than its column.
    host.FalharAntesDeSalvar = false;
    host.Campos.Descricao = QString(120, QLatin1Char('X'));
    // The error comes from the database layer, so the test accepts any exception type. The 120
    // characters must still be in the editor afterwards.
    EXPECT_ANY_THROW(host.Logic.btSalvarClick());
    EXPECT_EQ(host.Logic.State(), insert);
    EXPECT_EQ(host.Campos.Descricao.size(), 120);
    EXPECT_EQ(Naturezas(), 21);

    // The same insertion goes through once the value is right.
    host.Campos.Descricao = campos.Descricao;
    // No new btNovoClick is needed: after two failures the same insertion is still open and can be
    // saved.
    host.Logic.btSalvarClick();
    EXPECT_EQ(host.Logic.State(), browse);
    EXPECT_EQ(Naturezas("CODIGO = '24'"), 1);
}

TEST_F(CadastroLogicTest, EditionWritesTheChangedRow)
{
    TNaturezaHost host;
    Abrir(host.Logic, ModoPadraoCadastro);
    // Index 2 is code 03. The edition works on the current row, so the move must have finished
    // before btEditarClick.
    host.Logic.SetLinhaAtual(2);
    ASSERT_TRUE(Esperar(host.Logic));
    host.Logic.btEditarClick();
    EXPECT_EQ(host.Logic.State(), edit);
    EXPECT_EQ(host.Logic.Caption(), "Natureza de ITBI (Editando)");
    EXPECT_EQ(host.Logic.IconIndex(), 3);
    EXPECT_EQ(host.Campos.Codigo, "03");
    EXPECT_FALSE(host.Logic.UltimaOperacaoInsercao());
    host.Campos.Descricao = QStringLiteral("Adjudicação judicial");
    host.Logic.btSalvarClick();
    EXPECT_EQ(host.Logic.State(), browse);
    EXPECT_EQ(Value("SELECT DESCRICAO FROM TB_NATUREZA_ITBI WHERE CODIGO = '03'").toString(), "Adjudicação judicial");
    EXPECT_EQ(Naturezas(), 21);
    ASSERT_TRUE(Esperar(host.Logic));
    // After the reload the listing is placed on the edited row again, not on the first one.
    EXPECT_EQ(host.Logic.IdLinhaAtual(), QVariant("03"));
}

TEST_F(CadastroLogicTest, CancelAsksWithNoAsDefaultAndShowsTheRowAgain)
{
    TNaturezaHost host;
    Abrir(host.Logic, ModoPadraoCadastro);
    host.Logic.btEditarClick();
    host.Campos.Descricao = QStringLiteral("rascunho");
    // The No answer leaves the edition open with the draft text still in the editors.
    host.Logic.btCancelarClick(); // default No
    EXPECT_EQ(host.Logic.State(), edit);
    UI->AnswerQuestion(true);
    host.Logic.btCancelarClick();
    const auto perguntas = UI->Shown(TKind::Question);
    EXPECT_EQ(perguntas.at(0).Text, "Cancelar edição de dados?");
    EXPECT_EQ(perguntas.at(0).Default, bNo);
    EXPECT_EQ(host.Logic.State(), browse);
    // A confirmed cancel shows the stored row again, so the draft text is gone from the editors,
    // and the database was not written.
    EXPECT_EQ(host.Campos.Descricao, "Compra e Venda");
    EXPECT_EQ(Value("SELECT DESCRICAO FROM TB_NATUREZA_ITBI WHERE CODIGO = '01'").toString(), "Compra e Venda");

    host.Logic.btNovoClick();
    UI->AnswerQuestion(true);
    host.Logic.btCancelarClick();
    EXPECT_EQ(UI->Shown(TKind::Question).back().Text, "Cancelar inserção de dados?");
    EXPECT_EQ(host.Logic.State(), browse);
    EXPECT_EQ(Naturezas(), 21);
}

TEST_F(CadastroLogicTest, CloseAsksWhileEditingAndNoKeepsTheFormOpen)
{
    TNaturezaHost host;
    Abrir(host.Logic, ModoPadraoCadastro);
    EXPECT_TRUE(host.Logic.PodeFechar());
    host.Logic.btNovoClick();
    EXPECT_FALSE(host.Logic.PodeFechar());
    EXPECT_EQ(UI->Shown(TKind::Question).back().Text, "Cancelar a inserção de dados?");
    UI->AnswerQuestion(true);
    // Yes to the close question also ends the insertion: the edition begun next is what the
    // following question speaks of. These texts have an article that those of the cancel button
    // lack, and the tests fix both.
    EXPECT_TRUE(host.Logic.PodeFechar());
    host.Logic.btEditarClick();
    EXPECT_FALSE(host.Logic.PodeFechar());
    EXPECT_EQ(UI->Shown(TKind::Question).back().Text, "Cancelar a edição de dados?");
    EXPECT_EQ(UI->Shown(TKind::Question).back().Default, bNo);
}

TEST_F(CadastroLogicTest, DeleteAsksAndDeletingTheOnlyRowClosesTheListing)
{
    TNaturezaHost host;
    // The filter narrows the listing to two rows, so that the second deletion empties it while the
    // table keeps other rows.
    host.Logic.SENTENCA_WHERE = TSqlCondition(QStringLiteral("CODIGO IN (:a, :b)"), {{"a", "05"}, {"b", "06"}});
    Abrir(host.Logic, ModoPadraoCadastro);
    ASSERT_EQ(host.Logic.QuantidadeLinhas(), 2);

    host.Logic.btDeletarClick(); // default No
    EXPECT_EQ(UI->Shown(TKind::Question).at(0).Text, "Deletar o registro atual?");
    EXPECT_EQ(UI->Shown(TKind::Question).at(0).Default, bNo);
    EXPECT_EQ(Naturezas(), 21);

    UI->AnswerQuestion(true);
    host.Logic.btDeletarClick();
    EXPECT_EQ(Naturezas("CODIGO = '05'"), 0);
    EXPECT_EQ(Botoes(host.Logic), (std::vector<bool>{true, true, false, true, false}));
    ASSERT_TRUE(Esperar(host.Logic));
    EXPECT_EQ(host.Logic.QuantidadeLinhas(), 1);

    UI->AnswerQuestion(true);
    host.Logic.btDeletarClick();
    // Two of the 21 rows are gone. The checks that follow need no wait, since deleting the last
    // listed row closes the listing instead of reading it again.
    EXPECT_EQ(Naturezas(), 19);
    EXPECT_FALSE(host.Logic.ListaAberta());
    EXPECT_EQ(host.Logic.QuantidadeLinhas(), 0);
    EXPECT_EQ(Botoes(host.Logic), (std::vector<bool>{true, false, false, false, false}));
    EXPECT_TRUE(host.Campos.Codigo.isEmpty());
    // With no row left the logic still holds an entity, an empty one, so code that reads Objeto()
    // here does not meet null.
    ASSERT_NE(host.Logic.Objeto(), nullptr);
    EXPECT_TRUE(static_cast<TNaturezaItbi &>(*host.Logic.Objeto()).Codigo.isEmpty());

    // Nothing left to delete.
    UI->Clear();
    host.Logic.btDeletarClick();
    EXPECT_EQ(UI->Messages(), QStringList{"Nenhum registro encontrado!"});
}

TEST_F(CadastroLogicTest, AGivenTitleStaysInEveryState)
{
    TNaturezaHost host;
    // An empty title is refused and the default stays. A title that is set replaces the whole
    // caption, so the suffix for inserting or editing no longer appears and the icon alone tells
    // the state.
    host.Logic.SetTitulo(QString()); // ignored
    EXPECT_EQ(host.Logic.Titulo(), "Natureza de ITBI");
    host.Logic.SetTitulo(QStringLiteral("Naturezas da transmissão"));
    Abrir(host.Logic, ModoPadraoCadastro);
    EXPECT_EQ(host.Logic.Caption(), "Naturezas da transmissão");
    host.Logic.btNovoClick();
    EXPECT_EQ(host.Logic.Caption(), "Naturezas da transmissão");
    EXPECT_EQ(host.Logic.IconIndex(), 2);
    UI->AnswerQuestion(true);
    host.Logic.btCancelarClick();
    host.Logic.btEditarClick();
    EXPECT_EQ(host.Logic.Caption(), "Naturezas da transmissão");
}

TEST_F(CadastroLogicTest, RepetitionModeStartsTheNextInsertionAfterASave)
{
    TNaturezaHost host;
    Abrir(host.Logic, ModoPadraoCadastro);
    host.Logic.btNovoClick();
    host.Logic.AlternarModoRepeticao();
    EXPECT_EQ(host.Logic.Tela().BuscaRepeticaoTexto, "[F3] Modo Repetição");
    EXPECT_EQ(host.Logic.Tela().BuscaRepeticaoCor, QColor(128, 0, 0));
    // The check made by the first btNovoClick is dropped, so the one expected below can come only
    // from the insertion that the save starts by itself.
    Access->Verificadas.clear();
    host.Campos = {"25", "Doação", "S", 100};
    host.Logic.btSalvarClick();
    EXPECT_EQ(host.Logic.State(), insert);
    EXPECT_TRUE(host.Campos.Codigo.isEmpty());
    EXPECT_EQ(Access->Verificadas, QStringList{"TAB_NAT_ITBI_INS"});
    // Unlike a plain save in the registry, this one does not leave Escolheu set, because a new
    // insertion is already under way.
    EXPECT_FALSE(host.Logic.Escolheu);
    EXPECT_EQ(Naturezas("CODIGO = '25'"), 1);
}

TEST_F(CadastroLogicTest, SearchWindowClosesOnSaveWithoutAChoiceAndOnAChosenRowWithIt)
{
    TNaturezaHost host;
    Abrir(host.Logic, ModoPadraoBusca);
    EXPECT_FALSE(host.Logic.Tela().EditarHabilitado); // visible but never enabled in a search window
    host.Logic.btNovoClick();
    host.Campos = {"26", "Herança", "N", 100};
    host.Logic.btSalvarClick();
    ASSERT_TRUE(host.Fechado.has_value());
    EXPECT_EQ(*host.Fechado, mrOk);
    // The window closes with mrOk although no row was chosen. A caller of a search window
    // therefore has to read Escolheu as well as the result before it uses Objeto().
    EXPECT_FALSE(host.Logic.Escolheu);

    TNaturezaHost busca;
    Abrir(busca.Logic, ModoPadraoBusca);
    busca.Logic.SetLinhaAtual(6);
    ASSERT_TRUE(Esperar(busca.Logic));
    // The same double click means different things by mode: here it chooses the row and closes, in
    // the full registry it starts an edition. Index 6 is code 07.
    busca.Logic.viewDblClick();
    ASSERT_TRUE(busca.Fechado.has_value());
    EXPECT_EQ(*busca.Fechado, mrOk);
    EXPECT_TRUE(busca.Logic.Escolheu);
    ASSERT_NE(busca.Logic.Objeto(), nullptr);
    EXPECT_EQ(static_cast<TNaturezaItbi &>(*busca.Logic.Objeto()).Codigo, "07");

    // Nothing to choose in an empty search.
    TNaturezaHost vazia;
    // No seeded row has this code, so the listing is empty and the double click must end in a
    // message, with the window still open.
    vazia.Logic.SENTENCA_WHERE = TSqlCondition(QStringLiteral("CODIGO = :codigo"), {{"codigo", "XX"}});
    Abrir(vazia.Logic, ModoPadraoBusca);
    UI->Clear();
    vazia.Logic.viewDblClick();
    EXPECT_EQ(UI->Messages(), QStringList{"Selecione um registro!"});
    EXPECT_FALSE(vazia.Fechado.has_value());
}

TEST_F(CadastroLogicTest, ChoosingARowInTheFullRegistryStartsItsEdition)
{
    TNaturezaHost host;
    Abrir(host.Logic, ModoPadraoCadastro);
    host.Logic.SetLinhaAtual(1);
    ASSERT_TRUE(Esperar(host.Logic));
    host.Logic.viewDblClick();
    EXPECT_EQ(host.Logic.State(), edit);
    EXPECT_EQ(host.Campos.Codigo, "02");
    EXPECT_FALSE(host.Fechado.has_value());
}

TEST_F(CadastroLogicTest, SingleInsertionAndEditionWindowsCloseAfterSaveOrCancel)
{
    TNaturezaHost insercao;
    // The mode alone starts the insertion when the window is shown. No listing is opened, and the
    // screen is reported as compact.
    Abrir(insercao.Logic, TModo(modoInsercao | pnlBotoes | pnlCadastro) | TodosOsBotoes);
    EXPECT_EQ(insercao.Logic.State(), insert);
    EXPECT_TRUE(insercao.Logic.Tela().Compacto);
    EXPECT_FALSE(insercao.Logic.ListaAberta());
    insercao.Campos = {"27", "Incorporação", "S", 100};
    insercao.Logic.btSalvarClick();
    ASSERT_TRUE(insercao.Fechado.has_value());
    EXPECT_EQ(*insercao.Fechado, mrOk);
    EXPECT_EQ(Naturezas("CODIGO = '27'"), 1);

    TNaturezaHost edicao;
    // With no grid to choose from, a single edition window has to be given its entity before it is
    // shown.
    edicao.Logic.SetObjeto(DAO->Find(typeid(TNaturezaItbi), QVariant("15")));
    Abrir(edicao.Logic, TModo(modoEdicao | pnlBotoes | pnlCadastro) | TodosOsBotoes);
    EXPECT_EQ(edicao.Logic.State(), edit);
    EXPECT_EQ(edicao.Campos.Descricao, "Permuta");
    UI->AnswerQuestion(true);
    edicao.Logic.btCancelarClick();
    ASSERT_TRUE(edicao.Fechado.has_value());
    // A confirmed cancel closes the single window with mrCancel, where in the registry it would go
    // back to browsing.
    EXPECT_EQ(*edicao.Fechado, mrCancel);
}

TEST_F(CadastroLogicTest, APopupNeverClosesItselfAndReportsWhatWasChosen)
{
    TNaturezaHost host;
    std::vector<TFormPopupCloseActionSet> relatados;
    RParametrosButtonEdit parametros;
    parametros.FRttiMemberDescricao = QStringLiteral("Descricao");
    // The parameters given here are handed back with every report, which lets the receiver know
    // which editor the popup serves.
    host.Logic.SetOnFormPopupCloseEvent(
        [&](const std::shared_ptr<TEntity> &, TFormPopupCloseActionSet actions, const RParametrosButtonEdit &p) {
            relatados.push_back(actions);
            EXPECT_EQ(p.FRttiMemberDescricao, "Descricao");
        },
        parametros);
    Abrir(host.Logic, ModoPopupLookup);
    EXPECT_TRUE(host.Logic.Tela().PanelPopup);
    // The popup refuses to close and reports an empty action set instead, so closing is left to
    // whoever receives the reports.
    EXPECT_FALSE(host.Logic.PodeFechar());
    host.Logic.viewDblClick();
    host.Logic.btModoCadastroClick();
    // The three calls give one report each: the close attempt an empty set, the double click a
    // chosen row, and the mode button a wish for the full registry. None of them sets Fechado.
    ASSERT_EQ(relatados.size(), 3u);
    EXPECT_EQ(relatados[0], TFormPopupCloseActionSet());
    EXPECT_EQ(relatados[1], TFormPopupCloseActionSet(pcaRegistroSelecionado));
    EXPECT_EQ(relatados[2], TFormPopupCloseActionSet(pcaModoCadastroSelecionado));
    EXPECT_FALSE(host.Fechado.has_value());
}
