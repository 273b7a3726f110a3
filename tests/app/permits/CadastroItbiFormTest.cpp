// The ITBI registry form offscreen on copies of the shared fixture: the nature's fraction and
// transmitter rule, the property's owner proposed, the tax lines, the checks before a save, the
// extra parties and their note on the observation, view mode, and the form rendered.

#include "AlvaraTestSupport.h"
#include "TestEditoresSomenteLeitura.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.FormManager.h"
#include "UFCadITBI.h"
#include "UFCadITBIContribuintes.h"
#include "UItbiContribuintesDB.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Adds the ITBI data to the shared fixture: two natures, a registry office and the revenue item
// the tax is computed from. Every form case opens the form through AbrirItbi and works on it
// through its own widgets, then reads the result from the tax table, the collected messages or
// TB_ITBI itself.
class CadastroItbiFormTest : public AlvaraFixtureTest {
protected:
    void SetUp() override
    {
        // The base goes first because the statements below need its database ready.
        AlvaraFixtureTest::SetUp();
        // The migrations' seed natures give way to the two of these cases.
        Executar(QStringLiteral("DELETE FROM TB_NATUREZA_ITBI"));
        // A fraction of 50 makes the tax base half the transaction value: 100.000,00 gives a base
        // of 50.000,00. The 'S' is what lets a transmitter be typed under this nature.
        Executar(QStringLiteral("INSERT INTO TB_NATUREZA_ITBI (CODIGO, DESCRICAO, PERMITIR_TRANSMITENTE, "
                                "FRACAO_SOBRE_VALOR_VENAL) VALUES ('01', 'COMPRA E VENDA', 'S', 50)"));
        Executar(QStringLiteral("INSERT INTO TB_NATUREZA_ITBI (CODIGO, DESCRICAO, PERMITIR_TRANSMITENTE, "
                                "FRACAO_SOBRE_VALOR_VENAL) VALUES ('02', 'USUCAPIÃO', 'N', 100)"));
        // Without a MATCHING clause the statement matches on the primary key, so it works whether
        // or not registry 1 is already there.
        Executar(QStringLiteral("UPDATE OR INSERT INTO TB_CARTORIO (ID_CARTORIO, NOME) VALUES (1, '1º OFÍCIO DE REGISTRO DE IMÓVEIS')"));
        // The value 2 with type 'I' acts as a percentage: on a base of 50.000,00 it gives the
        // 1.000,00 the cases expect.
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "ID_CONVENIO) VALUES (12, '11120800', 'ITBI', 2, 'I', 'N', 1)"));
        // The form takes its automatic tax line from this parameter, which is why a saved ITBI
        // shows 12 in REC1_ID. Without it the expected system line would have no revenue item
        // behind it.
        Executar(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_ITBI = 12"));
    }

    // May return null when the form could not be opened, so each caller asserts the pointer before
    // using it.
    std::unique_ptr<TFCadITBI> AbrirItbi()
    {
        auto form = Abrir<TFCadITBI, TItbi>();
        if (form)
            form->resize(1150, 1000);
        return form;
    }
    // A new ITBI of taxpayer 2 on property 1001 (owner: taxpayer 1), nature 01, 100.000,00.
    static void NovoItbi(TFCadITBI &form)
    {
        form.btNovo->click();
        // The nature is typed before the property, so a transmitter is already allowed when the
        // property's owner is proposed for that field.
        form.ed_natureza_transacao->setText(QStringLiteral("01"));
        form.ed_inscricao->setText(QStringLiteral("1001"));
        form.ed_adquirente->setText(QStringLiteral("2"));
        // Index 0 means no financing, a private instrument and the whole property in these three
        // lists. The brokerage list runs the other way round: 0 is yes and 1 is no.
        form.ed_financiamento->setCurrentIndex(0);
        form.ed_tipo_instrumento->setCurrentIndex(0);
        form.ed_transmitindo_totalidade_imovel->setCurrentIndex(0);
        form.ed_houve_corretagem->setCurrentIndex(1);
        form.ed_cartorio->setText(QStringLiteral("1"));
        form.ed_cartorio_matricula->setText(QStringLiteral("M-4455"));
        // With this value the nature and the revenue item yield one system line: 100.000 x 50% =
        // 50.000, and 2% of that is 1.000,00.
        form.ed_valor_transacao->setText(QStringLiteral("100000"));
    }
    // Reads one column from top to bottom. A cell that was never given an item comes back as a
    // null pointer from the table and is turned into an empty text, so the list keeps one entry
    // per row.
    static QStringList ItbiColuna(QTableWidget *t, int coluna)
    {
        QStringList textos;
        for (int r = 0; r < t->rowCount(); ++r)
            textos << (t->item(r, coluna) ? t->item(r, coluna)->text() : QString());
        return textos;
    }
    // Counts the whole table, so the expected 0, 1 and 3 hold only because the fixture starts
    // without any ITBI.
    int QtdItbis() { return Value(QStringLiteral("SELECT COUNT(*) FROM TB_ITBI")).toInt(); }
};

} // namespace

