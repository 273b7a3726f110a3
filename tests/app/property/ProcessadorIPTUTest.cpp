// The IPTU calculation run on a worker thread with its own connection: values, statuses and
// events per launch, parameter checks, failures, cancellation and the batch totals.

#include "ExecucaoIPTUFixture.h"

#include "Tarvik.Persistence.Firebird.Driver.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace Tarvik;

namespace {

// Ties the shared fixture's runner to TProcessadorIPTU, so a test names just the batch and checks
// the returned events by index, in the order they came.
class ProcessadorIPTU : public ExecucaoIPTU {
protected:
    // With lancamento left at 0 the whole batch runs; a launch id narrows the run to that launch.
    // reagir gets the run itself together with the event, which is how a test can call Cancelar in
    // the middle of a run.
    static std::vector<TEvento> Rodar(int32_t lote, int32_t lancamento = 0,
                                      const std::function<void(TExecucaoLoteIPTU &, const TEvento &)> &reagir = {})
    {
        return RodarExecucao<TProcessadorIPTU>(lote, lancamento, reagir);
    }
};

TEST_F(ProcessadorIPTU, CalculatesEveryLaunchTruncatingToCentsAndReportsEachStep)
{
    // Both amounts have a third decimal of 9 so that truncation and rounding part ways: 79.999
    // must be stored as 79.99, not 80.00, and 10.129 as 10.12, not 10.13. The stored total is the
    // sum of the truncated parts, 79.99 + 10.12 = 90.11.
    Parametros({{"vvt", "VVT := 1000;"},
                {"vve", "VVE := 500;"},
                {"vvi", "VVI := 1500;"},
                {"iptu", "IPTU_VALOR := 79.999;"},
                {"tcl", "TCL_VALOR := 10.129;"}});
    // The upper limit of 90.12 sits just above the truncated total of 90.11 and below the raw sum
    // 79.999 + 10.129 = 90.128, so the three instalments expected further down also depend on
    // cents being cut before the rule is looked up.
    Executar("insert into tb_iptu_regra_parcelas (id, data, qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo) "
             "values (1, :ano, 3, 0, 90.12)",
             {{"ano", Ano}});
    const int32_t lote = Lote(2);
    const auto ids = Lancamentos(lote);
    ASSERT_EQ(ids.size(), 2u);

    const auto eventos = Rodar(lote);
    using V = std::vector<T>;
    // Loading comes before the start event because the total is known only once the launches are
    // read. Validation of the parameters follows, then a processing and a validated event per
    // launch, then the end: 4 + 2 * 2 - 1 + 1 = 8 events for two launches.
    EXPECT_EQ(Tipos(eventos), (V{T::pmProcessandoLancamento, T::pmProcessamentoIniciado, T::pmProcessandoLancamento,
                                 T::pmProcessandoLancamento, T::pmValidado, T::pmProcessandoLancamento, T::pmValidado,
                                 T::pmProcessamentoFinalizado}));
    EXPECT_EQ(eventos[0].Mensagem, QStringLiteral("Carregando lançamentos..."));
    EXPECT_EQ(eventos[1].Total, 2);
    EXPECT_EQ(eventos[2].Mensagem, QStringLiteral("Validando parâmetros..."));
    EXPECT_EQ(eventos[3].Atual, 1);
    EXPECT_EQ(eventos[3].Lancamento, ids[0]);
    EXPECT_EQ(eventos[3].Mensagem, QStringLiteral("Processando lançamento ") + QString::number(ids[0]));
    EXPECT_EQ(eventos[4].Mensagem, QStringLiteral("Lançamento OK"));

    const auto linha = Linha(ids[0], "iptu_valor_original, iptu_valor, tcl_valor, iptu_valor_total, qtd_parcelas, "
                                     "status, status_usuario, iptu_id, tlp_id, isento_iptu, isento_tsu, "
                                     "sequencial_processamento, iptu_formula, vvt_variaveis");
    EXPECT_DOUBLE_EQ(linha[0].toDouble(), 79.99);
    EXPECT_DOUBLE_EQ(linha[1].toDouble(), 79.99);
    EXPECT_DOUBLE_EQ(linha[2].toDouble(), 10.12);
    EXPECT_DOUBLE_EQ(linha[3].toDouble(), 90.11);
    EXPECT_EQ(linha[4].toInt(), 3);
    EXPECT_EQ(linha[5].toString(), QStringLiteral("P"));
    EXPECT_EQ(linha[6].toString(), QStringLiteral("FISCAL"));
    EXPECT_EQ(linha[7].toInt(), 1);
    EXPECT_EQ(linha[8].toInt(), 5);
    EXPECT_EQ(linha[9].toString(), QStringLiteral("N"));
    EXPECT_EQ(linha[10].toString(), QStringLiteral("N"));
    // The launch keeps the formula text it was calculated with, and the next check wants the VVT
    // variables recorded too, so a stored value can be traced back after the parameters change.
    EXPECT_EQ(linha[12].toString(), QStringLiteral("IPTU_VALOR := 79.999;"));
    EXPECT_FALSE(linha[13].toString().isEmpty());
    // Every version of the property got its web code.
    EXPECT_EQ(Contar("tb_imovel", "senha_web is null"), 0);
    // The batch's totals are those of the run.
    EXPECT_EQ(Valor("select qtd_processado from tb_iptu_lotes where id_lote = :l", {{"l", lote}}).toInt(), 2);

    // A second run: the same values under a new run number.
    const int32_t primeiraRodada = linha[11].toInt();
    Rodar(lote);
    const auto depois = Linha(ids[0], "iptu_valor, iptu_valor_total, sequencial_processamento");
    EXPECT_DOUBLE_EQ(depois[0].toDouble(), 79.99);
    EXPECT_DOUBLE_EQ(depois[1].toDouble(), 90.11);
    EXPECT_EQ(depois[2].toInt(), primeiraRodada + 1);
}

// The minimum replaces a lower IPTU, and instalments are given only when the formula's result is
// above the minimum and the amount falls inside the rule's range.
TEST_F(ProcessadorIPTU, MinimumIptuAndInstalmentCount)
{
    // formula result, minimum: IPTU_VALOR, instalments (the rule holds 0 .. 200 in 3)
    struct Caso {
        const char *Formula;
        double Minimo;
        double Iptu;
        int Parcelas;
    };
    // In turn: 79.99 is above 50 and gets 3 instalments; 79.99 is below 80.01, so it is raised to
    // 80.01 with none; 80 equals its minimum and also gets none, although it lies within 0 .. 200;
    // 250 is above the minimum but outside the range, so none again.
    const Caso casos[] = {{"IPTU_VALOR := 79.999;", 50.0, 79.99, 3},
                          {"IPTU_VALOR := 79.999;", 80.01, 80.01, 0},
                          {"IPTU_VALOR := 80;", 80.0, 80.00, 0},
                          {"IPTU_VALOR := 250;", 50.0, 250.00, 0}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.Formula + std::string(" min ") + std::to_string(caso.Minimo));
        // GoogleTest calls SetUp once per test, not per loop pass. Calling it here gives each case
        // fresh rows; without it the parameters and the rule with id 1 would pile up from one case
        // to the next.
        SetUp();
        Parametros({{"vvt", "VVT := 1;"}, {"vve", "VVE := 1;"}, {"vvi", "VVI := 1;"},
                    {"iptu", QString::fromLatin1(caso.Formula)}},
                   caso.Minimo);
        Executar("insert into tb_iptu_regra_parcelas (id, data, qtd_parcelas, valor_iptu_minimo, "
                 "valor_iptu_maximo) values (1, :ano, 3, 0, 200)",
                 {{"ano", Ano}});
        const int32_t lote = Lote(1);
        Rodar(lote);
        const auto linha = Linha(Lancamentos(lote)[0], "iptu_valor, qtd_parcelas, status");
        EXPECT_DOUBLE_EQ(linha[0].toDouble(), caso.Iptu);
        EXPECT_EQ(linha[1].toInt(), caso.Parcelas);
        EXPECT_EQ(linha[2].toString(), QStringLiteral("P"));
    }
}

