// The IPTU emission run on a worker thread with its own connection: the DAMs of each processed
// launch (values, due dates, revenue lines, bar codes), the parameter checks, a failing launch,
// cancellation, and a process that dies inside a launch's transaction of either run.

#include "ExecucaoIPTUFixture.h"

#include "UEmissorIPTU.h"
#include "UFuncoes.h"
#include "UFuncoesCodigoBarra.h"

#include "ConvenioExemplo.h"
#include "TestProcessoFilho.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"

#include <unistd.h>

using namespace Tarvik;

namespace {

// The quota due dates are counted from Ano. ParametrosDeEmissao writes the three Parcela dates
// into the parameters, while CotaUnica is compared with the due date of the DAM numbered 0.
const QDate CotaUnica = Ano.addMonths(2);
const QDate Parcela1 = Ano.addMonths(3);
const QDate Parcela2 = Ano.addMonths(4);
const QDate Parcela3 = Ano.addMonths(5);

// A DAM as stored.
struct TDamLido {
    // Dams fills this aggregate by position, so a field added or moved here needs the same change
    // in its brace list and in the column order of its select.
    int32_t IdDam;
    int32_t ParcelaNum;
    int32_t ParcelaQtd;
    QDate Vencimento;
    // Holds rec1_valor to rec5_valor. Index 0 is the IPTU line, and indexes 1 and 4 are the TCL
    // and TLP lines, which the exemption test expects to be zero.
    double Valores[5];
    double ValorParcela;
    double ValorTotal;
    double BaseCalculo;
    QString Status;
    QString CodigoBarras;
    QString LinhaDigitavel;
    // Kept as QVariant so that a null column stays distinct from 0.
    QVariant Convenio;
    QVariant Contribuinte;
    int32_t CodigoImovel;
};

class EmissorIPTU : public ExecucaoIPTU {
protected:
    void SetUp() override
    {
        ExecucaoIPTU::SetUp();
        // DAM numbers end up in the bar codes, so the generator has to start from a known value.
        // The failing-launch test later moves it close to the limit.
        Executar("set generator TB_DAM_PK to 0");
        // The revenue rows carry id_convenio, so they are removed before the agreements they point
        // to.
        Executar("delete from tb_receita");
        Executar("delete from tb_convenio");
        Executar("update or insert into ti_dam_tipo (cod_dam_tipo, descricao) values (3, 'IPTU') "
                 "matching (cod_dam_tipo)");
        Executar("update tb_parametros set cnpj = '12345678000195'");
        // The IPTU revenue has no agreement: the DAMs take the TCL revenue's, the first that has one.
        FConvenio = Convenio();
        // The ids 1 to 5 are the ones Processado stores in iptu_id, tcl_id, tcc_id, tip_id and
        // tlp_id. Changing them here without changing them there leaves the launches pointing at
        // no revenue.
        for (int id = 1; id <= 5; ++id)
            Executar("insert into tb_receita (id_receita, descricao, valor, possui_teto, id_convenio) "
                     "values (:id, 'RECEITA', 0, 'N', :convenio)",
                     {{"id", id}, {"convenio", id == 1 ? QVariant() : QVariant(FConvenio)}});
    }

    static int32_t Convenio()
    {
        // Looks for the bank by its code first, so an existing row is reused instead of a second
        // bank with the same code being added. A new bank is handed to the agreement, and the
        // agreement is what gets saved.
        auto dao = NovoDAO<TConvenio>();
        auto banco = dao->Manager().CreateCriteria<TBanco>().Add(TExpression::Eq("Codigo", QStringLiteral("001"))).UniqueResult();
        if (!banco) {
            banco = std::make_shared<TBanco>();
            banco->Codigo = "001";
            banco->Descricao = "BANCO DO BRASIL";
        }
        auto convenio = NovoConvenio("FEBRABAN", banco);
        dao->Manager().Save(convenio);
        return convenio->IdConvenio;
    }

