// The permit's fee lines, slots, dates, CNAE lines and opening hours, without widgets, over the
// revenues and parameters of a copy of the shared fixture.

#include "AlvaraTestSupport.h"

#include "Entidades.Klv.h"
#include "UAlvaraCalculo.h"
#include "UMensagemUsuario.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace {

// Builds a revenue in memory, without the database, so each case picks its own value type and
// ceiling. A ceiling flag of "S" with a null amount is allowed here on purpose, as one of the
// cases needs it.
std::shared_ptr<TReceita> AlvaraCalcReceita(const QString &ATipo, double AValor, const QString &APossuiTeto,
                                            std::optional<double> ATeto)
{
    auto r = std::make_shared<TReceita>();
    r->IdReceita = 8;
    r->Descricao = QStringLiteral("TLL");
    r->ValorTipo = ATipo;
    r->Valor = AValor;
    r->PossuiTeto = APossuiTeto;
    r->ValorTeto = ATeto;
    return r;
}

// The line is a fixed value ("V") whose reference and amount are the same figure, so a slot test
// can follow one number from the line to the record.
TLinhaReceita AlvaraCalcLinha(int32_t AId, const QString &ATipoImposto, double AValor)
{
    TLinhaReceita l;
    l.IdReceita = AId;
    l.TipoImposto = ATipoImposto;
    l.TipoValor = QStringLiteral("V");
    l.Referencia = AValor;
    l.Valor = AValor;
    return l;
}

} // namespace

// The type decides what the amount comes from: "I" takes a percentage of the base, "V" the
// reference itself and "U" the reference times the unit value. Only "I" keeps a base; for the
// others it is 0 and its text is dashes.
TEST(LinhaReceitaTest, BaseValueAndTextsByValueTypeAndCeiling)
{
    struct Caso {
        const char *nome;
        std::shared_ptr<TReceita> receita;
        double base, ufm;
        double baseEsperada, valorEsperado;
        const char *baseTexto, *referenciaTexto;
    };
    // In the capped case the base 15.000 is cut to the ceiling of 10.000, and 2 % of that is 200;
    // with the flag "N" the same ceiling amount is ignored and 2 % of 15.000 gives 300. In the
    // last case the base is cut before the percentage: 100,109 becomes 100,10, and 10 % of it is
    // 10,01.
    const Caso casos[] = {
        {"capped", AlvaraCalcReceita("I", 2, "S", 10000), 15000, 0, 10000, 200, "R$ 10.000,00", "2,00 %"},
        {"below the ceiling", AlvaraCalcReceita("I", 2, "S", 10000), 5000, 0, 5000, 100, "R$ 5.000,00", "2,00 %"},
        {"no ceiling", AlvaraCalcReceita("I", 2, "N", 10000), 15000, 0, 15000, 300, "R$ 15.000,00", "2,00 %"},
        // Marked with a ceiling but without its amount: nothing to cap with.
        {"ceiling without amount", AlvaraCalcReceita("I", 2, "S", std::nullopt), 15000, 0, 15000, 300, "R$ 15.000,00", "2,00 %"},
        {"fixed value", AlvaraCalcReceita("V", 80, "N", std::nullopt), 15000, 0, 0, 80, "------", "------"},
        {"UFM", AlvaraCalcReceita("U", 3, "N", std::nullopt), 15000, 4.5, 0, 13.5, "------", "3,00"},
        {"UFM without value", AlvaraCalcReceita("U", 3, "N", std::nullopt), 15000, 0, 0, 0, "------", "3,00"},
        // Values are cut to the cent where they are born: 199,995 and 13,515.
        {"half cent of a percentage", AlvaraCalcReceita("I", 2, "N", std::nullopt), 9999.75, 0, 9999.75, 199.99,
         "R$ 9.999,75", "2,00 %"},
        {"half cent of UFM", AlvaraCalcReceita("U", 3, "N", std::nullopt), 0, 4.505, 0, 13.51, "------", "3,00"},
        {"base of three decimals", AlvaraCalcReceita("I", 10, "N", std::nullopt), 100.109, 0, 100.10, 10.01,
         "R$ 100,10", "10,00 %"},
    };
    for (const Caso &c : casos) {
        TLinhaReceita linha;
        // The value type is set on the line before the calculation, because it belongs to the line
        // and can be chosen apart from the revenue's own; the reference likewise goes in as a
        // separate argument.
        linha.TipoValor = c.receita->ValorTipo.value_or(QString());
        TCalculoLinhaReceita::Calcular(linha, c.receita->Valor, c.base, c.ufm, c.receita.get(), TDescricaoLinha::ComMoeda);
        // The comparison allows a few units in the last place, enough for binary fractions such as
        // 13.51 but far below a cent, so a result rounded up instead of cut still fails.
        EXPECT_DOUBLE_EQ(linha.BaseCalculo, c.baseEsperada) << c.nome;
        EXPECT_DOUBLE_EQ(linha.Valor, c.valorEsperado) << c.nome;
        EXPECT_EQ(linha.BaseCalculoDescricao, QString::fromUtf8(c.baseTexto)) << c.nome;
        EXPECT_EQ(linha.ReferenciaDescricao, QString::fromUtf8(c.referenciaTexto)) << c.nome;
    }
}