// Exercises the two text functions alone, with no form or database: Nota builds the heading from
// the parties, and ObservacaoComNota puts it in front of the user's text after taking out an
// earlier one.
TEST(ItbiNotaContribuintesTest, TheNoteHeadsTheObservationOnceAndKeepsTheUserText)
{
    // Documents are given as bare digits and the type is one letter: A for acquirer, T for
    // transmitter, C for broker. Only the broker carries an amount.
    const std::vector<TContribuinteItbiLinha> partes = {
        {QStringLiteral("A"), QStringLiteral("11144477735"), QStringLiteral("JOSÉ SANTOS"), std::nullopt},
        {QStringLiteral("T"), QStringLiteral("11222333000181"), QStringLiteral("PADARIA"), std::nullopt},
        {QStringLiteral("C"), QStringLiteral("52998224725"), QStringLiteral("CORRETORA"), 500.0},
    };
    const QString nota = TItbiContribuintesDB::Nota(partes);
    // Eleven digits get the CPF mask and fourteen the CNPJ mask. The lines are joined by CR LF
    // with no break after the last, so the caller adds the one that separates the user's text.
    EXPECT_EQ(nota, QStringLiteral("Outros Adquirentes: 111.444.777-35 - JOSÉ SANTOS\r\n"
                                   "Outros Transmitentes: 11.222.333/0001-81 - PADARIA"));
    const QString primeira = TItbiContribuintesDB::ObservacaoComNota(nota, QStringLiteral("Escritura lavrada."));
    EXPECT_EQ(primeira, nota + QStringLiteral("\r\nEscritura lavrada."));
    // Saved again (the memo hands back bare line feeds): the note replaced, not repeated.
    QString doMemo = primeira;
    // A search for the exact CR LF text would miss the note in this form, and a second copy would
    // be put on top of it.
    doMemo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The result equals the first one to the character, so the line breaks are also back to CR LF.
    EXPECT_EQ(TItbiContribuintesDB::ObservacaoComNota(nota, doMemo), primeira);
    // Parties gone: the note goes with them; nothing typed, nothing left.
    EXPECT_EQ(TItbiContribuintesDB::ObservacaoComNota(QString(), primeira), QStringLiteral("Escritura lavrada."));
    // With no user text the note stands alone, without a trailing line break.
    EXPECT_EQ(TItbiContribuintesDB::ObservacaoComNota(nota, QString()), nota);
    EXPECT_EQ(TItbiContribuintesDB::ObservacaoComNota(QString(), QStringLiteral("Outro texto")), QStringLiteral("Outro texto"));
    // Brokers make no note.
    EXPECT_TRUE(TItbiContribuintesDB::Nota({partes[2]}).isEmpty());
}

