// The occupancy permit workspace in the real program on a copy of the shared fixture: logged in
// as "admin" (holding the occupancy permits' menu key), "Lançamentos" → "Habite-se" opens
// "Certidões de Habite-se" with this month's permits and their counters, rendered for a look.

#include "KlvFixture.h"
#include "TestPictures.h"

#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Hash.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UFHabites.h"
#include "UMenuPrincipal.h"
#include "uApplicationController.h"
#include "uPrograma.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Returns the visible top-level window with this object name, or null while it is not shown, in
// which case the timer tries again on a later tick.
QWidget *habitesProgramaJanela(const char *nome)
{
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (janela->isVisible() && janela->objectName() == QLatin1String(nome))
            return janela;
    return nullptr;
}

} // namespace

// Prepares a private home with one permission key and three permits, and restores the process-wide
// state after the test.
class HabitesProgramaTest : public ::testing::Test {
protected:
    // The settings are in force before the permission hash is computed, and the folder exists
    // before the database is copied into it. Both steps depend on that order.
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
            // Lives only inside this block, because it works on a raw pointer to the connection
            // closed below.
            const IDBConnectionPtr adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
            // Drawn ahead of the insert, since the id is part of what the row's hash covers.
            const int id = QueryScalar(adaptador, QStringLiteral("SELECT GEN_ID(TB_ACESSO_PERMISSOES_PK, 1) FROM RDB$DATABASE")).toInt();
            // The single key this test grants, and only to the group ADMIN.
            const QString chave = QStringLiteral("LAN_HABITE_MENU");
            ExecuteSql(adaptador, QStringLiteral("INSERT INTO TB_ACESSO_PERMISSOES (ID, GRUPO, ITEM, HASH) VALUES (:ID, :G, :I, :H)"),
                       {{"ID", id}, {"G", QStringLiteral("ADMIN")}, {"I", chave},
                        {"H", TSecurityHash::CalcularHashPermissao(id, QStringLiteral("ADMIN"), chave)}});
            // One permit for each of the statuses E, L and C, with ids 1 to 3. They are issued on
            // CURRENT_DATE so that they fall in the month the workspace shows, and give three rows
            // with each counter at 1.
            for (const auto &[numero, status] : {std::pair{1, "E"}, std::pair{2, "L"}, std::pair{3, "C"}})
                ExecuteSql(adaptador,
                           QStringLiteral("INSERT INTO TB_HABITE (ID_HABITE, TIPO, DATA_EMISSAO, DATA_VENCIMENTO, OBRA_NOME, "
                                          "OBRA_AREA_TOTAL, OBRA_QTD_UNIDADES, OBRA_DATA_INICIAL, NUMERO_ALVARA, ID_LOGRADOURO, "
                                          "ENDERECO_NUMERO, ID_BAIRRO, CEP, ID_CONTRIBUINTE, RESPONSAVEL_TECNICO, CREA_NUM, "
                                          "CREA_UF, ESPECIFICACAO, VALOR_TOTAL_RECEITAS, QTD_IMPRESSAO, STATUS) VALUES (:N, 'T', "
                                          "CURRENT_DATE, CURRENT_DATE + 10, 'EDIFÍCIO AURORA', 120, 4, DATE '2023-01-10', 'A-77', 1, "
                                          "'300', 1, '40020000', 2, 'JOÃO ENGENHEIRO', '12345', 'BA', 'Quatro apartamentos', 380, "
                                          "0, :S)"),
                           {{"N", numero}, {"S", QLatin1String(status)}});
            // A backup just made: no automatic backup at show and no reminder on closing.
            ExecuteSql(adaptador, QStringLiteral("INSERT INTO LOG_GERAL (ID, DATA_HORA, USUARIO, TIPO, SUBTIPO, HISTORICO) "
                                                 "VALUES (999001, CURRENT_TIMESTAMP, 'admin', 'BACKUP', 'OK', 'feito')"));
        }
        // Ends the setup's own connection before the test body starts the program on this file.
        conexao->Close();
    }
    void TearDown() override
    {
        SetCoreSettings(FConfiguracaoAnterior);
        qputenv("TARVIK_HOME", FHomeAnterior);
        // Clears state held outside the fixture, which would otherwise reach the next test in the
        // process.
        TApplicationController::Etapas() = {};
    }

    // The directory and the database in it are removed when the fixture object is destroyed, after
    // TearDown.
    QTemporaryDir Home;

