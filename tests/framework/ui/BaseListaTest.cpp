// The list workspace's base over a small bank table: its counters when a reload supersedes
// another whose counts are still on their way.

#include "GridTestSupport.h"
#include "Tarvik.UI.Base.Lista.h"

#include <QLabel>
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
        DefinirSQL(QStringLiteral("select * from tc_banco"));
        DefinirCampoId(QStringLiteral("ID"));
        AdicionarColuna({QStringLiteral("viewID"), QStringLiteral("ID"), QStringLiteral("CÓDIGO"), -1, 70, {}, TFieldKind::fkInteger});
        AdicionarColuna({QStringLiteral("viewNOME"), QStringLiteral("NOME"), QStringLiteral("NOME"), -1, 200});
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