// One record is written several times in a row, so each step also checks what the previous write
// left behind. The order of the writes matters to the expected slots.
TEST(LinhaReceitaTest, SlotsAreAllClearedBeforeWritingAndMoreThanFiveIsRefused)
{
    TAlvara alvara;
    // The middle line has half a cent: 50,125 is kept as 50,12, and the returned total is 200 +
    // 50,12 + 80 = 330,12, not 330,125.
    std::vector<TLinhaReceita> tres = {AlvaraCalcLinha(8, "TLL", 200), AlvaraCalcLinha(6, "", 50.125),
                                       AlvaraCalcLinha(7, "TAXA", 80)};
    // The total is the sum of what the slots keep, never of amounts the record does not hold.
    EXPECT_EQ(TSlotsReceita::Gravar(alvara, tres), 330.12);
    EXPECT_EQ(alvara.Rec3Id, 7);
    EXPECT_EQ(*alvara.Rec2Valor, 50.12); // a two-decimal column
    // Three half cents separate the two ways of adding: summed first they make 0,015 and would
    // leave a cent, but each slot keeps 0,00, so the total has to be 0 as well.
    const std::vector<TLinhaReceita> tresMeioCentavo = {AlvaraCalcLinha(8, "TLL", 0.005), AlvaraCalcLinha(6, "", 0.005),
                                                        AlvaraCalcLinha(7, "TAXA", 0.005)};
    EXPECT_EQ(TSlotsReceita::Gravar(alvara, tresMeioCentavo), 0);
    EXPECT_EQ(*alvara.Rec1Valor + *alvara.Rec2Valor + *alvara.Rec3Valor, 0);
    // With the middle line gone, revenue 7 moves up from slot 3 to slot 2. Slot 3 has to become
    // null, or the record would charge revenue 7 twice.
    tres.erase(tres.begin() + 1);
    EXPECT_DOUBLE_EQ(TSlotsReceita::Gravar(alvara, tres), 280);
    EXPECT_EQ(alvara.Rec2Id, 7);
    EXPECT_EQ(alvara.Rec2TipoReceita, QStringLiteral("TAXA"));
    EXPECT_FALSE(alvara.Rec3Id);
    EXPECT_FALSE(alvara.Rec3Valor);
    EXPECT_FALSE(alvara.Rec3TipoReceita);
    EXPECT_FALSE(alvara.Rec5Id);
    // Five slots is the limit. All six lines carry revenue 6, so a write that began before the
    // count was checked would show up as 6 in slot 2, which must still hold 7.
    const std::vector<TLinhaReceita> seis(6, AlvaraCalcLinha(6, "", 1));
    EXPECT_THROW(TSlotsReceita::Gravar(alvara, seis), std::length_error);
    EXPECT_EQ(alvara.Rec2Id, 7);

    // Read back: a revenue that no longer exists is left out.
    const auto linhas = TSlotsReceita::Ler(alvara, [](int32_t id) {
        if (id == 8)
            return std::shared_ptr<TReceita>();
        // No value type is set on this revenue, and the line read back shows dashes for its base.
        auto r = std::make_shared<TReceita>();
        r->IdReceita = id;
        r->Descricao = QStringLiteral("RECEITA %1").arg(id);
        return r;
    });
    // A fatal check, since the lines below index the first element.
    ASSERT_EQ(linhas.size(), 1u);
    EXPECT_EQ(linhas[0].IdReceita, 7);
    EXPECT_EQ(linhas[0].TipoImposto, QStringLiteral("TAXA"));
    EXPECT_EQ(linhas[0].BaseCalculoDescricao, QStringLiteral("------"));
}

