// The 2016 revenue-nature model and its load from the municipality's file, on a real PostgreSQL:
// a sample of fifteen natures checked against its own figures is stored once, split into its
// parts; a file with a fault, or whose figures differ, is refused naming the fault, and nothing is
// written.

#include "ServerTestSupport.h"
#include "TestPaths.h"
#include "TestPostgres.h"

#include "Modulos.Registro.h"
#include "Modulos.Tenant.h"
#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Logging.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Zar.ReceitaModelo.Carga.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace Tarvik;
using namespace Zar;

namespace {

QString receitaAmostraPath() { return TestPath("source") + QStringLiteral("/data/receita_modelo_2016_amostra.tsv"); }

// The sample ends with a newline, so split gives a final empty element, which is dropped. A sample
// saved without that newline would lose its last real line here.
QList<QByteArray> receitaAmostraLinhas()
{
    QFile file(receitaAmostraPath());
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    lines.removeLast();
    return lines;
}

// The figures of the sample: its own counts, and the codes whose parent it lacks.
TReceitaModeloFiguras receitaAmostraFiguras()
{
    TReceitaModeloFiguras figuras;
    // The figures must agree with one another: categories 13 + 1 + 1 and levels 2 + 1 + 2 + 2 + 4
    // + 4 both make 15. Changing a line of the sample means changing them together.
    figuras.Total = 15;
    figuras.PorCategoria = {{1, 13}, {2, 1}, {9, 1}};
    // Keys are category and origin as two digits, so 17 is category 1, origin 7. The counts add up
    // to 13, not 15, because the two rows at level 1 have no origin.
    figuras.PorOrigem = {{11, 8}, {16, 1}, {17, 2}, {19, 1}, {99, 1}};
    figuras.PorNivel = {2, 1, 2, 2, 4, 4};
    // Codes whose direct parent is not in the sample: 16000402 is listed because 16000400 is
    // absent. They are expected and so do not cause a refusal.
    figuras.SemPai = {QStringLiteral("11120200"), QStringLiteral("11120800"), QStringLiteral("11130500"), QStringLiteral("16000402"),
                      QStringLiteral("17210102"), QStringLiteral("17220101"), QStringLiteral("19110000"), QStringLiteral("99900000")};
    return figuras;
}

// Collects the messages at exactly the Warn level; errors are left out. Messages() flushes before
// locking, since DoSend needs the same mutex.
class TReceitaModeloWarnings : public TTkLogAppenderBase {
public:
    QStringList Messages()
    {
        flushLogs();
        std::lock_guard lock(FMutex);
        return FMessages;
    }

protected:
    void DoSend(const TLogEvent &event) override
    {
        if (event.Level != TLogLevel::Warn)
            return;
        std::lock_guard lock(FMutex);
        FMessages << event.Msg;
    }

private:
    std::mutex FMutex;
    QStringList FMessages;
};

// Calls the load functions directly, without building the global module, so that each test can
// supply its own file and its own expected figures.
class ZarReceitaModeloTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        RegisterProductModules();
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 2000);
        // Creates the model's tables, which the load expects to find. The explorer made next is
        // for the same model name and is handed to each load.
        ProvisionModel(Pool, QStringLiteral("ZarGlobal"));
        Explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("ZarGlobal")});
        auto logger = TTkLogger::Create(QString(), QStringLiteral("ZarReceitaModeloTest"), false);
        logger->AddAppender(Warnings);
        Logger = logger;
    }

    void TearDown() override
    {
        Pool.reset();
        PostgresTest::TearDown();
    }

    // By default the file is checked against the sample's own figures. With the figures of 2016
    // the sample would be refused for its total alone.
    void Popular(const QString &file, const TReceitaModeloFiguras &figuras = receitaAmostraFiguras())
    {
        PopularReceitaModelo2016(Pool, Explorer, file, figuras, *Logger);
    }

    // A copy of the sample with its line `number` (from 1) replaced.
    QString AmostraCom(int number, const QByteArray &line)
    {
        QList<QByteArray> lines = receitaAmostraLinhas();
        lines[number - 1] = line;
        // The counter gives each copy its own name, so several can exist side by side in one test.
        // Dir removes them when the fixture is destroyed.
        const QString path = Dir.filePath(QStringLiteral("amostra_%1.tsv").arg(++FCopies));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines.join('\n') + '\n');
        return path;
    }

    QString Count(const char *table) { return QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM zar.") + QLatin1String(table)).value(0); }

    TDBConnectionPoolPtr Pool;
    std::shared_ptr<TMappingExplorer> Explorer;
    std::shared_ptr<TReceitaModeloWarnings> Warnings = std::make_shared<TReceitaModeloWarnings>();
    ITkLoggerPtr Logger;
    QTemporaryDir Dir;

private:
    int FCopies = 0;
};

