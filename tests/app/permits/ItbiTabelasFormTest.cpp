// The ITBI natures and the registry offices offscreen on copies of the shared fixture: the code a
// new nature is proposed, what the forms store, and each form rendered.

#include "AlvaraTestSupport.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.Editors.h"
#include "UFCadCartorios.h"
#include "UFCadNaturezaITBI.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

class ItbiTabelasFormTest : public AlvaraFixtureTest {
protected:
    // Opens the form under its permission prefix. The result may be null, hence the guard around
    // resize and the ASSERT_TRUE in each caller.
    std::unique_ptr<TFCadNaturezaITBI> AbrirNaturezas()
    {
        auto form = Abrir<TFCadNaturezaITBI, TNaturezaItbi>(QStringLiteral("TAB_NAT_ITBI"));
        if (form)
            form->resize(900, 640);
        return form;
    }
};

// Takes the highest code in use as a number and returns the next as two-digit text: 0 gives "01",
// 9 gives "10". After 99 there is no result, since a third digit would not fit.
TEST(ItbiNaturezaCodigoTest, NextCodeIsZeroFilledAndStopsAt99)
{
    EXPECT_EQ(ProximoCodigoNaturezaITBI(0), QStringLiteral("01"));
    EXPECT_EQ(ProximoCodigoNaturezaITBI(9), QStringLiteral("10"));
    EXPECT_EQ(ProximoCodigoNaturezaITBI(98), QStringLiteral("99"));
    EXPECT_FALSE(ProximoCodigoNaturezaITBI(99));
}

TEST_F(ItbiTabelasFormTest, NewNatureIsProposedTheNextCodeWithItsPresets)
{
    // An empty table makes the first proposal predictable: "01".
    Executar(QStringLiteral("DELETE FROM TB_NATUREZA_ITBI"));
    auto form = AbrirNaturezas();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tabela de Natureza de Transações Imobiliárias - ITBI"));
    form->btNovo->click();
    ASSERT_EQ(form->Logica().State(), insert);
    EXPECT_EQ(form->ed_codigo->text(), QStringLiteral("01"));
    EXPECT_TRUE(form->ed_codigo->isEnabled());
    EXPECT_EQ(form->ed_permitir_transmitente->currentText(), QStringLiteral("S - Sim"));
    EXPECT_EQ(form->ed_fracao_valor_venal->Value(), 100);
    QTest::keyClicks(form->ed_descricao, QStringLiteral("doacao"));
    // Salvar returns the messages the form raised, so an empty list means the record was accepted.
    EXPECT_TRUE(Salvar(*form).isEmpty());
    AguardarLista(*form);
    // Joins the three columns so that one comparison covers them: the description typed in lower
    // case is stored in upper case, and the two presets are stored though nobody touched them.
    EXPECT_EQ(Value(QStringLiteral("SELECT DESCRICAO || '|' || PERMITIR_TRANSMITENTE || '|' || FRACAO_SOBRE_VALOR_VENAL "
                                   "FROM TB_NATUREZA_ITBI WHERE CODIGO = '01'"))
                  .toString(),
              QStringLiteral("DOACAO|S|100.00"));

    // Written straight to the table, leaving 02 to 08 unused. The next proposal is still 10: it
    // follows the highest code and does not fill gaps.
    Executar(QStringLiteral("INSERT INTO TB_NATUREZA_ITBI (CODIGO, DESCRICAO, PERMITIR_TRANSMITENTE, "
                            "FRACAO_SOBRE_VALOR_VENAL) VALUES ('09', 'PERMUTA', 'N', 50)"));
    form->btNovo->click();
    EXPECT_EQ(form->ed_codigo->text(), QStringLiteral("10"));
    // The proposal may be changed before the first save.
    form->ed_codigo->setText(QStringLiteral("05"));
    form->ed_descricao->setText(QStringLiteral("USUCAPIÃO"));
    // Index 1 is the "N" choice, as the stored value below confirms.
    form->ed_permitir_transmitente->setCurrentIndex(1);
    // Typed with a decimal comma, stored as 37.50 and listed as "37,50 %".
    form->ed_fracao_valor_venal->setText(QStringLiteral("37,5"));
    Fotografar(*form, QStringLiteral("natureza-itbi-insercao"));
    EXPECT_TRUE(Salvar(*form).isEmpty());
    AguardarLista(*form);
    EXPECT_EQ(Value(QStringLiteral("SELECT PERMITIR_TRANSMITENTE || '|' || FRACAO_SOBRE_VALOR_VENAL FROM TB_NATUREZA_ITBI "
                                   "WHERE CODIGO = '05'"))
                  .toString(),
              QStringLiteral("N|37.50"));
    // Listed by description, the fraction as a percentage.
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewDESCRICAO")),
              (QStringList{QStringLiteral("DOACAO"), QStringLiteral("PERMUTA"), QStringLiteral("USUCAPIÃO")}));
    // USUCAPIÃO is third in description order. value(2) yields an empty string if the list is
    // shorter, so the test fails there instead of reading out of range.
    EXPECT_EQ(Coluna(*form, QStringLiteral("viewFRACAO_SOBRE_VALOR_VENAL")).value(2), QStringLiteral("37,50 %"));
    Fotografar(*form, QStringLiteral("natureza-itbi-navegacao"));
}