// A new permit is issued and due on the given day and is valid for that whole calendar year. The
// validation returns an empty optional when all is well, otherwise the field at fault and its
// message.
TEST(DatasAlvaraTest, NewPermitDatesAndTheChecksOfASave)
{
    const TDatasAlvara d = TDatasAlvara::Novo(QDate(2025, 3, 15));
    EXPECT_EQ(d.Emissao, QDate(2025, 3, 15));
    EXPECT_EQ(d.Vencimento, QDate(2025, 3, 15));
    EXPECT_EQ(d.Inicio, QDate(2025, 1, 1));
    EXPECT_EQ(d.Fim, QDate(2025, 12, 31));
    // Issue and due date are equal here, so this also shows that a due date on the day of issue is
    // accepted.
    EXPECT_FALSE(ValidarDatasAlvara(d.Emissao, d.Vencimento, d.Inicio, d.Fim));

    // One day before the issue date is the nearest due date that has to be refused.
    const auto vencimento = ValidarDatasAlvara(QDate(2025, 3, 15), QDate(2025, 3, 14), d.Inicio, d.Fim);
    ASSERT_TRUE(vencimento);
    EXPECT_EQ(vencimento->Campo, TFalhaDataAlvara::Vencimento);
    EXPECT_EQ(vencimento->Mensagem, QStringLiteral("A data de vencimento deve ser maior ou igual a data de emissão!"));
    // The period ends one day before it starts. The failure points at the start field, although
    // its message speaks of the end date.
    const auto fim = ValidarDatasAlvara(d.Emissao, d.Vencimento, QDate(2025, 6, 1), QDate(2025, 5, 31));
    ASSERT_TRUE(fim);
    EXPECT_EQ(fim->Campo, TFalhaDataAlvara::Inicio);
    EXPECT_EQ(fim->Mensagem, QStringLiteral("A data fim deve ser maior ou igual a data de início!"));
    // The due date and the period are valid here, so the issue date alone can cause the refusal.
    // The limit is exclusive: 01/01/2008 itself is refused.
    const auto emissao = ValidarDatasAlvara(QDate(2008, 1, 1), QDate(2008, 1, 1), QDate(2008, 1, 1), QDate(2008, 12, 31));
    ASSERT_TRUE(emissao);
    EXPECT_EQ(emissao->Campo, TFalhaDataAlvara::Emissao);
    EXPECT_EQ(emissao->Mensagem, QStringLiteral("A data de emissão tem que ser maior que 01/01/2008!"));
    // The first accepted issue date, one day after the limit.
    EXPECT_FALSE(ValidarDatasAlvara(QDate(2008, 1, 2), QDate(2008, 1, 2), QDate(2008, 1, 1), QDate(2008, 12, 31)));
}

// A day is stored as six fields of four characters between bars, 31 characters in all. An empty
// time takes four spaces, so the position of each field never depends on which times are filled
// in.
TEST(HorariosAlvaraTest, FixedWidthRowsAndBlankForTextsOfAnotherShape)
{
    TAlvara a;
    THorariosAlvara h;
    h.Semana = {QStringLiteral("0800"), QStringLiteral("1200"), {}, {}, {}, {}};
    h.Sabado = QStringList(6, QString());
    h.Domingo = QStringList(6, QString());
    h.Gravar(a);
    EXPECT_EQ(*a.HorarioFuncionamentoSem, QStringLiteral("|0800|1200|    |    |    |    |"));
    EXPECT_EQ(*a.HorarioFuncionamentoSab, QStringLiteral("|    |    |    |    |    |    |"));
    EXPECT_EQ(*a.HorarioFuncionamentoDom, QStringLiteral("|    |    |    |    |    |    |"));
    // Reading is not the plain reverse of writing: "0800" goes in and "08:00" comes out, while a
    // field of four spaces returns as an empty text.
    const THorariosAlvara lido = THorariosAlvara::Ler(a);
    EXPECT_EQ(lido.Semana, (QStringList{QStringLiteral("08:00"), QStringLiteral("12:00"), {}, {}, {}, {}}));
    EXPECT_EQ(lido.Sabado, QStringList(6, QString()));

    // A free text and a null column both read as six empty texts rather than a shorter list, so
    // callers can count on six positions per day.
    a.HorarioFuncionamentoSem = QStringLiteral("06:00 ÀS 20:00");
    a.HorarioFuncionamentoSab.reset();
    const THorariosAlvara outro = THorariosAlvara::Ler(a);
    EXPECT_EQ(outro.Semana, QStringList(6, QString()));
    EXPECT_EQ(outro.Sabado, QStringList(6, QString()));
}