    // The year's parameters with instalment due dates, a discount and one rule: from 80.00 on, 3
    // instalments; below, none.
    static void ParametrosDeEmissao(const QVariant &desconto = 10.0, double minimo = 50.0)
    {
        // Has to come before the update below, which changes nothing when the table holds no row.
        Parametros({}, minimo);
        // The discount is a QVariant so that a test can store null and provoke the
        // missing-discount error.
        Executar("update tb_parametros_imovel_iptu set desconto_cota_unica = :d, data_vencimento_1a_parcela = :p1, "
                 "data_vencimento_2a_parcela = :p2, data_vencimento_3a_parcela = :p3",
                 {{"d", desconto}, {"p1", Parcela1}, {"p2", Parcela2}, {"p3", Parcela3}});
        // A launch of 90.00 falls in this range and gets 3 instalments; one of 70.00 matches no
        // rule and gets none. The id is fixed at 1, so a test calls this helper once.
        Executar("insert into tb_iptu_regra_parcelas (id, data, qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo) "
                 "values (1, :ano, 3, 80, 100000)",
                 {{"ano", Ano}});
    }

    // The launch as the calculation leaves it in "P"; the total is that of the lines not exempt.
    static void Processado(int32_t id, double iptu, double tcl, double tlp, const QVariant &parcelas,
                           const char *isentoIptu = "N", const char *isentoTsu = "N")
    {
        const double taxas = tcl + tlp;
        // TCC and TIP are stored as 0 and so are left out of the sum. With IPTU 100.00, TCL 10.00,
        // TLP 5.00 and the fees exempt, the total is 100.00, although the three amounts are still
        // stored in full.
        const double total = (QString(isentoIptu) == "S" ? 0 : iptu) + (QString(isentoTsu) == "S" ? 0 : taxas);
        // A null parcelas leaves qtd_parcelas null, which makes the emission take the count from
        // the year's rules. An explicit 0 means single quota only.
        Executar("update tb_iptu_lancamentos set status = 'P', iptu_valor_original = :iptu, iptu_valor = :iptu2, "
                 "tcl_valor = :tcl, tcc_valor = 0, tip_valor = 0, tlp_valor = :tlp, iptu_valor_total = :total, "
                 "qtd_parcelas = :n, isento_iptu = :ii, isento_tsu = :it, iptu_id = 1, tcl_id = 2, tcc_id = 3, "
                 "tip_id = 4, tlp_id = 5 where id_lancamento = :id",
                 {{"iptu", iptu},
                  {"iptu2", iptu},
                  {"tcl", tcl},
                  {"tlp", tlp},
                  {"total", total},
                  {"n", parcelas},
                  {"ii", isentoIptu},
                  {"it", isentoTsu},
                  {"id", id}});
    }

    // With lancamento left at 0 the whole batch is emitted. The reagir callback receives the run
    // along with the event, which lets a test act on the run while it is in progress, for example
    // to cancel it.
    static std::vector<TEvento> Emitir(int32_t lote, int32_t lancamento = 0,
                                       const std::function<void(TExecucaoLoteIPTU &, const TEvento &)> &reagir = {})
    {
        return RodarExecucao<TEmissorIPTU>(lote, lancamento, reagir);
    }

    // The DAMs of a launch, single quota first.
    static std::vector<TDamLido> Dams(int32_t lancamento)
    {
        std::vector<TDamLido> dams;
        // Type 3 is the row SetUp puts in ti_dam_tipo. There is no filter on status, so an empty
        // result means that no DAM row of the launch exists at all. The single quota has
        // parcela_num 0 and therefore sorts first.
        const auto linhas = QueryRows(
            Connection(),
            "select id_dam, parcela_num, parcela_qtd, data_vencimento, rec1_valor, rec2_valor, rec3_valor, rec4_valor, "
            "rec5_valor, valor_parcela, valor_total, base_calculo_valor, status, codigo_barras, linha_digitavel, "
            "id_convenio, id_contribuinte, codigo_imovel from tb_dam where id_tipo_dam = 3 and id_documento = :id "
            "order by parcela_num",
            {{"id", lancamento}});
        for (const auto &l : linhas)
            dams.push_back({l[0].toInt(),
                            l[1].toInt(),
                            l[2].toInt(),
                            l[3].toDate(),
                            {l[4].toDouble(), l[5].toDouble(), l[6].toDouble(), l[7].toDouble(), l[8].toDouble()},
                            l[9].toDouble(),
                            l[10].toDouble(),
                            l[11].toDouble(),
                            l[12].toString(),
                            l[13].toString(),
                            l[14].toString(),
                            l[15],
                            l[16],
                            l[17].toInt()});
        return dams;
    }

