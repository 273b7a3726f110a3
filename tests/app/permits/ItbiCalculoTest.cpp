// The ITBI's tax lines without widgets: a table of cases on plain revenues, parameters and UFM
// values, then the same calculation over the revenue and parameter services of a copy of the
// shared fixture.

#include "AlvaraTestSupport.h"

#include "Entidades.Klv.h"
#include "UItbiCalculo.h"
#include "UMensagemUsuario.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

// Builds a revenue from the few fields the calculation tests vary. The code pads the id to four
// digits, so id 9 becomes "11110009". APossuiTeto and ATeto are separate on purpose: a revenue can
// be marked "S" without having a ceiling amount, a case of its own in the table below.
std::shared_ptr<TReceita> ItbiCalcReceita(int32_t AId, const QString &ATipo, double AValor, const QString &APossuiTeto = "N",
                                          std::optional<double> ATeto = std::nullopt)
{
    auto r = std::make_shared<TReceita>();
    r->IdReceita = AId;
    r->Codigo = QStringLiteral("1111%1").arg(AId, 4, 10, QLatin1Char('0'));
    r->Descricao = QStringLiteral("RECEITA %1").arg(AId);
    r->ValorTipo = ATipo;
    r->Valor = AValor;
    r->PossuiTeto = APossuiTeto;
    r->ValorTeto = ATeto;
    return r;
}

// Plain values: revenues by id, the ITBI revenue of the parameters, UFM values from their dates.
class ItbiCalcValores : public IAlvaraConsultas {
public:
    // Tests add, replace and erase entries here even after the calculation was created.
    std::map<int32_t, std::shared_ptr<TReceita>> Receitas;
    // Empty until a test sets it, which stands for parameters without an ITBI revenue.
    std::optional<int32_t> IdReceitaItbi;
    // Each value applies from its date on. The map keeps the dates in ascending order, and
    // ValorUfm needs that.
    std::map<QDate, double> Ufm;

    std::shared_ptr<TReceita> Receita(int32_t AId) override
    {
        // An unknown id gives null, which is how a deleted revenue appears to the calculation.
        const auto it = Receitas.find(AId);
        return it == Receitas.end() ? nullptr : it->second;
    }
    std::shared_ptr<TParametro> Parametros() override
    {
        // A fresh object on each call, so a change to IdReceitaItbi counts from the next call on.
        auto p = std::make_shared<TParametro>();
        p->IdReceitaItbi = IdReceitaItbi;
        return p;
    }
    double ValorUfm(const QDate &AData) override
    {
        // Goes through the dates in order and keeps the last one that is not after AData. With 4.5
        // from 1 January and 9 from 1 April, 10 March gives 4.5; a date before the first entry
        // gives 0.
        double valor = 0;
        for (const auto &[data, v] : Ufm)
            if (data <= AData)
                valor = v;
        return valor;
    }
};

// A calculation together with the values it reads. Valores has to be declared before Calculo,
// which is initialised from it; both share the object, so later changes to Valores reach the
// calculation.
struct ItbiCalcCena {
    std::shared_ptr<ItbiCalcValores> Valores = std::make_shared<ItbiCalcValores>();
    TItbiCalculo Calculo{Valores};

    ItbiCalcCena()
    {
        // The starting point is a new record with nature and value marked as given, so a test
        // switches off only what it is about. The date lies between the two UFM dates used in the
        // table of cases.
        Calculo.Inserindo = true;
        Calculo.NaturezaInformada = true;
        Calculo.ValorInformado = true;
        Calculo.DataTransacao = QDate(2026, 3, 10);
    }
};

} // namespace