// The code can be changed only while inserting. The second half covers the end of the range, where
// btNovo must refuse to start an insertion.
TEST_F(ItbiTabelasFormTest, NatureCodeIsFixedInEditionAndNoCodeIsLeftAfter99)
{
    auto form = AbrirNaturezas();
    ASSERT_TRUE(form);
    form->btEditar->click();
    ASSERT_EQ(form->Logica().State(), edit);
    EXPECT_FALSE(form->ed_codigo->isEnabled());
    // Focus is checked only when the window is active, because an offscreen run may never activate
    // it.
    EXPECT_TRUE(form->ed_descricao->hasFocus() || !form->isActiveWindow());
    // 150 lies above the upper limit of 100: the save is refused with the range message, and the
    // count below shows that nothing reached the table.
    form->ed_fracao_valor_venal->setText(QStringLiteral("150"));
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("O valor deve estar entre 0,00 e 100,00.")});
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_NATUREZA_ITBI WHERE FRACAO_SOBRE_VALOR_VENAL > 100")).toInt(), 0);
    // Cancelling an edit with changes asks first, so the reply is set before the click.
    UI->AnswerQuestion(true);
    form->btCancelar->click();

    // With 99 taken, no next code exists, whatever lower codes are free.
    Executar(QStringLiteral("INSERT INTO TB_NATUREZA_ITBI (CODIGO, DESCRICAO, PERMITIR_TRANSMITENTE, "
                            "FRACAO_SOBRE_VALOR_VENAL) VALUES ('99', 'OUTRAS', 'S', 100)"));
    UI->Clear();
    form->btNovo->click();
    EXPECT_EQ(UI->Messages(), QStringList{QStringLiteral("Não há mais códigos de natureza disponíveis (máximo 99)!")});
    // The message alone is not enough: the form must also stay out of the insert state.
    EXPECT_NE(form->Logica().State(), insert);
}

TEST_F(ItbiTabelasFormTest, RegistryOfficeNameIsRequiredAndStoredInUpperCase)
{
    auto form = Abrir<TFCadCartorios, TCartorio>(QStringLiteral("TAB_CART"));
    ASSERT_TRUE(form);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tabela de Cartórios"));
    // Counted beforehand because the fixture may already hold offices; the test later expects
    // exactly one more.
    const int antes = Value(QStringLiteral("SELECT COUNT(*) FROM TB_CARTORIO")).toInt();
    form->btNovo->click();
    // Unlike a nature's code, an office's code cannot be typed even during insertion.
    EXPECT_FALSE(form->ed_codigo->isEnabled());
    EXPECT_EQ(form->ed_nome->maxLength(), 100);
    // The refused save leaves the form inserting, so the name is typed into the same record and
    // saved again.
    EXPECT_EQ(Salvar(*form), QStringList{QStringLiteral("Preencha todos os campos obrigatórios!")});
    QTest::keyClicks(form->ed_nome, QStringLiteral("primeiro oficio de registro de imoveis"));
    // The editor itself turns the keys into upper case, before any save.
    EXPECT_EQ(form->ed_nome->text(), QStringLiteral("PRIMEIRO OFICIO DE REGISTRO DE IMOVEIS"));
    Fotografar(*form, QStringLiteral("cartorio-insercao"));
    EXPECT_TRUE(Salvar(*form).isEmpty());
    AguardarLista(*form);
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_CARTORIO WHERE NOME = 'PRIMEIRO OFICIO DE REGISTRO DE IMOVEIS'")).toInt(), 1);
    // One more than at the start, so the refused attempt stored nothing.
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_CARTORIO")).toInt(), antes + 1);
    EXPECT_TRUE(Coluna(*form, QStringLiteral("viewNOME")).contains(QStringLiteral("PRIMEIRO OFICIO DE REGISTRO DE IMOVEIS")));
    Fotografar(*form, QStringLiteral("cartorio-navegacao"));
}
