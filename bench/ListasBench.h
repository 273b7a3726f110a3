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

// The rows the benchmarks add to the copy, each an INSERT for the body of a loop over :I (laco).

// "EXECUTE BLOCK": ACorpo runs for I = 0 .. AVezes - 1.
inline QString laco(int AVezes, const QString &ACorpo)
{
    return QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN ").arg(AVezes) + ACorpo +
           QStringLiteral(" I = I + 1; END END");
}

// Taxpayer :I + 100, a company; one in ten inactive ('03'); names spread out of the key's order.
inline QString inserirContribuinte()
{
    return QStringLiteral(
        "INSERT INTO TB_CONTRIBUINTE (ID_CONTRIBUINTE, TIPO, CPF_CNPJ, NOME, INSCRICAO_MUNICIPAL, ID_LOGRADOURO, "
        "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_SERVICO, STATUS, REGIME_TRIBUTACAO, SIMPLES_NACIONAL) VALUES ("
        ":I + 100, 'J', LPAD(:I, 14, '0'), 'CONTRIBUINTE ' || MOD(:I * 7919, 20011), LPAD(:I, 8, '0'), 1, '1', 1, "
        "'40020000', 1, IIF(MOD(:I, 10) = 0, '03', '02'), 7, 'N');");
}

// Business permit :I + 100 of the taxpayer AContribuinte, launched on ALancamento, valid a year
// from then, with its main activity; each an SQL expression.
inline QString inserirAlvara(const QString &AContribuinte, const QString &ALancamento, const QString &AStatus)
{
    return QStringLiteral("INSERT INTO TB_ALVARA (ID_ALVARA, ID_CONTRIBUINTE, ID_TIPO_ALVARA, DATA_LANCAMENTO, "
                          "DATA_VENCIMENTO, DATA_INICIO, DATA_FIM, REC1_ID, REC1_VALOR, VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, "
                          "STATUS) VALUES (:I + 100, %1, 1, %2, DATEADD(10 DAY TO %2), %2, DATEADD(365 DAY TO %2), 7, 80, 80, "
                          "0, %3); "
                          "INSERT INTO TB_ALVARA_CNAE (ID, ALVARA_ID, CNAE, DESCRICAO, PRINCIPAL) VALUES (:I + 100, :I + 100, "
                          "'4721-1/02', 'PADARIA E CONFEITARIA COM PREDOMINÂNCIA DE REVENDA', 'S');")
        .arg(AContribuinte, ALancamento, AStatus);
}

// A DAM of taxpayer 2 under agreement 1 with one revenue line (revenue 6 on its base), each member
// an SQL expression.
struct TDamBench {
    QString Id, Tipo, Documento, Lancamento, Vencimento, Parcela, Parcelas, Base, Aliquota, Valor, Status;
};

inline QString inserirDam(const TDamBench &ADam)
{
    return QStringLiteral("INSERT INTO TB_DAM (ID_DAM, ID_TIPO_DAM, ID_DOCUMENTO, ID_CONTRIBUINTE, ID_CONVENIO, "
                          "DATA_LANCAMENTO, DATA_VENCIMENTO, DATA_VENCIMENTO_ORIGINAL, PARCELA_NUM, PARCELA_QTD, "
                          "BASE_CALCULO_VALOR, BASE_CALCULO_ALIQUOTA, REC1_ID, REC1_TIPO_VALOR, REC1_BASE_CALCULO, REC1_VALOR, "
                          "VALOR_PARCELA, VALOR_TOTAL, STATUS, QTD_IMPRESSAO, PIX) VALUES (%1, %2, %3, 2, 1, %4, %5, %5, %6, "
                          "%7, %8, %9, 6, 'P', %8, %10, %10, %10, %11, 0, 'N');")
        .arg(ADam.Id, ADam.Tipo, ADam.Documento, ADam.Lancamento, ADam.Vencimento, ADam.Parcela, ADam.Parcelas, ADam.Base,
             ADam.Aliquota)
        .arg(ADam.Valor, ADam.Status);
}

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