// The steps share one permit and build on each other: the principal mark starts on the bakery,
// passes to the third code, then to the second, and goes away with it.
TEST(CnaesAlvaraTest, ExactlyOnePrincipalThroughAddDefineAndRemove)
{
    TAlvara a;
    TAlvaraCnaes::AdicionarCnae(a, QStringLiteral("4721-1/02"), QStringLiteral("PADARIA"), true);
    TAlvaraCnaes::AdicionarCnae(a, QStringLiteral("5611-2/03"), QStringLiteral("LANCHONETE"), false);
    EXPECT_TRUE(TAlvaraCnaes::PossuiCnaePrincipal(a));
    // Adding a line as principal takes the mark from the line that had it. The earlier principal
    // stays in the list, hence three lines and a single code among the principals.
    TAlvaraCnaes::AdicionarCnae(a, QStringLiteral("1091-1/02"), QStringLiteral("CONFEITARIA"), true);
    ASSERT_EQ(a.Cnaes.size(), 3u);
    QStringList principais;
    for (const TAlvaraCnae *c : a.Cnaes)
        if (c->Principal == QLatin1String("S"))
            principais << c->Cnae;
    EXPECT_EQ(principais, QStringList{QStringLiteral("1091-1/02")});
    TAlvaraCnaes::DefinirCnaePrincipal(a, QStringLiteral("5611-2/03"));
    EXPECT_EQ(a.Cnaes[1]->Principal, QStringLiteral("S"));
    EXPECT_EQ(a.Cnaes[2]->Principal, QStringLiteral("N"));
    // The same code again edits its line.
    TAlvaraCnaes::AdicionarCnae(a, QStringLiteral("4721-1/02"), QStringLiteral("PADARIA E CONFEITARIA"), false);
    EXPECT_EQ(a.Cnaes.size(), 3u);
    EXPECT_EQ(a.Cnaes[0]->Descricao, QStringLiteral("PADARIA E CONFEITARIA"));
    // The removed line is the principal at this point. No other line is promoted in its place, so
    // the permit is left without a principal until one is defined.
    EXPECT_TRUE(TAlvaraCnaes::RemoverCnae(a, QStringLiteral("5611-2/03")));
    EXPECT_FALSE(TAlvaraCnaes::PossuiCnaePrincipal(a));
    EXPECT_EQ(a.Cnaes.size(), 2u);
}

class AlvaraCalculoTest : public AlvaraFixtureTest {
protected:
    // Gives a calculation for a new permit with type and taxpayer already filled in, so a positive
    // base is all it needs for the automatic lines. The issue date matters to unit-based lines,
    // whose unit value is looked up by date.
    TAlvaraCalculo NovoCalculo(double ABase)
    {
        TAlvaraCalculo c(AlvaraConsultasDosServicos());
        c.Inserindo = true;
        c.TipoInformado = true;
        c.ContribuinteInformado = true;
        c.DataEmissao = QDate(2025, 3, 15);
        c.Base = ABase;
        return c;
    }
    // Keeps the order of the lines, so comparing the result checks positions as well as which
    // revenues are present.
    static QList<int32_t> Ids(const TAlvaraCalculo &c)
    {
        QList<int32_t> ids;
        for (const TLinhaReceita &l : c.Linhas())
            ids << l.IdReceita;
        return ids;
    }
};