    // Every state a run killed anywhere may leave behind, and none other: an emitted launch has
    // exactly one open DAM per quota, any other launch none; a launch not calculated is untouched.
    static void ConferirEstado(int32_t lote)
    {
        // Meant for batches calculated by TProcessadorIPTU: Processado does not write
        // sequencial_processamento, which this check wants filled in for launches in P or E.
        for (int32_t id : Lancamentos(lote)) {
            SCOPED_TRACE(id);
            const auto linha = Linha(id, "status, qtd_parcelas, sequencial_processamento, iptu_valor_total");
            const QString status = linha[0].toString();
            const int abertos = Contar("tb_dam", "id_tipo_dam = 3 and id_documento = :id and status = 'L'",
                                       {{"id", id}});
            if (status == "E") {
                // The extra one is the single quota: a launch with 2 instalments must have 3 open
                // DAMs.
                EXPECT_EQ(abertos, linha[1].toInt() + 1);
            } else {
                // Covers N and P alike. A DAM found here would come from an emission whose change
                // of status was not stored with it.
                EXPECT_EQ(abertos, 0);
            }
            if (status == "N") {
                EXPECT_TRUE(linha[2].isNull());
                EXPECT_TRUE(linha[3].isNull());
            } else {
                EXPECT_FALSE(linha[2].isNull());
                EXPECT_FALSE(linha[3].isNull());
            }
        }
    }

    // Set by SetUp and compared with the agreement stored in each DAM.
    int32_t FConvenio = 0;
};

// Uses plain TEST, without the fixture, because ValoresDaLinha is static and takes all its input
// as arguments, so no database is needed.
TEST(EmissorIPTUValores, SingleQuotaAndInstalmentsPerLine)
{
    // value, exempt, instalments, discount: single quota, first instalment, other instalments
    struct Caso {
        // In the rows with instalments that are not exempt, Primeira plus (Parcelas - 1) times
        // Demais gives Valor back: 33.35 + 2 x 33.33 = 100.01. The discount affects Cota alone.
        double Valor;
        bool Isento;
        int32_t Parcelas;
        double Desconto;
        double Cota, Primeira, Demais;
    };
    // 100.00 / 3 is cut to 33.33, and the first instalment takes what is left: 100.00 - 2 x 33.33
    // = 33.34. The single quota is rounded instead of cut: 100.01 less 10% is 90.009, which
    // becomes 90.01.
    const Caso casos[] = {
        {100.00, false, 3, 10, 90.00, 33.34, 33.33}, // the first instalment absorbs the truncation
        {100.01, false, 3, 10, 90.01, 33.35, 33.33},
        {100.00, false, 0, 10, 90.00, 0, 0},         // single quota only
        {100.00, true, 3, 10, 0, 0, 0},              // an exempt line charges nothing
        {0.25, false, 1, 10, 0.22, 0.25, 0.25},      // 0.225: a tie goes to the even cent
        {0.35, false, 1, 10, 0.32, 0.35, 0.35},      // 0.315: likewise
        {10.00, false, 3, 0, 10.00, 3.34, 3.33},
        {1.15, false, 2, 0, 1.15, 0.58, 0.57},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::to_string(c.Valor) + " em " + std::to_string(c.Parcelas));
        const auto linha = TEmissorIPTU::ValoresDaLinha(c.Valor, c.Isento, c.Parcelas, c.Desconto);
        // EXPECT_DOUBLE_EQ tolerates a few units in the last place, so the function itself has to
        // round to the cent: a raw 90.009 would fail against 90.01.
        EXPECT_DOUBLE_EQ(linha.CotaUnica, c.Cota);
        EXPECT_DOUBLE_EQ(linha.PrimeiraParcela, c.Primeira);
        EXPECT_DOUBLE_EQ(linha.Parcela, c.Demais);
    }
}

