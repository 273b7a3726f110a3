// The workbook reader on files written by libxlsxwriter, the CNAE import dialog on copies of the
// shared fixture (loading on its worker thread, the carry-down of the levels, rows already there,
// the all-or-nothing import) and the about box; both dialogs opened from their menu items.

#include "KlvFixture.h"
#include "TestDatabaseCache.h"
#include "TestDesktopDatabase.h"
#include "TestPictures.h"

#include "Entidades.Klv.h"
#include "Tarvik.Config.Interfaces.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.Core.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.UI.FormManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UExcecoesManager.h"
#include "UFImportaCNAE.h"
#include "UFSobre.h"
#include "UFuncoes.h"
#include "UMenuPrincipal.h"
#include "UMensagemUsuario.h"
#include "UPlanilhaXlsx.h"
#include "uConnectionManager.h"
#include "uShellFormsRegistrar.h"
#include "uShellRegistrar.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadStorage>
#include <QTimer>

#include <gtest/gtest.h>
#include <algorithm>
#include <optional>
#include <xlsxwriter.h>

using namespace Tarvik;

namespace {

// A cell of a fixture workbook: row and column from 0, a text or a number.
struct TCelula {
    int Linha;
    int Coluna;
    QString Texto;
    // When set, it is written in place of Texto. The default lets a text cell be given with three
    // values, as in {0, 0, "..."}.
    std::optional<double> Numero = std::nullopt;
};

// Writes the cells (in row order) to a new workbook; inline strings when AInline.
void escreverPlanilha(const QString &AArquivo, const std::vector<TCelula> &ACelulas, bool AInline = false)
{
    // Zeroing the options leaves the fields not set here at their defaults.
    lxw_workbook_options opcoes{};
    // In constant memory mode the library writes rows out as it goes and stores the strings
    // inline. That is why the cells must come in row order: a cell for an earlier row could no
    // longer be written. Otherwise the strings go into the shared table of the workbook.
    opcoes.constant_memory = AInline ? LXW_TRUE : LXW_FALSE;
    const QByteArray nome = QFile::encodeName(AArquivo);
    lxw_workbook *livro = workbook_new_opt(nome.constData(), &opcoes);
    // A fatal assertion here ends this helper but not the test that called it, which goes on and
    // fails later on the absent file.
    ASSERT_TRUE(livro);
    lxw_worksheet *folha = workbook_add_worksheet(livro, "CNAE");
    // The second sheet stays empty, so values that the tests read back must come from the first.
    workbook_add_worksheet(livro, "Outra");
    for (const TCelula &c : ACelulas) {
        if (c.Numero)
            worksheet_write_number(folha, lxw_row_t(c.Linha), lxw_col_t(c.Coluna), *c.Numero, nullptr);
        else
            worksheet_write_string(folha, lxw_row_t(c.Linha), lxw_col_t(c.Coluna), c.Texto.toUtf8().constData(), nullptr);
    }
    // Closing writes the file and frees the workbook, so neither livro nor folha may be used
    // afterwards.
    ASSERT_EQ(workbook_close(livro), LXW_NO_ERROR);
}

// These texts carry accents and commas, and denArroz an apostrophe, so they also check that a text
// passes unchanged through the workbook, the grid and the SQL statements.
const QString denSecaoA = QStringLiteral("AGRICULTURA, PECUÁRIA, PRODUÇÃO FLORESTAL, PESCA E AQÜICULTURA");
const QString denDivisao = QStringLiteral("AGRICULTURA, PECUÁRIA E SERVIÇOS RELACIONADOS");
const QString denGrupo = QStringLiteral("Produção de lavouras temporárias");
const QString denClasse = QStringLiteral("Cultivo de cereais");
const QString denArroz = QStringLiteral("Cultivo de arroz d'água");
const QString denMilho = QStringLiteral("Cultivo de milho");
const QString denSecaoB = QStringLiteral("INDÚSTRIAS EXTRATIVAS");

// Headers in rows 1 to 4, then a section, its division, group, class and two subclasses, then a
// second section (row 11).
std::vector<TCelula> celulasCnae()
{
    // Rows and columns count from 0, so the data start at index 4, the fifth row of the sheet.
    // Each data row holds just its own level and the description; the dialog has to supply the
    // levels above it.
    return {
        {0, 0, QStringLiteral("CNAE - Classificação Nacional de Atividades Econômicas")},
        {1, 0, QStringLiteral("Versão de teste")},
        {3, 0, QStringLiteral("Seção")}, {3, 1, QStringLiteral("Divisão")}, {3, 2, QStringLiteral("Grupo")},
        {3, 3, QStringLiteral("Classe")}, {3, 4, QStringLiteral("Subclasse")}, {3, 5, QStringLiteral("Denominação")},
        {4, 0, QStringLiteral("A")}, {4, 5, denSecaoA},
        {5, 1, QStringLiteral("01")}, {5, 5, denDivisao},
        {6, 2, QStringLiteral("01.1")}, {6, 5, denGrupo},
        {7, 3, QStringLiteral("01.11-3")}, {7, 5, denClasse},
        {8, 4, QStringLiteral("0111-3/01")}, {8, 5, denArroz},
        {9, 4, QStringLiteral("0111-3/02")}, {9, 5, denMilho},
        {10, 0, QStringLiteral("B")}, {10, 5, denSecaoB},
    };
}

// What the grid shows for that workbook.
std::vector<TLinhaCnae> linhasCnae()
{
    // Each row repeats the levels above it: the cell "0111-3/01" stands alone in the sheet but
    // becomes A, 01, 01.1, 01.11-3, 0111-3/01 here. Section B clears the four lower levels. Later
    // tests pick rows by position, so keep the order: index 4 is the rice row and index 6 is
    // section B.
    return {
        {"A", "", "", "", "", denSecaoA},
        {"A", "01", "", "", "", denDivisao},
        {"A", "01", "01.1", "", "", denGrupo},
        {"A", "01", "01.1", "01.11-3", "", denClasse},
        {"A", "01", "01.1", "01.11-3", "0111-3/01", denArroz},
        {"A", "01", "01.1", "01.11-3", "0111-3/02", denMilho},
        {"B", "", "", "", "", denSecaoB},
    };
}

// Reads the rows through the display role of the model, so the comparison covers what the grid
// shows and not the rows kept behind it.
std::vector<TLinhaCnae> linhasDoGrid(const QTableView &AGrid)
{
    std::vector<TLinhaCnae> linhas;
    const QAbstractItemModel &m = *AGrid.model();
    for (int r = 0; r < m.rowCount(); ++r) {
        auto t = [&](int c) { return m.index(r, c).data().toString(); };
        linhas.push_back({t(0), t(1), t(2), t(3), t(4), t(5)});
    }
    return linhas;
}

// Gives the container a controller that reports a desktop application; starting and terminating do
// nothing, so it cannot end the test process.
class TControladorDesktop : public IApplicationController {
public:
    bool Initialize() override { return true; }
    TApplicationType GetApplicationType() override { return TApplicationType::atDesktopApplication; }
    void Terminate() override {}
};

} // namespace

