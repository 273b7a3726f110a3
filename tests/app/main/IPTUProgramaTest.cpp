// The IPTU cycle as a user meets it in the real program on a copy of the shared fixture, logged in
// as "admin" with the IPTU keys: "IPTU" from the main menu, a new batch through its dialog, the
// calculation with its progress dialog, the launch viewer from the launch grid; each window
// rendered to PNG.

#include "KlvFixture.h"
#include "TestPictures.h"

#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Hash.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UFIPTULancamento.h"
#include "UFIPTUNovoLote.h"
#include "UFIPTUProgresso.h"
#include "UFIPTUs.h"
#include "UMigrationSupport.h"
#include "uApplicationController.h"
#include "uPrograma.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Finds a visible widget by its type. It searches all widgets and not just the top-level ones, so
// it finds both the dialogs and the workspace embedded in the main window.
template <class T> T *iptuProgJanela()
{
    for (QWidget *janela : QApplication::allWidgets())
        if (auto *w = qobject_cast<T *>(janela); w && w->isVisible())
            return w;
    return nullptr;
}

// Processes pending events first, so that text set a moment before is already painted in the
// picture.
void iptuProgFoto(QWidget *AWidget, const QString &ANome)
{
    QCoreApplication::processEvents();
    EXPECT_TRUE(AWidget->grab().save(TestPicturePath(ANome + QStringLiteral(".png"))));
}

// A direct click would return only after the dialog had closed, holding up the timer handler that
// has to operate that dialog. The button is also the call's context object, so the click is
// dropped if the button is destroyed first.
void iptuProgClicar(QPushButton *ABotao)
{
    // Queued: the dialog it opens runs its own loop while the driver goes on.
    QMetaObject::invokeMethod(ABotao, [ABotao] { ABotao->click(); }, Qt::QueuedConnection);
}

} // namespace

// Sets up a separate home and database copy whose ADMIN group may open the workspace, create a
// batch, process it and view a launch.
class IPTUProgramaTest : public ::testing::Test {
protected:
    // Core settings go first because the permission hashes are computed below, and the folder is
    // made before the copy that needs it.
    void SetUp() override
    {
        ASSERT_TRUE(Home.isValid());
        FHomeAnterior = qgetenv("TARVIK_HOME");
        qputenv("TARVIK_HOME", Home.path().toUtf8());
        FConfiguracaoAnterior = CoreSettings();
        TCoreSettings configuracao = FConfiguracaoAnterior;
        configuracao.PasswordIterations = 1000;
        configuracao.PrivateSalt = KlvFixtureSalt();
        SetCoreSettings(configuracao);
        QDir().mkpath(QDir(Home.path()).filePath(QStringLiteral("dados")));
        const QString banco = QDir(Home.path()).filePath(QStringLiteral("dados/klv.fdb"));
        CopyKlvFixture(banco);
        const std::unique_ptr<TSqlConnection> conexao = OpenFirebirdFile(banco);
        {
            const IDBConnectionPtr adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
            // One row per key, each with an id of its own, because the hash ties id, group and key
            // together.
            for (const char *chave : {"LAN_IPTU_MENU", "LAN_IPTU_LOTE_INS", "LAN_IPTU_LANC_PROC", "LAN_IPTU_LANC_VER"}) {
                const int id = QueryScalar(adaptador, QStringLiteral("SELECT GEN_ID(TB_ACESSO_PERMISSOES_PK, 1) FROM RDB$DATABASE")).toInt();
                ExecuteSql(adaptador, QStringLiteral("INSERT INTO TB_ACESSO_PERMISSOES (ID, GRUPO, ITEM, HASH) VALUES (:ID, :G, :I, :H)"),
                           {{"ID", id}, {"G", QStringLiteral("ADMIN")}, {"I", QLatin1String(chave)},
                            {"H", TSecurityHash::CalcularHashPermissao(id, QStringLiteral("ADMIN"), QLatin1String(chave))}});
            }
            // A successful backup logged at the current time keeps the automatic backup at show
            // and the reminder on closing out of the scripted run.
            ExecuteSql(adaptador, QStringLiteral("INSERT INTO LOG_GERAL (ID, DATA_HORA, USUARIO, TIPO, SUBTIPO, HISTORICO) "
                                                 "VALUES (999001, CURRENT_TIMESTAMP, 'admin', 'BACKUP', 'OK', 'feito')"));
        }
        // The adapter is already gone with the block above, so nothing uses the connection once it
        // is closed.
        conexao->Close();
    }
    void TearDown() override
    {
        SetCoreSettings(FConfiguracaoAnterior);
        qputenv("TARVIK_HOME", FHomeAnterior);
        // Empties stage state that outlives the fixture, so the next test starts without it.
        TApplicationController::Etapas() = {};
    }

