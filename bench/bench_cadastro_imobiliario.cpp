// "LISTAGEM DO CADASTRO IMOBILIÁRIO" of a generated batch of 10,000 launches (every land factor
// item, a building item on half of them) and the list of the batch's 40,000 IPTU DAMs (a single
// quota and three more per launch), each launched as its menu runs it to its prepared pages and
// written to PDF. Against each: the report's own statements run bare, the fewest set-based
// statements a careful programmer writes for the same rows (one statement of the printed columns
// over the same joins, one grouped count of the launches the listing leaves out, the parameters
// row; same indexes, every row read) and the raw drawing of the same pages. The summary gives the
// figures and the two ratios of each, best of the runs.
#include "KlvFixture.h"
#include "ReportBenchSupport.h"
#include "TestDatabase.h"
#include "TestDesktopDatabase.h"

#include "UDMDocumentos.h"
#include "UFuncoes.Relatorios.h"
#include "UFuncoes.h"
#include "UFuncoesImovel.h"
#include "UUsuarioLogado.h"
#include "uPropertyRegistrar.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Core.Interfaces.h"
#include "Entidades.Klv.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Report.Engine.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.ReportPreview.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>

using namespace Tarvik;

namespace {

// Also the number of properties, one per launch. The inscription built from the loop counter has 5
// sectors of 50 blocks of 40 lots, 5 * 50 * 40 = 10,000 combinations, so a larger figure would
// start repeating inscriptions.
constexpr int Lancamentos = 10000;
// The id written into the generated batch row and its launches, and bound as id_lote by the print,
// the bare data sets and the reference alike. All three must use the same one to work on the same
// rows.
constexpr int Lote = 1;

// Every key granted: the benchmark measures the print, not the access control.
class TBenchAcesso : public IAccessControl {
public:
    IUserPtr UsuarioLogado() override { return nullptr; }
    IPermissionTreePtr DicionarioPermissoes() override { return nullptr; }
    std::shared_ptr<IUserManager> UserManager() override { return nullptr; }
    std::shared_ptr<IGroupManager> GroupManager() override { return nullptr; }
    // The check has no return value, so coming back normally is what lets a key through.
    void VerificarPermissao(const QString &) override {}
    bool AlterarSenha(const QString &, const QString &) override { return false; }
    QString CalcularHashUsuario(const IUser &) override { return {}; }
    QString CalcularHashUsuario(const QString &, const QString &, const QString &, const QString &, const QString &,
                                const QString &, const QString &, const QString &) override
    {
        return {};
    }
    QString CalcularHashGrupo(const QString &, const QString &, const QString &) override { return {}; }
    QString CalcularHashPermissao(int32_t, const QString &, const QString &) override { return {}; }
    int32_t QtdUsuariosLogados() override { return 0; }
};

// A controller with nothing to start or stop; the one fact it supplies is that the program is a
// desktop application.
class TBenchControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

// What the cases share: the folder holding the generated database, the connection on it that the
// bare statements and the references use, and the figures gathered for the summary. Base() makes
// the single instance.
struct TBenchCadastro {
    QTemporaryDir Dir;
    IDBConnectionPtr Connection;
    // Handed by reference to each RunCase and read by main for the summary, in pairs of a text and
    // its figures.
    std::vector<std::pair<QString, ReportBench::TReportFigures>> Figuras;
};

// Gives a parenthesised scalar subselect to be pasted into the insert, so the id of a factor item
// is looked up by its code instead of being fixed here. ItemFator("FT_OCU", 3) selects id_item
// where fator = 'FT_OCU' and cod_item = 3. A code with no row yields null, and a null land factor
// would drop the property from the listing's inner joins. The arguments go in as plain text, so
// they must be constants.
QString ItemFator(const char *AFator, int ACodigo)
{
    return QStringLiteral("(select id_item from ti_fator_itens where fator = '%1' and cod_item = %2)")
        .arg(QLatin1String(AFator))
        .arg(ACodigo);
}

TBenchCadastro &Base()
{
    // The lambda runs on the first call alone; later calls return the same object, so the
    // generation of the rows is paid once for both cases.
    static TBenchCadastro *base = [] {
        auto *b = new TBenchCadastro;
        const QString path = b->Dir.filePath(QStringLiteral("cadastro.fdb"));
        // The copy must already hold the rows that the inserts below merely point to: factor
        // items, streets 1 and 2, districts, the taxpayer and the agreement.
        CopyKlvFixture(path);
        {
            // The handle that fills the database lives only in this inner block, so it is gone
            // before the connection used for the measurements is made.
            auto sql = TTestFirebirdDatabase::SqlConnectionTo(path);
            // The batch row. Its data_exercicio, 2024-01-01, is what the DAM list filters on, and
            // its first and last inscriptions enclose those generated below (district 2, sectors 1
            // to 5, blocks 1 to 50, lots 1 to 40, unit 0).
            TFireDacQuery::ExecuteRaw(
                *sql,
                QStringLiteral("insert into tb_iptu_lotes (id_lote, descricao, data_exercicio, data_lancamento, "
                               "data_vencimento_cota_unica, faixa_inicial_distrito, faixa_inicial_setor, faixa_inicial_quadra, "
                               "faixa_inicial_lote, faixa_inicial_unidade, faixa_final_distrito, faixa_final_setor, "
                               "faixa_final_quadra, faixa_final_lote, faixa_final_unidade, status, status_datahora, status_usuario) "
                               "values (%1, 'LOTE BENCH', date '2024-01-01', date '2024-02-01', date '2024-03-10', 1, 1, 1, 1, 0, "
                               "9, 99, 999, 9999, 0, '', timestamp '2024-02-01 08:00:00', 'BENCH')")
                    .arg(Lote));
            // One block run in the server inserts a property and its launch per turn, both with id
            // 100 + i. For i = 4321 the integer divisions give sector 3, block 9, lot 2. The tax v
            // runs from 100 to 9099: i = 300 gives 100 + 11100 mod 9000 = 2200, and the land,
            // building and total values are 10, 5 and 15 times v. Only even i get a floor item.
            // Each arg call fills the lowest markers still left, so the calls must stay in order:
            // %1, then %2 to %10, %11 and %12, and last %13.
            TFireDacQuery::ExecuteRaw(
                *sql,
                QStringLiteral(
                    "execute block as declare i integer = 0; declare v numeric(15,2); begin "
                    "while (i < %1) do begin v = 100 + mod(i * 37, 9000); "
                    "insert into tb_imovel (id, codigo, sequencial, comando, data, usuario, inscricao_distrito, inscricao_setor, "
                    "inscricao_quadra, inscricao_lote, inscricao_unidade, id_fator_localizacao, logradouro_id, logradouro_id_bairro, "
                    "logradouro_numero, correspondencia_id, correspondencia_id_bairro, proprietario_tipo, proprietario_nome, "
                    "proprietario_cpf_cnpj, area_terreno, area_unidade, su_calcamento, su_iluminacao, su_limpeza, su_agua, "
                    "su_coleta_lixo, su_esgoto, su_sarjeta, su_galeria_pluvial, su_telefone, su_fossa, su_poco, gleba, "
                    "fator_ocupacao, fator_topografia, fator_situacao_terreno, fator_pedologia, fator_utilizacao, fator_patrimonio, "
                    "fator_isento_iptu, fator_isento_tsu, fator_uso_imovel, fator_limitacao, fator_piso) values (100 + :i, 5000 + :i, "
                    "1, 'I', timestamp '2023-01-01 08:00:00', 'BENCH', 2, 1 + mod(:i / 2000, 5), 1 + mod(:i / 40, 50), 1 + mod(:i, 40), "
                    "0, 1, 1 + mod(:i, 2), 1 + mod(:i, 2), :i, 1, 1, 'F', 'PROPRIETÁRIO ' || :i, '52998224725', 300, 120, 'S', 'S', "
                    "'S', 'S', 'S', 'S', 'S', 'N', 'S', 'N', 'N', 'N', %2, %3, %4, %5, %6, %7, %8, %9, %10, %11, "
                    "iif(mod(:i, 2) = 0, %12, null)); "
                    "insert into tb_iptu_lancamentos (id_lancamento, id_lote, id_imovel, status, status_datahora, status_usuario, "
                    "qtd_parcelas, vvt_valor, vve_valor, vvi_valor, iptu_valor, iptu_valor_original, tcl_valor, tcc_valor, tip_valor, "
                    "tlp_valor, iptu_valor_total) values (100 + :i, %13, 100 + :i, 'P', timestamp '2024-02-01 08:00:00', 'BENCH', 0, "
                    ":v * 10, :v * 5, :v * 15, :v, :v, 10, 0, 0, 0, :v + 10); "
                    "i = i + 1; end end")
                    .arg(Lancamentos)
                    .arg(ItemFator("FT_OCU", 3), ItemFator("FT_TOP", 1), ItemFator("FT_SIT", 2), ItemFator("FT_PED", 4),
                         ItemFator("FT_UTI", 2), ItemFator("FT_PAT", 2), ItemFator("FT_ISE_IPTU", 2), ItemFator("FT_ISE_TSU", 2),
                         ItemFator("FT_USO", 2))
                    .arg(ItemFator("FT_LIM", 1), ItemFator("FE_PIS", 3))
                    .arg(Lote));
            // Four DAMs per launch, numbered 100000 + i * 4 + p so that no two collide: i = 2, p =
            // 3 gives 100011. p = 0 is the single quota, and each later p falls due a month after
            // the one before, from 10 March to 10 June 2024. Type 3 and status 'L' are what the
            // DAM reference filters on, and id_documento leads back to the launch.
            TFireDacQuery::ExecuteRaw(
                *sql, QStringLiteral(
                          "execute block as declare i integer = 0; declare p integer; begin while (i < %1) do begin p = 0; "
                          "while (p < 4) do begin "
                          "insert into tb_dam (id_dam, id_tipo_dam, id_documento, id_contribuinte, id_convenio, data_lancamento, "
                          "data_vencimento, data_vencimento_original, parcela_num, parcela_qtd, base_calculo_valor, "
                          "base_calculo_aliquota, rec1_id, rec1_valor, valor_parcela, valor_total, status, qtd_impressao, pix) "
                          "values (100000 + :i * 4 + :p, 3, 100 + :i, 2, 1, date '2024-02-01', dateadd(:p month to date '2024-03-10'), "
                          "dateadd(:p month to date '2024-03-10'), :p, 3, 1000, 1, 6, 50, 50, 150, 'L', 0, 'N'); "
                          "p = p + 1; end i = i + 1; end end")
                          .arg(Lancamentos));
        }
        GlobalContainer().RegisterFactory<IAccessControl>([] { return std::make_shared<TBenchAcesso>(); }, TLifetime::Transient);
        GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TBenchControlador>(); },
                                                                  TLifetime::Singleton);
        RegisterKlvEntities();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterPropertyClasses();
        RegisterDataAccessClasses();
        // Opened last, on the file already filled, and kept for the bare data sets and the
        // references.
        b->Connection = ReportBench::UseDatabase(path);
        return b;
    }();
    return *base;
}