TEST(PlanilhaXlsx, ReadsTextsNumbersAndEmptyCellsByTheirReference)
{
    QTemporaryDir pasta;
    // The same cells are read from both ways of storing strings, and the results must not differ.
    for (const bool inlineStr : {false, true}) {
        SCOPED_TRACE(inlineStr ? "inline strings" : "shared strings");
        const QString arquivo = pasta.filePath(inlineStr ? QStringLiteral("inline.xlsx") : QStringLiteral("shared.xlsx"));
        escreverPlanilha(arquivo,
                         {{0, 0, QStringLiteral("Título")},
                          {2, 1, QStringLiteral("texto com espaço ")},
                          {2, 3, {}, 5.0},
                          {2, 4, {}, 0.1},
                          {3, 0, {}, -1234.5},
                          {6, 27, QStringLiteral("AB7")}},
                         inlineStr);
        const TPlanilhaXlsx planilha = TPlanilhaXlsx::Ler(arquivo);
        // The writer counts from 0 and the reader from 1: the cell written at {6, 27} is row 7,
        // column 28, which is AB7 because AB is 26 + 2. Rows without cells still count towards the
        // last row.
        EXPECT_EQ(planilha.UltimaLinha(), 7);
        EXPECT_EQ(planilha.UltimaColuna(), 28);
        EXPECT_EQ(planilha.Valor(1, 1), QStringLiteral("Título"));
        // Row 3 has its first cell in column B. A reader that took cells by their position in the
        // row, and not by their reference, would return that text here.
        EXPECT_EQ(planilha.Valor(3, 1), QString());
        // The trailing space belongs to the value and must be kept.
        EXPECT_EQ(planilha.Valor(3, 2), QStringLiteral("texto com espaço "));
        EXPECT_EQ(planilha.Valor(3, 3), QString());
        // Numbers come back as their shortest text: 5.0 gives "5" without a decimal part, and 0.1
        // shows no rounding digits.
        EXPECT_EQ(planilha.Valor(3, 4), QStringLiteral("5"));
        EXPECT_EQ(planilha.Valor(3, 5), QStringLiteral("0.1"));
        EXPECT_EQ(planilha.Valor(4, 1), QStringLiteral("-1234.5"));
        EXPECT_EQ(planilha.Valor(7, 28), QStringLiteral("AB7"));
        // Outside the sheet: empty, never an error.
        EXPECT_EQ(planilha.Valor(100, 1), QString());
        EXPECT_EQ(planilha.Valor(0, 0), QString());
    }
}

