// The registry forms of banks, agreements, revenues, FEBRABAN segments and value types on copies
// of the shared fixture (bank 1 "001", FEBRABAN agreement 1 of that bank, revenues 1 to 7, the
// seeded segments and value types).

#include "KlvCadastroTest.h"

#include "Tarvik.UI.Exceptions.h"

#include "Entidades.Klv.h"
#include "UFCadBancos.h"
#include "UFCadConvenios.h"
#include "UFCadReceitas.h"
#include "UFCadTIDAMTipo.h"
#include "UFCadTISegmentos.h"
#include "UFCadTIValores.h"
#include "uCollectionFormsRegistrar.h"
#include "uCollectionRegistrar.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using namespace Tarvik;

// Drives the registry forms the way a user would: open a form, press its buttons, type into its
// editors, save, then query the database to see what was stored. The fixture registers the
// collection classes and forms, and its helpers count rows, pick combo entries, select grid rows
// and list the editors marked mandatory. Checks run on both sides of a save, first the state of
// the editors and then the row. Rows put in by plain SQL reach a form only after its grid is
// reloaded, so those steps follow a fixed order: write, reload, wait, select, edit.
class CadastrosArrecadacaoTest : public KlvCadastroTest {
protected:
    // The base set-up runs first; the registration then goes to Preparar as a callable, classes
    // ahead of forms.
    void SetUp() override
    {
        KlvCadastroTest::SetUp();
        Preparar([] {
            RegisterCollectionClasses();
            RegisterCollectionForms();
        });
    }
    int Contar(const QString &sql) { return Value(sql).toInt(); }
    // Looks up the entry's data, not its visible text. An unknown value makes findData return -1,
    // which leaves the combo with no selection instead of failing here.
    static void Escolher(QComboBox *combo, const QString &valor) { combo->setCurrentIndex(combo->findData(valor)); }
    static void SelecionarArrecadacao(TFTarvikUIBaseCadastro &form, const QString &coluna, const QString &texto)
    {
        // The position in the column's list serves as the grid row. indexOf compares whole texts
        // and takes the first match, so "9" does not find "19".
        const int linha = Coluna(form, coluna).indexOf(texto);
        // ASSERT_GE needs a function returning void and leaves only this helper: the failure is
        // recorded, no row is selected and the calling test goes on.
        ASSERT_GE(linha, 0) << texto.toStdString();
        form.grid->SetCurrentRow(linha);
    }
    // The editors marked mandatory, by name.
    static QStringList Obrigatorios(TFCadConvenios &form)
    {
        QStringList nomes;
        // The names come out in the order of this list, and the callers compare against ordered
        // lists. The check digits, the assignor and ed_tipo are included so that a mark appearing
        // on one of them by mistake shows up too.
        for (QWidget *editor : std::initializer_list<QWidget *>{
                 form.ed_febraban_produto, form.ed_febraban_segmento, form.ed_febraban_valor, form.ed_febraban_empresa,
                 form.ed_bacen_agencia, form.ed_bacen_agencia_dv, form.ed_bacen_conta, form.ed_bacen_conta_dv,
                 form.ed_bacen_cedente, form.ed_bacen_cedente_dv, form.ed_bacen_carteira, form.ed_tipo})
            if (TagDe(editor) == 1)
                nomes << editor->objectName();
        return nomes;
    }
};