// Drives the dependent fields only by changing the lists and codes, with no save: each change must
// at once enable or disable its fields and set their tags.
TEST_F(CadastroItbiFormTest, TheNatureSetsTheFractionAndWhetherATransmitterIsAllowed)
{
    auto form = AbrirItbi();
    ASSERT_TRUE(form);
    form->btNovo->click();
    // A new ITBI starts with both dates equal, the earliest due date a save accepts.
    EXPECT_EQ(form->ed_data_transacao->Date(), form->ed_data_vencimento->Date());
    form->ed_natureza_transacao->setText(QStringLiteral("01"));
    EXPECT_EQ(form->lb_natureza_transacao->text(), QStringLiteral("COMPRA E VENDA"));
    EXPECT_EQ(form->Fracao(), 50);
    EXPECT_TRUE(form->ed_transmitente->isEnabled());
    // The tag follows the enabled state: 1 while a transmitter may be typed, 0 once the nature
    // forbids it.
    EXPECT_EQ(TagDe(form->ed_transmitente), 1);
    // Setting the code is enough to look the taxpayer up and fill the name and the masked document
    // beside it.
    form->ed_transmitente->setText(QStringLiteral("1"));
    EXPECT_EQ(form->lb_transmitente->text(), QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(form->lb_transmitente_cpf_cnpj->text(), QStringLiteral("529.982.247-25"));
    // A nature not found: the whole value, no transmitter.
    form->ed_natureza_transacao->setText(QStringLiteral("77"));
    EXPECT_EQ(form->Fracao(), 100);
    EXPECT_FALSE(form->PermiteTransmitente());
    // The taxpayer 1 typed above is erased and not just greyed out, so a forbidden transmitter
    // cannot stay behind in the disabled field.
    EXPECT_TRUE(form->ed_transmitente->text().isEmpty());
    EXPECT_FALSE(form->ed_transmitente->isEnabled());
    EXPECT_EQ(TagDe(form->ed_transmitente), 0);
    // The other rules: financed value, notary fields, proportion and brokers follow their lists.
    EXPECT_FALSE(form->ed_valor_financiado->isEnabled());
    // Index 2 is one of the financed options; leaving index 0 is what opens the financed value.
    form->ed_financiamento->setCurrentIndex(2);
    EXPECT_TRUE(form->ed_valor_financiado->isEnabled());
    EXPECT_EQ(TagDe(form->ed_valor_financiado), 1);
    // Index 1 is the public instrument, the one that involves a notary; going back to 0 closes the
    // notary fields again.
    form->ed_tipo_instrumento->setCurrentIndex(1);
    EXPECT_TRUE(form->ed_cartorio_notas->isEnabled());
    EXPECT_EQ(TagDe(form->ed_cartorio_notas_uf), 1);
    form->ed_tipo_instrumento->setCurrentIndex(0);
    EXPECT_FALSE(form->ed_cartorio_notas_municipio->isEnabled());
    form->ed_transmitindo_totalidade_imovel->setCurrentIndex(1);
    EXPECT_TRUE(form->ed_proporcao_transmitida->isEnabled());
    form->ed_houve_corretagem->setCurrentIndex(0);
    EXPECT_TRUE(form->bt_corretores->isEnabled());
    form->ed_houve_corretagem->setCurrentIndex(1);
    EXPECT_FALSE(form->bt_corretores->isEnabled());
    // Tab from the brokerage answer leads to the Save button.
    form->ed_houve_corretagem->setFocus();
    QTest::keyClick(form->ed_houve_corretagem, Qt::Key_Tab);
    // Focus may move only once events are processed, so the check polls for up to two seconds
    // instead of looking right after the key.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->btSalvar->hasFocus(); }, 2000));
}

TEST_F(CadastroItbiFormTest, TheSystemLineFollowsValueAndFractionAndCannotBeRemoved)
{
    auto form = AbrirItbi();
    ASSERT_TRUE(form);
    NovoItbi(*form);
    // Asserted and not just expected, because the check on the tax base below indexes the first
    // line.
    ASSERT_EQ(form->gbImpostos->cdsImpostos->rowCount(), 1);
    EXPECT_EQ(ItbiColuna(form->gbImpostos->cdsImpostos, 0), QStringList{QStringLiteral("ITBI")});
    EXPECT_EQ(ItbiColuna(form->gbImpostos->cdsImpostos, 3), QStringList{QStringLiteral("1.000,00")});
    EXPECT_DOUBLE_EQ(form->Calculo().Linhas()[0].BaseCalculo, 50000);
    // A fixed line typed by the user, then the value changes: only the percentage line follows.
    form->gbImpostos->btAdicionar->click();
    // The editing state lasts from the add button to the OK button.
    EXPECT_TRUE(form->EditandoImposto());
    form->gbImpostos->ed_imposto->setText(QStringLiteral("7"));
    // Type V is a fixed amount, so the rate field holds the sum itself: 80 gives 80,00 whatever
    // the transaction value.
    form->gbImpostos->ed_tipo->SetLetra(QStringLiteral("V"));
    form->gbImpostos->ed_aliquota->setText(QStringLiteral("80"));
    form->gbImpostos->btOK->click();
    EXPECT_FALSE(form->EditandoImposto());
    form->ed_valor_transacao->setText(QStringLiteral("200000"));
    // The system line is worked out again as 200.000 x 50% x 2% = 2.000,00, while the fixed line
    // keeps its 80,00.
    EXPECT_EQ(ItbiColuna(form->gbImpostos->cdsImpostos, 3), (QStringList{QStringLiteral("2.000,00"), QStringLiteral("80,00")}));
    // The system line stays, with its message.
    UI->Clear();
    // Any question is answered with yes, so the line can only survive through the rule itself and
    // not through a declined confirmation.
    UI->AnswerQuestion(true);
    form->gbImpostos->cdsImpostos->selectRow(0);
    form->gbImpostos->btRemover->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("O imposto/taxa ITBI não pode ser removido, pois foi adicionado "
                                                         "automaticamente pelo sistema!")});
    EXPECT_EQ(form->gbImpostos->cdsImpostos->rowCount(), 2);
    // Five lines at most when adding.
    for (int32_t receita : {1, 2, 3}) {
        form->gbImpostos->btAdicionar->click();
        form->gbImpostos->ed_imposto->setText(QString::number(receita));
        form->gbImpostos->ed_tipo->SetLetra(QStringLiteral("V"));
        form->gbImpostos->ed_aliquota->setText(QStringLiteral("10"));
        form->gbImpostos->btOK->click();
    }
    // The system line and the 80,00 line plus the three just added reach the limit exactly, which
    // is still accepted.
    EXPECT_EQ(form->gbImpostos->cdsImpostos->rowCount(), 5);
    UI->Clear();
    form->gbImpostos->btAdicionar->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Só é permitido no máximo 5 (cinco) impostos/taxas!!")});
    // The refusal comes at the add button, before editing begins, so no half-open line is left
    // behind.
    EXPECT_FALSE(form->EditandoImposto());
}

