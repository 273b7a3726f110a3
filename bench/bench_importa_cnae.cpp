// Loading a CNAE workbook of 1,400 rows (the size of the official table) against a copy of the
// desktop fixture that already holds half of them: reading the .xlsx and checking each row against
// TI_CNAE, as the import dialog's worker does, against the bare existence queries of the same
// rows on the same connection in the same run. Reports rows per second of the loading and the
// ratio of its time to the bare queries' time.

#include "KlvFixture.h"
#include "TestDatabaseCache.h"
#include "TestDesktopDatabase.h"

#include "Entidades.Klv.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "UFImportaCNAE.h"
#include "UFuncoes.h"
#include "UPlanilhaXlsx.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <chrono>

using namespace Tarvik;

namespace {

constexpr int Linhas = 1400;
const QString Versao = QStringLiteral("BNCH");

double Segundos(const std::function<void()> &trabalho)
{
    const auto inicio = std::chrono::steady_clock::now();
    trabalho();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
}

// A hierarchy shaped like the official table: sections, divisions, groups, classes and subclasses,
// each row filling only its own level; the rows as the loading carries them down.
std::vector<TLinhaCnae> escreverPlanilha(const QString &AArquivo)
{
    lxw_workbook *livro = workbook_new(QFile::encodeName(AArquivo).constData());
    lxw_worksheet *folha = workbook_add_worksheet(livro, nullptr);
    worksheet_write_string(folha, 3, 0, "Seção", nullptr);
    std::vector<TLinhaCnae> linhas;
    TLinhaCnae atual;
    int linha = 4;
    auto escrever = [&](int nivel, const QString &codigo, const QString &denominacao) {
        QString *niveis[5] = {&atual.Sessao, &atual.Divisao, &atual.Grupo, &atual.Classe, &atual.Subclasse};
        for (int k = nivel; k < 5; ++k)
            niveis[k]->clear();
        *niveis[nivel] = codigo;
        atual.Denominacao = denominacao;
        worksheet_write_string(folha, lxw_row_t(linha), lxw_col_t(nivel), codigo.toUtf8().constData(), nullptr);
        worksheet_write_string(folha, lxw_row_t(linha), 5, denominacao.toUtf8().constData(), nullptr);
        ++linha;
        linhas.push_back(atual);
    };
    for (int s = 0; int(linhas.size()) < Linhas; ++s) {
        escrever(0, QString(QChar(u'A' + s % 26)), QStringLiteral("SEÇÃO %1").arg(s));
        for (int d = 0; d < 4 && int(linhas.size()) < Linhas; ++d) {
            const QString div = QStringLiteral("%1").arg(s * 4 + d + 1, 2, 10, QLatin1Char('0'));
            escrever(1, div, QStringLiteral("Divisão %1").arg(div));
            for (int g = 0; g < 3 && int(linhas.size()) < Linhas; ++g) {
                const QString grupo = div + QStringLiteral(".%1").arg(g + 1);
                escrever(2, grupo, QStringLiteral("Grupo %1").arg(grupo));
                for (int c = 0; c < 2 && int(linhas.size()) < Linhas; ++c) {
                    const QString classe = grupo + QStringLiteral("%1-%2").arg(c + 1).arg((s + d + g + c) % 10);
                    escrever(3, classe, QStringLiteral("Classe %1 d'exemplo").arg(classe));
                    for (int u = 0; u < 3 && int(linhas.size()) < Linhas; ++u)
                        escrever(4, QStringLiteral("%1%2/%3").arg(div, QString::number(g + 1), QString::number(c * 3 + u).rightJustified(2, QLatin1Char('0'))),
                                 QStringLiteral("Subclasse %1 %2 %3 %4").arg(s).arg(d).arg(g).arg(c * 3 + u));
                }
            }
        }
    }
    if (workbook_close(livro) != LXW_NO_ERROR)
        throw std::runtime_error("workbook");
    return linhas;
}

void BM_CarregarPlanilhaCnae(benchmark::State &state)
{
    static int argc = 1;
    static char nome[] = "bench_importa_cnae";
    static char *argv[] = {nome, nullptr};
    static QCoreApplication app(argc, argv);

    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir pasta;
        const QString banco = pasta.filePath(QStringLiteral("klv.fdb"));
        CopyKlvFixture(banco);
        std::unique_ptr<TSqlConnection> conexao = OpenFirebirdFile(banco);
        IDBConnectionPtr adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
        TMappingExplorer::SetDefault(DesktopMapping());
        TFuncoes::SetConnectionProvider([adaptador] { return adaptador; });
        const QString arquivo = pasta.filePath(QStringLiteral("cnae.xlsx"));
        const std::vector<TLinhaCnae> todas = escreverPlanilha(arquivo);
        // Half of the rows are in the table already (every other one).
        std::vector<TLinhaCnae> metade;
        for (size_t i = 0; i < todas.size(); i += 2)
            metade.push_back(todas[i]);
        {
            TGenericDAO<TCnae> dao(true, adaptador);
            TImportacaoCnae::Importar(metade, Versao, dao);
        }
        state.ResumeTiming();

        std::vector<TLinhaCnae> carregadas;
        const double carga = Segundos([&] {
            const TPlanilhaXlsx planilha = TPlanilhaXlsx::Ler(arquivo);
            TImportacaoCnae::Carregar(planilha, Versao, carregadas);
        });
        int novas = 0;
        const double consultas = Segundos([&] {
            for (const TLinhaCnae &l : todas)
                novas += TFuncoesCnae::existeCnae(l.Sessao, l.Divisao, l.Grupo, l.Classe, l.Subclasse, l.Denominacao, Versao)
                             ? 0
                             : 1;
        });

        state.PauseTiming();
        if (int(todas.size()) != Linhas || int(carregadas.size()) != novas || novas != Linhas - int(metade.size()))
            throw std::runtime_error("unexpected row counts");
        state.counters["linhas"] = double(todas.size());
        state.counters["carregadas"] = double(carregadas.size());
        state.counters["linhas_por_s"] = double(todas.size()) / carga;
        state.counters["consultas_por_s"] = double(todas.size()) / consultas;
        state.counters["razao_carga_consultas"] = carga / consultas;
        TFuncoes::SetConnectionProvider(nullptr);
        adaptador.reset();
        conexao.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_CarregarPlanilhaCnae)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