// Runs the system's own ITBI line through each value type and through the ways a ceiling can
// apply. Each case also stores the line in a record, because the record's base follows a different
// rule from the line's.
TEST(ItbiCalculoTest, SystemLineByValueTypeCeilingAndUfm)
{
    // base and valor belong to the line, while baseRecord is what the record stores as its base:
    // the share of the transaction before any ceiling.
    struct Caso {
        const char *nome;
        std::shared_ptr<TReceita> receita;
        double valorTransacao, fracao;
        std::map<QDate, double> ufm;
        double base, valor, baseRecord;
        const char *baseTexto, *referenciaTexto;
    };
    const QDate antes(2026, 1, 1), depois(2026, 4, 1);
    // Half of 100000 is a base of 50000, and 2 % of it is 1000. A ceiling of 30000 cuts the line
    // to 600 but leaves the record's base at 50000; one of 80000, or one without an amount,
    // changes nothing. A fixed value and a UFM line show no base: the UFM line is 10 times the
    // value in force, so 10 x 4.5 = 45, or 0 when no value applies yet.
    const Caso casos[] = {
        {"percentage without ceiling", ItbiCalcReceita(9, "I", 2), 100000, 50, {}, 50000, 1000, 50000, "R$ 50.000,00", "2,00 %"},
        {"percentage capped", ItbiCalcReceita(9, "I", 2, "S", 30000), 100000, 50, {}, 30000, 600, 50000, "R$ 30.000,00", "2,00 %"},
        {"ceiling above the base", ItbiCalcReceita(9, "I", 2, "S", 80000), 100000, 50, {}, 50000, 1000, 50000, "R$ 50.000,00", "2,00 %"},
        {"ceiling marked without amount", ItbiCalcReceita(9, "I", 2, "S"), 100000, 50, {}, 50000, 1000, 50000, "R$ 50.000,00", "2,00 %"},
        {"fixed value", ItbiCalcReceita(9, "V", 150), 100000, 50, {}, 0, 150, 50000, "------", "------"},
        {"UFM on the date", ItbiCalcReceita(9, "U", 10), 100000, 100, {{antes, 4.5}, {depois, 9}}, 0, 45, 100000, "------", "10,00"},
        {"no UFM yet", ItbiCalcReceita(9, "U", 10), 100000, 100, {{depois, 9}}, 0, 0, 100000, "------", "10,00"},
    };
    for (const Caso &c : casos) {
        ItbiCalcCena cena;
        cena.Valores->Receitas[9] = c.receita;
        cena.Valores->IdReceitaItbi = 9;
        cena.Valores->Ufm = c.ufm;
        cena.Calculo.ValorTransacao = c.valorTransacao;
        cena.Calculo.Fracao = c.fracao;
        ASSERT_TRUE(cena.Calculo.CalcularImpostoITBI()) << c.nome;
        // Asserted before front(), which must not be called on an empty list.
        ASSERT_EQ(cena.Calculo.Linhas().size(), 1u) << c.nome;
        const TLinhaReceita &l = cena.Calculo.Linhas().front();
        EXPECT_EQ(l.TipoImposto, QStringLiteral("ITBI")) << c.nome;
        EXPECT_DOUBLE_EQ(l.BaseCalculo, c.base) << c.nome;
        EXPECT_DOUBLE_EQ(l.Valor, c.valor) << c.nome;
        EXPECT_EQ(l.BaseCalculoDescricao, QString::fromUtf8(c.baseTexto)) << c.nome;
        EXPECT_EQ(l.ReferenciaDescricao, QString::fromUtf8(c.referenciaTexto)) << c.nome;
        TItbi itbi;
        cena.Calculo.GravarImpostos(itbi);
        // The -1 matches none of the expected amounts, so a field left unset fails even in the
        // cases where 0 is expected.
        EXPECT_DOUBLE_EQ(itbi.BaseCalculo.value_or(-1), c.baseRecord) << c.nome;
        EXPECT_DOUBLE_EQ(itbi.Rec1Valor.value_or(-1), c.valor) << c.nome;
        EXPECT_DOUBLE_EQ(itbi.ValorTotalReceitas.value_or(-1), c.valor) << c.nome;
    }
}

// Two ways of having no ITBI revenue: none named in the parameters, and one named whose id is not
// found. Both return false and add no line.
TEST(ItbiCalculoTest, WithoutItbiRevenueNothingChanges)
{
    ItbiCalcCena cena;
    cena.Calculo.ValorTransacao = 1000;
    EXPECT_FALSE(cena.Calculo.CalcularImpostoITBI());
    cena.Valores->IdReceitaItbi = 99; // named but deleted
    EXPECT_FALSE(cena.Calculo.CalcularImpostoITBI());
    EXPECT_TRUE(cena.Calculo.Linhas().empty());
}