TEST(PlanilhaXlsx, RefusesLegacyAndDamagedFilesWithAMessage)
{
    QTemporaryDir pasta;
    // Returns the full path of the new file. The QFile closes when the lambda returns, so the
    // content is on disk before the reader opens it.
    auto gravar = [&](const QString &nome, const QByteArray &conteudo) {
        QFile f(pasta.filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return f.fileName();
    };
    const QByteArray ole = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(512, '\0');
    // The first case is refused by its extension, whatever its content. The second has the .xlsx
    // extension, so its content must lead to the same message. The rest are plain text, an empty
    // file and a path that does not exist, where the message has to contain the file name.
    const struct {
        QString Arquivo;
        QString Mensagem; // empty: any message naming the file
    } casos[] = {
        {gravar(QStringLiteral("antiga.xls"), "qualquer coisa"), TPlanilhaXlsx::MensagemFormatoXls()},
        {gravar(QStringLiteral("renomeada.xlsx"), ole), TPlanilhaXlsx::MensagemFormatoXls()},
        {gravar(QStringLiteral("texto.xlsx"), "SESSAO;DIVISAO\nA;01\n"), {}},
        {gravar(QStringLiteral("vazia.xlsx"), {}), {}},
        {pasta.filePath(QStringLiteral("inexistente.xlsx")), {}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Arquivo.toStdString());
        try {
            TPlanilhaXlsx::Ler(caso.Arquivo);
            ADD_FAILURE() << "read without an error";
        } catch (const ERecusa &e) {
            // Only ERecusa is caught: an exception of an unrelated type leaves the test body and
            // fails the test.
            if (caso.Mensagem.isEmpty())
                EXPECT_TRUE(e.Message().contains(QFileInfo(caso.Arquivo).fileName())) << e.Message().toStdString();
            else
                EXPECT_EQ(e.Message(), caso.Mensagem);
        }
    }
}

// Prepares the container, the forms and a scripted user for the import dialog, on the database of
// the base fixture. The container, the connection provider and the error settings are global, so
// whatever SetUp() changes there affects later tests in the same process unless TearDown() puts it
// back.
class ImportaCnaeTest : public KlvFixtureTest {
protected:
    void SetUp() override
    {
        KlvFixtureTest::SetUp();
        TMappingExplorer::SetDefault(DesktopMapping());
        RegisterThreadConnections();
        // The container outlives a single test, so the controller is registered only when an
        // earlier test has not done so already.
        if (!GlobalContainer().HasRegistration<IApplicationController>())
            GlobalContainer().RegisterFactory<IApplicationController>([] { return std::make_shared<TControladorDesktop>(); },
                                                                      TLifetime::Singleton);
        // The provider resolves the connection on each call and does not hold one, so the calling
        // thread gets whatever the container gives it at that moment.
        TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        RegisterShellClasses();
        RegisterDataAccessClasses();
        TContainerManager::RegisterType<IApplicationConfig>(TRegistrationLifetimeType::rmSingleton);
        RegisterShellForms();
        // Kept so that TearDown() can restore it. Until then error reports go to a file in the
        // temporary folder of this test.
        FConfiguracao = TTratamentoExcecoes::Configuracao();
        TConfiguracaoRelatorioErro configuracao = TTratamentoExcecoes::ConfiguracaoPadrao();
        configuracao.ArquivoRelatorio = Pasta.filePath(QStringLiteral("erro.txt"));
        TTratamentoExcecoes::DefinirConfiguracao(configuracao);
        Ui = std::make_unique<TScriptedUserInteraction>();
        Planilha = Pasta.filePath(QStringLiteral("cnae.xlsx"));
        escreverPlanilha(Planilha, celulasCnae());
    }
    void TearDown() override
    {
        // The dialog goes first, because it may still be loading and may still address the
        // scripted user. Both are gone before the base fixture is torn down.
        Dialogo.reset();
        Ui.reset();
        TTratamentoExcecoes::DefinirConfiguracao(FConfiguracao);
        // The shell's own connection services again, for the tests that run after these in-process.
        if (GlobalContainer().HasRegistration<TConnectionManager>()) {
            // The per-thread lifetime matters: a connection must not be shared between the
            // window's thread and a loading worker.
            GlobalContainer().RegisterFactory<IDBConnection>(
                [] { return GlobalContainer().Resolve<TConnectionManager>()->GetConnection(); }, TLifetime::PerThread);
            TFuncoes::SetConnectionProvider([] { return GlobalContainer().Resolve<IDBConnection>(); });
        } else {
            // Without a connection manager there is no service to go back to, so the provider set
            // in SetUp() is removed.
            TFuncoes::SetConnectionProvider(nullptr);
        }
        KlvFixtureTest::TearDown();
    }

    // Runs a statement in a transaction of its own and commits it, so that other connections, such
    // as one used while loading, see the change as well.
    void Executar(const QString &sql)
    {
        IQueryPtr query = TFireDacQuery::New(Connection());
        query->SQL() << sql;
        Connection()->StartTransaction();
        query->ExecSQL();
        Connection()->Commit();
    }
    int Contar(const QString &AVersao)
    {
        // The version is placed between quotes in the text, so callers must pass one without an
        // apostrophe.
        return Value(QStringLiteral("SELECT COUNT(*) FROM TI_CNAE WHERE VERSAO = '%1'").arg(AVersao)).toInt();
    }
    // A step of 0 reads the generator without advancing it, so a test can foretell the codes of
    // the next rows.
    int64_t Gerador() { return Value(QStringLiteral("SELECT GEN_ID(TI_CNAE_PK, 0) FROM RDB$DATABASE")).toLongLong(); }

    void Abrir()
    {
        // A dialog from an earlier call is destroyed only after the new one has been built,
        // because the assignment follows the construction.
        Dialogo = std::make_unique<TFImportaCNAE>();
        Dialogo->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Dialogo.get()));
    }
    // Finds a child by its object name. An unknown name gives null, and the tests use the result
    // without checking it, so the names here must match those on the form.
    template <class W> W *Filho(const char *ANome) { return Dialogo->findChild<W *>(QLatin1String(ANome)); }
    QString Status() { return Filho<QLabel>("lb_status")->text(); }
    // Types the version, answers the file dialog with the workbook and waits for the loading.
    void Escolher(const QString &AVersao, const QString &AArquivo)
    {
        QLineEdit *versao = Filho<QLineEdit>("ed_versao");
        versao->clear();
        QTest::keyClicks(versao, AVersao);
        // The answer has to be queued before the click, since the file question is asked while the
        // click is being handled. The same holds for AnswerQuestion(), which tests call before
        // this method.
        Ui->AnswerFile(AArquivo);
        QTest::mouseClick(Filho<QPushButton>("btnArquivo"), Qt::LeftButton);
        // qWaitFor() keeps the event loop running, so the end of the worker can reach the dialog.
        // When the user declines or cancels, no loading starts and the wait ends at once.
        ASSERT_TRUE(QTest::qWaitFor([this] { return !Dialogo->Carregando(); }, 20000));
        QCoreApplication::processEvents();
    }
    void Importar() { QTest::mouseClick(Filho<QPushButton>("btImportar"), Qt::LeftButton); }

    // Declared first and therefore destroyed last, after the members that may use files in the
    // folder.
    QTemporaryDir Pasta;
    QString Planilha;
    std::unique_ptr<TScriptedUserInteraction> Ui;
    std::unique_ptr<TFImportaCNAE> Dialogo;
    TConfiguracaoRelatorioErro FConfiguracao;
};