TEST_F(CadastroItbiFormTest, WhatASaveStoresFollowsTheFinancingTheInstrumentAndTheShare)
{
    // Each case typed on a new ITBI and saved; the row read back. The notary's data, the share and
    // the financed value are stored only where their list allows them, trimmed; otherwise NULL,
    // even when something was typed before the list changed.
    struct Caso {
        // Appended to each check, so a failure tells which case of the loop it belongs to.
        const char *nome;
        // Index 0 is stored as FINANCIADO 'N' with no type; the others are stored as 'S' with the
        // index itself as the type.
        int financiamento;
        // Typed with a decimal comma, as in the form: "1000,5" must be stored as 1000.50.
        const char *valorFinanciado;
        int instrumento;
        int totalidade; // 0 all of the property, 1 a part
        const char *proporcao;
        // The stored columns in the order of the query below, joined by bars, with a dash for
        // NULL.
        const char *esperado;
    };
    // The first case types a financed value, a notary and a share of 50, then turns all three
    // lists to 0: each of those columns must come back as a dash. The second keeps them all open,
    // and the third closes only the share.
    const Caso casos[] = {
        {"private, whole, no financing", 0, "250000", 0, 0, "50", "N|-|-|0|-|-|-|S|-|M-4455"},
        {"public, a half, financed", 2, "250000", 1, 1, "50", "S|2|250000.00|1|1º TABELIONATO|BA|SALVADOR|N|50.00|M-4455"},
        {"public, whole, SFH", 1, "1000,5", 1, 0, "", "S|1|1000.50|1|1º TABELIONATO|BA|SALVADOR|S|-|M-4455"},
    };
    auto form = AbrirItbi();
    ASSERT_TRUE(form);
    for (const Caso &c : casos) {
        NovoItbi(*form);
        // Everything typed first, then the lists set as the case says.
        form->ed_financiamento->setCurrentIndex(3);
        // Index 3 has just opened this field, so the amount goes in as a user would type it,
        // before the list moves to the case's own option.
        form->ed_valor_financiado->setText(QString::fromUtf8(c.valorFinanciado));
        form->ed_tipo_instrumento->setCurrentIndex(1);
        // The blanks around the name, and the one before the town below, show that the texts are
        // trimmed on their way to the table.
        form->ed_cartorio_notas->setText(QStringLiteral("  1º TABELIONATO  "));
        form->ed_cartorio_notas_uf->setCurrentText(QStringLiteral("BA"));
        form->ed_cartorio_notas_municipio->setText(QStringLiteral(" SALVADOR"));
        form->ed_transmitindo_totalidade_imovel->setCurrentIndex(1);
        form->ed_proporcao_transmitida->setText(QString::fromUtf8(c.proporcao));
        // From here the lists take the case's values with the texts already in place; setting them
        // earlier would not show that leftovers are dropped.
        form->ed_financiamento->setCurrentIndex(c.financiamento);
        form->ed_tipo_instrumento->setCurrentIndex(c.instrumento);
        form->ed_transmitindo_totalidade_imovel->setCurrentIndex(c.totalidade);
        EXPECT_TRUE(Salvar(*form).isEmpty()) << c.nome;
        // The same form serves the next case, so the list is awaited before a new ITBI is started.
        AguardarLista(*form);
        // In SQL a single NULL turns a whole concatenation into NULL, hence the COALESCE around
        // each column that may be empty. The highest ID_ITBI is the row just saved.
        EXPECT_EQ(Value(QStringLiteral(
                            "SELECT FINANCIADO || '|' || COALESCE(CAST(TIPO_FINANCIAMENTO AS VARCHAR(5)), '-') || '|' || "
                            "COALESCE(CAST(VALOR_FINANCIADO AS VARCHAR(20)), '-') || '|' || TIPO_INSTRUMENTO || '|' || "
                            "COALESCE(CARTORIO_NOTAS, '-') || '|' || COALESCE(CARTORIO_NOTAS_UF, '-') || '|' || "
                            "COALESCE(CARTORIO_NOTAS_MUNICIPIO, '-') || '|' || TRANSMITIDA_TOTALIDADE || '|' || "
                            "COALESCE(CAST(PORCAO_TRANSMITIDA AS VARCHAR(20)), '-') || '|' || COALESCE(MATRICULA_CARTORIO, '-') "
                            "FROM TB_ITBI WHERE ID_ITBI = (SELECT MAX(ID_ITBI) FROM TB_ITBI)"))
                      .toString(),
                  QString::fromUtf8(c.esperado))
            << c.nome;
    }
    EXPECT_EQ(QtdItbis(), 3);
}