// The first day of the year, from which the cases derive the last: addYears(1).addDays(-1) gives
// 31 December 2024. It must agree with the data_exercicio written in the batch row, or the DAM
// list would miss the generated DAMs.
const QDate Exercicio(2024, 1, 1);

// Runs the parameters statement taken from the listing's own template, so the reference reads the
// same row as the report. Both references start with it, the DAM one included.
void LerParametros(TBenchCadastro &ABase)
{
    const TReportTemplate &modelo = dmDocumentos().Relatorio(QStringLiteral("frxCadastroImobiliario")).Template();
    IQueryPtr parametros = TFireDacQuery::New(ABase.Connection);
    // The data set is found by name and its index used directly, so the template must keep a data
    // set called frParametros.
    parametros->SetSQL(QStringList{modelo.DataSets[modelo.DataSetIndex(QStringLiteral("frParametros"))].Sql});
    ReportBench::ReadAll(parametros);
}

// Runs one reference statement on a fresh query and reads its result. The keys of AParametros are
// the parameter names without the colon.
void Ler(TBenchCadastro &ABase, const QString &ASql, const QVariantHash &AParametros)
{
    IQueryPtr consulta = TFireDacQuery::New(ABase.Connection);
    consulta->SetSQL(QStringList{ASql});
    // The SQL has to be set first, since the names bound here are those of its parameters.
    for (auto it = AParametros.begin(); it != AParametros.end(); ++it)
        consulta->setParamValue(it.key(), it.value());
    ReportBench::ReadAll(consulta);
}