// A percentage needs a base, so it is refused until nature and value are given. The refusal names
// the field at fault as well as carrying the message.
TEST(ItbiCalculoTest, UserLinesRefuseAPercentageWithoutNatureOrValue)
{
    ItbiCalcCena cena;
    cena.Valores->Receitas[6] = ItbiCalcReceita(6, "I", 3);
    struct Caso {
        bool natureza, valor;
        ERecusaImposto::TCampo campo;
        const char *texto;
    };
    // In the second case both are missing, and the nature is the one reported: it is checked
    // before the value.
    const Caso casos[] = {
        {false, true, ERecusaImposto::TCampo::Natureza, "Informe a natureza da transação!"},
        {false, false, ERecusaImposto::TCampo::Natureza, "Informe a natureza da transação!"},
        {true, false, ERecusaImposto::TCampo::ValorTransacao, "Informe o valor da transação!"},
    };
    for (const Caso &c : casos) {
        cena.Calculo.NaturezaInformada = c.natureza;
        cena.Calculo.ValorInformado = c.valor;
        try {
            // This call must throw. Reaching the next line means that the percentage was accepted.
            cena.Calculo.CalcularImposto(6, "I", 3);
            ADD_FAILURE() << c.texto;
        } catch (const ERecusaImposto &e) {
            EXPECT_EQ(e.Campo(), c.campo) << c.texto;
            EXPECT_EQ(e.Mensagem(), (TMensagem{TTipoMensagem::Informacao, QString::fromUtf8(c.texto)}));
        }
    }
    // Checked after all three refusals: none of them may leave a half-made line behind.
    EXPECT_TRUE(cena.Calculo.Linhas().empty());
    // A fixed value or a UFM line needs neither.
    cena.Calculo.NaturezaInformada = false;
    cena.Calculo.ValorInformado = false;
    // Revenue 6 is registered as a percentage, yet the type passed in decides, so a fixed value of
    // 25 is accepted with both flags off.
    cena.Calculo.CalcularImposto(6, "V", 25);
    EXPECT_DOUBLE_EQ(cena.Calculo.Linhas().front().Valor, 25);
}

// Shows what survives a recalculation. The user's lines keep their typed rate and their order but
// not the ceiling, whereas the system line goes back to the rate and ceiling of its revenue.
TEST(ItbiCalculoTest, UserPercentageLineKeepsItsCeilingUntilTheNextRecalculation)
{
    ItbiCalcCena cena;
    cena.Valores->Receitas[9] = ItbiCalcReceita(9, "I", 2, "S", 30000);
    cena.Valores->Receitas[6] = ItbiCalcReceita(6, "I", 1, "S", 20000);
    cena.Valores->Receitas[7] = ItbiCalcReceita(7, "V", 80);
    cena.Valores->IdReceitaItbi = 9;
    cena.Calculo.ValorTransacao = 100000;
    cena.Calculo.Fracao = 50;
    cena.Calculo.CalcularImposto(7, "V", 80);
    cena.Calculo.CalcularImposto(6, "I", 1.5); // the rate typed, the revenue's ceiling
    // The base of 50000 is cut to the ceiling of 20000, and the typed 1.5 % of that is 300. The
    // line has index 1 because the fixed value was added before it.
    EXPECT_DOUBLE_EQ(cena.Calculo.Linhas()[1].BaseCalculo, 20000);
    EXPECT_DOUBLE_EQ(cena.Calculo.Linhas()[1].Valor, 300);

    cena.Calculo.AtualizarCalculo();
    const auto &linhas = cena.Calculo.Linhas();
    // The recalculation put the ITBI line in front of the two the user had added.
    ASSERT_EQ(linhas.size(), 3u);
    // The system line comes first and gets its ceiling back; the user's percentage line loses its.
    EXPECT_EQ(linhas[0].IdReceita, 9);
    EXPECT_EQ(linhas[0].Ordem, 1);
    EXPECT_DOUBLE_EQ(linhas[0].BaseCalculo, 30000);
    // The ceiling of 30000 applies to the system line, and 2 % of it is 600.
    EXPECT_DOUBLE_EQ(linhas[0].Valor, 600);
    EXPECT_EQ(linhas[1].IdReceita, 7);
    EXPECT_DOUBLE_EQ(linhas[1].Valor, 80);
    EXPECT_DOUBLE_EQ(linhas[2].BaseCalculo, 50000);
    // Now on the full base of 50000, still at the typed 1.5 % and not at the revenue's own 1 %:
    // 750.
    EXPECT_DOUBLE_EQ(linhas[2].Valor, 750);
    // A user's line shows its base without the "R$" that the system line has.
    EXPECT_EQ(linhas[2].BaseCalculoDescricao, QStringLiteral("50.000,00"));
    EXPECT_EQ(linhas[2].ReferenciaDescricao, QStringLiteral("1,50 %"));
    // 600 + 80 + 750.
    EXPECT_DOUBLE_EQ(cena.Calculo.Total(), 1430);

    // A rate typed for the system line lasts until the next recalculation.
    cena.Calculo.CalcularImposto(9, "I", 5);
    // 5 % of the capped 30000 is 1500. The existing ITBI line was replaced in its place, keeping
    // its type and position, instead of a second one being added.
    EXPECT_DOUBLE_EQ(cena.Calculo.Linhas()[0].Valor, 1500);
    EXPECT_EQ(cena.Calculo.Linhas()[0].TipoImposto, QStringLiteral("ITBI"));
    cena.Calculo.AtualizarCalculo();
    // Back to the revenue's 2 %, so 600 again.
    EXPECT_DOUBLE_EQ(cena.Calculo.Linhas()[0].Valor, 600);
}