// Loads the sample, checks how codes and texts were stored, then asks for a second load that must
// do nothing.
TEST_F(ZarReceitaModeloTest, TheSampleIsStoredOnceSplitIntoItsParts)
{
    Popular(receitaAmostraPath());
    EXPECT_EQ(Count("tb_receita_modelo"), QStringLiteral("15"));
    EXPECT_EQ(Count("tb_receita_modelo_2016"), QStringLiteral("15"));
    // Each pair shares its id, and every row is of 2016.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM zar.tb_receita_modelo r JOIN zar.tb_receita_modelo_2016 s "
                                              "ON s.id = r.id WHERE r.exercicio = 2016 AND length(r.id) = 36")),
              QStringList{QStringLiteral("15")});
    // The parts are stored as numbers, so leading zeros disappear: 16000402 splits into 1, 6, 0,
    // 0, 04, 02 and reads back as "1 6 0 0 4 2".
    const auto partes = [this](const char *codigo) {
        return QueryColumn(*Pg, QStringLiteral("SELECT concat_ws(' ', categoria, origem, especie, rubrica, alinea, subalinea) "
                                               "FROM zar.tb_receita_modelo WHERE codigo = '%1'")
                                    .arg(QLatin1String(codigo)))
            .value(0);
    };
    EXPECT_EQ(partes("16000402"), QStringLiteral("1 6 0 0 4 2"));
    EXPECT_EQ(partes("99900000"), QStringLiteral("9 9 9 0 0 0"));
    EXPECT_EQ(partes("11130502"), QStringLiteral("1 1 1 3 5 2"));
    // coalesce tells a null from an empty text: a nature without a description must be stored with
    // null.
    EXPECT_EQ(QueryColumn(*Pg, QStringLiteral("SELECT especificacao || '|' || coalesce(descricao, '<null>') FROM zar.tb_receita_modelo "
                                              "WHERE codigo IN ('11120800', '19110000') ORDER BY codigo")),
              (QStringList{QStringLiteral("Imposto sobre Transmissão “Inter Vivos” de Bens Imóveis e de Direitos Reais sobre Imóveis|<null>"),
                           QStringLiteral("Multas e Juros de Mora dos Tributos|Registra a receita arrecadada com penalidades pecuniárias "
                                          "decorrentes da inobservância de normas tributárias e com rendimentos destinados à "
                                          "indenização pelo atraso no cumprimento da obrigação tributária principal.")}));

    // Stored rows: the file is not even read again.
    Popular(Dir.filePath(QStringLiteral("nao-existe.tsv")));
    // A missing path would have made a real read fail. Still 15 rows and no warning means that the
    // load stopped at the rows already stored.
    EXPECT_EQ(Count("tb_receita_modelo"), QStringLiteral("15"));
    EXPECT_TRUE(Warnings->Messages().isEmpty());
}

// The test for rows already stored looks at the year. The 2015 row therefore doesn't count as
// loaded: the 15 natures join it to make 16, while the 2016 table gets only its own 15.
TEST_F(ZarReceitaModeloTest, AnotherYearsRowsDoNotStopTheLoad)
{
    Pg->Exec(QStringLiteral("INSERT INTO zar.tb_receita_modelo (id, exercicio, codigo, categoria, origem, especie, rubrica, alinea, "
                            "subalinea, especificacao) VALUES ('00000000-0000-0000-0000-000000002015', 2015, '10000000', 1, 0, 0, 0, "
                            "0, 0, 'Receitas Correntes')"));
    Popular(receitaAmostraPath());
    EXPECT_EQ(Count("tb_receita_modelo"), QStringLiteral("16"));
    EXPECT_EQ(Count("tb_receita_modelo_2016"), QStringLiteral("15"));
}