TEST_F(CadastrosArrecadacaoTest, ANewAgreementIsFebrabanAndAStoredBacenOneReopensOnItsPage)
{
    auto form = Abrir<TFCadConvenios, TConvenio>(QStringLiteral("TAB_CONV"));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewBANCO_CODIGO_NOME")), QStringList{"001 - BANCO DO BRASIL S.A."});
    form->btNovo->click();
    EXPECT_EQ(form->ed_tipo->currentData().toString(), QStringLiteral("FEBRABAN"));
    EXPECT_EQ(form->ed_pix->currentData().toString(), QStringLiteral("N"));
    EXPECT_EQ(form->pc_tipo->currentWidget(), form->FEBRABAN);
    // An exact comparison: it also proves that no BACEN editor is mandatory while the FEBRABAN
    // page is showing.
    EXPECT_EQ(Obrigatorios(*form), (QStringList{"ed_febraban_produto", "ed_febraban_segmento", "ed_febraban_valor",
                                                "ed_febraban_empresa"}));
    form->ed_data->SetDate(QDate(2025, 2, 3));
    form->ed_banco->setText(QStringLiteral("001"));
    // The name is expected straight after setText, with no key press and no change of focus in
    // between.
    EXPECT_EQ(form->lb_banco->text(), QStringLiteral("BANCO DO BRASIL S.A."));
    form->ed_banco_agencia->setText(QStringLiteral("AGÊNCIA CENTRO"));
    form->ed_numero_convenio->setText(QStringLiteral("7654321"));
    // The first entry is the product stored as '8', as the query after saving checks.
    form->ed_febraban_produto->setCurrentIndex(0);
    form->ed_febraban_segmento->setText(QStringLiteral("1"));
    EXPECT_EQ(form->lb_febraban_segmento->text(), QStringLiteral("Prefeituras"));
    form->ed_febraban_valor->setText(QStringLiteral("7"));
    EXPECT_EQ(form->lb_febraban_valor->text(), QStringLiteral("Quantidade de moeda"));
    form->ed_febraban_empresa->setText(QStringLiteral("4321"));
    Fotografar(*form, QStringLiteral("convenio-novo"));
    EXPECT_TRUE(Salvar(*form).isEmpty()) << qPrintable(UI->Messages().join('\n'));
    // The BACEN editors left empty are empty texts.
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_CONVENIO WHERE NUMERO_CONVENIO = '7654321' AND TIPO = 'FEBRABAN' "
                                    "AND PIX = 'N' AND ID_BANCO = 1 AND FEBRABAN_PRODUTO = '8' AND FEBRABAN_SEGMENTO = '1' "
                                    "AND FEBRABAN_VALOR = '7' AND FEBRABAN_EMPRESA = '4321' AND BACEN_AGENCIA = '' "
                                    "AND BACEN_CEDENTE_DV = '' AND DATA = DATE '2025-02-03'")),
              1);
    AguardarLista(*form);

    // A BACEN agreement as another program stored it, its FEBRABAN fields null.
    Executar(QStringLiteral("INSERT INTO TB_CONVENIO (ID_CONVENIO, ID_BANCO, DATA, TIPO, BANCO_AGENCIA, NUMERO_CONVENIO, BACEN_AGENCIA, "
                            "BACEN_CONTA, BACEN_CARTEIRA, PIX) VALUES (9, 1, DATE '2024-05-06', 'BACEN', 'AG 1234', '2345678', "
                            "'1234', '99887', '17', 'S')"));
    // The insert went past the form, so without a reload the grid would have no row 9 to select.
    form->Logica().RecarregarGrid();
    AguardarLista(*form);
    SelecionarArrecadacao(*form, QStringLiteral("viewID_CONVENIO"), QStringLiteral("9"));
    form->btEditar->click();
    EXPECT_EQ(form->pc_tipo->currentWidget(), form->BACEN);
    // Opening the record moves the marks to the BACEN page: the four FEBRABAN ones are gone, while
    // the assignor and both check digits stay optional.
    EXPECT_EQ(Obrigatorios(*form), (QStringList{"ed_bacen_agencia", "ed_bacen_conta", "ed_bacen_carteira"}));
    EXPECT_EQ(form->ed_banco->text(), QStringLiteral("001"));
    EXPECT_EQ(form->ed_bacen_conta->text(), QStringLiteral("99887"));
    Fotografar(*form, QStringLiteral("convenio-bacen"));
    EXPECT_TRUE(Salvar(*form).isEmpty()) << qPrintable(UI->Messages().join('\n'));
    // The FEBRABAN columns went in as null and come back from an unchanged save as empty texts;
    // the BACEN values and PIX survive it.
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_CONVENIO WHERE ID_CONVENIO = 9 AND TIPO = 'BACEN' "
                                    "AND FEBRABAN_PRODUTO = '' AND FEBRABAN_SEGMENTO = '' AND FEBRABAN_VALOR = '' "
                                    "AND FEBRABAN_EMPRESA = '' AND BACEN_CARTEIRA = '17' AND PIX = 'S'")),
              1);
}