TEST_F(EmissorIPTU, EmitsTheDamsOfEachProcessedLaunch)
{
    ParametrosDeEmissao();
    const int32_t lote = Lote(3);
    const auto ids = Lancamentos(lote);
    Processado(ids[0], 100.00, 0, 0, 3);
    Processado(ids[1], 100.01, 0, 0, 3);
    Processado(ids[2], 70.00, 0, 0, 0); // no count: the rules give none
    const int32_t contribuinte = Linha(ids[0], "id_contribuinte")[0].toInt();

    const auto eventos = Emitir(lote);
    using V = std::vector<T>;
    // Two events come before the launches, one for loading and one for the start with the total.
    // Each launch then adds an announcement and a result, which is why the first launch is found
    // at indexes 2 and 3 below.
    EXPECT_EQ(Tipos(eventos), (V{T::pmProcessandoLancamento, T::pmProcessamentoIniciado, T::pmProcessandoLancamento,
                                 T::pmValidado, T::pmProcessandoLancamento, T::pmValidado,
                                 T::pmProcessandoLancamento, T::pmValidado, T::pmProcessamentoFinalizado}));
    EXPECT_EQ(eventos[0].Mensagem, QStringLiteral("Carregando lançamentos..."));
    EXPECT_EQ(eventos[1].Total, 3);
    EXPECT_EQ(eventos[2].Mensagem, QStringLiteral("Emitindo lançamento ") + QString::number(ids[0]));
    // Atual counts launches from 1, in the order of Lancamentos.
    EXPECT_EQ(eventos[2].Atual, 1);
    EXPECT_EQ(eventos[3].Mensagem, QStringLiteral("Emissão OK"));
    EXPECT_EQ(eventos[3].Lancamento, ids[0]);

    // launch: per DAM value and due date
    const std::vector<std::vector<std::pair<double, QDate>>> esperado = {
        {{90.00, CotaUnica}, {33.34, Parcela1}, {33.33, Parcela2}, {33.33, Parcela3}},
        {{90.01, CotaUnica}, {33.35, Parcela1}, {33.33, Parcela2}, {33.33, Parcela3}},
        {{63.00, CotaUnica}}};
    // The outer index is the launch and the inner one the quota number. For the third launch,
    // 70.00 less 10% leaves a single DAM of 63.00.
    for (size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(i);
        const auto dams = Dams(ids[i]);
        // Has to stop the test on a mismatch, because the loop below indexes esperado by the
        // number of DAMs read.
        ASSERT_EQ(dams.size(), esperado[i].size());
        for (size_t k = 0; k < dams.size(); ++k) {
            const TDamLido &dam = dams[k];
            EXPECT_EQ(dam.ParcelaNum, static_cast<int>(k));
            // The count leaves out the single quota but is stored in that DAM too: the first
            // launch has 4 DAMs, all with ParcelaQtd 3.
            EXPECT_EQ(dam.ParcelaQtd, static_cast<int>(esperado[i].size()) - 1);
            EXPECT_DOUBLE_EQ(dam.Valores[0], esperado[i][k].first);
            EXPECT_DOUBLE_EQ(dam.Valores[1] + dam.Valores[2] + dam.Valores[3] + dam.Valores[4], 0.0);
            EXPECT_DOUBLE_EQ(dam.ValorParcela, esperado[i][k].first);
            EXPECT_DOUBLE_EQ(dam.ValorTotal, esperado[i][k].first);
            EXPECT_EQ(dam.Vencimento, esperado[i][k].second);
            EXPECT_EQ(dam.Status, QStringLiteral("L"));
            EXPECT_EQ(dam.Convenio.toInt(), FConvenio);
            EXPECT_EQ(dam.Contribuinte.toInt(), contribuinte);
            EXPECT_GT(dam.CodigoImovel, 0);
            // The bar code reads back to this DAM, its due date and its amount.
            const auto campos = TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(dam.CodigoBarras);
            EXPECT_EQ(campos.IdDam, dam.IdDam);
            EXPECT_EQ(campos.DataVencimento, dam.Vencimento);
            // Rounded rather than cast, since a value such as 33.34 has no exact double and its
            // product with 100 may fall just below the whole cent.
            EXPECT_EQ(campos.ValorCentavos, qRound64(dam.ValorTotal * 100));
            EXPECT_TRUE(campos.GeradoPeloSistema);
            // The stored line has two spaces wherever the function returns one, so the expected
            // text is widened before comparing.
            EXPECT_EQ(dam.LinhaDigitavel, TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(dam.CodigoBarras)
                                              .replace(QLatin1Char(' '), QStringLiteral("  ")));
        }
        const auto linha = Linha(ids[i], "status, status_usuario, qtd_parcelas");
        EXPECT_EQ(linha[0].toString(), QStringLiteral("E"));
        EXPECT_EQ(linha[1].toString(), QStringLiteral("FISCAL"));
    }
    // The batch got the year's instalment due dates first, and its totals at the end.
    const auto loteLido = QueryRows(Connection(),
                                    "select data_vencimento_1a_parcela, data_vencimento_3a_parcela, qtd_emitido "
                                    "from tb_iptu_lotes where id_lote = :l",
                                    {{"l", lote}})
                              .front();
    EXPECT_EQ(loteLido[0].toDate(), Parcela1);
    EXPECT_EQ(loteLido[1].toDate(), Parcela3);
    // Counts launches, not DAMs: 3 here, against the 9 DAMs checked at the end.
    EXPECT_EQ(loteLido[2].toInt(), 3);

    // Emitted launches are not emitted again.
    const auto segunda = Emitir(lote);
    // Index 1 is the start event, which carries the number of launches selected. All three are now
    // in E, so none is picked up.
    EXPECT_EQ(segunda[1].Total, 0);
    EXPECT_EQ(segunda.back().Tipo, T::pmProcessamentoFinalizado);
    // 4 + 4 + 1 from the first run. The second run added nothing.
    EXPECT_EQ(Contar("tb_dam"), 9);
}