// Each refusal must produce exactly one message and leave TB_ITBI empty. The form stays open
// between attempts, so each step changes only what is needed to reach the next rule.
TEST_F(CadastroItbiFormTest, AcquirerEqualToTransmitterOrToTheOwnerIsRefusedAndNothingIsWritten)
{
    auto form = AbrirItbi();
    ASSERT_TRUE(form);
    NovoItbi(*form);
    // Replaces the proposed owner with taxpayer 2, who is already the acquirer.
    form->ed_transmitente->setText(QStringLiteral("2"));
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("O adquirente e o transmitente não podem ser iguais!")});
    EXPECT_EQ(QtdItbis(), 0);
    // The property's current owner (taxpayer 1) cannot acquire it.
    form->ed_adquirente->setText(QStringLiteral("1"));
    // The transmitter becomes someone else, otherwise the rule on equal parties would answer
    // before the one on the owner.
    form->ed_transmitente->setText(QStringLiteral("2"));
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("O adquirente não pode ser o proprietário atual do imóvel!")});
    EXPECT_EQ(QtdItbis(), 0);
    // A due date before the transaction.
    form->ed_adquirente->setText(QStringLiteral("2"));
    // Both parties are valid again, so the date is all that is left to refuse.
    form->ed_transmitente->setText(QStringLiteral("1"));
    form->ed_data_vencimento->SetDate(form->ed_data_transacao->Date().addDays(-1));
    EXPECT_EQ(Salvar(*form),
              QStringList{QStringLiteral("A data de vencimento de ser maior ou igual a data de transação do ITBI!")});
    EXPECT_EQ(QtdItbis(), 0);
}