TEST_F(CadastrosArrecadacaoTest, ABankCodeIsPaddedToFourDigitsAndARepeatedOneIsRefusedByTheDatabase)
{
    auto form = Abrir<TFCadBancos, TBanco>(QStringLiteral("TAB_BANC"));
    form->btNovo->click();
    // The field needs the focus first, because the padding is expected when Tab leaves it.
    form->ed_codigo->setFocus();
    // Five keys for four places: the fifth is dropped, leaving "1234".
    QTest::keyClicks(form->ed_codigo, QStringLiteral("12345"));
    EXPECT_EQ(form->ed_codigo->text(), QStringLiteral("1234"));
    form->ed_codigo->clear();
    QTest::keyClicks(form->ed_codigo, QStringLiteral("1"));
    QTest::keyClick(form->ed_codigo, Qt::Key_Tab);
    EXPECT_EQ(form->ed_codigo->text(), QStringLiteral("0001"));
    form->ed_descricao->setText(QStringLiteral("BANCO UM"));
    EXPECT_TRUE(Salvar(*form).isEmpty()) << qPrintable(UI->Messages().join('\n'));
    // The fixture's bank "001" is a different text from "0001", so the single row counted is the
    // one just saved.
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_BANCO WHERE CODIGO = '0001' AND DESCRICAO = 'BANCO UM'")), 1);
    AguardarLista(*form);

    // The same code again: the unique key refuses it, nothing is written.
    form->btNovo->click();
    form->ed_codigo->setText(QStringLiteral("1"));
    // setText does not move the focus, so the exit handler is called directly. It turns "1" into
    // "0001", the code already stored.
    form->ed_codigoExit();
    form->ed_descricao->setText(QStringLiteral("BANCO REPETIDO"));
    Salvar(*form);
    // The two counts belong together: the first rules out a second row, the second rules out the
    // stored bank having been overwritten with the new description.
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_BANCO WHERE CODIGO = '0001'")), 1);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TC_BANCO WHERE DESCRICAO = 'BANCO REPETIDO'")), 0);
}