TEST_F(ProcessadorIPTU, ZeroValuesMarkTheLaunchInconsistentAndTheRunGoesOn)
{
    // No VVI or IPTU formula is given, so both values come out as zero, while VVT and VVE stay
    // above zero and raise no message. The minimum of 0.0 matters: a higher one would lift the
    // IPTU and hide the zero.
    Parametros({{"vvt", "VVT := 100;"}, {"vve", "VVE := 50;"}}, 0.0);
    const int32_t lote = Lote(2);
    const auto ids = Lancamentos(lote);
    const auto eventos = Rodar(lote);

    QStringList erros;
    for (const auto &e : eventos)
        if (e.Tipo == T::pmErroLancamento && e.Lancamento == ids[0])
            erros << e.Mensagem;
    // One launch reports the zero IPTU twice, and the list is compared in order, so dropping the
    // repeat or moving a check changes the result. These errors do not cancel the run: the last
    // event is still the normal end and the second launch is marked as well.
    EXPECT_EQ(erros, (QStringList{"VVI Zerado", "IPTU Zerado", "IPTU Zerado"}));
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoFinalizado);
    for (int32_t id : ids)
        EXPECT_EQ(Linha(id, "status")[0].toString(), QStringLiteral("I"));
    EXPECT_EQ(Valor("select qtd_inconsistente from tb_iptu_lotes where id_lote = :l", {{"l", lote}}).toInt(), 2);
}

