// The list workspace's base over a small bank table: its counters when a reload supersedes
// another whose counts are still on their way, and the grid's row count taken from the counters'
// statement, and the pages read by their keys over the counted rows.

#include "GridTestSupport.h"
#include "Tarvik.UI.Base.Lista.h"

#include <QLabel>
#include <QSqlQuery>
#include <QTest>

#include <atomic>
#include <future>
#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// A list of banks with three counters, all answered by one count function.
class TListaComContadores : public TFTarvikUIBaseLista {
public:
    explicit TListaComContadores(const std::function<int32_t()> &AContagem)
        : TFTarvikUIBaseLista(QStringLiteral("Bancos"), QStringLiteral("FListaComContadores"))
    {
        SetSQLQuery(QStringLiteral("select * from tc_banco"));
        DefinirCampoId(QStringLiteral("ID"));
        Coluna({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("CÓDIGO"), -1, 70, {}, TFieldKind::fkInteger});
        Coluna({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), -1, 200});
        for (const char *nome : {"lbA", "lbB", "lbC"})
            AdicionarContador(QLatin1String(nome), QLatin1String(nome) + QStringLiteral(" = %1"), Qt::red,
                              [AContagem](const TListingSql &) { return AContagem(); });
    }

protected:
    void HabilitarBotoes() override {}
    void HabilitarMenu() override {}
    void Editar() override {}
    void AdicionarItensLocalizar(TFFiltroSimples &) override {}
    QString TituloExportacao() const override { return QStringLiteral("BANCOS"); }
};

class BaseListaTest : public GridDbTest {};

} // namespace

TEST_F(BaseListaTest, ASupersededReloadsDroppedCountsLeaveNothingLoading)
{
    Insert(1, QStringLiteral("BANCO UM"), 10);
    Insert(2, QStringLiteral("BANCO DOIS"), 20);
    auto chamadas = std::make_shared<std::atomic<int>>(0);
    std::promise<void> abrir;
    // The first count run holds the counters' worker: the other counts of its reload stay queued.
    TListaComContadores lista([chamadas, aberto = abrir.get_future().share()] {
        if (++*chamadas == 1)
            aberto.wait();
        return 2;
    });
    lista.show(); // the first reload
    lista.AtualizarDados(); // supersedes it before its counts ran
    abrir.set_value();

    const auto respondidos = [&] {
        for (int i = 0; i < 3; ++i)
            if (!lista.Contador(i)->text().endsWith(QStringLiteral(" = 2")))
                return false;
        return lista.grid()->Model()->CountKnown();
    };
    ASSERT_TRUE(QTest::qWaitFor(respondidos, 20000)) << lista.Contador(0)->text().toStdString();
    // Every answer of the newest reload has been shown: nothing is still to come.
    QCoreApplication::processEvents();
    EXPECT_EQ(lista.grid()->Model()->rowCount(), 2);
    EXPECT_FALSE(lista.Carregando());
}

namespace {

// A list of banks counted by a situation that is null, empty or a digit.
class TListaPorSituacao : public TFTarvikUIBaseLista {
public:
    TListaPorSituacao() : TFTarvikUIBaseLista(QStringLiteral("Bancos"), QStringLiteral("FListaPorSituacao"))
    {
        SetSQLQuery(QStringLiteral("select b.*, case mod(b.id, 5) when 0 then null when 1 then '' "
                                  "else cast(mod(b.id, 5) as varchar(1)) end as SITUACAO from tc_banco b"));
        DefinirCampoId(QStringLiteral("ID"));
        Coluna({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("CÓDIGO"), -1, 70, {}, TFieldKind::fkInteger});
        Coluna({QStringLiteral("viewSITUACAO"), QStringLiteral("SITUACAO"), QStringLiteral("SITUAÇÃO"), -1, 90});
        DefinirCampoContado(QStringLiteral("SITUACAO"));
        AdicionarContadorDeValor(QStringLiteral("lbDois"), QStringLiteral("Dois = %1"), Qt::green, QStringLiteral("2"));
        AdicionarContadorDeValor(QStringLiteral("lbTres"), QStringLiteral("Três = %1"), Qt::red, QStringLiteral("3"));
    }

protected:
    void HabilitarBotoes() override {}
    void HabilitarMenu() override {}
    void Editar() override {}
    void AdicionarItensLocalizar(TFFiltroSimples &) override {}
    QString TituloExportacao() const override { return QStringLiteral("BANCOS"); }
};

} // namespace

