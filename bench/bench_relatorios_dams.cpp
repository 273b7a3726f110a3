// The DAM lists (issued, issued by kind, paid, cancelled, and the three per taxpayer for every
// taxpayer) over 60,000 generated DAMs of 2,000 taxpayers spread over 2024, half a year printed,
// each launched as its menu runs it to its prepared pages and written to PDF. Against each: the
// report's own statements run bare, the fewest set-based statements a careful programmer writes
// for the same rows (the DAMs with their taxpayer, kind and the revenues of their five slots in
// one statement, same indexes, every row read) and the raw drawing of the same pages. The summary
// gives the figures and the two ratios of each report.
#include "KlvFixture.h"
#include "ReportBenchSupport.h"
#include "TestDatabase.h"

#include "UDMDocumentos.h"
#include "UFuncoes.Relatorios.h"
#include "UFuncoes.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Report.Engine.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>

using namespace Tarvik;

namespace {

// Fills a copy of the fixture database with generated DAMs once, then measures seven list reports
// over it. Base() makes that database on its first call and holds the connection and the gathered
// figures for the rest of the run. Casos() describes each list by three callables: the launch
// through the preview, the report's own data sets, and the careful statement in Referencia. The
// benchmark argument picks one case for RunCase, which is handed Base().Figuras, and main passes
// those figures on for the summary.
constexpr int Dams = 60000;
// 60,000 / 2,000 gives each taxpayer 30 DAMs and, as 2,000 is not a multiple of 3, ten of each
// status.
constexpr int Contribuintes = 2000;
const QDate Inicio(2024, 1, 1);
const QDate Fim(2024, 6, 30);

struct TBenchDams {
    QTemporaryDir Dir;
    IDBConnectionPtr Connection;
    std::vector<std::pair<QString, ReportBench::TReportFigures>> Figuras;
};

TBenchDams &Base()
{
    static TBenchDams *base = [] {
        auto *b = new TBenchDams;
        const QString path = b->Dir.filePath(QStringLiteral("dams.fdb"));
        CopyKlvFixture(path);
        {
            // This connection lives only inside the block, so it is gone before UseDatabase opens
            // the file. Of the DAMs written here, i = 1 has v = 137, launch on 8 January, kind 2,
            // one revenue of 6.85 and payment on 9 January. For i = 2, v is 174, launch is on 15
            // January, the kind is 4, a second revenue of 80 brings the total to 88.70, and it is
            // cancelled on 17 January.
            auto sql = TTestFirebirdDatabase::SqlConnectionTo(path);
            // Taxpayers get ids 1000 to 2999, every third an 'F' with 11 digits and the rest 'J'
            // with 14. The factor 7919 scatters the names out of id order: i = 1, 2 and 3 give
            // 7919, 15838 and 3746.
            TFireDacQuery::ExecuteRaw(
                *sql, QStringLiteral(
                          "execute block as declare i integer = 0; begin while (i < %1) do begin "
                          "insert into tb_contribuinte (id_contribuinte, tipo, cpf_cnpj, nome, inscricao_municipal, id_logradouro, "
                          "endereco_numero, id_bairro, cep, id_servico, status, regime_tributacao, simples_nacional) values ("
                          "1000 + :i, iif(mod(:i, 3) = 0, 'F', 'J'), iif(mod(:i, 3) = 0, lpad(:i, 11, '0'), lpad(:i, 14, '0')), "
                          "'CONTRIBUINTE ' || mod(:i * 7919, 20011), lpad(:i, 8, '0'), 1, '1', 1, '40020000', 1, '02', 7, 'N'); "
                          "i = i + 1; end end")
                          .arg(Contribuintes));
            // Kinds 1, 2, 4, 5 (IPTU DAMs have their own lists); a third each launched, paid and cancelled.
            TFireDacQuery::ExecuteRaw(
                *sql, QStringLiteral(
                          "execute block as declare i integer = 0; declare v numeric(15,2); declare d date; begin "
                          "while (i < %1) do begin v = 100 + mod(i * 37, 9000); d = dateadd(mod(:i * 7, 366) day to date '2024-01-01'); "
                          "insert into tb_dam (id_dam, id_tipo_dam, id_documento, id_contribuinte, id_convenio, data_lancamento, "
                          "data_vencimento, data_vencimento_original, parcela_num, parcela_qtd, base_calculo_valor, "
                          "base_calculo_aliquota, rec1_id, rec1_tipo_valor, rec1_base_calculo, rec1_referencia, rec1_valor, "
                          "rec2_id, rec2_tipo_valor, rec2_base_calculo, rec2_referencia, rec2_valor, valor_parcela, valor_total, "
                          "status, data_pagamento, juros, multa, desconto, valor_pago, cancelamento_data, cancelamento_motivo, "
                          "qtd_impressao, pix) values (1000 + :i, decode(mod(:i, 4), 0, 1, 1, 2, 2, 4, 5), 1000 + :i, "
                          "1000 + mod(:i, %2), 1, :d, :d + 30, :d + 30, 0, 1, :v, 5, 6, 'I', :v, 5, :v * 0.05, "
                          "iif(mod(:i, 2) = 0, 7, null), iif(mod(:i, 2) = 0, 'V', null), iif(mod(:i, 2) = 0, 80, null), "
                          "iif(mod(:i, 2) = 0, 80, null), iif(mod(:i, 2) = 0, 80, null), :v * 0.05 + iif(mod(:i, 2) = 0, 80, 0), "
                          ":v * 0.05 + iif(mod(:i, 2) = 0, 80, 0), decode(mod(:i, 3), 0, 'L', 1, 'P', 'C'), "
                          "iif(mod(:i, 3) = 1, :d + mod(:i, 20), null), iif(mod(:i, 3) = 1, 0, null), "
                          "iif(mod(:i, 3) = 1, 0, null), iif(mod(:i, 3) = 1, 0, null), "
                          "iif(mod(:i, 3) = 1, :v * 0.05 + iif(mod(:i, 2) = 0, 80, 0), null), "
                          "iif(mod(:i, 3) = 2, dateadd(mod(:i, 10) day to cast(:d as timestamp)), null), "
                          "iif(mod(:i, 3) = 2, 'LANÇADO EM DUPLICIDADE', null), 0, 'N'); "
                          "i = i + 1; end end")
                          .arg(Dams)
                          .arg(Contribuintes));
        }
        b->Connection = ReportBench::UseDatabase(path);
        return b;
    }();
    return *base;
}

// The careful statement: the DAMs of the period with taxpayer, kind and their revenues side by
// side (one row per DAM), and the parameters row of the header.
void Referencia(const QString &AColunas, const QString &ACondicao, const QVariantHash &AParametros)
{
    TBenchDams &base = Base();
    IQueryPtr parametros = TFireDacQuery::New(base.Connection);
    // The parameters statement is taken from the dams_emitidos template for all seven cases,
    // whichever list is being compared.
    const TReportTemplate &modelo = dmDocumentos().Relatorio(QStringLiteral("dams_emitidos")).Template();
    parametros->SetSQL(QStringList{modelo.DataSets[modelo.DataSetIndex(QStringLiteral("frParametros"))].Sql});
    ReportBench::ReadAll(parametros);
    IQueryPtr dams = TFireDacQuery::New(base.Connection);
    // %1 comes directly after c.nome, so AColunas has to start with a comma; %2 ends the
    // statement, so ACondicao may carry an order by. The two-argument arg() fills both in a single
    // pass. The revenues need left joins because slots can be empty: the generated DAMs fill the
    // second only for even i and never the third to fifth, and an inner join would lose those
    // rows.
    dams->SetSQL(QStringList{
        QStringLiteral("select d.id_dam, d.id_tipo_dam, d.id_documento, d.data_lancamento, d.data_vencimento, d.valor_total, "
                       "dt.descricao, c.id_contribuinte, c.tipo, c.cpf_cnpj, c.nome%1 "
                       "from tb_dam d join tb_contribuinte c on (c.id_contribuinte = d.id_contribuinte) "
                       "join ti_dam_tipo dt on (dt.cod_dam_tipo = d.id_tipo_dam) "
                       "left join tb_receita r1 on (r1.id_receita = d.rec1_id) left join tb_receita r2 on (r2.id_receita = d.rec2_id) "
                       "left join tb_receita r3 on (r3.id_receita = d.rec3_id) left join tb_receita r4 on (r4.id_receita = d.rec4_id) "
                       "left join tb_receita r5 on (r5.id_receita = d.rec5_id) where %2")
            .arg(AColunas, ACondicao)});
    for (auto it = AParametros.begin(); it != AParametros.end(); ++it)
        dams->setParamValue(it.key(), it.value());
    ReportBench::ReadAll(dams);
}

const QString ColunasReceitas = QStringLiteral(
    ", r1.codigo, r1.descricao, d.rec1_base_calculo, d.rec1_tipo_valor, d.rec1_referencia, d.rec1_valor"
    ", r2.codigo, r2.descricao, d.rec2_base_calculo, d.rec2_tipo_valor, d.rec2_referencia, d.rec2_valor"
    ", r3.codigo, r3.descricao, d.rec3_base_calculo, d.rec3_tipo_valor, d.rec3_referencia, d.rec3_valor"
    ", r4.codigo, r4.descricao, d.rec4_base_calculo, d.rec4_tipo_valor, d.rec4_referencia, d.rec4_valor"
    ", r5.codigo, r5.descricao, d.rec5_base_calculo, d.rec5_tipo_valor, d.rec5_referencia, d.rec5_valor");
const QString ColunasPagamento = QStringLiteral(", d.data_pagamento, d.juros, d.multa, d.desconto, d.valor_pago");
const QString ColunasCancelamento = QStringLiteral(", d.cancelamento_data, d.cancelamento_motivo");

const QVariantHash Periodo{{QStringLiteral("data1"), Inicio}, {QStringLiteral("data2"), Fim}};

// A list launched as its menu runs it (ALancar), its statements bound with AParametros.
ReportBench::TReportCase Caso(const QString &ANome, const QString &ARelatorio, std::function<void()> ALancar,
                              const QVariantHash &AParametros, const QString &AColunas, const QString &ACondicao)
{
    ReportBench::TReportCase caso;
    caso.Name = ANome;
    // The callables copy what they capture because they run after Caso has returned and its
    // arguments are gone.
    caso.Prepare = [ALancar] { return ReportBench::PrepareThroughPreview(ALancar); };
    caso.Queries = [ARelatorio, AParametros] {
        ReportBench::ReadDataSets(Base().Connection, dmDocumentos().Relatorio(ARelatorio).Template(), AParametros);
    };
    // The careful statement is bound with Periodo and not with AParametros: its conditions use
    // only :data1 and :data2, while the data sets above take the parameters of the launch.
    caso.Reference = [AColunas, ACondicao] { Referencia(AColunas, ACondicao, Periodo); };
    return caso;
}

// A list of the launchers that answer their launch.
ReportBench::TReportCase Caso(const QString &ANome, const TLancamentoRelatorio &ALancamento, const QString &AColunas,
                              const QString &ACondicao)
{
    return Caso(ANome, ALancamento.Relatorio, [ALancamento] { TFuncoesRelatorios::Lancar(ALancamento); },
                ALancamento.Parametros, AColunas, ACondicao);
}

std::vector<ReportBench::TReportCase> Casos()
{
    // Launch day and status are tied in the generated rows: the day is i * 7 mod 366, the status i
    // mod 3, and 366 divides by 3, so 1 January holds only 'L', 2 January only 'P' and 3 January
    // only 'C'. The period has 61 'L' days of about 164 DAMs, near 10,000 rows.
    const QString lancados = QStringLiteral("d.status = 'L' and d.data_lancamento between :data1 and :data2");
    // Paid lists go by the payment date, up to 19 days after the launch. The DAM for i = 391 is
    // launched on 24 June and paid on 5 July, so it falls outside the period.
    const QString pagos = QStringLiteral("d.status = 'P' and d.data_pagamento between :data1 and :data2");
    // The upper end is open at the day after data2, so a cancellation at any hour of 30 June still
    // counts, where a between on the bare date would stop at its midnight. The cast gives the
    // parameter a type, so that + 1 means one day.
    const QString cancelados =
        QStringLiteral("d.status = 'C' and d.cancelamento_data >= :data1 and d.cancelamento_data < cast(:data2 as date) + 1");
    // The order fixes which benchmark argument runs which list, 0 to 6. The four kind names go to
    // the launcher and again into the condition, and both have to agree for the two sides to read
    // the same DAMs.
    return {
        Caso(QStringLiteral("DAMs emitidos"), QStringLiteral("dams_emitidos"), [] { TFuncoesRelatorios::ImprimirDAMsEmitidos(Inicio, Fim); },
             Periodo, ColunasReceitas,
             lancados + QStringLiteral(" order by d.data_lancamento, d.id_dam")),
        Caso(QStringLiteral("DAMs emitidos por tipo (4 tipos)"),
             TFuncoesRelatorios::LancamentoDAMsEmitidosReceita(
                 Inicio, Fim, {QStringLiteral("NOTA FISCAL"), QStringLiteral("ALVARÁ"), QStringLiteral("ITBI"), QStringLiteral("DAM/TAXAS")}),
             ColunasReceitas,
             lancados + QStringLiteral(" and dt.descricao in ('NOTA FISCAL', 'ALVARÁ', 'ITBI', 'DAM/TAXAS') "
                                       "order by d.data_lancamento, d.id_dam")),
        Caso(QStringLiteral("DAMs pagos"), QStringLiteral("dams_pagos"), [] { TFuncoesRelatorios::ImprimirDAMsPagos(Inicio, Fim); },
             Periodo, ColunasPagamento,
             pagos + QStringLiteral(" order by d.data_pagamento, d.id_dam")),
        Caso(QStringLiteral("DAMs cancelados"), QStringLiteral("dams_cancelados"),
             [] { TFuncoesRelatorios::ImprimirDAMsCancelados(Inicio, Fim); }, Periodo, ColunasCancelamento,
             cancelados + QStringLiteral(" order by d.cancelamento_data, d.id_dam")),
        Caso(QStringLiteral("DAMs emitidos por contribuinte"),
             TFuncoesRelatorios::LancamentoDAMsStatusContribuinte(Inicio, Fim, QString(), QStringLiteral("L")),
             ColunasReceitas, lancados + QStringLiteral(" order by d.data_lancamento, d.id_dam")),
        Caso(QStringLiteral("DAMs pagos por contribuinte"),
             TFuncoesRelatorios::LancamentoDAMsStatusContribuinte(Inicio, Fim, QString(), QStringLiteral("P")),
             ColunasPagamento, pagos + QStringLiteral(" order by c.cpf_cnpj, c.id_contribuinte, d.data_pagamento, d.id_dam")),
        Caso(QStringLiteral("DAMs cancelados por contribuinte"),
             TFuncoesRelatorios::LancamentoDAMsStatusContribuinte(Inicio, Fim, QString(), QStringLiteral("C")),
             ColunasCancelamento, cancelados + QStringLiteral(" order by d.cancelamento_data, d.id_dam")),
    };
}

void BM_RelatorioDAMs(benchmark::State &state)
{
    TBenchDams &base = Base();
    // Base() has run by now, so the database is in use before the launches are built. The static
    // list is made at the first case run and reused by later ones.
    static const std::vector<ReportBench::TReportCase> casos = Casos();
    ReportBench::RunCase(state, casos[state.range(0)], base.Figuras);
}
// The range has to match the list in Casos(): casos[] does no bounds check, so an eighth entry
// needs 7 here and a removed one 5.
BENCHMARK(BM_RelatorioDAMs)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // The lambda defers the call to Base(), which would otherwise build the database before Main
    // starts.
    return ReportBench::Main<QApplication>(argc, argv, [] { return Base().Figuras; });
}