TEST(ItbiCalculoTest, RecalculationOnlyWhileLaunchedOrInserting)
{
    // An issued or cancelled record keeps its amounts even when the transaction value changes. A
    // new record has no status yet, and there it is Inserindo that allows the recalculation.
    for (const auto &[status, inserindo, recalcula] :
         {std::tuple{"L", false, true}, std::tuple{"E", false, false}, std::tuple{"C", false, false}, std::tuple{"", true, true}}) {
        ItbiCalcCena cena;
        cena.Valores->Receitas[6] = ItbiCalcReceita(6, "I", 2);
        cena.Calculo.ValorTransacao = 1000;
        // The line is calculated on 1000 while the scene is still inserting: 2 % is 20. Fracao is
        // not set, and its default counts as the whole value.
        cena.Calculo.CalcularImposto(6, "I", 2);
        cena.Calculo.Inserindo = inserindo;
        cena.Calculo.Status = QString::fromLatin1(status);
        // With the new value a recalculated line gives 100. One that is left alone keeps its 20.
        cena.Calculo.ValorTransacao = 5000;
        cena.Calculo.AtualizarCalculo();
        EXPECT_DOUBLE_EQ(cena.Calculo.Linhas().front().Valor, recalcula ? 100 : 20) << status;
    }
    // Without nature or without a positive value the system line is not added.
    for (const auto &[natureza, valor] : {std::pair{false, 1000.0}, std::pair{true, 0.0}}) {
        ItbiCalcCena cena;
        cena.Valores->Receitas[9] = ItbiCalcReceita(9, "I", 2);
        cena.Valores->IdReceitaItbi = 9;
        cena.Calculo.NaturezaInformada = natureza;
        cena.Calculo.ValorTransacao = valor;
        cena.Calculo.AtualizarCalculo();
        EXPECT_TRUE(cena.Calculo.Linhas().empty());
    }
}

