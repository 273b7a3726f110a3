/*
 * Tests the editor kit away from any form: mask conversion, typed text, the mandatory check,
 * validation messages, button handlers and the caret after a click. The free functions
 * EditorPreenchido, LimparEditor and ValidarEditor accept different kinds of widget, and the tests
 * feed them one of each to show what being filled, cleared or valid means for that kind. Amounts
 * and dates are written the Brazilian way, with a decimal comma and the day first.
 */
#include "TestHelpers.h"

#include "Tarvik.UI.Editors.h"
#include "Tarvik.UI.Exceptions.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tarvik;

TEST(Editors, EditMasksBecomeQtInputMasks)
{
    // The digit symbols swap meaning between the two notations: 9 is an optional digit in the
    // source mask and becomes Qt's 0, while 0 is required and becomes Qt's 9. A leading "!" is
    // dropped, the middle field does not reach Qt, and the last field gives the blank character,
    // "_" when it is absent.
    const struct {
        const char *delphi;
        const char *qt;
    } cases[] = {
        {"!99/99/9999;1;_", "00/00/0000;_"},
        {"00000-000;1;_", "99999-999;_"},
        {"(99) 9999-9999;0; ", "(00) 0000-0000; "},
        {"LL-0000;1;_", "AA-9999;_"},
        {">aaa-cc;1;*", ">nnn-xx;*"},
        {"\\A0;1;_", "\\A9;_"}, // an escaped mask character stays a literal
        {"00.000.000/0000-00", "99.999.999/9999-99;_"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MascaraParaQt(QString::fromUtf8(c.delphi)), QString::fromUtf8(c.qt)) << c.delphi;
}

TEST(Editors, AMaskThatKeepsItsLiteralsOutGivesWhatWasTyped)
{
    // The middle field of the mask decides SalvaLiterais: 0 gives false and 1 gives true.
    // TextoSemLiterais drops separators and blanks in both cases, so "1112" under "9999.99.99"
    // comes back as "1112" without the dots that the editor displays.
    const struct {
        const char *mask;
        const char *typed;
        bool keeps;
        const char *value;
    } cases[] = {
        {"9999.99.99;0;_", "11120100", false, "11120100"},
        {"9999.99.99;0;_", "1112", false, "1112"},
        {"(99) 9999-9999;0; ", "7133221100", false, "7133221100"},
        {"00000-000;1;_", "40000000", true, "40000000"},
        {"\\A0;0;_", "7", false, "7"}, // an escaped mask character is a literal
    };
    for (const auto &c : cases) {
        TMaskEdit edit;
        edit.SetEditMask(QString::fromUtf8(c.mask));
        edit.setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(edit.SalvaLiterais(), c.keeps) << c.mask;
        EXPECT_EQ(edit.TextoSemLiterais(), QString::fromUtf8(c.value)) << c.mask;
    }
}

TEST(Editors, UpperCaseEditorsTurnWhatIsTyped)
{
    QLineEdit edit;
    MaiusculasAoDigitar(&edit);
    QTest::keyClicks(&edit, QStringLiteral("rua chile 12"));
    EXPECT_EQ(edit.text(), QStringLiteral("RUA CHILE 12"));
}

TEST(Editors, MandatoryEditorsNeedWhatTheirKindHolds)
{
    TDateEdit data;
    TMaskEdit cep;
    cep.SetEditMask(QStringLiteral("00000-000;1;_"));
    TMaskEdit documento;
    documento.SetRegExpr(QStringLiteral("[A-Z ]*"));
    TCheckListBox lista;
    QComboBox combo;
    combo.addItems({"A", "B"});
    // Adding items to an empty combo box selects the first one, so the choice must be removed
    // again for the case that expects none.
    combo.setCurrentIndex(-1);
    TRadioGroup radio;
    radio.SetItems({"Sim", "Não"});
    QPlainTextEdit memo;

    // The cases run in order and share their editors, so each starts from what the previous one
    // left. The check list must be tested without items before the next case adds "Escritura", and
    // that item is used again after the loop.
    const struct {
        const char *name;
        std::function<void()> set;
        QWidget *editor;
        bool filled;
        bool keepColors;
    } cases[] = {
        {"date that exists", [&] { data.setText("29/02/2024"); }, &data, true, false},
        {"31 February", [&] { data.setText("31/02/2024"); }, &data, false, true},
        {"empty date", [&] { data.clear(); }, &data, false, false},
        {"mask with only its placeholders", [&] { cep.clear(); }, &cep, false, false},
        {"mask with a digit", [&] { cep.setText("4"); }, &cep, true, false},
        {"regular expression, blanks", [&] { documento.setText("   "); }, &documento, false, false},
        {"regular expression, text", [&] { documento.setText("AB"); }, &documento, true, false},
        {"check list without items", [] {}, &lista, false, false},
        {"check list with items, none checked", [&] { lista.AddItem("Escritura"); }, &lista, true, false},
        {"combo without a choice", [] {}, &combo, false, false},
        {"combo with a choice", [&] { combo.setCurrentIndex(1); }, &combo, true, false},
        {"radio group without a choice", [] {}, &radio, false, false},
        {"radio group with a choice", [&] { radio.SetItemIndex(0); }, &radio, true, false},
        {"memo with blanks", [&] { memo.setPlainText(" \n "); }, &memo, false, false},
    };
    for (const auto &c : cases) {
        c.set();
        // The flag starts as the opposite of what is expected, so the check passes only if
        // EditorPreenchido writes it for every kind of editor.
        bool keep = !c.keepColors;
        EXPECT_EQ(EditorPreenchido(c.editor, &keep), c.filled) << c.name;
        EXPECT_EQ(keep, c.keepColors) << c.name;
    }
    radio.SetItemIndex(-1);
    EXPECT_EQ(radio.ItemIndex(), -1);
    lista.item(0)->setCheckState(Qt::Checked);
    // Clearing a check list removes the check marks and not the items, so "Escritura" is still
    // counted afterwards.
    LimparEditor(&lista);
    EXPECT_TRUE(lista.CheckedItems().isEmpty());
    EXPECT_EQ(lista.count(), 1);
    LimparEditor(&data);
    EXPECT_FALSE(data.Date().isValid());
    data.SetDate(QDate(2024, 3, 8));
    EXPECT_EQ(data.Date(), QDate(2024, 3, 8));
}

TEST(Editors, TheKitBoundsLengthsAndAmountsWithItsOwnMessages)
{
    TCurrencyEdit valor;
    valor.SetBounds(0, 1000);
    int proprias = 0;
    // The handler only counts its calls, which shows whether validation reached it whatever the
    // result of the bounds check.
    valor.SetOnValidate([&](TCurrencyEdit &) { ++proprias; });
    valor.setText("1500");
    EXPECT_EQ(messageOf<EcxEditValidationError>([&] { ValidarEditor(&valor); }), "O valor deve estar entre 0,00 e 1.000,00.");
    EXPECT_EQ(proprias, 1); // the form's own check still ran
    valor.SetValue(999.5);
    EXPECT_EQ(valor.text(), "999,50");
    EXPECT_NO_THROW(ValidarEditor(&valor));
    EXPECT_EQ(proprias, 2);
    valor.setText("-0,01");
    EXPECT_THROW(ValidarEditor(&valor), EcxEditValidationError);
    // Equal bounds of 0 switch the limit off instead of allowing only zero, so an amount over a
    // million now passes.
    valor.SetBounds(0, 0); // no bounds
    valor.setText("1.234.567,89");
    EXPECT_DOUBLE_EQ(valor.Value(), 1234567.89);
    EXPECT_NO_THROW(ValidarEditor(&valor));

    QPlainTextEdit memo;
    // The limit is inclusive: six characters are refused with a limit of 5, and five are accepted.
    memo.setProperty("MaxLength", 5);
    memo.setPlainText("123456");
    EXPECT_EQ(messageOf<EcxEditValidationError>([&] { ValidarEditor(&memo); }),
              "O conteúdo desse campo não pode ter o seu tamanho maior que 5.");
    memo.setPlainText("12345");
    EXPECT_NO_THROW(ValidarEditor(&memo));
}

TEST(Editors, AButtonEditRunsItsHandler)
{
    TButtonEdit edit;
    EXPECT_FALSE(edit.HasButtonHandler());
    edit.ClickButton(); // nothing
    QList<int> clicks;
    edit.SetOnButtonClick([&](int index) { clicks << index; });
    edit.ClickButton(0);
    // Guards the call to first(), which must not be made on an empty list. Clicking through code
    // and triggering the action must both reach the handler with index 0, hence the two zeros
    // expected.
    ASSERT_FALSE(edit.actions().isEmpty());
    edit.actions().first()->trigger();
    EXPECT_EQ(clicks, (QList<int>{0, 0}));
}

TEST(Editors, AClickIntoAnEmptyMaskedEditorStartsAtItsFirstBlank)
{
    TMaskEdit cnpj;
    cnpj.SetEditMask(QStringLiteral("!99.999.999/9999-99;1;_"));
    cnpj.resize(200, 24);
    cnpj.show();
    // The mouse events need a window that is really on screen. The click at x = 150 falls far to
    // the right of the first blank, so a caret at 0 shows that the editor moved it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&cnpj));
    QTest::mouseClick(&cnpj, Qt::LeftButton, {}, QPoint(150, 12));
    EXPECT_EQ(cnpj.cursorPosition(), 0);
    // Only the fourteen digits are typed; the mask steps over its separators and yields
    // 11.222.333/0001-81.
    QTest::keyClicks(&cnpj, QStringLiteral("11222333000181"));
    EXPECT_EQ(cnpj.text(), QStringLiteral("11.222.333/0001-81"));
    // Holding digits, the click goes where the mouse fell.
    QTest::mouseClick(&cnpj, Qt::LeftButton, {}, QPoint(3, 12));
    EXPECT_LT(cnpj.cursorPosition(), 2);
}