TEST_F(AlvaraCalculoTest, LicenceFeeFirstAndProcessingFeeLastOnlyOnceTheBaseIsPositive)
{
    TAlvaraCalculo c = NovoCalculo(0);
    c.AtualizarCalculo();
    EXPECT_TRUE(c.Linhas().empty());
    // A user line first: the licence fee still goes in front of it.
    c.CalcularImposto(6, QStringLiteral("V"), 50);
    // The licence fee is capped at 10.000, which gives 200; with the user's 50 and the fixed fee
    // of 80 the total is 330.
    c.Base = 15000;
    c.AtualizarCalculo();
    EXPECT_EQ(Ids(c), (QList<int32_t>{8, 6, 7}));
    EXPECT_EQ(c.Linhas()[0].TipoImposto, QStringLiteral("TLL"));
    EXPECT_DOUBLE_EQ(c.Linhas()[0].BaseCalculo, 10000);
    EXPECT_DOUBLE_EQ(c.Linhas()[0].Valor, 200);
    EXPECT_EQ(c.Linhas()[2].TipoImposto, QStringLiteral("TAXA"));
    EXPECT_DOUBLE_EQ(c.Linhas()[2].Valor, 80);
    EXPECT_DOUBLE_EQ(c.Total(), 330);
    // Without the ceiling the same base gives 300,00.
    Executar(QStringLiteral("UPDATE TB_RECEITA SET POSSUI_TETO = 'N' WHERE ID_RECEITA = 8"));
    // The changed flag takes effect on the same calculation object, so the revenue is read again
    // at each update. The automatic lines are replaced and not added a second time.
    c.AtualizarCalculo();
    EXPECT_DOUBLE_EQ(c.Linhas()[0].Valor, 300);
    EXPECT_EQ(Ids(c), (QList<int32_t>{8, 6, 7}));

    // Automatic lines are neither edited (with a value), typed over, nor removed; each refusal
    // says why and leaves the table as it was.
    const auto recusa = [](const std::function<void()> &AAcao) -> std::optional<TMensagem> {
        try {
            AAcao();
        } catch (const ERecusa &e) {
            return e.Mensagem();
        }
        return std::nullopt;
    };
    const TMensagem naoEditar{TTipoMensagem::Informacao,
                              TAlvaraCalculo::MsgNaoPodeEditar(QStringLiteral("TAXA DE LICENÇA DE LOCALIZAÇÃO"))};
    EXPECT_EQ(recusa([&] { c.VerificarEdicao(0); }), naoEditar);
    // Revenue 8 already stands here as an automatic line, which is why typing it is refused; its
    // amount must still be 300, not 1.
    EXPECT_EQ(recusa([&] { c.CalcularImposto(8, QStringLiteral("V"), 1); }), naoEditar);
    EXPECT_DOUBLE_EQ(c.Linhas()[0].Valor, 300);
    EXPECT_EQ(recusa([&] { c.Remover(2); }),
              (TMensagem{TTipoMensagem::Informacao, TAlvaraCalculo::MsgNaoPodeRemover(QStringLiteral("TAXA DE LICENÇA"))}));
    // Row 1 is the user's own line, so it may be edited and removed. Afterwards the processing fee
    // moves from row 2 to row 1.
    EXPECT_EQ(recusa([&] { c.VerificarEdicao(1); }), std::nullopt);
    EXPECT_EQ(recusa([&] { c.Remover(1); }), std::nullopt);
    EXPECT_EQ(Ids(c), (QList<int32_t>{8, 7}));
    // A row that is not there: nothing to refuse, nothing removed.
    EXPECT_EQ(recusa([&] { c.Remover(5); }), std::nullopt);
    EXPECT_EQ(Ids(c), (QList<int32_t>{8, 7}));
}

TEST_F(AlvaraCalculoTest, UserLinesByTheChosenTypeAndTheCeilingLostAtTheNextRecalculation)
{
    Executar(QStringLiteral("INSERT INTO TB_UFIR (ID_UFIR, DATA, VALOR) VALUES (1, DATE '2025-01-01', 4.5)"));
    TAlvaraCalculo c = NovoCalculo(0);
    c.TipoInformado = false; // no automatic lines in this case
    // Three units at 4,50 each give 13,50.
    c.CalcularImposto(6, QStringLiteral("U"), 3);
    EXPECT_DOUBLE_EQ(c.Linhas()[0].Valor, 13.5);
    // One day before the inserted unit value no value is found, so the amount is 3 x 0 = 0.
    // Calculating revenue 6 again rewrites its line instead of adding another, as the count of two
    // further down confirms.
    c.DataEmissao = QDate(2024, 12, 31);
    c.CalcularImposto(6, QStringLiteral("U"), 3);
    EXPECT_DOUBLE_EQ(c.Linhas()[0].Valor, 0);
    // The TLL revenue typed by the user as a percentage: capped when written ...
    c.Base = 15000;
    // The base of 15.000 is capped at 10.000, so 2 % gives 200. The tax type stays empty, which
    // tells this line from an automatic one of the same revenue.
    c.CalcularImposto(8, QStringLiteral("I"), 2);
    ASSERT_EQ(c.Linhas().size(), 2u);
    EXPECT_DOUBLE_EQ(c.Linhas()[1].Valor, 200);
    EXPECT_TRUE(c.Linhas()[1].TipoImposto.isEmpty());
    // ... and not after the base changes.
    c.Base = 20000;
    // The recalculation takes 2 % of the full 20.000, hence 400, and writes the base text without
    // the currency sign.
    c.RecalcularImpostos();
    EXPECT_DOUBLE_EQ(c.Linhas()[1].BaseCalculo, 20000);
    EXPECT_DOUBLE_EQ(c.Linhas()[1].Valor, 400);
    EXPECT_EQ(c.Linhas()[1].BaseCalculoDescricao, QStringLiteral("20.000,00"));
    // An emitted permit keeps its lines.
    c.Inserindo = false;
    c.Status = QStringLiteral("E");
    c.Base = 1;
    c.RecalcularImpostos();
    EXPECT_DOUBLE_EQ(c.Linhas()[1].Valor, 400);
}