TEST_F(EmissorIPTU, InstalmentCountExemptionsAndTheMinimum)
{
    ParametrosDeEmissao();
    const int32_t lote = Lote(4);
    const auto ids = Lancamentos(lote);
    Processado(ids[0], 100.00, 10.00, 5.00, 2, "N", "S");  // fees exempt
    Processado(ids[1], 52.00, 0, 0, 1);                    // one instalment
    Processado(ids[2], 50.00, 0, 0, 3);                    // total at the minimum: single quota only
    Processado(ids[3], 90.00, 0, 0, QVariant());           // no count: the year's rules give 3
    const auto eventos = Emitir(lote);
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoFinalizado);

    const auto isento = Dams(ids[0]);
    // The single quota plus the 2 instalments asked for.
    ASSERT_EQ(isento.size(), 3u);
    for (const TDamLido &dam : isento) {
        EXPECT_DOUBLE_EQ(dam.Valores[1] + dam.Valores[4], 0.0);
        // The calculation base keeps the exempt fees: 100.00 + 10.00 + 5.00, although only the
        // 100.00 is charged.
        EXPECT_DOUBLE_EQ(dam.BaseCalculo, 115.0);
    }
    // 100.00 less the 10% discount. The instalments get no discount, so the next line expects
    // 100.00 / 2.
    EXPECT_DOUBLE_EQ(isento[0].ValorTotal, 90.00);
    EXPECT_DOUBLE_EQ(isento[1].ValorTotal, 50.00);

    const auto uma = Dams(ids[1]);
    ASSERT_EQ(uma.size(), 2u);
    // 52.00 less 10%. The total is above the minimum of 50.00, so the instalment is kept, at the
    // full 52.00.
    EXPECT_DOUBLE_EQ(uma[0].ValorTotal, 46.80);
    EXPECT_DOUBLE_EQ(uma[1].ValorTotal, 52.00);

    const auto minimo = Dams(ids[2]);
    // The minimum is exclusive: a total equal to it loses the 3 instalments the launch asked for.
    ASSERT_EQ(minimo.size(), 1u);
    EXPECT_EQ(minimo[0].ParcelaNum, 0);
    EXPECT_EQ(minimo[0].ParcelaQtd, 0);
    EXPECT_EQ(minimo[0].Vencimento, CotaUnica);
    // The emission writes the count it really used back to the launch, replacing the 3.
    // ConferirEstado relies on this when it compares qtd_parcelas with the number of DAMs.
    EXPECT_EQ(Linha(ids[2], "qtd_parcelas")[0].toInt(), 0);

    // The total of 90.00 falls in the rule from 80 to 100000, which gives 3 instalments plus the
    // single quota. The count is then stored in the launch, where it was null.
    EXPECT_EQ(Dams(ids[3]).size(), 4u);
    EXPECT_EQ(Linha(ids[3], "qtd_parcelas")[0].toInt(), 3);
}