TEST_F(CadastrosArrecadacaoTest, ARevenueStoresItsBudgetDigitsAndANullCeilingWithoutOne)
{
    auto form = Abrir<TFCadReceitas, TReceita>(QStringLiteral("TAB_REC"));
    form->btNovo->click();
    form->ed_codigo_orcamento->setFocus();
    // Typing starts at the cursor, so it is put at the beginning of the field.
    form->ed_codigo_orcamento->setCursorPosition(0);
    QTest::keyClicks(form->ed_codigo_orcamento, QStringLiteral("1112.01.00"));
    EXPECT_EQ(form->ed_codigo_orcamento->text(), QStringLiteral("1112.01.00"));
    form->ed_descricao->setText(QStringLiteral("TAXA DE TESTE"));
    // The rate's display follows the type.
    for (const auto &[tipo, prefixo, sufixo] : {std::tuple{"V", "R$ ", ""}, std::tuple{"I", "", " %"}, std::tuple{"U", "", ""}}) {
        // The loop ends on "U", and that type stays selected for the save, which is why the query
        // expects VALOR_TIPO = 'U'.
        Escolher(form->ed_tipo, QLatin1String(tipo));
        EXPECT_EQ(form->ed_aliquota->Prefixo(), QLatin1String(prefixo)) << tipo;
        EXPECT_EQ(form->ed_aliquota->Sufixo(), QLatin1String(sufixo)) << tipo;
    }
    // The decimal comma is read as such: "10,5" is stored as 10.5.
    form->ed_aliquota->setText(QStringLiteral("10,5"));
    Escolher(form->ed_possui_teto, QStringLiteral("S"));
    EXPECT_TRUE(form->ed_teto->isEnabled());
    EXPECT_EQ(TagDe(form->ed_teto), 1);
    form->ed_teto->setText(QStringLiteral("500"));
    // Going back to "N" must undo all that "S" did: the editor is disabled, loses its mandatory
    // mark and drops the 500 typed into it.
    Escolher(form->ed_possui_teto, QStringLiteral("N"));
    EXPECT_FALSE(form->ed_teto->isEnabled());
    EXPECT_EQ(TagDe(form->ed_teto), 0);
    EXPECT_TRUE(form->ed_teto->text().isEmpty());
    form->ed_convenio->setText(QStringLiteral("1"));
    // Nothing follows "Banco: " for this agreement; the BACEN one at the end of the test shows the
    // label with that part filled.
    EXPECT_EQ(form->lb_convenio->text(), QStringLiteral("Empresa: 1234, Banco: "));
    Fotografar(*form, QStringLiteral("receita-nova"));
    EXPECT_TRUE(Salvar(*form).isEmpty()) << qPrintable(UI->Messages().join('\n'));
    // The dots are only display: 1112.01.00 is stored as 11120100. The ceiling must be null, not
    // zero.
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_RECEITA WHERE CODIGO = '11120100' AND DESCRICAO = 'TAXA DE TESTE' "
                                    "AND VALOR_TIPO = 'U' AND VALOR = 10.5 AND POSSUI_TETO = 'N' AND VALOR_TETO IS NULL "
                                    "AND ID_CONVENIO = 1")),
              1);
    AguardarLista(*form);

    // A stored ceiling dropped: saved null although the editor held a value.
    Executar(QStringLiteral("UPDATE TB_RECEITA SET POSSUI_TETO = 'S', VALOR_TETO = 1000 WHERE ID_RECEITA = 7"));
    form->Logica().RecarregarGrid();
    AguardarLista(*form);
    SelecionarArrecadacao(*form, QStringLiteral("viewID_RECEITA"), QStringLiteral("7"));
    form->btEditar->click();
    // The way back from storage: 11210100 regains its dots, and the ceiling of 1000 appears as
    // "1.000,00".
    EXPECT_EQ(form->ed_codigo_orcamento->text(), QStringLiteral("1121.01.00"));
    EXPECT_TRUE(form->ed_teto->isEnabled());
    EXPECT_EQ(form->ed_teto->text(), QStringLiteral("1.000,00"));
    EXPECT_EQ(form->ed_convenio->text(), QStringLiteral("1"));
    Escolher(form->ed_possui_teto, QStringLiteral("N"));
    EXPECT_TRUE(Salvar(*form).isEmpty()) << qPrintable(UI->Messages().join('\n'));
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM TB_RECEITA WHERE ID_RECEITA = 7 AND POSSUI_TETO = 'N' "
                                    "AND VALOR_TETO IS NULL AND CODIGO = '11210100'")),
              1);

    // The agreement's label by its type.
    TConvenio bacen;
    // The label is built from an agreement that exists only in memory, so this check needs no form
    // and no stored row.
    bacen.Tipo = QStringLiteral("BACEN");
    bacen.NumeroConvenio = QStringLiteral("2345678");
    bacen.BancoAgencia = QStringLiteral("AG 1234");
    EXPECT_EQ(TFCadReceitas::DescricaoConvenio(bacen), QStringLiteral("Nosso Número: 2345678, Banco: AG 1234"));
}

