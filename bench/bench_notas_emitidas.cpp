// "Relação de N.F. emitidas" over 5,000 generated invoices with two tax lines each (ISS and the
// licence fee), launched as the menu runs it to its prepared pages and written to PDF. Against it:
// the report's own statements run bare (the invoice list, the tax lines of all those invoices in
// one statement, the total per revenue and the parameters row), the fewest set-based statements a
// careful programmer writes for the same rows (the invoices with provider, taker, service and
// their four tax lines side by side in one statement, the totals per revenue in one grouped
// statement, the parameters row; same indexes, every row read) and the raw drawing of the same
// pages. The summary gives the figures and the two ratios, best of the runs.
#include "KlvFixture.h"
#include "ReportBenchSupport.h"
#include "TestDatabase.h"

#include "UDMDocumentos.h"
#include "UFuncoes.h"
#include "UFuncoes.Relatorios.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Report.Engine.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

using namespace Tarvik;

namespace {

constexpr int Notas = 5000;
const QDate Inicio(2024, 6, 1);
const QDate Fim(2024, 6, 30);

struct TBenchNotas {
    QTemporaryDir Dir;
    IDBConnectionPtr Connection;
    std::vector<std::pair<QString, ReportBench::TReportFigures>> Figuras;
};

TBenchNotas &Base()
{
    static TBenchNotas *base = [] {
        auto *b = new TBenchNotas;
        const QString path = b->Dir.filePath(QStringLiteral("notas.fdb"));
        CopyKlvFixture(path);
        {
            auto sql = TTestFirebirdDatabase::SqlConnectionTo(path);
            TFireDacQuery::ExecuteRaw(
                *sql, QStringLiteral(
                          "execute block as declare i integer = 0; declare v numeric(15,2); begin "
                          "while (i < %1) do begin v = 100 + mod(i * 37, 9000); "
                          "insert into tb_nota_fiscal (id_nota_fiscal, codigo_automatico, nota_serie, data_lancamento, "
                          "data_vencimento, id_prestador, id_tomador, id_servico, qtd_emitida, tipo_recibo, valor_total, "
                          "valor_base_calculo, iss_id, iss_tipo_valor, iss_base_calculo, iss_referencia, iss_valor, taxa_id, "
                          "taxa_tipo_valor, taxa_base_calculo, taxa_referencia, taxa_valor, status) values (1000 + :i, "
                          "300000000 + :i, '001', dateadd(mod(:i, 30) day to date '2024-06-01'), date '2024-07-10', "
                          "2 - mod(:i, 2), 1, 1 + mod(:i, 2), 0, 'B', :v, :v, 6, 'I', :v, 5, :v * 0.05, 7, 'V', 80, 80, 80, 'E'); "
                          "i = i + 1; end end")
                          .arg(Notas));
        }
        b->Connection = ReportBench::UseDatabase(path);
        return b;
    }();
    return *base;
}

// The report's own data set statements, each run and read whole.
void ConsultasSomente(TBenchNotas &ABase)
{
    const TReportTemplate &modelo = dmDocumentos().Relatorio(QStringLiteral("notas_emitidas")).Template();
    TLancamentoRelatorio total;
    TFuncoesRelatorios::AbrirTotalReceitas(total, QString());

    IQueryPtr parametros = TFireDacQuery::New(ABase.Connection);
    parametros->SetSQL(QStringList{modelo.DataSets[modelo.DataSetIndex(QStringLiteral("frParametros"))].Sql});
    ReportBench::ReadAll(parametros);

    // The invoices, then every tax line of the same invoices in one statement.
    for (const QString &sql : {TFuncoesRelatorios::SqlNotasEmitidas(QString(), QStringLiteral("n.data_lancamento, n.codigo_automatico")),
                               TFuncoesRelatorios::SqlNotasEmitidasReceitas(QString())}) {
        IQueryPtr consulta = TFireDacQuery::New(ABase.Connection);
        consulta->SetSQL(QStringList{sql});
        consulta->setParamValue(QStringLiteral("data1"), Inicio);
        consulta->setParamValue(QStringLiteral("data2"), Fim);
        ReportBench::ReadAll(consulta);
    }

    IQueryPtr totais = TFireDacQuery::New(ABase.Connection);
    totais->SetSQL(QStringList{total.Consultas.value(QStringLiteral("frxNotasEmitidasTotalReceitas"))});
    totais->setParamValue(QStringLiteral("data1"), Inicio);
    totais->setParamValue(QStringLiteral("data2"), Fim);
    ReportBench::ReadAll(totais);
}

// The careful statements for the same rows.
void Referencia(TBenchNotas &ABase)
{
    const TReportTemplate &modelo = dmDocumentos().Relatorio(QStringLiteral("notas_emitidas")).Template();
    IQueryPtr parametros = TFireDacQuery::New(ABase.Connection);
    parametros->SetSQL(QStringList{modelo.DataSets[modelo.DataSetIndex(QStringLiteral("frParametros"))].Sql});
    ReportBench::ReadAll(parametros);

    QStringList colunas, juncoes, totais;
    for (const QString imposto : {QStringLiteral("iss"), QStringLiteral("inss"), QStringLiteral("ir"), QStringLiteral("taxa")}) {
        colunas << QStringLiteral("r_%1.codigo, r_%1.descricao, n.%1_base_calculo, n.%1_tipo_valor, n.%1_referencia, n.%1_valor")
                       .arg(imposto);
        juncoes << QStringLiteral("left join tb_receita r_%1 on (r_%1.id_receita = n.%1_id)").arg(imposto);
        totais << QStringLiteral("select n.%1_id as id_receita, n.%1_valor as valor from tb_nota_fiscal n where n.status = 'E' "
                                 "and n.data_lancamento between :data1 and :data2 and n.%1_id is not null")
                      .arg(imposto);
    }
    IQueryPtr notas = TFireDacQuery::New(ABase.Connection);
    notas->SetSQL(QStringList{
        QStringLiteral("select n.id_nota_fiscal, n.codigo_automatico, n.data_lancamento, n.data_vencimento, n.valor_total, "
                       "t.tipo, t.cpf_cnpj, t.nome, c.tipo, c.cpf_cnpj, c.nome, c.nit_pis, c.data_abertura, c.outro_documento, "
                       "s.descricao, %1 from tb_nota_fiscal n join tb_contribuinte c on (c.id_contribuinte = n.id_prestador) "
                       "left join tb_servico s on (s.id_servico = n.id_servico) left join tb_tomador t on (t.id_tomador = n.id_tomador) "
                       "%2 where n.status = 'E' and n.data_lancamento between :data1 and :data2 "
                       "order by n.data_lancamento, n.codigo_automatico")
            .arg(colunas.join(QStringLiteral(", ")), juncoes.join(QLatin1Char(' ')))});
    IQueryPtr total = TFireDacQuery::New(ABase.Connection);
    total->SetSQL(QStringList{QStringLiteral("select r.codigo, r.descricao, sum(x.valor) from (%1) x join tb_receita r on "
                                             "(r.id_receita = x.id_receita) group by r.codigo, r.descricao order by 3 desc, 1")
                                  .arg(totais.join(QStringLiteral(" union all ")))});
    for (IQueryPtr *consulta : {&notas, &total}) {
        (*consulta)->setParamValue(QStringLiteral("data1"), Inicio);
        (*consulta)->setParamValue(QStringLiteral("data2"), Fim);
        ReportBench::ReadAll(*consulta);
    }
}

void BM_NotasEmitidas(benchmark::State &state)
{
    TBenchNotas &base = Base();
    ReportBench::TReportCase caso;
    caso.Name = QStringLiteral("Notas emitidas (%1 notas)").arg(Notas);
    caso.Prepare = [] { return ReportBench::PrepareThroughPreview([] { TFuncoesRelatorios::ImprimirNotasEmitidas(Inicio, Fim); }); };
    caso.Queries = [&base] { ConsultasSomente(base); };
    caso.Reference = [&base] { Referencia(base); };
    ReportBench::RunCase(state, caso, base.Figuras);
}
BENCHMARK(BM_NotasEmitidas)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return ReportBench::Main<QApplication>(argc, argv, [] { return Base().Figuras; });
}
