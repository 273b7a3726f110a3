#pragma once
// What the list workspaces' benchmarks share: a copy of the shared fixture with the connections a
// workspace's threads resolve, the hand's statements run and read whole, and the comparison of a
// reload with the hand's run: the medians hand_ms, lista_ms, ratio = lista / hand and gui_ms, the
// GUI thread's CPU during a reload (it sleeps until the workers' answers come, as the program's
// event loop does).

#include "KlvFixture.h"
#include "TestDesktopDatabase.h"
#include "ThreadClock.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.UI.Base.Lista.h"
#include "UFuncoes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <vector>

class TBenchListasControlador : public Tarvik::IApplicationController {
public:
    bool Initialize() override { return true; }
    Tarvik::TApplicationType GetApplicationType() override { return Tarvik::TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// The copy of the fixture; the derived bench registers its classes and adds its rows.
class TBenchListasBanco : public KlvFixtureTest {
public:
    TBenchListasBanco()
    {
        SetUp();
        Tarvik::TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        Tarvik::GlobalContainer().RegisterFactory<Tarvik::IApplicationController>(
            [] { return std::make_shared<TBenchListasControlador>(); }, Tarvik::TLifetime::Singleton);
        auto main = Connection();
        TFuncoes::SetConnectionProvider([main] { return main; });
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
};

inline double medianMs(std::vector<double> &AValues)
{
    std::sort(AValues.begin(), AValues.end());
    return AValues[AValues.size() / 2];
}

inline QSqlQuery *preparar(QSqlQuery &AConsulta, const QString &ASql)
{
    if (!AConsulta.prepare(ASql))
        qFatal("%s", qPrintable(ASql));
    return &AConsulta;
}

// Every statement of the hand's run with the same values, each read to its end; its milliseconds.
inline double porExtenso(const QList<QSqlQuery *> &AConsultas, const QVariantList &AValores = {})
{
    QElapsedTimer relogio;
    relogio.start();
    for (QSqlQuery *consulta : AConsultas) {
        for (int i = 0; i < AValores.size(); ++i)
            consulta->bindValue(i, AValores[i]);
        consulta->exec();
        while (consulta->next())
            benchmark::DoNotOptimize(consulta->value(0));
    }
    return relogio.nsecsElapsed() / 1e6;
}

// A page read by its keys, as a careful hand reads a page whose rows carry lookups and per-row
// values: the keys' statement with the values, then the rows' statement (ALinhasPorPagina
// positional keys, the last key repeated on a short page), each read to its end; its milliseconds.
inline double paginaPorChaves(QSqlQuery &AChaves, QSqlQuery &ALinhas, const QVariantList &AValores = {},
                              int ALinhasPorPagina = 100)
{
    QElapsedTimer relogio;
    relogio.start();
    for (int i = 0; i < AValores.size(); ++i)
        AChaves.bindValue(i, AValores[i]);
    AChaves.exec();
    QVariantList chaves;
    while (AChaves.next())
        chaves << AChaves.value(0);
    if (!chaves.isEmpty()) {
        for (int i = 0; i < ALinhasPorPagina; ++i)
            ALinhas.bindValue(i, chaves.value(i, chaves.last()));
        ALinhas.exec();
        while (ALinhas.next())
            benchmark::DoNotOptimize(ALinhas.value(0));
    }
    return relogio.nsecsElapsed() / 1e6;
}

// "in (?, ?, ...)" of a page's keys.
inline QString chavesDaPagina(int ALinhasPorPagina = 100)
{
    QStringList marcas;
    for (int i = 0; i < ALinhasPorPagina; ++i)
        marcas << QStringLiteral("?");
    return QStringLiteral(" in (") + marcas.join(QStringLiteral(", ")) + QLatin1Char(')');
}

inline void esperarLista(Tarvik::TFTarvikUIBaseLista &AForm)
{
    while (AForm.Carregando())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The hand's statements and the form's reload, one after the other in each iteration.
inline void compararRecarga(benchmark::State &state, Tarvik::TFTarvikUIBaseLista &AForm, const std::function<double()> &AMao)
{
    AForm.show();
    esperarLista(AForm);
    std::vector<double> hand, lista, gui;
    for (auto _ : state) {
        hand.push_back(AMao());
        QElapsedTimer relogio;
        relogio.start();
        const double cpu = ThreadSeconds();
        AForm.AtualizarDados();
        esperarLista(AForm);
        lista.push_back(relogio.nsecsElapsed() / 1e6);
        gui.push_back((ThreadSeconds() - cpu) * 1e3);
    }
    state.counters["hand_ms"] = medianMs(hand);
    state.counters["lista_ms"] = medianMs(lista);
    state.counters["gui_ms"] = medianMs(gui);
    state.counters["ratio"] = state.counters["lista_ms"] / state.counters["hand_ms"];
    state.counters["linhas"] = AForm.grid()->Model()->rowCount();
}