TEST_F(ProcessadorIPTU, ExemptionsLowerTheTotal)
{
    // Three non-zero parts make the total show which exemption removed what: 100 IPTU + 10 TCL + 5
    // TLP = 115.
    Parametros({{"vvt", "VVT := 1;"}, {"vve", "VVE := 1;"}, {"vvi", "VVI := 1;"},
                {"iptu", "IPTU_VALOR := 100;"}, {"tcl", "TCL_VALOR := 10;"}, {"tlp", "TLP_VALOR := 5;"}});
    const int32_t lote = Lote(3);
    const auto ids = Lancamentos(lote);
    // Item 1 of both exemption factors is SIM in the seeded catalogue. The property column holds
    // the item's id, not its code, hence the lookup.
    const auto sim = [](const char *f) { return IdItem(f, 1); };
    Executar("update tb_imovel set fator_isento_iptu = :s where id = (select id_imovel from tb_iptu_lancamentos "
             "where id_lancamento = :id)",
             {{"s", sim("FT_ISE_IPTU")}, {"id", ids[1]}});
    Executar("update tb_imovel set fator_isento_iptu = :s, fator_isento_tsu = :t where id = (select id_imovel from "
             "tb_iptu_lancamentos where id_lancamento = :id)",
             {{"s", sim("FT_ISE_IPTU")}, {"t", sim("FT_ISE_TSU")}, {"id", ids[2]}});
    const auto eventos = Rodar(lote);
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoFinalizado);

    // launch: total, status, exempt flags
    const std::tuple<double, const char *, const char *, const char *> esperado[] = {
        {115.0, "P", "N", "N"}, {15.0, "P", "S", "N"}, {0.0, "Z", "S", "S"}};
    for (size_t i = 0; i < 3; ++i) {
        const auto linha = Linha(ids[i], "iptu_valor_total, status, isento_iptu, isento_tsu, iptu_valor");
        EXPECT_DOUBLE_EQ(linha[0].toDouble(), std::get<0>(esperado[i])) << i;
        EXPECT_EQ(linha[1].toString(), QString::fromLatin1(std::get<1>(esperado[i]))) << i;
        EXPECT_EQ(linha[2].toString(), QString::fromLatin1(std::get<2>(esperado[i]))) << i;
        EXPECT_EQ(linha[3].toString(), QString::fromLatin1(std::get<3>(esperado[i]))) << i;
        // An exemption lowers the total but leaves the calculated IPTU in its own column, so 100
        // is expected even on the launch whose total is 0.
        EXPECT_DOUBLE_EQ(linha[4].toDouble(), 100.0) << i;
    }
}