// The counters' statement gives the grid its row count too: every row, those of a null or an empty
// situation among them, over more than one page.
TEST_F(BaseListaTest, TheCountersStatementGivesTheGridsRowCount)
{
    Generate(250);
    TListaPorSituacao lista;
    lista.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lista.Carregando(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(lista.grid()->Model()->CountKnown());
    EXPECT_EQ(lista.grid()->Model()->rowCount(), 250);
    EXPECT_EQ(lista.Contador(0)->text(), QStringLiteral("Dois = 50"));
    EXPECT_EQ(lista.Contador(1)->text(), QStringLiteral("Três = 50"));

    // Rows removed by another connection: the next reload counts again.
    Db->Exec(QStringLiteral("DELETE FROM TC_BANCO WHERE ID > 120"));
    lista.AtualizarDados();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !lista.Carregando(); }, 20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(lista.grid()->Model()->rowCount(), 120);
    EXPECT_EQ(lista.Contador(0)->text(), QStringLiteral("Dois = 24"));
}

namespace {

// A list of banks with a per-row value computed by a subquery (how many banks share its quantity),
// counted over the banks alone, in the given order and with the given filter on open; given a
// greatest quantity, the statement takes it as a value of its own.
class TListaComValorPorLinha : public TFTarvikUIBaseLista {
public:
    TListaComValorPorLinha(const QList<ROrderInfo> &AOrdem, const QString &AFiltro, const QVariant &AValor,
                           TOperadorCondicional AOperador = toIgual, const QVariant &AQtdMaxima = {})
        : TFTarvikUIBaseLista(QStringLiteral("Bancos"), QStringLiteral("FListaComValorPorLinha"))
    {
        const QString ate = AQtdMaxima.isValid() ? QStringLiteral(" where b.qtd <= :QTD_MAXIMA") : QString();
        SetSQLQuery(QStringLiteral("select b.*, (select count(*) from tc_banco o where o.qtd = b.qtd) as IRMAOS from tc_banco b") +
                    ate);
        SetSQLCountQuery(QStringLiteral("select b.* from tc_banco b") + ate);
        if (AQtdMaxima.isValid())
            view()->DataSet()->setParamValue(QStringLiteral("QTD_MAXIMA"), AQtdMaxima);
        DefinirCampoId(QStringLiteral("ID"));
        Coluna({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("CÓDIGO"), -1, 70, {}, TFieldKind::fkInteger});
        Coluna({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), -1, 200});
        Coluna({QStringLiteral("viewQTD"), QStringLiteral("QTD"), QStringLiteral("QTD"), -1, 60, {}, TFieldKind::fkInteger});
        Coluna(
            {QStringLiteral("viewIRMAOS"), QStringLiteral("IRMAOS"), QStringLiteral("IRMÃOS"), -1, 60, {}, TFieldKind::fkInteger});
        for (const ROrderInfo &item : AOrdem)
            AddOrder(item.Column, item.Direction);
        if (!AFiltro.isEmpty())
            FiltrarAoAbrir(AFiltro, AValor, AOperador);
    }

protected:
    void HabilitarBotoes() override {}
    void HabilitarMenu() override {}
    void Editar() override {}
    void AdicionarItensLocalizar(TFFiltroSimples &) override {}
    QString TituloExportacao() const override { return QStringLiteral("BANCOS"); }
};