TEST_F(ImportaCnaeTest, ANewVersionLoadsWithoutAQuestionAndImportsInGridOrder)
{
    Abrir();
    Escolher(QStringLiteral("2.3t"), Planilha);
    // Upper case as typed; no question for a version the table does not hold.
    EXPECT_EQ(Filho<QLineEdit>("ed_versao")->text(), QStringLiteral("2.3T"));
    EXPECT_EQ(Filho<QLineEdit>("eArquivo")->text(), Planilha);
    EXPECT_TRUE(Ui->Shown(TScriptedUserInteraction::TKind::Question).empty());
    const auto arquivos = Ui->Shown(TScriptedUserInteraction::TKind::OpenFile);
    ASSERT_EQ(arquivos.size(), 1u);
    EXPECT_EQ(arquivos[0].Title, QStringLiteral("Abrir Arquivos do excel"));
    EXPECT_TRUE(arquivos[0].Arguments.join(';').contains(QStringLiteral("Excel (*.xlsx);;Excel (*.xls)")))
        << arquivos[0].Arguments.join(';').toStdString();
    auto *grid = Filho<QTableView>("grid_cnaes");
    EXPECT_EQ(linhasDoGrid(*grid), linhasCnae());
    EXPECT_EQ(Status(), QStringLiteral("Registros carregados!"));
    EXPECT_TRUE(Filho<QPushButton>("btImportar")->isEnabled());
    grid->resizeRowsToContents();
    // The picture is for viewing; the test does not compare it with anything.
    Dialogo->grab().save(TestPicturePath(QStringLiteral("importa_cnae_carregado.png")));

    // Read before the import, because the codes are checked against it: with the generator at 100,
    // the seven rows must get 101 to 107 in grid order.
    const int64_t antes = Gerador();
    // Counts the rows of all versions, so the check after the import also shows that the rows
    // already there were kept.
    const int outras = Value(QStringLiteral("SELECT COUNT(*) FROM TI_CNAE")).toInt();
    Importar();
    EXPECT_EQ(Ui->Messages(), QStringList({QStringLiteral("CNAEs importados com sucesso!")}));
    EXPECT_FALSE(Dialogo->isVisible());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TI_CNAE")).toInt(), outras + 7);

    IQueryPtr q = TFireDacQuery::New(Connection());
    q->SQL() << QStringLiteral("SELECT CODIGO, SESSAO, DIVISAO, GRUPO, CLASSE, SUBCLASSE, DENOMINACAO, VERSAO, ATIVO, "
                               "NOTA_EXPLICATIVA FROM TI_CNAE WHERE VERSAO = '2.3T' ORDER BY CODIGO");
    q->Open();
    const auto esperadas = linhasCnae();
    size_t i = 0;
    for (TDataSet &d = q->getDataset(); !d.Eof(); d.Next(), ++i) {
        // Stops before esperadas is read past its end if the table holds too many rows; the check
        // after the loop catches too few.
        ASSERT_LT(i, esperadas.size());
        const TLinhaCnae &e = esperadas[i];
        EXPECT_EQ(q->Fields()[0].AsLargeInt(), antes + int64_t(i) + 1);
        EXPECT_EQ(q->Fields()[1].AsString(), e.Sessao);
        // Empty levels are nulls, not empty texts.
        const QString niveis[] = {e.Divisao, e.Grupo, e.Classe, e.Subclasse};
        // Fields 2 to 5 are division, group, class and subclass, so level n is in field 2 + n. The
        // section was compared directly because each expected row has one.
        for (int n = 0; n < 4; ++n)
            if (niveis[n].isEmpty())
                EXPECT_TRUE(q->Fields()[2 + n].IsNull()) << i << " " << n;
            else
                EXPECT_EQ(q->Fields()[2 + n].AsString(), niveis[n]);
        EXPECT_EQ(q->Fields()[6].AsString(), e.Denominacao);
        EXPECT_EQ(q->Fields()[7].AsString(), QStringLiteral("2.3T"));
        EXPECT_EQ(q->Fields()[8].AsString(), QStringLiteral("S"));
        EXPECT_TRUE(q->Fields()[9].IsNull());
    }
    EXPECT_EQ(i, esperadas.size());
}