// The inscription as printed, for a tb_imovel aliased i: the first generated property gives
// 0002.0001.0001.0001.0000. Padding every part to four digits makes the order of the text the
// order of the numbers, which the listing's "order by 1" relies on.
const QString Localizacao = QStringLiteral(
    "lpad(cast(i.inscricao_distrito as varchar(4)), 4, '0') || '.' || lpad(cast(i.inscricao_setor as varchar(4)), 4, '0') || '.' "
    "|| lpad(cast(i.inscricao_quadra as varchar(4)), 4, '0') || '.' || lpad(cast(i.inscricao_lote as varchar(4)), 4, '0') || '.' "
    "|| lpad(cast(i.inscricao_unidade as varchar(4)), 4, '0')");

// The printed columns of the listing over its joins, and the launches it leaves out counted by
// reason in one pass over the batch with the same joins made outer.
void ReferenciaCadastro(TBenchCadastro &ABase)
{
    LerParametros(ABase);
    // Each name completes a fator_ column of tb_imovel, and its position numbers the join's alias:
    // t0 is ocupacao, t9 limitacao.
    const QStringList terreno = {QStringLiteral("ocupacao"), QStringLiteral("topografia"), QStringLiteral("situacao_terreno"),
                                 QStringLiteral("pedologia"), QStringLiteral("utilizacao"), QStringLiteral("patrimonio"),
                                 QStringLiteral("isento_iptu"), QStringLiteral("isento_tsu"), QStringLiteral("uso_imovel"),
                                 QStringLiteral("limitacao")};
    // Building items may be absent, so they never remove a property. The generated rows set only
    // piso, which is alias e2.
    const QStringList edificacao = {QStringLiteral("caracterizacao"), QStringLiteral("revestimento_externo"), QStringLiteral("piso"),
                                    QStringLiteral("forro"), QStringLiteral("cobertura"), QStringLiteral("instalacao_sanitaria"),
                                    QStringLiteral("posicao"), QStringLiteral("tipo_construcao"), QStringLiteral("estrutura"),
                                    QStringLiteral("estado_conservacao"), QStringLiteral("instalacao_eletrica"),
                                    QStringLiteral("fachada")};
    // The first two lists build the listing's statement; the last two build the count of the
    // launches it leaves out.
    QStringList colunas, juncoes, juncoesExternas, faltaTerreno;
    for (int f = 0; f < terreno.size(); ++f) {
        colunas << QStringLiteral("t%1.cod_item").arg(f);
        // An inner join: a property lacking any one of the ten land items leaves the listing.
        juncoes << QStringLiteral("join ti_fator_itens t%1 on (t%1.id_item = i.fator_%2)").arg(f).arg(terreno[f]);
        // The same join made outer keeps that property, so that the count can see it.
        juncoesExternas << QStringLiteral("left join ti_fator_itens t%1 on (t%1.id_item = i.fator_%2)").arg(f).arg(terreno[f]);
        // After the outer join, a null key means the item is missing. The conditions are later
        // joined with "or", as one missing item is enough.
        faltaTerreno << QStringLiteral("t%1.id_item is null").arg(f);
    }
    for (int f = 0; f < edificacao.size(); ++f) {
        // The code is cast to text because coalesce has to mix it with the '#' printed for an
        // absent item.
        colunas << QStringLiteral("coalesce(cast(e%1.cod_item as varchar(10)), '#')").arg(f);
        juncoes << QStringLiteral("left join ti_fator_itens e%1 on (e%1.id_item = i.fator_%2)").arg(f).arg(edificacao[f]);
    }
    const QVariantHash lote{{QStringLiteral("id_lote"), Lote}};
    // One row per launch of the batch that is not 'C'. The four fees are each coalesced because a
    // single null would make the whole sum null; the generated rows give 10 + 0 + 0 + 0 = 10. A
    // blank street type prints the street's description alone. Launches with the same inscription
    // are ordered by id.
    Ler(ABase,
        QStringLiteral("select %1 as localizacao, i.codigo, i.proprietario_nome, iif(coalesce(trim(tl.descricao), '') = '', "
                       "lg.descricao, upper(tl.descricao) || ' ' || lg.descricao), i.logradouro_numero, i.logradouro_complemento, "
                       "b.descricao, %2, l.vvt_valor, l.vve_valor, l.iptu_valor, coalesce(l.tcl_valor, 0) + coalesce(l.tcc_valor, 0) "
                       "+ coalesce(l.tip_valor, 0) + coalesce(l.tlp_valor, 0) from tb_iptu_lancamentos l "
                       "join tb_imovel i on (i.id = l.id_imovel) join tb_logradouro lg on (lg.id_logradouro = i.logradouro_id) "
                       "join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = lg.id_logradouro_tipo) "
                       "join tc_cidade cid on (cid.id_cidade = lg.id_cidade) join tb_bairro b on (b.id_bairro = i.logradouro_id_bairro) "
                       "%3 where l.id_lote = :id_lote and l.status <> 'C' order by 1, l.id_lancamento")
            .arg(Localizacao, colunas.join(QStringLiteral(", ")), juncoes.join(QLatin1Char(' '))),
        lote);
    // Each launch counts under one reason, and the land factors are tested first: a launch lacking
    // both a factor and its street goes to the first text. A missing property also lands there,
    // since its factor joins find nothing. The street needs no test of its own, because its type
    // hangs from it and is null as well. %1 stands in both the iif and the filter and receives the
    // same conditions. With nothing left out, the grouping returns no row.
    Ler(ABase,
        QStringLiteral("select count(*), iif(%1, 'sem todos os fatores do terreno', 'sem logradouro, bairro ou cidade do imóvel') "
                       "from tb_iptu_lancamentos l left join tb_imovel i on (i.id = l.id_imovel) "
                       "left join tb_logradouro lg on (lg.id_logradouro = i.logradouro_id) "
                       "left join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = lg.id_logradouro_tipo) "
                       "left join tc_cidade cid on (cid.id_cidade = lg.id_cidade) "
                       "left join tb_bairro b on (b.id_bairro = i.logradouro_id_bairro) %2 "
                       "where l.id_lote = :id_lote and l.status <> 'C' and (i.id is null or tl.id_tipo_logradouro is null "
                       "or cid.id_cidade is null or b.id_bairro is null or %1) group by 2")
            .arg(faltaTerreno.join(QStringLiteral(" or ")), juncoesExternas.join(QLatin1Char(' '))),
        lote);
}