TEST_F(EmissorIPTU, ParameterErrorsEmitNothing)
{
    // Runs before the updates below because it fills in all three instalment dates. The first date
    // stays set, so no message about it is expected.
    ParametrosDeEmissao(QVariant());
    Executar("update tb_parametros_imovel_iptu set data_vencimento_2a_parcela = null, "
             "data_vencimento_3a_parcela = null");
    Executar("update tb_parametros set id_receita_tcc = null");
    const int32_t lote = Lote(1);
    const auto ids = Lancamentos(lote);
    Processado(ids[0], 100.00, 0, 0, 3);
    const auto eventos = Emitir(lote);
    QStringList erros;
    for (const auto &e : eventos)
        if (e.Tipo == T::pmErroParametro)
            erros << e.Mensagem;
    // The whole list is compared, so the checks must go on after the first error and keep this
    // order: company parameters, discount, then due dates.
    EXPECT_EQ(erros,
              (QStringList{"Receita de TCC não definida nos parâmetros da empresa.",
                           "Desconto da cota única não definido nos parâmetros do exercício.",
                           "Data de Vencimento da 2a parcela não está definido na tabela de parâmetros do IPTU.",
                           "Data de Vencimento da 3a parcela não está definido na tabela de parâmetros do IPTU."}));
    // Unlike a failing launch, a parameter error does not end the run as cancelled. It finishes
    // normally with the launch still in P, so it can be emitted once the parameters are filled in.
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoFinalizado);
    EXPECT_EQ(Linha(ids[0], "status")[0].toString(), QStringLiteral("P"));
    EXPECT_EQ(Contar("tb_dam"), 0);
}

TEST_F(EmissorIPTU, AFailingLaunchRollsBackItsDamsAndStopsTheRun)
{
    ParametrosDeEmissao();
    const int32_t lote = Lote(3);
    const auto ids = Lancamentos(lote);
    Processado(ids[0], 60.00, 0, 0, 0);
    // Two instalments mean three DAMs, so the failure comes when part of the launch has already
    // been written.
    Processado(ids[1], 90.00, 0, 0, 2);
    Processado(ids[2], 90.00, 0, 0, 2);
    // The first launch's DAM gets the last number a bar code holds; the second launch's third DAM
    // one more, which the bar code refuses after two DAMs were written.
    Executar("set generator TB_DAM_PK to 999996");
    const auto eventos = Emitir(lote);

    std::vector<TEvento> erros;
    for (const auto &e : eventos)
        if (e.Tipo == T::pmErroLancamento)
            erros.push_back(e);
    ASSERT_EQ(erros.size(), 1u);
    // The message names the refused number. Counting on from 999996, the first launch takes
    // 999997, and the second asks for 999998, 999999 and 1000000.
    EXPECT_TRUE(erros[0].Mensagem.contains(QStringLiteral("1000000"))) << erros[0].Mensagem.toStdString();
    EXPECT_EQ(erros[0].Lancamento, ids[1]);
    EXPECT_EQ(erros[0].Atual, 2);
    // An error in a launch ends the run with the same final event as a cancellation.
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoCancelado);

    EXPECT_EQ(Linha(ids[0], "status")[0].toString(), QStringLiteral("E"));
    // Each launch has its own transaction, so the first one stays emitted when the second is
    // rolled back.
    EXPECT_EQ(Dams(ids[0]).size(), 1u);
    // The second launch lost the two DAMs already written, and the third was not attempted. Both
    // remain in P for a later run.
    for (int32_t id : {ids[1], ids[2]}) {
        EXPECT_EQ(Linha(id, "status")[0].toString(), QStringLiteral("P"));
        EXPECT_TRUE(Dams(id).empty());
    }
    // The batch total is brought up to date even when the run stops early, and counts just the
    // launch that was completed.
    EXPECT_EQ(Valor("select qtd_emitido from tb_iptu_lotes where id_lote = :l", {{"l", lote}}).toInt(), 1);
}