TEST_F(ImportaCnaeTest, AVersionAlreadyThereAsksAndLoadsOnlyTheMissingRows)
{
    Abrir();
    Escolher(QStringLiteral("2.3T"), Planilha);
    Importar();
    ASSERT_EQ(Contar(QStringLiteral("2.3T")), 7);
    // Forgets what the first import showed, so that the count of questions below starts from zero.
    Ui->Clear();

    // Declined: nothing loaded.
    Abrir();
    Ui->AnswerQuestion(false);
    Escolher(QStringLiteral("2.3T"), Planilha);
    auto perguntas = Ui->Shown(TScriptedUserInteraction::TKind::Question);
    ASSERT_EQ(perguntas.size(), 1u);
    EXPECT_EQ(perguntas[0].Title, QStringLiteral("Atenção"));
    EXPECT_EQ(perguntas[0].Text, QStringLiteral("Já Existem CNAEs desta versão!\rDeseja continuar?"));
    // The default button is No, so confirming without reading does not continue with a version
    // that is already there.
    EXPECT_EQ(perguntas[0].Default, bNo);
    EXPECT_EQ(Dialogo->Cnaes().rowCount(), 0);
    EXPECT_EQ(Status(), QString());

    // Accepted with every row there: nothing new.
    Ui->AnswerQuestion(true);
    // The dialog is still open after the refusal, so this is a second choice in the same window
    // and not a fresh start.
    Escolher(QStringLiteral("2.3T"), Planilha);
    EXPECT_EQ(Dialogo->Cnaes().rowCount(), 0);
    EXPECT_EQ(Status(), QStringLiteral("Nenhum registro carregado ou registros já existem na base de dados!"));

    // Two rows gone (one with an apostrophe, one with null levels): only those come back.
    Executar(QStringLiteral("DELETE FROM TI_CNAE WHERE VERSAO = '2.3T' AND (SUBCLASSE = '0111-3/01' OR SESSAO = 'B')"));
    Ui->AnswerQuestion(true);
    Escolher(QStringLiteral("2.3T"), Planilha);
    const auto todas = linhasCnae();
    // Index 4 has the apostrophe and index 6 the null levels. If either were compared wrongly with
    // the table, rows that are still stored would be loaded too, or these two would be missed.
    EXPECT_EQ(Dialogo->Cnaes().Linhas(), std::vector<TLinhaCnae>({todas[4], todas[6]}));
    EXPECT_EQ(Status(), QStringLiteral("Registros carregados!"));
    // Another version of the same texts is no hindrance.
    Escolher(QStringLiteral("9.9"), Planilha);
    // The result is 7 rows and not 2 + 7: a new loading replaces the rows of the previous one.
    EXPECT_EQ(Dialogo->Cnaes().Linhas(), todas);
}