// The printed columns of the IPTU DAMs of the year over their joins.
void ReferenciaDAMsIPTU(TBenchCadastro &ABase)
{
    LerParametros(ABase);
    // The inner joins tie a DAM to its launch, batch and property; the outer ones keep it when an
    // address, factor or taxpayer is missing. All 40,000 generated DAMs pass the filter. Within
    // one launch the dates and launch id are equal, so the descending id_dam puts the third quota
    // first and the single quota last.
    Ler(ABase,
        QStringLiteral("select d.status, d.parcela_num, lt.data_exercicio, d.id_dam, d.id_contribuinte, d.data_lancamento, "
                       "d.data_vencimento, d.data_pagamento, d.parcela_qtd, d.valor_total, d.valor_parcela, d.juros, d.multa, "
                       "d.desconto, d.valor_pago, i.codigo, i.proprietario_tipo, i.proprietario_cpf_cnpj, i.proprietario_nome, "
                       "fi.descricao, fl.descricao, %1, l.id_lancamento, l.id_lote, l.iptu_valor, coalesce(l.tcl_valor, 0) + "
                       "coalesce(l.tcc_valor, 0) + coalesce(l.tip_valor, 0) + coalesce(l.tlp_valor, 0), tl.descricao, lg.descricao, "
                       "i.logradouro_numero, i.logradouro_cep, b.descricao, cid.descricao, cid.uf, c.nome "
                       "from tb_dam d join tb_iptu_lancamentos l on (l.id_lancamento = d.id_documento) "
                       "join tb_iptu_lotes lt on (lt.id_lote = l.id_lote) join tb_imovel i on (i.id = l.id_imovel) "
                       "left join tb_fator_localizacao fl on (fl.id_fator_localizacao = i.id_fator_localizacao) "
                       "left join ti_fator_itens fi on (fi.id_item = i.fator_ocupacao) "
                       "left join tb_logradouro lg on (lg.id_logradouro = i.logradouro_id) "
                       "left join tb_logradouro_tipo tl on (tl.id_tipo_logradouro = lg.id_logradouro_tipo) "
                       "left join tc_cidade cid on (cid.id_cidade = lg.id_cidade) "
                       "left join tb_bairro b on (b.id_bairro = i.logradouro_id_bairro) "
                       "left join tb_contribuinte c on (c.id_contribuinte = d.id_contribuinte) "
                       "where d.id_tipo_dam = 3 and d.status = 'L' and lt.data_exercicio between :inicio and :fim "
                       "order by i.codigo, i.proprietario_nome, d.data_lancamento desc, l.id_lancamento desc, d.id_dam desc, "
                       "d.parcela_num desc")
            .arg(Localizacao),
        {{QStringLiteral("inicio"), Exercicio}, {QStringLiteral("fim"), Exercicio.addYears(1).addDays(-1)}});
}

