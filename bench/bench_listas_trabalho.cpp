// The reload of the invoice workspace (its statement, first page and three status counters over the
// current month) and of the economic registry list (first page and the active count, with the
// last-permit procedure per row) on a copy of the shared fixture grown to 100,000 invoices and
// 20,000 taxpayers (a tenth with permits), against the bare statements run by hand in the same
// run: the first page of tb_nota_fiscal and three plain counts by status over the same month; the
// first page of tb_contribuinte and its plain count of status "02".
// Reports the medians hand_ms, lista_ms and ratio = lista / hand for each list.

#include "KlvFixture.h"
#include "TestDesktopDatabase.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.UI.FormManager.h"
#include "UFCadastroEconomico.h"
#include "UFNotasFiscais.h"
#include "UFuncoes.h"
#include "uCollectionRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

using namespace Tarvik;

namespace {

constexpr int Notas = 100000;
constexpr int Contribuintes = 20000;

class TBenchListasControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

class TBenchListasBanco : public KlvFixtureTest {
public:
    TBenchListasBanco()
    {
        SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        GlobalContainer().RegisterFactory<IApplicationController>(
            [] { return std::make_shared<TBenchListasControlador>(); }, TLifetime::Singleton);
        auto main = Connection();
        TFuncoes::SetConnectionProvider([main] { return main; });
        RegisterCollectionClasses();
        RegisterTaxpayerClasses();
        RegisterDataAccessClasses();
        RegisterTaxpayerForms();
        exec(QStringLiteral(
                 "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                 "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, INSCRICAO_MUNICIPAL, ID_LOGRADOURO, "
                 "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_SERVICO, STATUS, REGIME_TRIBUTACAO, SIMPLES_NACIONAL) VALUES ("
                 ":I + 100, 'J', LPAD(:I, 14, '0'), 'CONTRIBUINTE ' || MOD(:I * 7919, 20011), LPAD(:I, 8, '0'), 1, '1', 1, "
                 "'40020000', 1, IIF(MOD(:I, 10) = 0, '03', '02'), 7, 'N'); "
                 "IF (MOD(:I, 10) = 0) THEN INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, "
                 "DATA_VENCIMENTO, DATA_INICIO, DATA_FIM, STATUS) VALUES (:I + 100, :I + 100, 1, DATE '2024-01-15', "
                 "DATE '2024-01-31', DATE '2024-01-01', DATE '2024-12-31', 'E'); "
                 "I = I + 1; END END")
                 .arg(Contribuintes));
        // A year of invoices up to the server's month: about 8,300 in the month the workspace opens on.
        exec(QStringLiteral(
                 "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                 "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, DATA_VENCIMENTO, "
                 "ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, VALOR_BASE_CALCULO, ISS_ID, "
                 "ISS_TIPO_VALOR, ISS_BASE_CALCULO, ISS_REFERENCIA, ISS_VALOR, STATUS) VALUES (:I + 100, :I + 100, '001', "
                 "DATEADD(-MOD(:I, 365) DAY TO CURRENT_DATE), CURRENT_DATE + 10, 100 + MOD(:I, %2), 1, 1, 0, 'B', 1000, 1000, "
                 "6, 'P', 1000, 5, 50, DECODE(MOD(:I, 3), 0, 'L', 1, 'E', 'C')); I = I + 1; END END")
                 .arg(Notas)
                 .arg(Contribuintes));
    }
    ~TBenchListasBanco() override
    {
        TFuncoes::SetConnectionProvider(nullptr);
        TearDown();
    }
    void TestBody() override {}
    QSqlDatabase Banco() { return SqlConnection().Database(); }

    void exec(const QString &ASql)
    {
        QSqlQuery q(SqlConnection().Database());
        if (!q.exec(ASql))
            qFatal("%s", qPrintable(ASql));
    }
    int scalar(QSqlQuery &AQuery)
    {
        AQuery.exec();
        return AQuery.next() ? AQuery.value(0).toInt() : -1;
    }
};

TBenchListasBanco &banco()
{
    static TBenchListasBanco instancia;
    return instancia;
}

double medianMs(std::vector<double> &AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

double recarregar(TFTarvikUIBaseLista &AForm)
{
    QElapsedTimer relogio;
    relogio.start();
    AForm.AtualizarDados();
    while (AForm.Carregando())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return relogio.nsecsElapsed() / 1e6;
}

void BM_NotasFiscais(benchmark::State &state)
{
    TBenchListasBanco &db = banco();
    TFNotasFiscais form;
    form.show();
    while (form.Carregando())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QDate hoje = QDate::currentDate();
    const QDate inicio(hoje.year(), hoje.month(), 1);
    const QDate fim = inicio.addMonths(1).addDays(-1);
    QSqlQuery pagina(db.Banco());
    pagina.prepare(QStringLiteral("select first 100 * from tb_nota_fiscal where data_lancamento between ? and ? "
                                  "order by data_lancamento desc, codigo_automatico desc"));
    QSqlQuery contagem(db.Banco());
    contagem.prepare(QStringLiteral("select count(*) from tb_nota_fiscal where status = ? and data_lancamento between ? and ?"));
    std::vector<double> hand, lista;
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        pagina.addBindValue(inicio);
        pagina.addBindValue(fim);
        pagina.exec();
        while (pagina.next())
            ;
        for (const char *status : {"C", "E", "L"}) {
            contagem.addBindValue(QString::fromLatin1(status));
            contagem.addBindValue(inicio);
            contagem.addBindValue(fim);
            benchmark::DoNotOptimize(db.scalar(contagem));
        }
        hand.push_back(relogio.nsecsElapsed() / 1e6);
        lista.push_back(recarregar(form));
    }
    state.counters["hand_ms"] = medianMs(hand);
    state.counters["lista_ms"] = medianMs(lista);
    state.counters["ratio"] = state.counters["lista_ms"] / state.counters["hand_ms"];
    state.counters["linhas"] = form.grid()->Model()->rowCount();
}

void BM_CadastroEconomico(benchmark::State &state)
{
    TBenchListasBanco &db = banco();
    TFCadastroEconomico form;
    form.show();
    while (form.Carregando())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QSqlQuery pagina(db.Banco());
    pagina.prepare(QStringLiteral("select first 100 * from tb_contribuinte order by nome"));
    QSqlQuery contagem(db.Banco());
    contagem.prepare(QStringLiteral("select count(*) from tb_contribuinte where status = '02'"));
    std::vector<double> hand, lista;
    for (auto _ : state) {
        QElapsedTimer relogio;
        relogio.start();
        pagina.exec();
        while (pagina.next())
            ;
        benchmark::DoNotOptimize(db.scalar(contagem));
        hand.push_back(relogio.nsecsElapsed() / 1e6);
        lista.push_back(recarregar(form));
    }
    state.counters["hand_ms"] = medianMs(hand);
    state.counters["lista_ms"] = medianMs(lista);
    state.counters["ratio"] = state.counters["lista_ms"] / state.counters["hand_ms"];
    state.counters["linhas"] = form.grid()->Model()->rowCount();
}

BENCHMARK(BM_NotasFiscais)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CadastroEconomico)->Iterations(7)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