private:
    QByteArray FHomeAnterior;
    TCoreSettings FConfiguracaoAnterior;
};

// The form exists only while the program runs, so the timer copies title, row count and counters
// into locals, and the comparisons follow once the program has ended.
TEST_F(HabitesProgramaTest, TheWorkspaceOpensFromItsMenuItem)
{
    TScriptedUserInteraction interacao;
    // logado and feito let the login and the visit happen once each; ocupado makes ticks return at
    // once while the visit waits for the form.
    bool logado = false, feito = false, ocupado = false;
    QString titulo;
    QStringList contadores;
    // Stays at -1 if the form is never reached, which no real row count can be.
    int linhas = -1;
    QTimer condutor;
    QElapsedTimer tempo;
    tempo.start();
    // Drives the program from inside its own event loop, as ExecutarPrograma below blocks until
    // the program ends.
    QObject::connect(&condutor, &QTimer::timeout, [&] {
        if (ocupado)
            return;
        // After two minutes the test fails with a message and leaves the loop, so a stuck window
        // cannot hold up the run.
        if (tempo.elapsed() > 120000) {
            ADD_FAILURE() << "o programa não terminou";
            QApplication::closeAllWindows();
            QCoreApplication::exit(1);
            return;
        }
        if (QWidget *login = habitesProgramaJanela("FLogin"); login && !logado) {
            // Marked before the click so that a login window still on screen at the next tick is
            // left alone.
            logado = true;
            login->findChild<QLineEdit *>(QStringLiteral("edUsuario"))->setText(QStringLiteral("admin"));
            login->findChild<QLineEdit *>(QStringLiteral("edSenha"))->setText(QStringLiteral("admin123"));
            QTest::mouseClick(login->findChild<QPushButton *>(QStringLiteral("btEntrar")), Qt::LeftButton);
        } else if (QWidget *principal = habitesProgramaJanela("FPrincipal"); principal && !feito) {
            ocupado = feito = true;
            QAction *acao = principal->findChild<QAction *>(QStringLiteral("MenuHabite"));
            EXPECT_TRUE(acao && acao->isEnabled());
            // The checks here are EXPECT with a guard, not ASSERT: leaving the handler early would
            // skip the close at its end, and the program would run on until the time limit.
            if (acao && acao->isEnabled()) {
                acao->trigger();
                TFHabites *form = principal->findChild<TFHabites *>();
                EXPECT_TRUE(form);
                if (form) {
                    // The permits load after the form opens, so nothing is read before loading
                    // ends, within 15 seconds at most.
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !form->Carregando(); }, 15000));
                    QCoreApplication::processEvents();
                    titulo = form->windowTitle();
                    linhas = form->grid()->Model()->rowCount();
                    for (int i = 0; i < 3; ++i)
                        contadores << form->Contador(i)->text();
                    // A fixed size keeps the picture's dimensions the same from run to run, and
                    // the short wait lets the new layout be painted before it is grabbed.
                    principal->resize(1366, 768);
                    QTest::qWait(100);
                    EXPECT_TRUE(principal->grab().save(TestPicturePath(QStringLiteral("programa-habites.png"))));
                    // Closes the MDI frame around the form; its events are then processed before
                    // the main window is asked to close.
                    if (auto *janela = qobject_cast<QMdiSubWindow *>(form->parentWidget()))
                        janela->close();
                    QCoreApplication::processEvents();
                }
            }
            ocupado = false;
            // Delivered once this handler has returned, so the window is not closed from under it.
            QMetaObject::invokeMethod(principal, &QWidget::close, Qt::QueuedConnection);
        }
    });
    condutor.start(50);
    EXPECT_EQ(ExecutarPrograma(), 0);
    // Tells a finished visit from a program that ended early with code 0.
    EXPECT_TRUE(feito);
    EXPECT_EQ(titulo, QStringLiteral("Certidões de Habite-se"));
    EXPECT_EQ(linhas, 3);
    // Contador(0), (1) and (2) are read in that order, so the texts must stand as issued,
    // launched, cancelled. Each counts the one permit of its status.
    EXPECT_EQ(contadores, (QStringList{QStringLiteral("Habite-se Emitidos = 1"), QStringLiteral("Habite-se Lançados = 1"),
                                       QStringLiteral("Habite-se Cancelados = 1")}));
}