TEST_F(ZarReceitaModeloTest, WithoutAFileTheModuleLogWarnsAndNothingIsWritten)
{
    // An empty path is a valid configuration: the load logs one warning and returns without
    // throwing.
    Popular(QString());
    EXPECT_EQ(Warnings->Messages(),
              QStringList{QStringLiteral("Arquivo das naturezas de receita de 2016 não configurado; tabela não carregada.")});
    EXPECT_EQ(Count("tb_receita_modelo"), QStringLiteral("0"));
}

// The first fault goes through the whole load to show that the tables stay empty. The others only
// need the reader, so they run without touching the database.
TEST_F(ZarReceitaModeloTest, ALineWithAFaultIsRefusedNamingItAndNothingIsWritten)
{
    const QString sample = receitaAmostraPath();
    // The parts 1, 1, 1, 2, 02, 00 make 11120200, but the code field says 11120201. The message
    // has to name the line, the code and the file.
    const QString code = AmostraCom(7, "1\t1\t1\t2\t02\t00\t11120201\tImposto sobre a Propriedade Predial\t");
    try {
        Popular(code);
        FAIL() << "a code that is not its parts was loaded";
    } catch (const EReceitaModeloInvalido &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("linha 7:"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("11120201"))) << e.what();
        EXPECT_TRUE(e.Message().contains(code)) << e.what();
    }
    EXPECT_EQ(Count("tb_receita_modelo"), QStringLiteral("0"));
    EXPECT_EQ(Count("tb_receita_modelo_2016"), QStringLiteral("0"));

    // A line has nine fields separated by tabs: six parts of 1, 1, 1, 1, 2 and 2 digits, the
    // eight-digit code they spell, the name and the description. The last may be empty but its tab
    // is required, which is why the first case counts 8 fields. In the last case the byte e9 is
    // not valid UTF-8 before an r.
    const struct {
        int Line;
        QByteArray Text;
        const char *Fault;
    } cases[] = {
        {3, "1\t1\t1\t0\t00\t00\t11100000\tImpostos", "8 campos, esperados 9"},
        {3, "1\t1\t1\t0\t00\t00\t11100000\tImpostos\t\textra", "10 campos, esperados 9"},
        {5, "1\t1\t1\t1\t1\t00\t11110100\tImposto sobre a Importação\t", "alínea \"1\" deve ter 2 dígito(s)"},
        {5, "1\t1\t1\tA\t01\t00\t111A0100\tImposto sobre a Importação\t", "rubrica \"A\" deve ter 1 dígito(s)"},
        {5, "1\t1\t1\t1\t01\t00\t1111010\tImposto sobre a Importação\t", "o código \"1111010\" não é o das partes (11110100)"},
        {9, "1\t1\t1\t3\t05\t02\t11130502\t  \t", "especificação vazia"},
        {9, "1\t1\t1\t3\t05\t02\t11130502\tAdicional ISS\t" + QByteArray(256, 'x'), "descrição com 256 caracteres, o máximo é 255"},
        {12, "1\t7\t2\t1\t01\t02\t17210102\tCota-Parte do FPM\t", "o código 17210102 repete o da linha 11"},
        {4, "1\t1\t1\t1\t00\t00\t11110000\tImpostos sobre o Com\xe9rcio Exterior\t", "texto fora do padrão UTF-8"},
    };
    for (const auto &c : cases) {
        const QString path = AmostraCom(c.Line, c.Text);
        try {
            LerArquivoReceitaModelo(path);
            ADD_FAILURE() << c.Fault << ": accepted";
        } catch (const EReceitaModeloInvalido &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Arquivo das naturezas de receita %1, linha %2: %3.")
                                       .arg(path)
                                       .arg(c.Line)
                                       .arg(QString::fromUtf8(c.Fault)));
        }
    }
    // The untouched sample still reads in full, so the refusals above came from the replaced
    // lines.
    EXPECT_EQ(LerArquivoReceitaModelo(sample).size(), 15u);
}