TEST_F(EmissorIPTU, CancelFinishesTheCurrentLaunchOnly)
{
    ParametrosDeEmissao();
    const int32_t lote = Lote(2);
    const auto ids = Lancamentos(lote);
    for (int32_t id : ids)
        Processado(id, 90.00, 0, 0, 1);
    const auto eventos = Emitir(lote, 0, [](TExecucaoLoteIPTU &run, const TEvento &e) {
        // The loading event has the same type, so the position is tested as well. The request
        // arrives before the first launch has written its DAMs, yet that launch is completed:
        // cancelling takes effect between launches.
        if (e.Tipo == T::pmProcessandoLancamento && e.Atual == 1)
            run.Cancelar();
    });
    EXPECT_EQ(eventos.back().Tipo, T::pmProcessamentoCancelado);
    EXPECT_EQ(Linha(ids[0], "status")[0].toString(), QStringLiteral("E"));
    // The single quota and one instalment, so the launch in progress was emitted in full.
    EXPECT_EQ(Dams(ids[0]).size(), 2u);
    EXPECT_EQ(Linha(ids[1], "status")[0].toString(), QStringLiteral("P"));
    EXPECT_TRUE(Dams(ids[1]).empty());

    // A batch without processed launches: nothing to emit, the run ends normally.
    const auto vazio = Emitir(Lote(1));
    // The new batch has not gone through Processado, so none of its launches is in P. The run
    // still reports its start, with a total of 0, and its end.
    EXPECT_EQ(Tipos(vazio), (std::vector<T>{T::pmProcessandoLancamento, T::pmProcessamentoIniciado,
                                             T::pmProcessamentoFinalizado}));
    EXPECT_EQ(vazio[1].Total, 0);
}

// ---- A process that dies inside a launch's transaction ----

// Dies (exit code 9) instead of committing once armed: the launch's transaction is left with
// neither commit nor rollback.
std::atomic<bool> MorrerNoCommit{false};

// Replaces the connection inside the child process, so that the death happens at the commit, after
// the launch's writes have been sent and before they become permanent.
class TConexaoQueMorre : public TFireDacConnectionAdapter {
public:
    using TFireDacConnectionAdapter::TFireDacConnectionAdapter;
    void Commit() override
    {
        // _exit ends the process at once, without running destructors or exit handlers that could
        // roll back or close the connection in order. The code 9 sets this death apart from the 0
        // of a child that ran to its end.
        if (MorrerNoCommit)
            _exit(9);
        TFireDacConnectionAdapter::Commit();
    }
};

// Derives straight from ExecucaoIPTU, so the deletes and the generator reset in EmissorIPTU::SetUp
// are not run in the child.
class EmissorIPTUProcessoFilho : public ExecucaoIPTU {};

// Run by KilledRunsLeaveNoHalfWrittenLaunch as a child process over its database file.
TEST_F(EmissorIPTUProcessoFilho, DiesInsideALaunchTransaction)
{
    // In an ordinary run of the suite the variable is absent and the test is skipped.
    // KilledRunsLeaveNoHalfWrittenLaunch sets it to the path of its database file.
    const QString arquivo = qEnvironmentVariable("TARVIK_IPTU_FILHO");
    if (arquivo.isEmpty())
        GTEST_SKIP() << "only as the child process of KilledRunsLeaveNoHalfWrittenLaunch";
    // The run's thread works on the parent's file.
    auto conexaoDaThread = [arquivo]() -> IDBConnectionPtr {
        // One connection per thread, opened on first use. Later calls from the same thread get the
        // same object, so the launch's writes and its commit go through one connection.
        thread_local IDBConnectionPtr conexao;
        if (!conexao) {
            conexao = std::make_shared<TConexaoQueMorre>(TTestFirebirdDatabase::SqlConnectionTo(arquivo));
            conexao->Connect();
        }
        return conexao;
    };
    // Transient makes the container call the factory on every resolve, leaving the reuse to the
    // thread_local above. Both registrations have to be in place before the run starts, or its
    // thread could get another connection.
    GlobalContainer().RegisterFactory<IDBConnection>(conexaoDaThread, TLifetime::Transient);
    TFuncoes::SetConnectionProvider(conexaoDaThread);

    const int32_t lote = qEnvironmentVariableIntValue("TARVIK_IPTU_LOTE");
    const int32_t posicao = qEnvironmentVariableIntValue("TARVIK_IPTU_POSICAO");
    // Arms the flag when the launch at posicao is announced, so the next commit kills the process.
    // Launches before it are already committed. The test on l skips notices that carry no launch.
    auto armar = [posicao](T tipo, int32_t atual, const QString &, const TIptuLancamento *l, int32_t) {
        if (tipo == T::pmProcessandoLancamento && l && atual == posicao)
            MorrerNoCommit = true;
    };
    std::unique_ptr<TExecucaoLoteIPTU> run;
    // Any value other than "emissao" selects the calculation; the parent passes "calculo".
    if (qEnvironmentVariable("TARVIK_IPTU_EXECUCAO") == "emissao")
        run = std::make_unique<TEmissorIPTU>(lote);
    else
        run = std::make_unique<TProcessadorIPTU>(lote);
    run->setNotifyProc(armar);
    run->start();
    run->wait();
    // Reached when no commit followed the arming, for example if the batch has fewer launches than
    // posicao. The parent then sees 0 instead of 9 and fails.
    _exit(0);
}