// Brings the list to six lines, one more than a record has room for, and checks that storing is
// refused as a whole. It then removes one, stores the remaining five and reads them back with one
// revenue deleted.
TEST(ItbiCalculoTest, SystemLineStaysAndSixLinesAreNotStored)
{
    ItbiCalcCena cena;
    cena.Valores->Receitas[9] = ItbiCalcReceita(9, "I", 2);
    cena.Valores->IdReceitaItbi = 9;
    for (int32_t id = 1; id <= 5; ++id)
        cena.Valores->Receitas[id] = ItbiCalcReceita(id, "V", 10);
    cena.Calculo.ValorTransacao = 1000;
    // Returns the message of a refusal, or an empty string when the action went through, so both
    // outcomes can be checked with one comparison.
    const auto recusa = [](const std::function<void()> &AAcao) {
        try {
            AAcao();
        } catch (const ERecusa &e) {
            return e.Message();
        }
        return QString();
    };
    const QString maximo = QStringLiteral("Só é permitido no máximo 5 (cinco) impostos/taxas!!");
    for (int32_t id = 1; id <= 5; ++id) {
        // The limit is checked before each addition: it passes with zero to four lines and refuses
        // once there are five.
        ASSERT_EQ(recusa([&] { cena.Calculo.VerificarLimite(); }), QString());
        cena.Calculo.CalcularImposto(id, "V", 10);
    }
    EXPECT_EQ(recusa([&] { cena.Calculo.VerificarLimite(); }), maximo);
    cena.Calculo.AtualizarCalculo(); // the system line comes in without the limit
    ASSERT_EQ(cena.Calculo.Linhas().size(), 6u);
    TItbi itbi;
    // A recognisable value put in beforehand. It is still 1 after the refused call, and Rec1Id is
    // still empty, which shows that nothing was written before the refusal.
    itbi.ValorTotalReceitas = 1;
    EXPECT_EQ(recusa([&] { cena.Calculo.GravarImpostos(itbi); }), maximo);
    EXPECT_EQ(itbi.ValorTotalReceitas, 1);
    EXPECT_FALSE(itbi.Rec1Id);

    // Index 0 is the system line, and the message quotes its description. The list must still have
    // six lines afterwards.
    EXPECT_EQ(recusa([&] { cena.Calculo.Remover(0); }),
              QStringLiteral("O imposto/taxa RECEITA 9 não pode ser removido, pois foi adicionado automaticamente pelo sistema!"));
    ASSERT_EQ(cena.Calculo.Linhas().size(), 6u);
    // The order is 9, 1, 2, 3, 4, 5, so index 5 removes revenue 5 and leaves as many lines as
    // there are slots.
    cena.Calculo.Remover(5);
    cena.Calculo.GravarImpostos(itbi);
    EXPECT_EQ(itbi.Rec1Id, 9);
    EXPECT_EQ(itbi.Rec1TipoReceita, QStringLiteral("ITBI"));
    // The system line takes the first slot, which puts revenue 4 in the fifth.
    EXPECT_EQ(itbi.Rec5Id, 4);
    // 2 % of 1000 is 20, plus four fixed values of 10.
    EXPECT_DOUBLE_EQ(*itbi.ValorTotalReceitas, 60);

    // Read back: the stored lines as they were, a deleted revenue's slot skipped.
    cena.Valores->Receitas.erase(2);
    TItbiCalculo lido(cena.Valores);
    lido.CarregarImpostos(itbi);
    // The slots hold 9, 1, 2, 3 and 4. Revenue 2 can no longer be found, so the other four move
    // together and revenue 3 lands at index 2.
    ASSERT_EQ(lido.Linhas().size(), 4u);
    EXPECT_EQ(lido.Linhas()[0].TipoImposto, QStringLiteral("ITBI"));
    EXPECT_EQ(lido.Linhas()[1].IdReceita, 1);
    EXPECT_EQ(lido.Linhas()[2].IdReceita, 3);
}

// Compares with EXPECT_EQ and not with a tolerance, because the amounts have to be the very cents
// shown on the screen, in the line, in the total and in the record.
TEST(ItbiCalculoTest, BaseAndLinesAreCutToTheCentWhereCalculatedAndStoredAsShown)
{
    ItbiCalcCena cena;
    cena.Valores->Receitas[6] = ItbiCalcReceita(6, "I", 1);
    cena.Calculo.ValorTransacao = 1012.5; // 1 % is 10,125
    cena.Calculo.Fracao = 100;
    cena.Calculo.CalcularImposto(6, "I", 1);
    // 10.125 is cut to 10.12, where rounding up the half cent would give 10.13.
    EXPECT_EQ(cena.Calculo.Linhas().front().Valor, 10.12);
    EXPECT_EQ(cena.Calculo.Total(), 10.12);
    TItbi itbi;
    cena.Calculo.GravarImpostos(itbi);
    EXPECT_EQ(*itbi.Rec1Valor, 10.12);
    EXPECT_EQ(*itbi.ValorTotalReceitas, 10.12);
    cena.Calculo.Fracao = 33.339; // a base of 33,339
    cena.Calculo.ValorTransacao = 100;
    // Cut as well: rounding would give 33.34.
    EXPECT_EQ(cena.Calculo.BaseCalculo(), 33.33);
    // No recalculation ran after the value and fraction changed, yet the record gets the new base.
    // It is taken from the current inputs and not from the stored line.
    cena.Calculo.GravarImpostos(itbi);
    EXPECT_EQ(*itbi.BaseCalculo, 33.33);
}