TEST_F(AlvaraCalculoTest, MissingLicenceFeeRevenueIsRefusedAfterTheRecalculation)
{
    // No TLL revenue named, or one that no longer exists: the same refusal, an error; the
    // percentage lines are recomputed all the same and no fee line comes in.
    for (const char *tll : {"NULL", "99"}) {
        // The value is placed in the statement unquoted, so "NULL" arrives as the SQL keyword and
        // 99 as a number.
        Executar(QStringLiteral("UPDATE TB_PARAMETROS SET ID_RECEITA_TLL = %1").arg(QLatin1String(tll)));
        TAlvaraCalculo c = NovoCalculo(0);
        // Computed on a base of 0, the line starts at 0. Finding 150 later, 1 % of 15.000, proves
        // that the recalculation ran before the refusal was thrown.
        c.CalcularImposto(6, QStringLiteral("I"), 1);
        c.Base = 15000;
        try {
            c.AtualizarCalculo();
            // Reached only if the update returns normally, which would otherwise let the test pass
            // without any refusal.
            ADD_FAILURE() << tll;
        } catch (const ERecusa &e) {
            EXPECT_EQ(e.Mensagem(), (TMensagem{TTipoMensagem::Erro, TAlvaraCalculo::MsgTllNaoDefinida})) << tll;
        }
        ASSERT_EQ(c.Linhas().size(), 1u) << tll;
        EXPECT_EQ(c.Linhas()[0].IdReceita, 6) << tll;
        EXPECT_DOUBLE_EQ(c.Linhas()[0].Valor, 150) << tll;
    }
}

// The limit is checked at two points: before the user adds a line, and when the lines are written
// to the record. The list in memory may hold more than five in between.
TEST_F(AlvaraCalculoTest, MoreThanFiveLinesAreNotWrittenToTheRecord)
{
    const TMensagem maximo{TTipoMensagem::Informacao, TAlvaraCalculo::MsgMaximoImpostos};
    TAlvaraCalculo c = NovoCalculo(0);
    for (int32_t id : {1, 2, 3, 4, 6}) {
        // The check comes before the line is added, so it passes with zero to four lines and
        // refuses at five.
        ASSERT_NO_THROW(c.VerificarLimite());
        c.CalcularImposto(id, QStringLiteral("V"), 10);
    }
    try {
        c.VerificarLimite();
        ADD_FAILURE();
    } catch (const ERecusa &e) {
        EXPECT_EQ(e.Mensagem(), maximo);
    }
    c.Base = 1000;
    // The automatic lines do not go through the limit check: five user lines plus the licence and
    // processing fees make seven.
    c.AtualizarCalculo();
    EXPECT_EQ(c.Linhas().size(), 7u);
    TAlvara a;
    // A marker value: if it is still there after the refusal, no slot was cleared or written. The
    // refusal arrives as ERecusa with the user's message, not as the length error of the slots.
    a.Rec1Id = 99;
    try {
        c.GravarImpostos(a);
        ADD_FAILURE();
    } catch (const ERecusa &e) {
        EXPECT_EQ(e.Mensagem(), maximo);
    }
    EXPECT_EQ(a.Rec1Id, 99);
    EXPECT_FALSE(a.ValorTotalReceitas);
}
