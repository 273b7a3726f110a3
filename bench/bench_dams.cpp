// The reload of the DAM workspace (its statement over the current month, first page and the three
// status counters) on a copy of the shared fixture grown to 200,000 DAMs over a year, against the
// fewest statements a careful programmer runs by hand for the same rows in the same run: the keys of
// the first page over the DAMs of the month, the workspace's statement for those keys, and one count
// grouped by status (the total is their sum).
// Reports hand_ms, lista_ms, ratio and gui_ms (ListasBench.h).

#include "ListasBench.h"

#include "UFDAMs.h"
#include "uCollectionRegistrar.h"

#include <QApplication>

using namespace Tarvik;

namespace {

constexpr int Dams = 200000;

class TBenchDamsBanco : public TBenchListasBanco {
public:
    TBenchDamsBanco()
    {
        RegisterCollectionClasses();
        RegisterDataAccessClasses();
        // A year of DAMs of every type up to the server's date: about 16,500 in the month listed.
        exec(laco(Dams, inserirDam({QStringLiteral(":I + 100"), QStringLiteral("MOD(:I, 6) + 1"), QStringLiteral(":I + 1"),
                                    QStringLiteral("DATEADD(-MOD(:I, 365) DAY TO CURRENT_DATE)"),
                                    QStringLiteral("CURRENT_DATE + 10"), QStringLiteral("0"), QStringLiteral("1"),
                                    QStringLiteral("1000"), QStringLiteral("5"), QStringLiteral("50"),
                                    QStringLiteral("DECODE(MOD(:I, 3), 0, 'L', 1, 'P', 'C')")})));
    }
};

TBenchDamsBanco &banco()
{
    static TBenchDamsBanco instancia;
    return instancia;
}

void BM_DAMs(benchmark::State &state)
{
    TBenchDamsBanco &db = banco();
    const QDate hoje = QDate::currentDate();
    const QDate inicio(hoje.year(), hoje.month(), 1);
    const QDate fim = inicio.addMonths(1).addDays(-1);
    QSqlQuery chaves(db.Banco()), pagina(db.Banco()), contagem(db.Banco());
    preparar(chaves, QStringLiteral("select first 100 id_dam from tb_dam where id_tipo_dam <> 3 and data_lancamento between ? "
                                    "and ? order by data_lancamento desc, id_dam desc"));
    preparar(pagina, QStringLiteral("select * from (") + TFDAMs::SqlDAMs() + QStringLiteral(") where id_dam") + chavesDaPagina() +
                         QStringLiteral(" order by data_lancamento desc, id_dam desc"));
    preparar(contagem, QStringLiteral("select status, count(*) from tb_dam where id_tipo_dam <> 3 and data_lancamento between ? "
                                      "and ? group by status"));
    TFDAMs form;
    compararRecarga(state, form, [&] {
        return paginaPorChaves(chaves, pagina, {inicio, fim}) + porExtenso({&contagem}, {inicio, fim});
    });
}

BENCHMARK(BM_DAMs)->Iterations(7)->Unit(benchmark::kMillisecond);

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