// Goes through the whole cycle: typing, the parties dialog, a first save, reopening for edit and a
// second save. The second save must neither repeat the note nor store the parties again.
TEST_F(CadastroItbiFormTest, AnItbiWithAnExtraAcquirerSavedTwiceCarriesOneNote)
{
    auto form = AbrirItbi();
    ASSERT_TRUE(form);
    NovoItbi(*form);
    // The property's owner is proposed as transmitter.
    EXPECT_EQ(form->ed_transmitente->text(), QStringLiteral("1"));
    EXPECT_EQ(form->lb_imovel_proprietario->text(), QStringLiteral("MARIA DA SILVA"));
    // One more acquirer and one more transmitter, typed in the parties dialog.
    form->ExibirContribuintes = [](TFCadITBIContribuintes &ADialogo) {
        // A reference to the dialog's own list, so what is added here is what the form receives
        // when the dialog is done.
        TContribuintesItbi &partes = ADialogo.Contribuintes();
        partes.Novo();
        if (partes.Tipo() == QLatin1String("A"))
            partes.Salvar({QStringLiteral("F"), QStringLiteral("111.444.777-35"), QStringLiteral("JOSÉ SANTOS"), {}});
        else
            partes.Salvar({QStringLiteral("J"), QStringLiteral("11.222.333/0001-81"), QStringLiteral("PADARIA"), {}});
    };
    form->bt_outros_adquirentes->click();
    form->bt_outros_transmitentes->click();
    EXPECT_EQ(form->bt_outros_adquirentes->text(), QStringLiteral("Outros adquirentes (1)"));
    EXPECT_EQ(form->bt_outros_transmitentes->text(), QStringLiteral("Outros transmitentes (1)"));
    form->ed_observacao->setPlainText(QStringLiteral("Escritura lavrada."));
    Fotografar(*form, QStringLiteral("itbi-insercao"));
    UI->Clear();
    EXPECT_TRUE(Salvar(*form).isEmpty());
    ASSERT_EQ(QtdItbis(), 1);
    const int32_t id = Value(QStringLiteral("SELECT MAX(ID_ITBI) FROM TB_ITBI")).toInt();
    // One row holds the result: the halved base, the 2% tax as the only line, and the proposed
    // owner stored as transmitter. No WHERE is needed because the table was just seen to have one
    // row.
    EXPECT_EQ(Value(QStringLiteral("SELECT STATUS || '|' || BASE_CALCULO || '|' || VALOR_TOTAL_RECEITAS || '|' || REC1_ID || '|' "
                                   "|| REC1_TIPO_RECEITA || '|' || ID_TRANSMITENTE FROM TB_ITBI"))
                  .toString(),
              QStringLiteral("L|50000.00|1000.00|12|ITBI|1"));
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ITBI_CONTRIBUINTES WHERE ID_ITBI = %1 AND TIPO = 'A'").arg(id)).toInt(), 1);

    AguardarLista(*form);
    // Editing starts from the list, so it has to be loaded with the saved row first.
    form->btEditar->click();
    ASSERT_EQ(form->Logica().State(), edit);
    // The count now comes from the stored parties, which shows they were read back for the edit.
    EXPECT_EQ(form->bt_outros_adquirentes->text(), QStringLiteral("Outros adquirentes (1)"));
    EXPECT_TRUE(Salvar(*form).isEmpty());
    const QString observacao = Value(QStringLiteral("SELECT OBSERVACAO FROM TB_ITBI WHERE ID_ITBI = %1").arg(id)).toString();
    EXPECT_EQ(observacao, QStringLiteral("Outros Adquirentes: 111.444.777-35 - JOSÉ SANTOS\r\n"
                                         "Outros Transmitentes: 11.222.333/0001-81 - PADARIA\r\nEscritura lavrada."));
    EXPECT_EQ(observacao.count(QStringLiteral("Outros Adquirentes: ")), 1);
    // One acquirer and one transmitter: a second save that only inserted would leave four rows.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ITBI_CONTRIBUINTES WHERE ID_ITBI = %1").arg(id)).toInt(), 2);
}

