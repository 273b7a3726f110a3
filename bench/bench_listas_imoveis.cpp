// The reload of the property list (the latest version of 50,000 properties, a tenth of them with an
// older version too, in the order of the inscription, and the active and cancelled counters) and of
// the IPTU DAM list (the 50,000 DAMs of 12,500 launches of one batch: the single quota and three
// instalments each, newest first, and the three status counters) on a copy of the shared fixture,
// against the fewest statements a careful programmer runs by hand for the same rows in the same run:
// the first page of the list's statement and one count grouped by status over the properties' latest
// versions, or the keys of the first page over the IPTU DAMs with their launch and property, the
// list's statement for those keys and one count grouped by status (the total is their sum).
// Reports hand_ms, lista_ms, ratio and gui_ms for each list (ListasBench.h).

#include "ListasBench.h"

#include "UFDAMsIPTU.h"
#include "UFImoveis.h"
#include "uCollectionRegistrar.h"
#include "uPropertyRegistrar.h"

#include <QApplication>

using namespace Tarvik;

namespace {

constexpr int Imoveis = 50000;
constexpr int Lancamentos = 12500; // one property in four, four DAMs each

QString itemFator(const char *AFator, int ACodigo)
{
    return QStringLiteral("(select id_item from ti_fator_itens where fator = '%1' and cod_item = %2)")
        .arg(QLatin1String(AFator))
        .arg(ACodigo);
}

class TBenchImoveisBanco : public TBenchListasBanco {
public:
    TBenchImoveisBanco()
    {
        RegisterCollectionClasses();
        RegisterPropertyClasses();
        RegisterDataAccessClasses();
        // Every property in its own lot of district 3; each tenth altered once (its first version
        // kept), each twentieth cancelled in its latest version.
        exec(QStringLiteral(
                 "execute block as declare i integer = 0; declare v integer; begin while (i < %1) do begin "
                 "v = 1; while (v <= iif(mod(i, 10) = 0, 2, 1)) do begin "
                 "insert into tb_imovel (id, codigo, sequencial, comando, data, usuario, inscricao_distrito, inscricao_setor, "
                 "inscricao_quadra, inscricao_lote, inscricao_unidade, id_fator_localizacao, logradouro_id, logradouro_id_bairro, "
                 "logradouro_numero, correspondencia_id, correspondencia_id_bairro, proprietario_tipo, proprietario_nome, "
                 "proprietario_cpf_cnpj, area_terreno, area_unidade, su_calcamento, su_iluminacao, su_limpeza, su_agua, "
                 "su_coleta_lixo, su_esgoto, su_sarjeta, su_galeria_pluvial, su_telefone, su_fossa, su_poco, gleba, "
                 "fator_ocupacao, fator_topografia, fator_situacao_terreno, fator_pedologia, fator_utilizacao, "
                 "fator_patrimonio, fator_isento_iptu, fator_isento_tsu, fator_uso_imovel, fator_limitacao) values ("
                 "100 + :i * 2 + :v, 10000 + :i, :v, iif(:v = 2, 'A', iif(mod(:i, 20) = 5, 'C', 'I')), "
                 "timestamp '2023-01-01 08:00:00', 'BENCH', 3, 1 + mod(:i * 7, 9), 1 + mod(:i / 9, 300), "
                 "1 + mod(:i * 13, 997), 0, 1, 1 + mod(:i, 2), 1 + mod(:i, 2), :i, 1, 1, 'F', 'PROPRIETÁRIO ' || :i, "
                 "'52998224725', 300, 120, 'S', 'S', 'S', 'S', 'S', 'S', 'S', 'N', 'S', 'N', 'N', 'N', "
                 "%2, %3, %4, %5, %6, %7, %8, %9, %10, %11); "
                 "v = v + 1; end i = i + 1; end end")
                 .arg(Imoveis)
                 .arg(itemFator("FT_OCU", 3), itemFator("FT_TOP", 1), itemFator("FT_SIT", 2), itemFator("FT_PED", 4),
                      itemFator("FT_UTI", 2), itemFator("FT_PAT", 2), itemFator("FT_ISE_IPTU", 2), itemFator("FT_ISE_TSU", 2),
                      itemFator("FT_USO", 2))
                 .arg(itemFator("FT_LIM", 1)));
        exec(QStringLiteral(
            "insert into tb_iptu_lotes (id_lote, descricao, data_exercicio, data_lancamento, data_vencimento_cota_unica, "
            "faixa_inicial_distrito, faixa_inicial_setor, faixa_inicial_quadra, faixa_inicial_lote, faixa_inicial_unidade, "
            "faixa_final_distrito, faixa_final_setor, faixa_final_quadra, faixa_final_lote, faixa_final_unidade, status, "
            "status_datahora, status_usuario) values (1, 'LOTE BENCH', date '2024-01-01', date '2024-02-01', "
            "date '2024-03-10', 3, 1, 1, 1, 0, 3, 99, 999, 9999, 0, 'E', timestamp '2024-02-01 08:00:00', 'BENCH')"));
        // A launch of one property in four (its latest version), the single quota and three
        // instalments each, launched over a week: some paid, some cancelled.
        exec(QStringLiteral(
                 "execute block as declare i integer = 0; declare p integer; declare imovel integer; begin "
                 "while (i < %1) do begin "
                 "imovel = 100 + :i * 8 + iif(mod(:i * 4, 10) = 0, 2, 1); "
                 "insert into tb_iptu_lancamentos (id_lancamento, id_lote, id_imovel, status, status_datahora, status_usuario, "
                 "qtd_parcelas, vvt_valor, vve_valor, vvi_valor, iptu_valor, iptu_valor_original, tcl_valor, tcc_valor, "
                 "tip_valor, tlp_valor, iptu_valor_total) values (100 + :i, 1, :imovel, 'E', timestamp '2024-02-01 08:00:00', "
                 "'BENCH', 3, 10000, 5000, 15000, 120, 120, 10, 0, 0, 5, 135); "
                 "p = 0; while (p <= 3) do begin ")
                 .arg(Lancamentos) +
             inserirDam({QStringLiteral("1000000 + :i * 4 + :p"), QStringLiteral("3"), QStringLiteral("100 + :i"),
                         QStringLiteral("dateadd(mod(:i, 7) day to date '2024-02-01')"), QStringLiteral("date '2024-03-10'"),
                         QStringLiteral(":p"), QStringLiteral("3"), QStringLiteral("15000"), QStringLiteral("1"),
                         QStringLiteral("iif(:p = 0, 135, 45)"), QStringLiteral("decode(mod(:i + :p, 5), 0, 'P', 1, 'C', 'L')")}) +
             QStringLiteral(" p = p + 1; end i = i + 1; end end"));
    }
};

TBenchImoveisBanco &banco()
{
    static TBenchImoveisBanco instancia;
    return instancia;
}

void BM_Imoveis(benchmark::State &state)
{
    TBenchImoveisBanco &db = banco();
    QSqlQuery pagina(db.Banco()), contagem(db.Banco());
    preparar(pagina, QStringLiteral("select first 100 * from (") + TFImoveis::SqlImoveis() +
                         QStringLiteral(") order by inscricao_distrito, inscricao_setor, inscricao_quadra, inscricao_lote, "
                                        "inscricao_unidade"));
    // The list's rows: the latest versions whose land factors are all given (the list joins their items).
    QString fatores;
    for (const char *coluna : {"ocupacao", "topografia", "situacao_terreno", "pedologia", "utilizacao", "patrimonio", "isento_iptu",
                               "isento_tsu", "uso_imovel", "limitacao"})
        fatores += QStringLiteral("i.fator_%1 is not null and ").arg(QLatin1String(coluna));
    preparar(contagem, QStringLiteral("select i.comando, count(*) from tb_imovel i where ") + fatores +
                           QStringLiteral("not exists (select 1 from tb_imovel n where n.codigo = i.codigo and "
                                          "n.sequencial > i.sequencial) group by i.comando"));
    TFImoveis form;
    compararRecarga(state, form, [&] { return porExtenso({&pagina, &contagem}); });
}

void BM_DAMsIPTU(benchmark::State &state)
{
    TBenchImoveisBanco &db = banco();
    QSqlQuery chaves(db.Banco()), pagina(db.Banco()), contagem(db.Banco());
    // The page's keys over the DAMs with their launch and property, then its rows by key.
    preparar(chaves, QStringLiteral("select first 100 d.id_dam from tb_dam d inner join tb_iptu_lancamentos lan on "
                                    "(lan.id_lancamento = d.id_documento) inner join tb_imovel i on (i.id = lan.id_imovel) "
                                    "where d.id_tipo_dam = 3 order by d.data_lancamento desc, lan.id_lancamento desc, "
                                    "d.id_dam desc, d.parcela_num desc"));
    preparar(pagina, QStringLiteral("select * from (") + TDAMsIPTULogica::Sql() + QStringLiteral(") where id_dam") +
                         chavesDaPagina() +
                         QStringLiteral(" order by data_lancamento desc, id_lancamento desc, id_dam desc, parcela_num desc"));
    // A DAM's document is no foreign key and a launch's property may be empty: both joined.
    preparar(contagem, QStringLiteral("select d.status, count(*) from tb_dam d inner join tb_iptu_lancamentos lan on "
                                      "(lan.id_lancamento = d.id_documento) inner join tb_imovel i on (i.id = lan.id_imovel) "
                                      "where d.id_tipo_dam = 3 group by d.status"));
    TFDAMsIPTU form;
    compararRecarga(state, form, [&] { return paginaPorChaves(chaves, pagina) + porExtenso({&contagem}); });
}

BENCHMARK(BM_Imoveis)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DAMsIPTU)->Iterations(7)->Unit(benchmark::kMillisecond);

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
