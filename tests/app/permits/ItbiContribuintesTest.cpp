// The ITBI parties dialog: its rules without widgets, then the dialog offscreen over the
// scripted user (on a copy of the shared fixture, as the program's dialogs run), rendered.

#include "AlvaraTestSupport.h"

#include "Tarvik.UI.Editors.h"
#include "UEditoresLetras.h"
#include "UFCadITBIContribuintes.h"
#include "UStringUtils.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Valid check digits: a CPF and a CNPJ.
const QString ItbiPartesCpf = QStringLiteral("52998224725");
const QString ItbiPartesCnpj = QStringLiteral("11222333000181");

// Fills the row in member order: type, document, name, amount. Leaving AValor out gives an empty
// amount, which is not the same as 0.0. The tests use it both to seed the dialog and as the
// expected row, so documents are given as bare digits, the form in which the model stores them.
TContribuinteItbiLinha ItbiPartesLinha(const QString &ATipo, const QString &ADoc, const QString &ANome,
                                       std::optional<double> AValor = std::nullopt)
{
    return {ATipo, ADoc, ANome, AValor};
}

} // namespace

// Verificar reports one failure at a time, the first rule broken, as a field plus its message, and
// returns nothing when the data passes. Salvar is then checked for what it normalises before
// storing.
TEST(ItbiContribuintesTest, RequiredChecksInOrderAndBrokerAmountOnlyForBrokers)
{
    using D = TContribuintesItbi::TDados;
    using C = TContribuintesItbi::TCampo;
    TContribuintesItbi adquirentes(QStringLiteral("A"));
    TContribuintesItbi corretores(QStringLiteral("C"));
    // An empty campo means the data must pass; mensagem is then not compared and only labels the
    // assertion.
    struct Caso {
        TContribuintesItbi *modelo;
        D dados;
        std::optional<C> campo;
        const char *mensagem;
    };
    // Each failing row satisfies the rules before the one it breaks, so the table fixes their
    // order: person type, document, name, amount. A document holding only mask characters and a
    // name of two spaces both count as empty. The amount is required for "C" alone, and it is its
    // presence that matters: no value fails, 0.0 passes.
    const Caso casos[] = {
        {&adquirentes, D{"", "", "", {}}, C::TipoPessoa, "Informe se é pessoa Física ou Jurídica!"},
        {&adquirentes, D{"F", "___.___.___-__", "JOSE", {}}, C::Documento, "Informe o CPF/CNPJ!"},
        {&adquirentes, D{"F", ItbiPartesCpf, "  ", {}}, C::Nome, "Informe o nome do adquirente/trnasmitente/corretor!"},
        {&adquirentes, D{"F", ItbiPartesCpf, "JOSE", {}}, std::nullopt, ""},
        {&corretores, D{"J", ItbiPartesCnpj, "IMOBILIARIA", {}}, C::Valor, "Informe o valor pago ao corretor/corretora!"},
        {&corretores, D{"J", ItbiPartesCnpj, "IMOBILIARIA", 0.0}, std::nullopt, ""},
    };
    for (const Caso &c : casos) {
        const auto falha = c.modelo->Verificar(c.dados);
        // Must stop the test on a mismatch, because the block below dereferences both optionals on
        // the strength of this equality.
        ASSERT_EQ(falha.has_value(), c.campo.has_value()) << c.mensagem;
        if (falha) {
            EXPECT_EQ(falha->Campo, *c.campo);
            EXPECT_EQ(falha->Mensagem, QString::fromUtf8(c.mensagem));
        }
    }
    // Novo opens the row that Salvar fills. The document goes in masked as 529.982.247-25 and
    // comes out as 52998224725, and the 300.0 is dropped because this model is of type "A".
    adquirentes.Novo();
    ASSERT_TRUE(adquirentes.Salvar(D{"F", QStringLiteral("529.982.247-25"), QStringLiteral("JOSE"), 300.0}));
    EXPECT_EQ(adquirentes.Linhas(), std::vector{ItbiPartesLinha("A", ItbiPartesCpf, "JOSE")}); // no amount for "A"
    corretores.Novo();
    ASSERT_TRUE(corretores.Salvar(D{"J", ItbiPartesCnpj, QStringLiteral("IMOBILIARIA"), 1500.0}));
    EXPECT_EQ(corretores.Linhas(), std::vector{ItbiPartesLinha("C", ItbiPartesCnpj, "IMOBILIARIA", 1500.0)});
}