// Every row of the grid, loading its pages as the view would.
QList<QVariantList> LinhasDaGrade(TFTarvikUIBaseLista &ALista)
{
    TListingModel *model = ALista.grid()->Model();
    QList<QVariantList> linhas;
    for (int r = 0; r < model->rowCount(); ++r) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !model->Value(r, 0).isNull(); }, 20000)) << "row " << r;
        QVariantList linha;
        for (int c = 0; c < model->columnCount(); ++c)
            linha << model->Value(r, c);
        linhas << linha;
    }
    return linhas;
}

} // namespace

// A page whose filter and order name only the counted rows' columns is read by its keys there and
// its rows by key; otherwise whole. Either way the grid lists the rows of the whole statement, in
// its order, over several pages and a short last one.
TEST_F(BaseListaTest, APageReadByItsKeysListsTheRowsOfTheWholeStatement)
{
    Generate(250);
    struct TCaso {
        QList<ROrderInfo> Ordem;
        QString Filtro;
        QVariant Valor;
        QString Chave; // of the pages' reading
        QString Esperado; // the whole statement's order and filter
        TOperadorCondicional Operador = toIgual;
        QVariant QtdMaxima; // the statement's own value
    };
    const QList<TCaso> casos = {
        {{ROrderInfo(QStringLiteral("NOME"), odDescending)}, {}, {}, QStringLiteral("ID"), QStringLiteral("order by NOME desc")},
        {{ROrderInfo(QStringLiteral("QTD"), odAscending), ROrderInfo(QStringLiteral("ID"), odDescending)},
         QStringLiteral("QTD"), 3, QStringLiteral("ID"), QStringLiteral("where QTD = 3 order by QTD, ID desc")},
        // The statement's own value and the filter's: the rows by key take the statement's only.
        {{ROrderInfo(QStringLiteral("NOME"), odDescending)}, QStringLiteral("QTD"), 2, QStringLiteral("ID"),
         QStringLiteral("where QTD <> 2 and QTD <= 4 order by NOME desc"), toDiferente, 4},
        // The per-row value in the order or in the filter: the pages are read whole.
        {{ROrderInfo(QStringLiteral("IRMAOS"), odAscending), ROrderInfo(QStringLiteral("ID"), odAscending)}, {}, {}, QString(),
         QStringLiteral("order by IRMAOS, ID")},
        {{ROrderInfo(QStringLiteral("ID"), odAscending)}, QStringLiteral("IRMAOS"), 36, QString(),
         QStringLiteral("where IRMAOS = 36 order by ID")},
    };
    for (const TCaso &caso : casos) {
        SCOPED_TRACE(caso.Esperado.toStdString());
        TListaComValorPorLinha lista(caso.Ordem, caso.Filtro, caso.Valor, caso.Operador, caso.QtdMaxima);
        lista.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !lista.Carregando(); }, 20000))
            << lista.grid()->Model()->LastError().toStdString();
        EXPECT_EQ(lista.SqlAtual().KeyField, caso.Chave);

        QList<QVariantList> esperadas;
        QSqlQuery todas(Db->SqlConnection().Database());
        ASSERT_TRUE(todas.exec(QStringLiteral("select ID, NOME, QTD, IRMAOS from (select b.*, (select count(*) from tc_banco o "
                                              "where o.qtd = b.qtd) as IRMAOS from tc_banco b) ") +
                               caso.Esperado));
        while (todas.next())
            esperadas << QVariantList{todas.value(0), todas.value(1), todas.value(2), todas.value(3)};
        ASSERT_GT(esperadas.size(), 0);
        const QList<QVariantList> linhas = LinhasDaGrade(lista);
        ASSERT_EQ(linhas.size(), esperadas.size());
        for (int r = 0; r < linhas.size(); ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(linhas[r][c].toString(), esperadas[r][c].toString()) << "row " << r << " column " << c;
    }
}