// Each case pairs three ways of getting at the same rows: the print itself, the report's own
// statements and the hand-written reference. The lambdas hold ABase by reference, which works
// because Base() keeps its object for the whole run.
std::vector<ReportBench::TReportCase> Casos(TBenchCadastro &ABase)
{
    ReportBench::TReportCase cadastro;
    cadastro.Name = QStringLiteral("Listagem do cadastro imobiliário");
    // Goes through the same print function as the menu, with the preview support taking the pages.
    cadastro.Prepare = [] {
        return ReportBench::PrepareThroughPreview([] { TFuncoesImovel::ImprimirCadastroImobiliario(Lote); });
    };
    cadastro.Queries = [&ABase] {
        ReportBench::ReadDataSets(ABase.Connection, dmDocumentos().Relatorio(QStringLiteral("frxCadastroImobiliario")).Template(),
                                  {{QStringLiteral("id_lote"), Lote}});
    };
    cadastro.Reference = [&ABase] { ReferenciaCadastro(ABase); };

    // Asked once, outside the timed work, for the report's name and parameters. Its period and
    // status must stay the same as those passed to ImprimirDAMsIPTU below, or the print and the
    // bare statements would read different rows.
    const TLancamentoRelatorio dams = TFuncoesRelatorios::LancamentoDAMsIPTU(Exercicio, Exercicio.addYears(1).addDays(-1), QString(),
                                                                             QString(), QStringLiteral("L"));
    ReportBench::TReportCase iptu;
    iptu.Name = QStringLiteral("DAMs de IPTU");
    iptu.Prepare = [] {
        return ReportBench::PrepareThroughPreview([] {
            TFuncoesRelatorios::ImprimirDAMsIPTU(Exercicio, Exercicio.addYears(1).addDays(-1), QStringLiteral("L"));
        });
    };
    // dams is copied into the lambda because it is local to this function, while the case outlives
    // it.
    iptu.Queries = [&ABase, dams] {
        ReportBench::ReadDataSets(ABase.Connection, dmDocumentos().Relatorio(dams.Relatorio).Template(), dams.Parametros);
    };
    iptu.Reference = [&ABase] { ReferenciaDAMsIPTU(ABase); };
    // The position here is the benchmark's argument: 0 is the listing, 1 the DAMs.
    return {cadastro, iptu};
}

void BM_RelatorioImovel(benchmark::State &state)
{
    TBenchCadastro &base = Base();
    // Static, because the benchmark library enters this function again for each argument and the
    // cases need building only once.
    static const std::vector<ReportBench::TReportCase> casos = Casos(base);
    ReportBench::RunCase(state, casos[state.range(0)], base.Figuras);
}
// The upper bound must follow the number of cases returned by Casos, since the argument indexes
// the vector unchecked. Three iterations are fixed, whatever time they take.
BENCHMARK(BM_RelatorioImovel)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    // A function is passed instead of the figures themselves because they are gathered only as the
    // benchmarks run; calling it returns a copy of what Base() holds at that moment.
    return ReportBench::Main<QApplication>(argc, argv, [] { return Base().Figuras; });
}