    QTemporaryDir Home;

private:
    QByteArray FHomeAnterior;
    TCoreSettings FConfiguracaoAnterior;
};

// Walks the cycle as a state machine: each tick looks at the current step, returns if its window
// is not ready, and otherwise acts and moves etapa on. No step waits in place, so the dialogs' own
// event loops keep running between ticks.
TEST_F(IPTUProgramaTest, NovoLoteProcessamentoEVisualizadorPeloMenu)
{
    TScriptedUserInteraction interacao;
    // The order is the order of the cycle. The number in the time-out message counts from 0, so
    // "etapa 3" means it stopped at Processar.
    enum { Login, Menu, NovoLote, Processar, Progresso, Ver, Visualizador, Fim } etapa = Login;
    QString memo;
    int lotes = 0;
    QTimer condutor;
    QElapsedTimer tempo;
    tempo.start();
    QObject::connect(&condutor, &QTimer::timeout, [&] {
        // The limit covers the whole cycle, not one step, and is checked before any step so that a
        // stuck dialog is also caught.
        if (tempo.elapsed() > 120000) {
            ADD_FAILURE() << "o ciclo parou na etapa " << int(etapa);
            QApplication::closeAllWindows();
            QCoreApplication::exit(1);
            return;
        }
        // Looked up again on each tick instead of being kept, so no pointer to a closed window is
        // carried from one tick to the next.
        QWidget *principal = nullptr;
        for (QWidget *janela : QApplication::topLevelWidgets())
            if (janela->isVisible() && janela->objectName() == QLatin1String("FPrincipal"))
                principal = janela;
        TFIPTUs *iptu = iptuProgJanela<TFIPTUs>();
        switch (etapa) {
        case Login:
            for (QWidget *janela : QApplication::topLevelWidgets())
                if (janela->isVisible() && janela->objectName() == QLatin1String("FLogin")) {
                    janela->findChild<QLineEdit *>(QStringLiteral("edUsuario"))->setText(QStringLiteral("admin"));
                    janela->findChild<QLineEdit *>(QStringLiteral("edSenha"))->setText(QStringLiteral("admin123"));
                    QTest::mouseClick(janela->findChild<QPushButton *>(QStringLiteral("btEntrar")), Qt::LeftButton);
                    // Moves on only when the login window was found and clicked; until then this
                    // step repeats.
                    etapa = Menu;
                }
            return;
        case Menu:
            if (!principal)
                return;
            // This step takes several ticks: the first opens the workspace and returns, later ones
            // find it and wait for it to load.
            if (!iptu) {
                QAction *acao = principal->findChild<QAction *>(QStringLiteral("MenuIPTU"));
                // Leaves only this handler, not the test. The step is tried again on the next
                // tick, until the time limit ends the run.
                ASSERT_TRUE(acao);
                EXPECT_TRUE(acao->isEnabled());
                acao->trigger();
                return;
            }
            if (iptu->Carregando())
                return;
            // Taken before the first batch exists, to show the empty workspace.
            iptuProgFoto(principal, QStringLiteral("programa-iptu-vazio"));
            iptuProgClicar(iptu->bt_novo_lote);
            etapa = NovoLote;
            return;
        case NovoLote:
            // The dialog counts as ready once the label with the number of properties has text,
            // not as soon as it is visible.
            if (auto *dialogo = iptuProgJanela<TFIPTUNovoLote>(); dialogo && !dialogo->lb_qtd_imoveis->text().isEmpty()) {
                dialogo->ed_descricao->setText(QStringLiteral("IPTU 2024 - TODO O MUNICÍPIO"));
                iptuProgFoto(dialogo, QStringLiteral("programa-iptu-novo-lote"));
                iptuProgClicar(dialogo->bt_criar);
                etapa = Processar;
            }
            return;
        case Processar:
            // Four conditions must hold before processing: the batch dialog is gone, a batch is
            // current, the lists are loaded and the button is enabled. Clicking sooner could miss
            // the new batch.
            if (!iptu || iptuProgJanela<TFIPTUNovoLote>() || iptu->IdLoteAtual() <= 0 || iptu->Carregando() ||
                !iptu->bt_processar->isEnabled())
                return;
            // Read after the new batch has been loaded; the check at the end expects it to be the
            // only one.
            lotes = iptu->gridLotes()->Model()->rowCount();
            iptuProgClicar(iptu->bt_processar);
            etapa = Progresso;
            return;
        case Progresso:
            // The dialog stays open after the calculation, so the log is copied once Processando()
            // turns false and before the dialog is dismissed.
            if (auto *dialogo = iptuProgJanela<TFIPTUProcessarLancamento>(); dialogo && !dialogo->Processando()) {
                memo = dialogo->mmLog->toPlainText();
                iptuProgFoto(dialogo, QStringLiteral("programa-iptu-processamento"));
                // Clicked directly, unlike the buttons that open dialogs: this one only ends a
                // dialog, so there is no new loop to wait for.
                dialogo->bt_ok_cancelar->click();
                etapa = Ver;
            }
            return;
        case Ver:
            // Waits for the progress dialog to go and for the workspace to reload, since the
            // viewer's button must be enabled for a launch.
            if (!iptu || iptuProgJanela<TFIPTUProcessarLancamento>() || iptu->Carregando() ||
                !iptu->bt_ver_lancamento->isEnabled())
                return;
            iptuProgFoto(principal, QStringLiteral("programa-iptu-lote"));
            iptuProgClicar(iptu->bt_ver_lancamento);
            etapa = Visualizador;
            return;
        case Visualizador:
            // The viewer is photographed only when it holds a launch, so that the picture is not
            // of an empty window.
            if (auto *dialogo = iptuProgJanela<TFIPTULancamento>(); dialogo && dialogo->Lancamento()) {
                iptuProgFoto(dialogo, QStringLiteral("programa-iptu-lancamento"));
                dialogo->btFechar->click();
                // Set before the close is queued, so that later ticks reach the Fim case and do
                // nothing while the program shuts down.
                etapa = Fim;
                QMetaObject::invokeMethod(principal, &QWidget::close, Qt::QueuedConnection);
            }
            return;
        case Fim:
            return;
        }
    });
    condutor.start(50);
    EXPECT_EQ(ExecutarPrograma(), 0);
    // Exit code 0 does not prove the cycle was completed; reaching Fim does.
    EXPECT_EQ(etapa, Fim);
    EXPECT_EQ(lotes, 1);
    // Only the start of the log is compared, and the full text is printed on failure.
    EXPECT_TRUE(memo.startsWith(QStringLiteral("Processamento Iniciado.\n=============================\n"))) << memo.toStdString();
    // The success message went to the scripted interaction instead of a message box, so it is
    // looked for in the recorded messages, which are all printed if it is absent.
    EXPECT_TRUE(interacao.Messages().contains(QStringLiteral("Lote criado com sucesso!")))
        << interacao.Messages().join('|').toStdString();
}