TEST_F(ProcessadorIPTU, ParameterErrorsTouchNoLaunch)
{
    // Four faults at once: a VVT formula with no expression, a null minimum, and the two revenue
    // ids cleared on the next line. Expecting them together proves that the check gathers the
    // problems instead of stopping at the first.
    Parametros({{"vvt", "VVT := ;"}}, QVariant());
    Executar("update tb_parametros set id_receita_tcl = null, id_receita_tip = null");
    const int32_t lote = Lote(1);
    const auto eventos = Rodar(lote);
    QStringList erros;
    // Keeps the text before the first colon, so the formula error is compared without the detail
    // that follows it. Messages that have no colon come through whole.
    for (const auto &e : eventos)
        if (e.Tipo == T::pmErroParametro)
            erros << e.Mensagem.section(QLatin1Char(':'), 0, 0);
    EXPECT_EQ(erros, (QStringList{"Receita de TCL não definida nos parâmetros da empresa.",
                                  "Receita de TIP não definida nos parâmetros da empresa.",
                                  "Valor mínimo do IPTU não definido nos parâmetros do exercício.",
                                  "Fórmula de VVT inválida"}));
    // A parameter error is a normal end, not a cancellation, and the launch keeps status N because
    // the calculation never reached it.
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoFinalizado);
    EXPECT_EQ(Linha(Lancamentos(lote)[0], "status")[0].toString(), QStringLiteral("N"));
}

TEST_F(ProcessadorIPTU, AFormulaErrorMarksItsLaunchInconsistentAndTheRunGoesOn)
{
    // The TCL formula divides by zero for the second property only.
    Parametros({{"vvt", "VVT := 1;"}, {"vve", "VVE := 1;"}, {"vvi", "VVI := 1;"}, {"iptu", "IPTU_VALOR := 60;"},
                {"tcl", "TCL_VALOR := 100 / (AREA_TOTAL_EDIFICACAO - 100);"}});
    // The areas come out as 200, 100 and 300, since i / 2 is an integer division that is 1 only
    // for i = 2. The TCL is therefore 100 / 100 = 1.0 for the first, a division by zero for the
    // second and 100 / 200 = 0.5 for the third.
    const int32_t lote = Lote(3);
    const auto ids = Lancamentos(lote);
    for (size_t i = 0; i < 3; ++i)
        Executar("update tb_imovel set area_total_edificacao = :a where id = (select id_imovel from "
                 "tb_iptu_lancamentos where id_lancamento = :id)",
                 {{"a", 200.0 - 100.0 * (i % 2) + 100.0 * (i / 2)}, {"id", ids[i]}});
    const auto eventos = Rodar(lote);

    std::vector<TEvento> erros;
    for (const auto &e : eventos)
        if (e.Tipo == T::pmErroLancamento)
            erros.push_back(e);
    // Stops here when the count differs, because the lines below index erros[0].
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_EQ(erros[0].Lancamento, ids[1]);
    EXPECT_TRUE(erros[0].Mensagem.startsWith(QStringLiteral("Erro na fórmula de TCL: "))) << erros[0].Mensagem.toStdString();
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoFinalizado);

    // status, TCL, VVT, run's sequence stored
    const std::tuple<const char *, QVariant, QVariant> esperado[] = {
        {"P", 1.0, 1.0}, {"I", QVariant(), QVariant()}, {"P", 0.5, 1.0}};
    for (size_t i = 0; i < 3; ++i) {
        const auto linha = Linha(ids[i], "status, tcl_valor, vvt_valor, sequencial_processamento");
        EXPECT_EQ(linha[0].toString(), QString::fromLatin1(std::get<0>(esperado[i]))) << i;
        EXPECT_EQ(linha[1].isNull(), std::get<1>(esperado[i]).isNull()) << i;
        EXPECT_EQ(linha[2].isNull(), std::get<2>(esperado[i]).isNull()) << i;
        if (!linha[1].isNull()) {
            EXPECT_DOUBLE_EQ(linha[1].toDouble(), std::get<1>(esperado[i]).toDouble()) << i;
        }
        EXPECT_FALSE(linha[3].isNull()) << i;
    }
    EXPECT_EQ(Valor("select qtd_inconsistente from tb_iptu_lotes where id_lote = :l", {{"l", lote}}).toInt(), 1);
}