// Changes one group of figures at a time against the same lines, to fix both the wording of each
// refusal and which difference is reported first.
TEST_F(ZarReceitaModeloTest, FiguresThatDifferAreRefusedNamingTheFirst)
{
    const std::vector<TReceitaModeloLinha> linhas = LerArquivoReceitaModelo(receitaAmostraPath());
    EXPECT_NO_THROW(VerificarReceitaModelo(QStringLiteral("f"), linhas, receitaAmostraFiguras()));

    // Gives back the refusal's message, or an empty string when the figures were accepted.
    const auto refusal = [&](const TReceitaModeloFiguras &figuras) -> QString {
        try {
            VerificarReceitaModelo(QStringLiteral("f"), linhas, figuras);
        } catch (const EReceitaModeloInvalido &e) {
            return e.Message();
        }
        return QString();
    };
    const QString prefix = QStringLiteral("Arquivo das naturezas de receita f recusado: ");
    EXPECT_EQ(refusal(TReceitaModeloFiguras::Exercicio2016()), prefix + QStringLiteral("total de naturezas 15, esperado 1409."));
    TReceitaModeloFiguras figuras = receitaAmostraFiguras();
    // Two categories are now wrong although they still add up to 15. The one with the lower number
    // is reported, whatever the order of these assignments.
    figuras.PorCategoria[2] = 2;
    figuras.PorCategoria[1] = 12;
    EXPECT_EQ(refusal(figuras), prefix + QStringLiteral("naturezas da categoria 1: 13, esperado 12."));
    figuras = receitaAmostraFiguras();
    // An origin found in the file but not among the expected figures counts as expected 0, so it
    // is refused and not ignored.
    figuras.PorOrigem.erase(99);
    EXPECT_EQ(refusal(figuras), prefix + QStringLiteral("naturezas da origem 99: 1, esperado 0."));
    figuras = receitaAmostraFiguras();
    // Levels 4 and 5 both differ, 2 and 4 in the file against 3 and 3 here. The sum is still 15,
    // and level 4 is named because it comes first.
    figuras.PorNivel = {2, 1, 2, 3, 3, 4};
    EXPECT_EQ(refusal(figuras), prefix + QStringLiteral("naturezas do nível 4: 2, esperado 3."));
    figuras = receitaAmostraFiguras();
    // The message lists the codes found in the file, not the difference, so 16000402 appears
    // although it was removed from the expected list.
    figuras.SemPai.removeOne(QStringLiteral("16000402"));
    EXPECT_TRUE(refusal(figuras).startsWith(prefix + QStringLiteral("códigos sem natureza superior: 11120200, 11120800, 11130500, "
                                                                      "16000402,")));

    // The 2016 figures add up: every row has one category and one level.
    const TReceitaModeloFiguras &ano2016 = TReceitaModeloFiguras::Exercicio2016();
    // Checks the built-in figures against each other without any file, so a mistyped count shows
    // up here.
    int categorias = 0, niveis = 0, origens = 0;
    for (const auto &[_, n] : ano2016.PorCategoria)
        categorias += n;
    for (const int n : ano2016.PorNivel)
        niveis += n;
    for (const auto &[_, n] : ano2016.PorOrigem)
        origens += n;
    EXPECT_EQ(categorias, 1409);
    EXPECT_EQ(niveis, 1409);
    EXPECT_EQ(origens, 1409 - 2); // all but the two categories' own rows
}

TEST_F(ZarReceitaModeloTest, LevelsAndParentsFollowTheLastPartThatIsNotZero)
{
    // The level is the position of the last part that is not zero, so zeros before it don't
    // matter: 16000402 has level 6 despite two zero parts. The parent has that last part set to
    // zero, giving 16000400. At level 1 nothing is left above, and the parent is an empty string.
    const struct {
        const char *Code;
        std::array<int32_t, 6> Parts;
        int Level;
        const char *Parent;
    } cases[] = {
        {"10000000", {1, 0, 0, 0, 0, 0}, 1, ""},
        {"11000000", {1, 1, 0, 0, 0, 0}, 2, "10000000"},
        {"99900000", {9, 9, 9, 0, 0, 0}, 3, "99000000"},
        {"19110000", {1, 9, 1, 1, 0, 0}, 4, "19100000"},
        {"11120200", {1, 1, 1, 2, 2, 0}, 5, "11120000"},
        {"16000402", {1, 6, 0, 0, 4, 2}, 6, "16000400"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NivelReceita(c.Parts), c.Level) << c.Code;
        EXPECT_EQ(CodigoPaiReceita(QLatin1String(c.Code), c.Parts), QLatin1String(c.Parent)) << c.Code;
    }
}

} // namespace