TEST_F(ImportaCnaeTest, ImportWithNothingLoadedAndChoiceWithoutVersionStop)
{
    Abrir();
    // Clicked directly and not through Escolher(), which would type a version. The missing version
    // must stop the choice before the file dialog appears.
    QTest::mouseClick(Filho<QPushButton>("btnArquivo"), Qt::LeftButton);
    EXPECT_EQ(Ui->Messages(), QStringList({QStringLiteral("digite a versão de CNAEs a ser importada!")}));
    EXPECT_TRUE(Ui->Shown(TScriptedUserInteraction::TKind::OpenFile).empty());
    EXPECT_TRUE(Dialogo->isVisible());

    // A cancelled file choice loads nothing either.
    QTest::keyClicks(Filho<QLineEdit>("ed_versao"), QStringLiteral("2.3T"));
    // An empty file name stands for a cancelled dialog.
    Ui->AnswerFile(QString());
    QTest::mouseClick(Filho<QPushButton>("btnArquivo"), Qt::LeftButton);
    EXPECT_FALSE(Dialogo->Carregando());
    EXPECT_TRUE(Filho<QLineEdit>("eArquivo")->text().isEmpty());

    Ui->Clear();
    Importar();
    EXPECT_EQ(Ui->Messages(), QStringList({QStringLiteral("Nenhum registro a importar!")}));
    // With nothing to import the dialog closes after its message, whereas a failed import leaves
    // it open.
    EXPECT_FALSE(Dialogo->isVisible());
    EXPECT_EQ(Contar(QStringLiteral("2.3T")), 0);
}