TEST_F(ProcessadorIPTU, AFailureNotOfTheFormulaRollsBackAndStopsTheRun)
{
    // The formulas are valid here, so the only trouble is the property data changed below.
    Parametros({{"vvt", "VVT := 1;"}, {"vve", "VVE := 1;"}, {"vvi", "VVI := 1;"}, {"iptu", "IPTU_VALOR := 60;"}});
    const int32_t lote = Lote(2);
    const auto ids = Lancamentos(lote);
    // A property without the exemption factor is a data fault rather than a formula error. Unlike
    // the division by zero in the test above, it ends the whole run instead of marking one launch
    // inconsistent.
    Executar("update tb_imovel set fator_isento_iptu = null");
    const auto eventos = Rodar(lote);

    std::vector<TEvento> erros;
    for (const auto &e : eventos)
        if (e.Tipo == T::pmErroLancamento)
            erros.push_back(e);
    ASSERT_EQ(erros.size(), 2u);
    EXPECT_EQ(erros[0].Mensagem, QStringLiteral("O imóvel não tem o fator FT_ISE_IPTU informado."));
    // The failure is reported twice: first the bare cause, then the same text behind a line naming
    // the launch, the two joined by a carriage return. Atual is 1 because the run stops at the
    // first launch.
    EXPECT_EQ(erros[1].Mensagem, QStringLiteral("Erro no Processamento do lançamento ") + QString::number(ids[0]) +
                                     QStringLiteral("\r") + erros[0].Mensagem);
    EXPECT_EQ(erros[1].Atual, 1);
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoCancelado);
    // Nothing of the run may remain: both launches keep status N with no sequence number, and no
    // property holds a web code, although a completed run gives one to every property.
    for (int32_t id : ids) {
        const auto linha = Linha(id, "status, sequencial_processamento");
        EXPECT_EQ(linha[0].toString(), QStringLiteral("N"));
        EXPECT_TRUE(linha[1].isNull());
    }
    EXPECT_EQ(Contar("tb_imovel", "senha_web is not null"), 0);
}

TEST_F(ProcessadorIPTU, AYearWithoutUFMGivesZeroInEveryFormulaFromOneQuery)
{
    // Without any UFM row, UFM_VALOR counts as 0, so the constants added to it in the formulas are
    // exactly the values expected: VVT 0 + 1 = 1, VVI 2, IPTU 60 and TCL 3.
    Executar("delete from tb_ufir");
    Parametros({{"vvt", "VVT := UFM_VALOR + 1;"}, {"vve", "VVE := UFM_VALOR + 1;"}, {"vvi", "VVI := UFM_VALOR + 2;"},
                {"iptu", "IPTU_VALOR := UFM_VALOR + 60;"}, {"tcl", "TCL_VALOR := UFM_VALOR + 3;"},
                {"tcc", "TCC_VALOR := UFM_VALOR;"}, {"tip", "TIP_VALOR := UFM_VALOR;"},
                {"tlp", "TLP_VALOR := UFM_VALOR;"}});
    const int32_t lote = Lote(3);
    // Reset after the set-up and right before the run. The delete above also names TB_UFIR, so
    // leaving its execution in the counts would spoil the expected single query.
    TFirebirdDriver::ResetPrepareCounts();
    const auto eventos = Rodar(lote);
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoFinalizado);
    for (int32_t id : Lancamentos(lote)) {
        const auto linha = Linha(id, "status, vvt_valor, vvi_valor, iptu_valor, tcl_valor");
        EXPECT_EQ(linha[0].toString(), QStringLiteral("P"));
        EXPECT_DOUBLE_EQ(linha[1].toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(linha[2].toDouble(), 2.0);
        EXPECT_DOUBLE_EQ(linha[3].toDouble(), 60.0);
        EXPECT_DOUBLE_EQ(linha[4].toDouble(), 3.0);
    }
    // Adds up the executions of every statement whose text mentions the table. Eight formulas over
    // three launches use the value, so a lookup repeated per formula or per launch would show as
    // more than 1; an empty answer must be remembered as well.
    int consultas = 0;
    const QHash<QString, int> execucoes = TFirebirdDriver::ExecuteCounts();
    for (auto e = execucoes.constBegin(); e != execucoes.constEnd(); ++e)
        if (e.key().contains(QStringLiteral("TB_UFIR"), Qt::CaseInsensitive))
            consultas += e.value();
    EXPECT_EQ(consultas, 1);
}