TEST_F(CadastrosArrecadacaoTest, ASegmentsCodeIsTypedOnceAndKeptWhenEditing)
{
    auto valores = Abrir<TFCadTIValores, TValor>();
    // Only the list of the value types is checked; the rest of the test deals with segments.
    EXPECT_EQ(Coluna(*valores, QStringLiteral("viewCODIGO")), (QStringList{"6", "7", "8", "9"}));
    valores.reset();

    auto form = Abrir<TFCadTISegmentos, TSegmento>();
    // value(0) yields an empty text for an empty list, so a missing row fails the comparison
    // instead of reading out of range.
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewDESCRICAO")).value(0), QStringLiteral("Carnês e Assemelhados ou demais Empresas"));
    form->btEditar->click();
    // The code is locked for a stored segment, so the focus goes to the description instead.
    EXPECT_FALSE(form->ed_codigo->isEnabled());
    EXPECT_TRUE(form->ed_descricao->hasFocus());
    // The answer has to be in place before the click, since the question comes up while
    // cancelling.
    UI->AnswerQuestion(true);
    form->btCancelar->click();
    form->btNovo->click();
    EXPECT_TRUE(form->ed_codigo->isEnabled());
    QTest::keyClicks(form->ed_codigo, QStringLiteral("ab"));
    // One character is kept and turned into upper case: "ab" becomes "A".
    EXPECT_EQ(form->ed_codigo->text(), QStringLiteral("A"));
    form->ed_descricao->setText(QStringLiteral("SEGMENTO NOVO"));
    EXPECT_TRUE(Salvar(*form).isEmpty()) << qPrintable(UI->Messages().join('\n'));
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCRICAO FROM TI_SEGMENTOS WHERE CODIGO = 'A'")).toString(), QStringLiteral("SEGMENTO NOVO"));
}

TEST_F(CadastrosArrecadacaoTest, ADamTypesCodeIsOneDigitTypedOnceAndKeptWhenEditing)
{
    auto form = Abrir<TFCadTIDAMTipo, TDamTipo>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tipos de DAM"));
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewCOD_DAM_TIPO")), (QStringList{"1", "2", "3", "4", "5", "6"}));
    // Index 5 is the last of the six types; a shorter list would give an empty text and fail the
    // comparison.
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewDESCRICAO")).value(5), QStringLiteral("HABITE-SE"));
    Fotografar(*form, QStringLiteral("tipos-de-dam"));
    form->btEditar->click();
    EXPECT_FALSE(form->ed_codigo->isEnabled());
    EXPECT_TRUE(form->ed_descricao->hasFocus());
    UI->AnswerQuestion(true);
    form->btCancelar->click();

    form->btNovo->click();
    EXPECT_TRUE(form->ed_codigo->isEnabled());
    EXPECT_EQ(form->ed_codigo->maxLength(), 1);
    EXPECT_EQ(form->ed_descricao->maxLength(), 20);
    form->ed_descricao->setText(QStringLiteral("TAXA NOVA"));
    // A letter cannot be typed; a code that is no digit is refused before anything is stored.
    QTest::keyClicks(form->ed_codigo, QStringLiteral("x"));
    EXPECT_EQ(form->ed_codigo->text(), QString());
    // setText gets past the filter on typed keys, so the letter reaches the check made in
    // FormToObject.
    form->ed_codigo->setText(QStringLiteral("X"));
    try {
        form->FormToObject();
        // Reached only if no exception came. It marks the test as failed but lets it continue.
        ADD_FAILURE() << "a letter was taken as the code";
    } catch (const EcxEditValidationError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Informe um código numérico!"));
    }
    // Still the six seeded types, so the refused code left no row behind.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TI_DAM_TIPO")).toInt(), 6);
    // The field holds one character, so the "X" must go before a digit can be typed.
    form->ed_codigo->clear();
    // The second digit is dropped, leaving 7, which is free because the seeded codes run from 1 to
    // 6.
    QTest::keyClicks(form->ed_codigo, QStringLiteral("78"));
    EXPECT_EQ(form->ed_codigo->text(), QStringLiteral("7"));
    EXPECT_TRUE(Salvar(*form).isEmpty()) << qPrintable(UI->Messages().join('\n'));
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCRICAO FROM TI_DAM_TIPO WHERE COD_DAM_TIPO = 7")).toString(), QStringLiteral("TAXA NOVA"));
}
