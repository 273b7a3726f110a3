// The reload of the invoice workspace (its statement, first page and three status counters over the
// current month) and of the economic registry list (first page with each shown taxpayer's last
// permit, and the active count) on a copy of the shared fixture grown to 100,000 invoices and
// 20,000 taxpayers (a tenth with permits), against the fewest statements a careful programmer
// runs by hand for the same rows in the same run: the keys of the month's first page of invoices,
// the invoices' statement for those keys and one count grouped by status (the total is their sum);
// the page of the taxpayers' statement by name and one statement with the total and the active count.
// Reports hand_ms, lista_ms, ratio and gui_ms for each list (ListasBench.h).

#include "ListasBench.h"

#include "Tarvik.UI.FormManager.h"
#include "UFCadastroEconomico.h"
#include "UFNotasFiscais.h"
#include "uCollectionRegistrar.h"
#include "uTaxpayerFormsRegistrar.h"
#include "uTaxpayerRegistrar.h"

#include <QApplication>

using namespace Tarvik;

namespace {

constexpr int Notas = 100000;
constexpr int Contribuintes = 20000;

class TBenchNotasContribuintes : public TBenchListasBanco {
public:
    TBenchNotasContribuintes()
    {
        RegisterCollectionClasses();
        RegisterTaxpayerClasses();
        RegisterDataAccessClasses();
        RegisterTaxpayerForms();
        // A tenth of the taxpayers with a permit.
        exec(laco(Contribuintes, inserirContribuinte() + QStringLiteral(" IF (MOD(:I, 10) = 0) THEN BEGIN ") +
                                     inserirAlvara(QStringLiteral(":I + 100"), QStringLiteral("DATE '2024-01-15'"),
                                                   QStringLiteral("'E'")) +
                                     QStringLiteral(" END")));
        // A year of invoices up to the server's month: about 8,300 in the month the workspace opens on.
        exec(laco(Notas, QStringLiteral(
                             "INSERT INTO TB_NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_AUTOMATICO, NOTA_SERIE, DATA_LANCAMENTO, "
                             "DATA_VENCIMENTO, ID_PRESTADOR, ID_TOMADOR, ID_SERVICO, QTD_EMITIDA, TIPO_RECIBO, VALOR_TOTAL, "
                             "VALOR_BASE_CALCULO, ISS_ID, ISS_TIPO_VALOR, ISS_BASE_CALCULO, ISS_REFERENCIA, ISS_VALOR, STATUS) "
                             "VALUES (:I + 100, :I + 100, '001', DATEADD(-MOD(:I, 365) DAY TO CURRENT_DATE), CURRENT_DATE + 10, "
                             "100 + MOD(:I, %1), 1, 1, 0, 'B', 1000, 1000, 6, 'P', 1000, 5, 50, "
                             "DECODE(MOD(:I, 3), 0, 'L', 1, 'E', 'C'));")
                             .arg(Contribuintes)));
    }
};

TBenchNotasContribuintes &banco()
{
    static TBenchNotasContribuintes instancia;
    return instancia;
}

void BM_NotasFiscais(benchmark::State &state)
{
    TBenchNotasContribuintes &db = banco();
    const QDate hoje = QDate::currentDate();
    const QDate inicio(hoje.year(), hoje.month(), 1);
    const QDate fim = inicio.addMonths(1).addDays(-1);
    QSqlQuery chaves(db.Banco()), pagina(db.Banco()), contagem(db.Banco());
    preparar(chaves, QStringLiteral("select first 100 id_nota_fiscal from tb_nota_fiscal where id_servico is not null and "
                                    "data_lancamento between ? and ? order by data_lancamento desc, codigo_automatico desc"));
    preparar(pagina, QStringLiteral("select * from (") + TFNotasFiscais::SqlNotas() + QStringLiteral(") where id_nota_fiscal") +
                         chavesDaPagina() + QStringLiteral(" order by data_lancamento desc, codigo_automatico desc"));
    preparar(contagem, QStringLiteral("select status, count(*) from tb_nota_fiscal where data_lancamento between ? and ? "
                                      "group by status"));
    TFNotasFiscais form;
    compararRecarga(state, form, [&] {
        return paginaPorChaves(chaves, pagina, {inicio, fim}) + porExtenso({&contagem}, {inicio, fim});
    });
}

void BM_CadastroEconomico(benchmark::State &state)
{
    TBenchNotasContribuintes &db = banco();
    QSqlQuery pagina(db.Banco()), contagem(db.Banco());
    preparar(pagina, QStringLiteral("select first 100 * from (") + TFCadastroEconomico::SqlContribuintes() +
                         QStringLiteral(" order by c.nome)"));
    preparar(contagem, QStringLiteral("select count(*), count(iif(status = '02', 1, null)) from tb_contribuinte"));
    TFCadastroEconomico form;
    compararRecarga(state, form, [&] { return porExtenso({&pagina, &contagem}); });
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