TEST_F(ProcessadorIPTU, EachStatementIsPreparedOncePerRun)
{
    // Formulas that use SUBTIPO, UFM_VALOR, TCL_ALIQUOTA and earlier results are chosen over plain
    // constants, so that the values behind them are part of the run being counted.
    Parametros({{"vvt", "VVT := 1;"}, {"vve", "VVE := SUBTIPO;"}, {"vvi", "VVI := VVT + VVE;"},
                {"iptu", "IPTU_VALOR := 60 + UFM_VALOR;"}, {"tcl", "TCL_VALOR := TCL_ALIQUOTA;"}});
    const int32_t lote = Lote(4);
    TFirebirdDriver::ResetPrepareCounts();
    const auto eventos = Rodar(lote);
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoFinalizado);

    const QHash<QString, int> preparos = TFirebirdDriver::PrepareCounts();
    // An empty map would let the loop below pass without checking a single statement.
    ASSERT_FALSE(preparos.isEmpty());
    for (auto p = preparos.constBegin(); p != preparos.constEnd(); ++p)
        EXPECT_EQ(p.value(), 1) << p.key().toStdString();
    // The launch's update ran once per launch on its one prepared statement.
    const QHash<QString, int> execucoes = TFirebirdDriver::ExecuteCounts();
    // Sums by the start of the text, so updates of other tables such as the batch totals are left
    // out. Four launches must give four executions even though the statement was prepared once.
    int atualizacoes = 0;
    for (auto e = execucoes.constBegin(); e != execucoes.constEnd(); ++e)
        if (e.key().startsWith(QStringLiteral("UPDATE TB_IPTU_LANCAMENTOS"), Qt::CaseInsensitive))
            atualizacoes += e.value();
    EXPECT_EQ(atualizacoes, 4);
}

TEST_F(ProcessadorIPTU, CancelFinishesTheCurrentLaunchOnly)
{
    Parametros({{"vvt", "VVT := 1;"}, {"vve", "VVE := 1;"}, {"vvi", "VVI := 1;"},
                {"iptu", "IPTU_VALOR := 60;"}});
    const int32_t lote = Lote(3);
    const auto ids = Lancamentos(lote);
    const auto eventos = Rodar(lote, 0, [](TExecucaoLoteIPTU &run, const TEvento &e) {
        // The loading and parameter messages share this event type, so Atual == 1 picks out the
        // first launch. The request arrives while that launch is under way; it must still be
        // finished and stored as P, and the other two stay N.
        if (e.Tipo == T::pmProcessandoLancamento && e.Atual == 1)
            run.Cancelar();
    });
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoCancelado);
    EXPECT_EQ(Linha(ids[0], "status")[0].toString(), QStringLiteral("P"));
    EXPECT_EQ(Linha(ids[1], "status")[0].toString(), QStringLiteral("N"));
    EXPECT_EQ(Linha(ids[2], "status")[0].toString(), QStringLiteral("N"));
}

// An owner of runs that waits for its threads when it goes, as the main window does.
class TDonoDaExecucao : public QObject {
public:
    ~TDonoDaExecucao() override
    {
        // The threads must be stopped here, before the QObject destructor deletes the children,
        // since destroying a QThread that is still running aborts the program. requestInterruption
        // asks the run to stop, quit ends an event loop if there is one, and wait blocks until the
        // thread is done.
        for (QThread *trabalhador : findChildren<QThread *>()) {
            trabalhador->requestInterruption();
            trabalhador->quit();
            trabalhador->wait();
        }
    }
};

