// The reload of the business permit workspace and of the occupancy permit workspace (each over the
// current month: the first page and the three status counters) on a copy of the shared fixture grown
// to 2,000 taxpayers, 40,000 business permits with their main activity and 40,000 occupancy permits
// over a year, against the fewest statements a careful programmer runs by hand for the same rows in
// the same run: the keys of the month's first page, the workspace's statement for those keys and one
// count grouped by status (the total is their sum).
// Reports hand_ms, lista_ms, ratio and gui_ms for each list (ListasBench.h).

#include "ListasBench.h"

#include "UFAlvaras.h"
#include "UFHabites.h"
#include "uCollectionRegistrar.h"
#include "uPermitsRegistrar.h"

#include <QApplication>

using namespace Tarvik;

namespace {

constexpr int Contribuintes = 2000;
constexpr int Alvaras = 40000;
constexpr int Habites = 40000;

class TBenchAlvarasBanco : public TBenchListasBanco {
public:
    TBenchAlvarasBanco()
    {
        RegisterCollectionClasses();
        RegisterPermitsClasses();
        RegisterDataAccessClasses();
        exec(laco(Contribuintes, inserirContribuinte()));
        // A year of permits up to the server's date: about 3,300 of each in the month listed.
        exec(laco(Alvaras, inserirAlvara(QStringLiteral("100 + MOD(:I, %1)").arg(Contribuintes),
                                         QStringLiteral("DATEADD(-MOD(:I, 365) DAY TO CURRENT_DATE)"),
                                         QStringLiteral("DECODE(MOD(:I, 3), 0, 'L', 1, 'E', 'C')"))));
        exec(laco(Habites,
                  QStringLiteral(
                      "INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, OBRA_AREA_TOTAL, "
                      "OBRA_QTD_UNIDADES, OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, ENDERECO_NUMERO, ID_BAIRRO, CEP, "
                      "ID_CONTRIBUINTE, RESPONSAVEL_TECNICO, CREA_NUM, CREA_UF, ESPECIFICACAO, REC1_ID, REC1_TIPO_VALOR, "
                      "REC1_VALOR, VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, STATUS) VALUES (:I + 100, 'T', "
                      "DATEADD(-MOD(:I, 365) DAY TO CURRENT_DATE), CURRENT_DATE + 10, 'EDIFÍCIO ' || :I, 120, 4, "
                      "DATE '2023-01-10', 'A-77', 1, '300', 1, '40020000', 100 + MOD(:I, %1), 'JOÃO ENGENHEIRO', '12345', "
                      "'BA', 'Quatro apartamentos', 7, 'V', 300, 300, 0, DECODE(MOD(:I, 3), 0, 'L', 1, 'E', 'C'));")
                      .arg(Contribuintes)));
    }
};

TBenchAlvarasBanco &banco()
{
    static TBenchAlvarasBanco instancia;
    return instancia;
}

QVariantList mesAtual()
{
    const QDate hoje = QDate::currentDate();
    const QDate inicio(hoje.year(), hoje.month(), 1);
    return {inicio, inicio.addMonths(1).addDays(-1)};
}

void BM_Alvaras(benchmark::State &state)
{
    TBenchAlvarasBanco &db = banco();
    QSqlQuery chaves(db.Banco()), pagina(db.Banco()), contagem(db.Banco());
    preparar(chaves, QStringLiteral("select first 100 id_alvara from tb_alvara where data_lancamento between ? and ? "
                                    "order by data_lancamento desc, id_alvara desc"));
    preparar(pagina, QStringLiteral("select * from (") + TFAlvaras::SqlAlvaras() + QStringLiteral(") where id_alvara") +
                         chavesDaPagina() + QStringLiteral(" order by data_lancamento desc, id_alvara desc"));
    preparar(contagem, QStringLiteral("select status, count(*) from tb_alvara where data_lancamento between ? and ? "
                                      "group by status"));
    TFAlvaras form;
    compararRecarga(state, form,
                    [&] { return paginaPorChaves(chaves, pagina, mesAtual()) + porExtenso({&contagem}, mesAtual()); });
}

void BM_Habites(benchmark::State &state)
{
    TBenchAlvarasBanco &db = banco();
    QSqlQuery chaves(db.Banco()), pagina(db.Banco()), contagem(db.Banco());
    preparar(chaves, QStringLiteral("select first 100 id_habite from tb_habite where data_emissao between ? and ? "
                                    "order by data_emissao desc, id_habite desc"));
    preparar(pagina, QStringLiteral("select * from (") + TFHabites::SqlHabites() + QStringLiteral(") where id_habite") +
                         chavesDaPagina() + QStringLiteral(" order by data_emissao desc, id_habite desc"));
    preparar(contagem, QStringLiteral("select status, count(*) from tb_habite where data_emissao between ? and ? "
                                      "group by status"));
    TFHabites form;
    compararRecarga(state, form,
                    [&] { return paginaPorChaves(chaves, pagina, mesAtual()) + porExtenso({&contagem}, mesAtual()); });
}

BENCHMARK(BM_Alvaras)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Habites)->Iterations(7)->Unit(benchmark::kMillisecond);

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