TEST(ItbiContribuintesTest, PersonTypeMaskCaptionAndCheckDigits)
{
    EXPECT_EQ(TContribuintesItbi::TipoPessoaDoDocumento(ItbiPartesCpf), QStringLiteral("F"));
    EXPECT_EQ(TContribuintesItbi::TipoPessoaDoDocumento(ItbiPartesCnpj), QStringLiteral("J"));
    // Three digits are neither a CPF (11) nor a CNPJ (14); such a document is classed as "J".
    EXPECT_EQ(TContribuintesItbi::TipoPessoaDoDocumento(QStringLiteral("123")), QStringLiteral("J"));
    EXPECT_EQ(TContribuintesItbi::Mascara("F"), QStringLiteral("!999.999.999-99;1;_"));
    EXPECT_EQ(TContribuintesItbi::Mascara("J"), QStringLiteral("!99.999.999/9999-99;1;_"));
    EXPECT_EQ(TContribuintesItbi::DocumentoFormatado(ItbiPartesCpf), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(TContribuintesItbi::DocumentoFormatado(ItbiPartesCnpj), QStringLiteral("11.222.333/0001-81"));
    // VerificarDigitos returns the error text, so an empty result means the number is accepted.
    // For 529982247 the weighted sums are 295 and 347, which leave 9 and 6 modulo 11 and give the
    // digits 2 and 5; the next line ends in 24 and so fails on the last digit.
    EXPECT_FALSE(TContribuintesItbi::VerificarDigitos("F", QStringLiteral("529.982.247-25")));
    EXPECT_EQ(TContribuintesItbi::VerificarDigitos("F", QStringLiteral("529.982.247-24")), QStringLiteral("CPF inválido!"));
    EXPECT_EQ(TContribuintesItbi::VerificarDigitos("J", QStringLiteral("11.222.333/0001-82")), QStringLiteral("CNPJ inválido!"));
    // A mask with no digits is no check digit error; the missing document is reported by Verificar
    // instead.
    EXPECT_FALSE(TContribuintesItbi::VerificarDigitos("J", QStringLiteral("__.___.___/____-__"))); // nothing typed
    EXPECT_EQ(TContribuintesItbi(QStringLiteral("A")).Titulo(), QStringLiteral("Cadastro de Outros Adquirentes"));
    EXPECT_EQ(TContribuintesItbi(QStringLiteral("T")).Titulo(), QStringLiteral("Cadastro de Outros Transmitentes"));
    EXPECT_EQ(TContribuintesItbi(QStringLiteral("C")).Titulo(), QStringLiteral("Cadastro de Corretores / Corretoras"));
}

class ItbiContribuintesDialogTest : public AlvaraFixtureTest {
protected:
    // Rows go into the model before show(), and the tests then expect the first one already in the
    // editors. The caller owns the dialog, so its model can still be read after the window is
    // closed.
    std::unique_ptr<TFCadITBIContribuintes> Dialogo(const QString &ATipo, const std::vector<TContribuinteItbiLinha> &ALinhas)
    {
        auto d = std::make_unique<TFCadITBIContribuintes>(ATipo);
        for (const auto &l : ALinhas)
            d->Contribuintes().Adicionar(l);
        d->show();
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
};

TEST_F(ItbiContribuintesDialogTest, StoredRowShowsItsPersonTypeAndChangingTheTypeClearsTheDocument)
{
    auto d = Dialogo(QStringLiteral("A"), {ItbiPartesLinha("A", ItbiPartesCpf, "MARIA DA SILVA"),
                                           ItbiPartesLinha("A", ItbiPartesCnpj, "CONSTRUTORA ALFA LTDA")});
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Cadastro de Outros Adquirentes"));
    // Column 3 holds the amount, which only the broker variant shows, so the column and its editor
    // are both hidden here.
    EXPECT_TRUE(d->gridBusca->isColumnHidden(3));
    EXPECT_FALSE(d->ed_valor_corretagem->isVisible());
    // The editors stay disabled while browsing; btEditar or btNovo has to be clicked first.
    EXPECT_FALSE(d->ed_nome->isEnabled());
    EXPECT_EQ(d->ed_tipo_pessoa->Letra(), QStringLiteral("F"));
    EXPECT_EQ(d->lb_cpf_cnpj->text(), QStringLiteral("CPF...:"));
    EXPECT_EQ(d->ed_cpf_cnpj->text(), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(d->gridBusca->item(1, 1)->text(), QStringLiteral("11.222.333/0001-81"));
    Fotografar(*d, QStringLiteral("itbi-contribuintes-adquirentes"));

    // Moving the current cell is enough to load the other row: the letter, the caption and the
    // mask all follow its document.
    d->gridBusca->setCurrentCell(1, 1);
    EXPECT_EQ(d->ed_tipo_pessoa->Letra(), QStringLiteral("J"));
    EXPECT_EQ(d->lb_cpf_cnpj->text(), QStringLiteral("CNPJ..:"));
    EXPECT_EQ(d->ed_cpf_cnpj->text(), QStringLiteral("11.222.333/0001-81"));

    d->gridBusca->setCurrentCell(0, 1);
    d->btEditar->click();
    EXPECT_FALSE(d->btSair->isEnabled());
    EXPECT_TRUE(d->btSalvar->isEnabled());
    // Going from F to J during an edit swaps the caption and discards the CPF, which could not fit
    // the CNPJ mask.
    d->ed_tipo_pessoa->SetLetra(QStringLiteral("J"));
    EXPECT_EQ(d->lb_cpf_cnpj->text(), QStringLiteral("CNPJ..:"));
    // Compares digits only, because the editor's text may still hold the mask's separators and
    // blanks.
    EXPECT_TRUE(TStringUtils::getOnlyNumbers(d->ed_cpf_cnpj->text()).isEmpty());
    d->ed_cpf_cnpj->setText(ItbiPartesCnpj);
    // The reply has to be set before the save, which asks its question during the call.
    UI->AnswerQuestion(true);
    d->btSalvarClick();
    // The edit replaces row 0 in place: the new document is stored as digits and the untouched
    // name survives.
    EXPECT_EQ(d->Contribuintes().Linhas()[0].CpfCnpj, ItbiPartesCnpj);
    EXPECT_EQ(d->Contribuintes().Linhas()[0].Nome, QStringLiteral("MARIA DA SILVA"));
    EXPECT_EQ(UI->Shown().back().Title, QStringLiteral("Confirmação"));
    EXPECT_EQ(UI->Shown().back().Text, QStringLiteral("Salvar os dados?"));
}

TEST_F(ItbiContribuintesDialogTest, ExitKeepsSavedRowsAndDropsTheRowBeingTyped)
{
    auto d = Dialogo(QStringLiteral("C"), {ItbiPartesLinha("C", ItbiPartesCnpj, "IMOBILIARIA BETA", 2500)});
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Cadastro de Corretores / Corretoras"));
    EXPECT_FALSE(d->gridBusca->isColumnHidden(3));
    EXPECT_TRUE(d->ed_valor_corretagem->isVisible());
    EXPECT_EQ(d->gridBusca->item(0, 3)->text(), QStringLiteral("2.500,00"));

    // A new broker, checked field by field before the question.
    d->btNovo->click();
    EXPECT_TRUE(d->ed_tipo_pessoa->isEnabled());
    // The row being typed already takes a line in the grid, before it is saved.
    EXPECT_EQ(d->gridBusca->rowCount(), 2);
    // Empties the record so that the message list compared below holds only what the next attempts
    // produce.
    UI->Clear();
    // Each attempt gets one step further: no type, then no document, then no amount. The check
    // digits are examined only once these fields are filled.
    d->btSalvarClick();
    d->ed_tipo_pessoa->SetLetra(QStringLiteral("F"));
    d->btSalvarClick();
    // The valid CPF with its last digit changed from 5 to 4.
    d->ed_cpf_cnpj->setText(QStringLiteral("52998224724"));
    d->ed_nome->setText(QStringLiteral("JOAO CORRETOR"));
    d->btSalvarClick();
    // Brazilian notation, with a dot for thousands and a comma for decimals: it is stored as
    // 1200.5.
    d->ed_valor_corretagem->setText(QStringLiteral("1.200,50"));
    d->btSalvarClick(); // the check digits fail
    // The exit handler repeats the check and returns false, which accounts for the second "CPF
    // inválido!" in the list.
    EXPECT_FALSE(d->ed_cpf_cnpjExit());
    EXPECT_EQ(UI->Messages(), (QStringList{QStringLiteral("Informe se é pessoa Física ou Jurídica!"),
                                           QStringLiteral("Informe o CPF/CNPJ!"),
                                           QStringLiteral("Informe o valor pago ao corretor/corretora!"),
                                           QStringLiteral("CPF inválido!"), QStringLiteral("CPF inválido!")}));
    EXPECT_EQ(UI->Shown().back().MessageKind, mtError);
    d->ed_cpf_cnpj->setText(ItbiPartesCpf);
    EXPECT_TRUE(d->ed_cpf_cnpjExit());
    UI->AnswerQuestion(true);
    d->btSalvarClick();
    ASSERT_EQ(d->Contribuintes().Linhas().size(), 2u);
    EXPECT_EQ(d->Contribuintes().Linhas()[1], ItbiPartesLinha("C", ItbiPartesCpf, "JOAO CORRETOR", 1200.5));
    Fotografar(*d, QStringLiteral("itbi-contribuintes-corretores"));

    // A third one typed and never saved: Escape asks to cancel; then Escape leaves.
    d->btNovo->click();
    d->ed_tipo_pessoa->SetLetra(QStringLiteral("J"));
    d->ed_cpf_cnpj->setText(ItbiPartesCnpj);
    d->ed_nome->setText(QStringLiteral("NUNCA SALVO"));
    Fotografar(*d, QStringLiteral("itbi-contribuintes-digitando"));
    UI->Clear();
    UI->AnswerQuestion(true);
    // While a row is being typed, Escape cancels the insertion and leaves the dialog open; the
    // typed row disappears and the two saved ones remain. With nothing being typed, the second
    // Escape closes the window.
    QTest::keyClick(d.get(), Qt::Key_Escape);
    ASSERT_FALSE(UI->Shown().empty());
    EXPECT_EQ(UI->Shown().back().Text, QStringLiteral("Cancelar a inserção de dados?"));
    EXPECT_EQ(UI->Shown().back().Default, bYes);
    EXPECT_TRUE(d->btSair->isEnabled());
    EXPECT_EQ(d->gridBusca->rowCount(), 2);
    QTest::keyClick(d.get(), Qt::Key_Escape);
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->Contribuintes().Linhas().size(), 2u);

    // Closed by its close box while a row is typed: that row is not kept either.
    auto t = Dialogo(QStringLiteral("T"), {});
    EXPECT_EQ(t->windowTitle(), QStringLiteral("Cadastro de Outros Transmitentes"));
    t->btNovo->click();
    t->ed_tipo_pessoa->SetLetra(QStringLiteral("F"));
    t->ed_cpf_cnpj->setText(ItbiPartesCpf);
    t->ed_nome->setText(QStringLiteral("PEDRO"));
    // close() takes a different route from the Escape key, yet the unfinished row must not reach
    // the caller, who reads Linhas after the dialog is gone from the screen.
    t->close();
    EXPECT_TRUE(t->Contribuintes().Linhas().empty());
}

TEST_F(ItbiContribuintesDialogTest, DeleteAsksAndShowsTheNextRow)
{
    auto d = Dialogo(QStringLiteral("T"), {ItbiPartesLinha("T", ItbiPartesCpf, "PRIMEIRO"),
                                           ItbiPartesLinha("T", ItbiPartesCnpj, "SEGUNDO")});
    // A "no" must leave both rows in place; the same click is then repeated with a "yes".
    UI->AnswerQuestion(false);
    d->btDeletar->click();
    EXPECT_EQ(d->Contribuintes().Linhas().size(), 2u);
    UI->AnswerQuestion(true);
    d->btDeletar->click();
    ASSERT_EQ(d->Contribuintes().Linhas().size(), 1u);
    // With row 0 deleted, the row that followed it becomes current and the editors are reloaded
    // from it, including the person type.
    EXPECT_EQ(d->ed_nome->text(), QStringLiteral("SEGUNDO"));
    EXPECT_EQ(d->ed_tipo_pessoa->Letra(), QStringLiteral("J"));
    EXPECT_EQ(UI->Shown().back().Text, QStringLiteral("Deseja deletar o registro selecionado?"));
    // Deleting the last row leaves no current one, so the editors must be blank rather than keep
    // the deleted data.
    UI->AnswerQuestion(true);
    d->btDeletar->click();
    EXPECT_TRUE(d->Contribuintes().Linhas().empty());
    EXPECT_TRUE(d->ed_nome->text().isEmpty());
}