TEST_F(ImportaCnaeTest, AFailingRowLeavesTheTableAsItWasAndTheDialogOpen)
{
    Abrir();
    Escolher(QStringLiteral("2.3T"), Planilha);
    ASSERT_EQ(Dialogo->Cnaes().rowCount(), 7);
    // The code the fourth row will get is taken already.
    const int64_t quarta = Gerador() + 4;
    // The new rows take Gerador() + 1 onwards, so with the generator at 100 the fourth needs 104,
    // which this row occupies. Three rows have gone in by the time the fourth fails, so the test
    // shows that they are undone as well.
    Executar(QStringLiteral("INSERT INTO TI_CNAE (CODIGO, SESSAO, DENOMINACAO, VERSAO, ATIVO) VALUES (%1, 'Z', 'Ocupada', "
                            "'X', 'S')")
                 .arg(quarta));
    // Counted after the occupying row was added, so an unchanged total means that the import left
    // nothing behind.
    const int total = Value(QStringLiteral("SELECT COUNT(*) FROM TI_CNAE")).toInt();
    Ui->Clear();
    Importar();
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TI_CNAE")).toInt(), total);
    EXPECT_EQ(Contar(QStringLiteral("2.3T")), 0);
    // The engine's refusal is shown in Portuguese, naming the taken value; no success.
    const auto vistos = Ui->Shown(TScriptedUserInteraction::TKind::Message);
    ASSERT_EQ(vistos.size(), 1u);
    EXPECT_EQ(vistos[0].MessageKind, mtWarning);
    EXPECT_EQ(vistos[0].Text, QStringLiteral("Já existem atividades da CNAE com este mesmo valor (CODIGO = %1).").arg(quarta));
    EXPECT_TRUE(Dialogo->isVisible());
    // The loaded rows stay in the grid, so the user can try again without choosing the file a
    // second time.
    EXPECT_EQ(Dialogo->Cnaes().rowCount(), 7);

    // Once the obstacle is gone the same rows go in.
    Executar(QStringLiteral("DELETE FROM TI_CNAE WHERE VERSAO = 'X'"));
    Ui->Clear();
    Importar();
    EXPECT_EQ(Ui->Messages(), QStringList({QStringLiteral("CNAEs importados com sucesso!")}));
    EXPECT_EQ(Contar(QStringLiteral("2.3T")), 7);
}

TEST_F(ImportaCnaeTest, AnUnreadableWorkbookIsShownAndLoadsNothing)
{
    QFile antiga(Pasta.filePath(QStringLiteral("cnae.xls")));
    ASSERT_TRUE(antiga.open(QIODevice::WriteOnly));
    antiga.write(QByteArray::fromHex("D0CF11E0A1B11AE1"));
    antiga.close();
    Abrir();
    Escolher(QStringLiteral("2.3T"), antiga.fileName());
    // The reading fails in the worker, yet the message reaches the user through the same scripted
    // interaction as the others.
    EXPECT_EQ(Ui->Messages(), QStringList({TPlanilhaXlsx::MensagemFormatoXls()}));
    EXPECT_EQ(Dialogo->Cnaes().rowCount(), 0);
    // A failed loading must enable the buttons again, or the user could not choose another file.
    EXPECT_TRUE(Filho<QPushButton>("btnArquivo")->isEnabled());
    EXPECT_TRUE(Filho<QPushButton>("btImportar")->isEnabled());

    // Closed while loading: the worker stops and nothing is left behind.
    Dialogo->CarregarPlanilha(Planilha);
    EXPECT_TRUE(Dialogo->Carregando());
    // The dialog is destroyed while the loading is still marked as running, so its destruction has
    // to deal with the worker.
    Dialogo.reset();
    // Delivers events that were still queued, so that one aimed at the destroyed dialog would show
    // up in this test and not in a later one.
    QCoreApplication::processEvents();
}