// The same calculation over the services of the fixture: the parameters' ITBI revenue, the
// revenue's ceiling and the UFM table on the transaction date.
class ItbiCalculoFixtureTest : public AlvaraFixtureTest {
protected:
    void SetUp() override
    {
        // Comes first, because Executar needs the database that the base class prepares.
        AlvaraFixtureTest::SetUp();
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "ID_CONVENIO) VALUES (9, '11120800', 'ITBI', 2, 'I', 'N', 1)"));
        Executar(QStringLiteral("INSERT INTO TB_RECEITA (ID_RECEITA, CODIGO, DESCRICAO, VALOR, VALOR_TIPO, POSSUI_TETO, "
                                "ID_CONVENIO) VALUES (10, '11120900', 'ITBI UFM', 10, 'U', 'N', 1)"));
        // The only UFM value these tests insert, 4.5 from 1 January 2026 on; the dates used below
        // lie on either side of it.
        Executar(QStringLiteral("INSERT INTO TB_UFIR (ID_UFIR, DATA, VALOR) VALUES (1, '2026-01-01', 4.5)"));
        // Revenue 9 already exists at this point. One test later points the parameter at revenue
        // 10 to get a system line in UFM.
        Executar(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_ITBI = 9"));
    }
    // Prepares a calculation like ItbiCalcCena does, but reading through the services, so
    // revenues, parameters and UFM come from the database.
    TItbiCalculo Novo(double AValor, double AFracao, const QDate &AData)
    {
        TItbiCalculo c(AlvaraConsultasDosServicos());
        c.Inserindo = true;
        c.NaturezaInformada = true;
        c.ValorInformado = true;
        c.ValorTransacao = AValor;
        c.Fracao = AFracao;
        c.DataTransacao = AData;
        return c;
    }
};

TEST_F(ItbiCalculoFixtureTest, PercentageLineWithAndWithoutCeiling)
{
    TItbiCalculo c = Novo(100000, 50, QDate(2026, 3, 10));
    // No line was added by hand: the only one comes from the revenue named in the parameters.
    c.AtualizarCalculo();
    ASSERT_EQ(c.Linhas().size(), 1u);
    EXPECT_DOUBLE_EQ(c.Linhas()[0].BaseCalculo, 50000);
    EXPECT_DOUBLE_EQ(c.Linhas()[0].Valor, 1000);
    TItbi itbi;
    c.GravarImpostos(itbi);
    EXPECT_DOUBLE_EQ(*itbi.BaseCalculo, 50000);

    // Changed behind a calculation that already exists. The next recalculation has to fetch the
    // revenue again for the ceiling to take effect.
    Executar(QStringLiteral("UPDATE TB_RECEITA SET POSSUI_TETO = 'S', VALOR_TETO = 30000 WHERE ID_RECEITA = 9"));
    c.AtualizarCalculo();
    EXPECT_DOUBLE_EQ(c.Linhas()[0].BaseCalculo, 30000);
    EXPECT_DOUBLE_EQ(c.Linhas()[0].Valor, 600);
    c.GravarImpostos(itbi);
    // The record's base ignores the ceiling, while the base stored for the first line respects it:
    // 2 % of 30000 gives the total of 600.
    EXPECT_DOUBLE_EQ(*itbi.BaseCalculo, 50000);
    EXPECT_DOUBLE_EQ(*itbi.Rec1BaseCalculo, 30000);
    EXPECT_DOUBLE_EQ(*itbi.ValorTotalReceitas, 600);
}

TEST_F(ItbiCalculoFixtureTest, UfmLineTakesTheValueInForceOnTheTransactionDate)
{
    TItbiCalculo c = Novo(100000, 100, QDate(2026, 3, 10));
    c.CalcularImposto(10, "U", 10);
    // 10 units at 4.5, the value in force since 1 January.
    EXPECT_DOUBLE_EQ(c.Linhas()[0].Valor, 45);
    EXPECT_DOUBLE_EQ(c.Linhas()[0].BaseCalculo, 0);
    EXPECT_EQ(c.Linhas()[0].BaseCalculoDescricao, QStringLiteral("------"));

    // The day before the first UFM value, so none is in force and the line comes to 0 without
    // being refused.
    TItbiCalculo antes = Novo(100000, 100, QDate(2025, 12, 31));
    antes.CalcularImposto(10, "U", 10);
    EXPECT_DOUBLE_EQ(antes.Linhas()[0].Valor, 0);

    // The parameters' revenue of type "U" as the system line.
    Executar(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_ITBI = 10"));
    // Created after the parameter changed. The system line must give the same 45 as the line a
    // user adds with that revenue.
    TItbiCalculo sistema = Novo(100000, 100, QDate(2026, 3, 10));
    sistema.AtualizarCalculo();
    ASSERT_EQ(sistema.Linhas().size(), 1u);
    EXPECT_DOUBLE_EQ(sistema.Linhas()[0].Valor, 45);
    EXPECT_EQ(sistema.Linhas()[0].BaseCalculoDescricao, QStringLiteral("------"));
}