TEST_F(ProcessadorIPTU, ClosingTheOwnerDuringARunEndsAtOnceWithEveryLaunchWholeOrUntouched)
{
    Parametros({{"vvt", "VVT := 1;"}, {"vve", "VVE := 1;"}, {"vvi", "VVI := 1;"}, {"iptu", "IPTU_VALOR := 60;"}});
    // Enough launches that many are still waiting when the owner is deleted after the second; a
    // short batch could finish first and leave nothing untouched.
    const int32_t lote = Lote(90);
    auto *dono = new TDonoDaExecucao;
    auto *run = new TProcessadorIPTU(lote, 0, dono);
    int validados = 0;
    // The callback is passed on to the owner's thread, so the plain int is changed only inside
    // processEvents below and needs no lock.
    run->setNotifyProc(NaThreadDe(dono, [&](T tipo, int32_t, const QString &, const TIptuLancamento *l, int32_t) {
        if (tipo == T::pmValidado && l)
            ++validados;
    }));
    run->start();
    // The owner's thread takes the run's events until two launches are through, then the owner goes.
    QElapsedTimer espera;
    espera.start();
    // The time limit keeps a stalled run from hanging the test; the assertion after the loop then
    // reports it.
    while (validados < 2 && espera.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_GE(validados, 2);
    QElapsedTimer fechamento;
    fechamento.start();
    // Also deletes run, its child, once the destructor has waited for the thread. The five-second
    // limit shows that the wait covers the work in hand and not the rest of the batch.
    delete dono;
    EXPECT_LT(fechamento.elapsed(), 5000);

    // A launch counts as calculated only with both status P and a VVT, and as untouched only with
    // status N and no VVT. A half-written row fits neither, so the sum would fall short of the
    // batch size.
    int calculados = 0, intocados = 0;
    const auto ids = Lancamentos(lote);
    for (int32_t id : ids) {
        const auto linha = Linha(id, "status, vvt_valor");
        if (linha[0].toString() == QStringLiteral("P") && !linha[1].isNull())
            ++calculados;
        else if (linha[0].toString() == QStringLiteral("N") && linha[1].isNull())
            ++intocados;
    }
    EXPECT_GE(calculados, 2);
    EXPECT_GT(intocados, 0);
    EXPECT_EQ(calculados + intocados, static_cast<int>(ids.size()));
}

TEST_F(ProcessadorIPTU, OneLaunchAndSkippedStatuses)
{
    Parametros({{"vvt", "VVT := 1;"}, {"vve", "VVE := 1;"}, {"vvi", "VVI := 1;"},
                {"iptu", "IPTU_VALOR := 60;"}});
    const int32_t lote = Lote(3);
    const auto ids = Lancamentos(lote);

    // Naming one launch makes the total 1 and leaves its neighbours in the batch alone.
    auto eventos = Rodar(lote, ids[1]);
    EXPECT_EQ(eventos[1].Total, 1);
    EXPECT_EQ(Linha(ids[0], "status")[0].toString(), QStringLiteral("N"));
    EXPECT_EQ(Linha(ids[1], "status")[0].toString(), QStringLiteral("P"));

    Executar("update tb_iptu_lancamentos set status = 'C' where id_lancamento = :a", {{"a", ids[0]}});
    Executar("update tb_iptu_lancamentos set status = 'E' where id_lancamento = :a", {{"a", ids[1]}});
    eventos = Rodar(lote);
    // Launches with status C and E are skipped but still count in the total and in the position,
    // so the one launch processed is reported as number 3 of 3.
    EXPECT_EQ(eventos[1].Total, 3);
    int processados = 0;
    // The loading and parameter messages use the same event type without a launch, so the id test
    // keeps them out of the count.
    for (const auto &e : eventos)
        if (e.Tipo == T::pmProcessandoLancamento && e.Lancamento != 0) {
            ++processados;
            EXPECT_EQ(e.Atual, 3);
        }
    EXPECT_EQ(processados, 1);
    EXPECT_EQ(Linha(ids[0], "status")[0].toString(), QStringLiteral("C"));
    EXPECT_EQ(Linha(ids[1], "status")[0].toString(), QStringLiteral("E"));
    EXPECT_EQ(Linha(ids[2], "status")[0].toString(), QStringLiteral("P"));
}

TEST_F(ProcessadorIPTU, ASetUpFailureEndsTheRun)
{
    const auto eventos = Rodar(987654);
    // A batch that does not exist gives the error and the cancellation and nothing else, not even
    // a start event. The size is asserted first because both events are then read by index.
    ASSERT_EQ(eventos.size(), 2u);
    EXPECT_EQ(eventos[0].Tipo, T::pmErroParametro);
    EXPECT_EQ(eventos[0].Mensagem, QStringLiteral("Lote 987654 não encontrado."));
    EXPECT_EQ(eventos[1].Tipo, T::pmProcessamentoCancelado);
}

} // namespace
