// "LISTAGEM DO CADASTRO IMOBILIÁRIO" of a generated batch of 10,000 launches (every land factor
// item, a building item on half of them), launched to its prepared pages and written to PDF,
// against the report's own statement run bare in the same process with every row read and
// nothing laid out. The summary gives both times and their ratio, best of the runs.
#include "KlvFixture.h"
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

constexpr int Lancamentos = 10000;
constexpr int Lote = 1;

double SecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Every key granted: the benchmark measures the print, not the access control.
class TBenchAcesso : public IAccessControl {
public:
    IUserPtr UsuarioLogado() override { return nullptr; }
    IPermissionTreePtr DicionarioPermissoes() override { return nullptr; }
    std::shared_ptr<IUserManager> UserManager() override { return nullptr; }
    std::shared_ptr<IGroupManager> GroupManager() override { return nullptr; }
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

class TBenchControlador : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

struct TBenchCadastro {
    QTemporaryDir Dir;
    IDBConnectionPtr Connection;
    std::vector<double> Relatorio, Consulta;
};

QString ItemFator(const char *AFator, int ACodigo)
{
    return QStringLiteral("(select id_item from ti_fator_itens where fator = '%1' and cod_item = %2)")
        .arg(QLatin1String(AFator))
        .arg(ACodigo);
}

TBenchCadastro &Base()
{
    static TBenchCadastro *base = [] {
        auto *b = new TBenchCadastro;
        const QString path = b->Dir.filePath(QStringLiteral("cadastro.fdb"));
        CopyKlvFixture(path);
        {
            auto sql = TTestFirebirdDatabase::SqlConnectionTo(path);
            TFireDacQuery::ExecuteRaw(
                *sql,
                QStringLiteral("insert into tb_iptu_lotes (id_lote, descricao, data_exercicio, data_lancamento, "
                               "data_vencimento_cota_unica, faixa_inicial_distrito, faixa_inicial_setor, faixa_inicial_quadra, "
                               "faixa_inicial_lote, faixa_inicial_unidade, faixa_final_distrito, faixa_final_setor, "
                               "faixa_final_quadra, faixa_final_lote, faixa_final_unidade, status, status_datahora, status_usuario) "
                               "values (%1, 'LOTE BENCH', date '2024-01-01', date '2024-02-01', date '2024-03-10', 1, 1, 1, 1, 0, "
                               "9, 99, 999, 9999, 0, '', timestamp '2024-02-01 08:00:00', 'BENCH')")
                    .arg(Lote));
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
        }
        auto connectionOfThread = [path]() -> IDBConnectionPtr {
            thread_local std::map<QString, IDBConnectionPtr> connections;
            IDBConnectionPtr &connection = connections[path];
            if (!connection) {
                connection = std::make_shared<TFireDacConnectionAdapter>(TTestFirebirdDatabase::SqlConnectionTo(path));
                connection->Connect();
            }
            return connection;
        };
        GlobalContainer().RegisterFactory<IDBConnection>(connectionOfThread, TLifetime::Transient);
        GlobalContainer().RegisterFactory<IAccessControl>([] { return std::make_shared<TBenchAcesso>(); }, TLifetime::Transient);
        GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TBenchControlador>(); },
                                                                  TLifetime::Singleton);
        RegisterKlvEntities();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterPropertyClasses();
        RegisterDataAccessClasses();
        TFuncoes::SetConnectionProvider(connectionOfThread);
        TUsuarioLogado::Definir(QStringLiteral("BENCH"));
        b->Connection = connectionOfThread();
        CriarDmDocumentos(b->Connection, [] { return TImagensDocumento(); });
        TFuncoesRelatorios::RegistrarFuncoesRelatorios();
        return b;
    }();
    return *base;
}

// The listing's statement, run and read whole.
int ConsultaSomente(TBenchCadastro &ABase)
{
    const TReportTemplate &modelo = dmDocumentos().Relatorio(QStringLiteral("frxCadastroImobiliario")).Template();
    IQueryPtr consulta = TFireDacQuery::New(ABase.Connection);
    consulta->SetSQL(QStringList{modelo.DataSets[modelo.DataSetIndex(QStringLiteral("frCadastroImobiliario"))].Sql});
    consulta->setParamValue(QStringLiteral("id_lote"), Lote);
    consulta->Open();
    TDataSet &dados = consulta->getDataset();
    dados.FetchAll();
    int lidos = 0;
    for (int r = 0; r < dados.RecordCount(); ++r)
        for (int c = 0; c < dados.FieldCount(); ++c)
            lidos += !dados.Value(r, c).isNull();
    return lidos;
}

void BM_CadastroImobiliarioParaPdf(benchmark::State &state)
{
    TBenchCadastro &base = Base();
    QTemporaryDir dir;
    int paginas = 0;
    std::unique_ptr<TReportPreview> previa;
    for (auto _ : state) {
        TReportPreview::TShowHook anterior = TReportPreview::SetShowHook([&](TReportPreview *APreview) {
            APreview->Report().WritePdf(dir.filePath(QStringLiteral("cadastro.pdf")));
            paginas = APreview->PageCount();
            previa.reset(APreview);
        });
        const double segundos = SecondsOf([] { TFuncoesImovel::ImprimirCadastroImobiliario(Lote); });
        TReportPreview::SetShowHook(anterior);
        base.Relatorio.push_back(segundos);
        state.SetIterationTime(segundos);
    }
    state.counters["paginas"] = paginas;
}
BENCHMARK(BM_CadastroImobiliarioParaPdf)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CadastroImobiliarioConsulta(benchmark::State &state)
{
    TBenchCadastro &base = Base();
    int lidos = 0;
    for (auto _ : state) {
        const double segundos = SecondsOf([&] { lidos = ConsultaSomente(base); });
        base.Consulta.push_back(segundos);
        state.SetIterationTime(segundos);
    }
    state.counters["valores"] = lidos;
}
BENCHMARK(BM_CadastroImobiliarioConsulta)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const TBenchCadastro &base = Base();
    if (!base.Relatorio.empty() && !base.Consulta.empty()) {
        const double relatorio = *std::min_element(base.Relatorio.begin(), base.Relatorio.end());
        const double consulta = *std::min_element(base.Consulta.begin(), base.Consulta.end());
        std::printf("Listagem do cadastro imobiliário (%d lançamentos): relatório em PDF %.3f s, consulta sozinha %.3f s, "
                    "razão %.2f\n",
                    Lancamentos, relatorio, consulta, relatorio / consulta);
    }
    return 0;
}