TEST_F(EmissorIPTU, KilledRunsLeaveNoHalfWrittenLaunch)
{
    // The formulas give every launch an IPTU of 90, and the rule below turns that into 2
    // instalments, so each emitted launch has 3 DAMs.
    Parametros({{"vvt", "VVT := 1;"}, {"vve", "VVE := 1;"}, {"vvi", "VVI := 1;"}, {"iptu", "IPTU_VALOR := 90;"}});
    Executar("update tb_parametros_imovel_iptu set data_vencimento_1a_parcela = :p1, data_vencimento_2a_parcela = "
             ":p2",
             {{"p1", Parcela1}, {"p2", Parcela2}});
    Executar("insert into tb_iptu_regra_parcelas (id, data, qtd_parcelas, valor_iptu_minimo, valor_iptu_maximo) "
             "values (1, :ano, 2, 0, 1000)",
             {{"ano", Ano}});
    const int32_t lote = Lote(4);

    auto morrer = [&](const char *execucao, int posicao) {
        // The DAO is released before the connection is closed, and is created again further down,
        // once the child has ended and freed the file.
        Dados.reset();
        Db->SqlConnection().Close(); // the embedded engine lets one process at a time have the file
        const TResultadoFilho filho =
            ExecutarTesteFilho("EmissorIPTUProcessoFilho.DiesInsideALaunchTransaction",
                               {{"TARVIK_IPTU_FILHO", Db->Path()},
                                {"TARVIK_IPTU_EXECUCAO", execucao},
                                {"TARVIK_IPTU_LOTE", QString::number(lote)},
                                {"TARVIK_IPTU_POSICAO", QString::number(posicao)}});
        ASSERT_TRUE(filho.Terminou);
        // Shows that the child died at the commit. Without this, a child that finished normally or
        // failed early could be mistaken for a killed one.
        EXPECT_EQ(filho.CodigoSaida, 9) << filho.Saida.toStdString();
        Dados = NovoDAO<TImovel>();
    };
    auto status = [&] {
        QStringList todos;
        for (int32_t id : Lancamentos(lote))
            todos << Linha(id, "status")[0].toString();
        return todos;
    };

    // The calculation dies in its third launch: two calculated, the others untouched.
    morrer("calculo", 3);
    // Position 3 means that launches 1 and 2 were committed. The third had been calculated but not
    // committed, so it reads as N, just like the fourth, which was not reached.
    EXPECT_EQ(status(), (QStringList{"P", "P", "N", "N"}));
    ConferirEstado(lote);
    EXPECT_EQ(RodarExecucao<TProcessadorIPTU>(lote).back().Tipo, T::pmProcessamentoFinalizado);
    EXPECT_EQ(status(), (QStringList{"P", "P", "P", "P"}));
    // The run that resumes the batch must keep the sequence number of the killed one.
    // count(distinct) ignores nulls, so the ConferirEstado call that follows is what shows that no
    // launch lacks the number.
    EXPECT_EQ(Valor("select count(distinct sequencial_processamento) from tb_iptu_lancamentos where id_lote = :l",
                    {{"l", lote}})
                  .toInt(),
              1);
    ConferirEstado(lote);

    // The emission dies in its second launch: one emitted with its DAMs, no DAM of the others.
    morrer("emissao", 2);
    // The second launch's DAMs and its change to E belong to the same transaction, so both vanish
    // and it is still in P.
    EXPECT_EQ(status(), (QStringList{"E", "P", "P", "P"}));
    ConferirEstado(lote);
    EXPECT_EQ(RodarExecucao<TEmissorIPTU>(lote).back().Tipo, T::pmProcessamentoFinalizado);
    EXPECT_EQ(status(), (QStringList{"E", "E", "E", "E"}));
    ConferirEstado(lote);
    // Four launches with a single quota and 2 instalments each. The count covers the whole table,
    // so DAMs left over from the killed attempt would push it above 12.
    EXPECT_EQ(Contar("tb_dam"), 4 * 3);
}

} // namespace