TEST_F(ImportaCnaeTest, CarryDownAcrossSectionsWithNumbersAndInlineStrings)
{
    // A section whose lower cells are empty resets them, a subclass without its class keeps the
    // class empty, a blank line adds nothing, a division typed as a number reads as its digits.
    const QString arquivo = Pasta.filePath(QStringLiteral("inline.xlsx"));
    // No headings are written, and the data start at index 4 as in celulasCnae(). The number 10.0
    // must read as "10". The subclass at index 7 keeps C, 10 and 10.1 but has no class. Section D
    // clears those levels, and "35" follows it across the blank row 9.
    escreverPlanilha(arquivo,
                     {{4, 0, QStringLiteral("C")}, {4, 5, QStringLiteral("INDÚSTRIAS DE TRANSFORMAÇÃO")},
                      {5, 1, {}, 10.0}, {5, 5, QStringLiteral("FABRICAÇÃO DE PRODUTOS ALIMENTÍCIOS")},
                      {6, 2, QStringLiteral("10.1")}, {6, 5, QStringLiteral("Abate e fabricação de produtos de carne")},
                      {7, 4, QStringLiteral("1011-2/01")}, {7, 5, QStringLiteral("Frigorífico - abate de bovinos")},
                      {8, 0, QStringLiteral("D")}, {8, 5, QStringLiteral("ELETRICIDADE E GÁS")},
                      {10, 1, QStringLiteral("35")}, {10, 5, QStringLiteral("ELETRICIDADE, GÁS E OUTRAS UTILIDADES")}},
                     true);
    Abrir();
    // The version is typed here because CarregarPlanilha() is called directly, without the button
    // and its questions.
    QTest::keyClicks(Filho<QLineEdit>("ed_versao"), QStringLiteral("T"));
    Dialogo->CarregarPlanilha(arquivo);
    // While the worker reads, nothing can start another loading or the import.
    EXPECT_TRUE(Dialogo->Carregando());
    EXPECT_FALSE(Filho<QPushButton>("btnArquivo")->isEnabled());
    EXPECT_FALSE(Filho<QPushButton>("btImportar")->isEnabled());
    EXPECT_FALSE(Filho<QLineEdit>("ed_versao")->isEnabled());
    // Only the beginning is compared, so text that follows it does not matter.
    EXPECT_TRUE(Status().startsWith(QStringLiteral("Aguarde! Carregando registros...")));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !Dialogo->Carregando(); }, 20000));
    EXPECT_TRUE(Filho<QPushButton>("btImportar")->isEnabled());
    EXPECT_EQ(Status(), QStringLiteral("Registros carregados!"));
    EXPECT_EQ(Dialogo->Cnaes().Linhas(),
              std::vector<TLinhaCnae>({
                  {"C", "", "", "", "", "INDÚSTRIAS DE TRANSFORMAÇÃO"},
                  {"C", "10", "", "", "", "FABRICAÇÃO DE PRODUTOS ALIMENTÍCIOS"},
                  {"C", "10", "10.1", "", "", "Abate e fabricação de produtos de carne"},
                  {"C", "10", "10.1", "", "1011-2/01", "Frigorífico - abate de bovinos"},
                  {"D", "", "", "", "", "ELETRICIDADE E GÁS"},
                  {"D", "35", "", "", "", "ELETRICIDADE, GÁS E OUTRAS UTILIDADES"},
              }));
}

TEST_F(ImportaCnaeTest, TheAboutBoxShowsTheLongNameAndTheBuild)
{
    // Taken from the configuration, so the window title and the label are compared with the
    // configured name and not with a copy of it in the test.
    const QString nome = GlobalContainer().Resolve<IApplicationConfig>()->SistemaDescricao();
    TFSobre sobre;
    sobre.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sobre));
    EXPECT_EQ(sobre.windowTitle(), QStringLiteral("Sobre o ") + nome + QStringLiteral(" - KLV27R"));
    EXPECT_EQ(sobre.size(), QSize(564, 285));
    EXPECT_EQ(sobre.findChild<QLabel *>("Label1")->text(), QStringLiteral("KLV27R"));
    EXPECT_EQ(sobre.findChild<QLabel *>("lb_sistema")->text(), nome);
    // The build number comes from the function itself, so the test holds for each build while the
    // version is fixed.
    EXPECT_EQ(sobre.findChild<QLabel *>("lb_versao")->text(),
              QStringLiteral("Versão 1.34.0 (build %1)").arg(TFuncoesVersao::getBuildNumber()));
    EXPECT_TRUE(sobre.findChild<QLabel *>("lb_versao")->font().bold());
    sobre.grab().save(TestPicturePath(QStringLiteral("sobre.png")));
}

TEST_F(ImportaCnaeTest, TheMenuItemsAreEnabledAndOpenTheDialogsModally)
{
    TMenuPrincipal menu;
    for (const char *item : {"ImportarCNAE1", "SobreoKLV27R1"}) {
        SCOPED_TRACE(item);
        EXPECT_TRUE(menu.Disponivel(QString::fromLatin1(item)));
        QPointer<QDialog> visto;
        bool modal = false;
        // Clicar() does not return while the modal dialog is open, so the timer is set first and
        // fires inside the event loop of the dialog. Without it the test would hang there.
        QTimer::singleShot(0, [&] {
            visto = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            // If no dialog is active the flag stays false, and the assertion after the click
            // reports it.
            if (visto) {
                modal = visto->isModal();
                visto->grab().save(TestPicturePath(QStringLiteral("menu_%1.png").arg(QLatin1String(item))));
                // Closes the dialog, which ends its modal loop and lets Clicar() return.
                visto->reject();
            }
        });
        menu.Clicar(QString::fromLatin1(item));
        ASSERT_TRUE(modal);
        QCoreApplication::processEvents();
        // A QPointer becomes null when its object is destroyed, so the check does not touch freed
        // memory.
        EXPECT_TRUE(visto.isNull()); // released after it closed
    }
}