// Opens a stored ITBI in view mode through the form manager, inside a real MDI window, and checks
// that no editor takes input and that the stored tax line stays as it was.
TEST_F(CadastroItbiFormTest, AnEmittedItbiOpensReadOnlyAndAValueChangeMovesNoLine)
{
    Executar(QStringLiteral(
        "INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, FINANCIADO, TIPO_INSTRUMENTO, TRANSMITIDA_TOTALIDADE, "
        "HOUVE_CORRETAGEM, ID_IMOVEL, ID_ADQUIRENTE, ID_TRANSMITENTE, NATUREZA_TRANSACAO, ID_CARTORIO, MATRICULA_CARTORIO, "
        "VALOR_TRANSACAO, BASE_CALCULO, REC1_ID, REC1_TIPO_RECEITA, REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_REFERENCIA, "
        "REC1_VALOR, VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, STATUS) VALUES (77, DATE '2024-05-02', DATE '2024-05-31', 'N', 0, "
        "'S', 'N', 2, 2, 1, '01', 1, 'M-1', 100000, 50000, 12, 'ITBI', 'I', 50000, 2, 1000, 1000, 1, 'E')"));
    QMainWindow janela;
    auto *area = new QMdiArea(&janela);
    area->setViewMode(QMdiArea::TabbedView);
    janela.setCentralWidget(area);
    janela.resize(1150, 1000);
    // The manager opens its forms in this area, so it must be set before ShowMDIChild.
    TFormManager::GetInstance()->SetMdiArea(area);
    janela.show();
    auto dao = std::make_shared<TGenericDAO<TEntity>>(true, Connection());
    TFormCadastroEntry entrada;
    entrada.DAO = dao;
    // View mode is combined with the flag that opens the form on its registry panel instead of the
    // list.
    entrada.Modo = TModo(modoVisualizacao | pnlCadastro);
    entrada.Entity = dao->Find(typeid(TItbi), QVariant(77));
    // The cast gives null if nothing was opened or the form is of another class, which the
    // assertion below catches.
    auto *form = qobject_cast<TFCadITBI *>(TFormManager::GetInstance()->ShowMDIChild(QStringLiteral("TFCadITBI"), entrada));
    ASSERT_NE(form, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(form->ed_codigo->text(), QStringLiteral("77"));
    EXPECT_EQ(ItbiColuna(form->gbImpostos->cdsImpostos, 3), QStringList{QStringLiteral("1.000,00")});
    EXPECT_FALSE(form->gbImpostos->isEnabled());
    EXPECT_FALSE(form->gbValores->isEnabled());
    // Asks whether the button would show once the form does, so the answer does not depend on what
    // is on the screen at that moment.
    EXPECT_FALSE(form->gbImpostos->btAdicionar->isVisibleTo(form));
    EXPECT_EQ(form->lb_adquirente->text(), QStringLiteral("PADARIA BOM PÃO LTDA"));
    EXPECT_EQ(EditoresQueAceitamEntrada(form), QStringList());
    // Code can still set the text of a read-only editor. A recalculation would give 300.000 x 50%
    // x 2% = 3.000,00, so the unchanged 1.000,00 proves that none took place.
    form->ed_valor_transacao->setText(QStringLiteral("300000"));
    EXPECT_EQ(ItbiColuna(form->gbImpostos->cdsImpostos, 3), QStringList{QStringLiteral("1.000,00")});
    Fotografar(janela, QStringLiteral("itbi-visualizacao"));
    // Closing a subwindow normally just hides it; with this attribute the close also deletes it
    // and the form inside.
    for (QMdiSubWindow *w : area->subWindowList())
        w->setAttribute(Qt::WA_DeleteOnClose);
    area->closeAllSubWindows();
    QApplication::processEvents();
    // The manager is a single shared instance that outlives this window, so it must not keep a
    // pointer to the area destroyed with it.
    TFormManager::GetInstance()->SetMdiArea(nullptr);
}

TEST_F(CadastroItbiFormTest, ASixthLineIsRefusedOnSaveAndADuplicateCopiesThePartiesButNotTheUserLines)
{
    auto form = AbrirItbi();
    ASSERT_TRUE(form);
    // Five fixed lines typed before nature and value: the system line then makes six.
    form->btNovo->click();
    // None of these five meets the limit when adding, since the system line does not exist until
    // nature and value are known.
    for (int32_t receita : {1, 2, 3, 4, 7}) {
        form->gbImpostos->btAdicionar->click();
        form->gbImpostos->ed_imposto->setText(QString::number(receita));
        form->gbImpostos->ed_tipo->SetLetra(QStringLiteral("V"));
        form->gbImpostos->ed_aliquota->setText(QStringLiteral("10"));
        form->gbImpostos->btOK->click();
    }
    form->ed_natureza_transacao->setText(QStringLiteral("01"));
    form->ed_inscricao->setText(QStringLiteral("1001"));
    form->ed_adquirente->setText(QStringLiteral("2"));
    form->ed_financiamento->setCurrentIndex(0);
    form->ed_tipo_instrumento->setCurrentIndex(0);
    form->ed_transmitindo_totalidade_imovel->setCurrentIndex(0);
    form->ed_houve_corretagem->setCurrentIndex(1);
    form->ed_cartorio->setText(QStringLiteral("1"));
    form->ed_cartorio_matricula->setText(QStringLiteral("M-9"));
    form->ed_valor_transacao->setText(QStringLiteral("100000"));
    // The automatic line is added even above the limit of five, so the save has to count the lines
    // again.
    ASSERT_EQ(form->gbImpostos->cdsImpostos->rowCount(), 6);
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("Só é permitido no máximo 5 (cinco) impostos/taxas!!")});
    EXPECT_EQ(QtdItbis(), 0);

    // A stored ITBI with a broker and a user line, duplicated.
    Executar(QStringLiteral(
        "INSERT INTO TB_ITBI (ID_ITBI, DATA_TRANSACAO, DATA_VENCIMENTO, FINANCIADO, TIPO_FINANCIAMENTO, VALOR_FINANCIADO, "
        "TIPO_INSTRUMENTO, CARTORIO_NOTAS, CARTORIO_NOTAS_UF, CARTORIO_NOTAS_MUNICIPIO, TRANSMITIDA_TOTALIDADE, "
        "PORCAO_TRANSMITIDA, HOUVE_CORRETAGEM, ID_IMOVEL, ID_ADQUIRENTE, ID_TRANSMITENTE, NATUREZA_TRANSACAO, ID_CARTORIO, "
        "MATRICULA_CARTORIO, VALOR_TRANSACAO, BASE_CALCULO, OBSERVACAO, REC1_ID, REC1_TIPO_RECEITA, REC1_TIPO_VALOR, "
        "REC1_BASE_CALCULO, REC1_REFERENCIA, REC1_VALOR, REC2_ID, REC2_TIPO_VALOR, REC2_REFERENCIA, REC2_VALOR, "
        "VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, STATUS) VALUES (40, DATE '2024-05-02', DATE '2024-05-31', 'S', 1, 60000, 1, "
        "'2º TABELIONATO', 'BA', 'SALVADOR', 'N', 50, 'S', 2, 2, 1, '01', 1, 'M-1', 120000, 60000, 'Antiga', 12, 'ITBI', "
        "'I', 60000, 2, 1200, 7, 'V', 80, 80, 1280, 0, 'L')"));
    // The broker's row hangs on ITBI 40, and its amount must reach the copy too.
    Executar(QStringLiteral("INSERT INTO TB_ITBI_CONTRIBUINTES (ID, ID_ITBI, TIPO, CPF_CNPJ, NOME, VALOR_PAGO_CORRETAGEM) "
                            "VALUES (900, 40, 'C', '52998224725', 'CORRETORA', 500)"));
    // The old form, still holding the refused ITBI, is destroyed before another is opened.
    form.reset();
    form = AbrirItbi();
    ASSERT_TRUE(form);
    // Must be set before the click, because it is the new-record action that copies from this
    // ITBI.
    form->id_itbi_para_duplicar = 40;
    form->btNovo->click();
    ASSERT_EQ(form->Logica().State(), insert);
    EXPECT_EQ(form->ed_valor_transacao->Value(), 120000);
    EXPECT_EQ(form->ed_financiamento->currentIndex(), 1);
    EXPECT_EQ(form->ed_cartorio_notas->text(), QStringLiteral("2º TABELIONATO"));
    EXPECT_EQ(form->ed_proporcao_transmitida->Value(), 50);
    // The stored 'Antiga' is left out: the copy starts with an empty observation.
    EXPECT_TRUE(form->ed_observacao->toPlainText().isEmpty());
    EXPECT_EQ(form->bt_corretores->text(), QStringLiteral("Corretores / Corretoras (1)"));
    // Only the system line, computed again.
    EXPECT_EQ(ItbiColuna(form->gbImpostos->cdsImpostos, 3), QStringList{QStringLiteral("1.200,00")});
    EXPECT_TRUE(Salvar(*form).isEmpty());
    // The stored ITBI 40 and its copy; the refused save at the start left nothing.
    EXPECT_EQ(QtdItbis(), 2);
    // Leaving out ITBI 40 makes sure the broker found belongs to the copy, with the amount of 500
    // intact.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_ITBI_CONTRIBUINTES WHERE ID_ITBI <> 40 AND TIPO = 'C' AND "
                                   "VALOR_PAGO_CORRETAGEM = 500"))
                  .toInt(),
              1);
}
