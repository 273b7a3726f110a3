// The restart after a restore and after an update, each in a program process of its own: the
// copy that asked for the restart ends, the new copy reaches the login once the old one has
// gone, and exactly one program process remains.
//
// The program runs as a child of this test program (ExecutarPrograma, the executable's whole body,
// played by the user through its windows); it starts its new copy the way the program does, with
// its own arguments, so the new copy runs the same child test and only records that its login
// window showed.

#include "KlvFixture.h"
#include "TestDatabaseCache.h"

#include "Tarvik.Core.Settings.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.h"
#include "Tarvik.Persistence.Firebird.Services.h"
#include "UBackupRestore.h"
#include "UFBackupRestore.h"
#include "UFMigration.h"
#include "uGlobalConfig.h"
#include "uPrograma.h"
#include "uReinicio.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace Tarvik;

namespace {

QWidget *reinicioJanela(const char *ANome)
{
    for (QWidget *janela : QApplication::topLevelWidgets())
        if (janela->isVisible() && janela->objectName() == QLatin1String(ANome))
            return janela;
    return nullptr;
}

bool reinicioNoLogin(QWidget *ALogin)
{
    return ALogin->findChild<QStackedWidget *>(QStringLiteral("notebook"))->currentWidget()->objectName() == "login";
}

// The click goes from the event loop: what it opens (the update's question, its wizard) runs
// modal loops, inside which the driver's timer must go on firing.
void reinicioEntrar(QWidget *ALogin)
{
    ALogin->findChild<QLineEdit *>(QStringLiteral("edUsuario"))->setText(QStringLiteral("admin"));
    ALogin->findChild<QLineEdit *>(QStringLiteral("edSenha"))->setText(QStringLiteral("admin123"));
    QTimer::singleShot(0, ALogin, [ALogin] {
        QTest::mouseClick(ALogin->findChild<QPushButton *>(QStringLiteral("btEntrar")), Qt::LeftButton);
    });
}

// Answers a message box: Yes where there is one, else its first button.
bool reinicioResponder()
{
    auto *caixa = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!caixa)
        return false;
    QAbstractButton *botao = caixa->button(QMessageBox::Yes);
    if (!botao)
        botao = caixa->buttons().value(0);
    if (botao)
        botao->click();
    return botao != nullptr;
}

// Plays the user every 50 ms while the program runs (at most 3 minutes).
int reinicioExecutar(const std::function<void()> &AUsuario)
{
    QTimer usuario;
    QElapsedTimer tempo;
    tempo.start();
    QObject::connect(&usuario, &QTimer::timeout, [&] {
        if (tempo.elapsed() > 180000) {
            ADD_FAILURE() << "o programa não terminou";
            for (QWidget *janela : QApplication::topLevelWidgets())
                if (auto *dialogo = qobject_cast<QDialog *>(janela); dialogo && dialogo->isVisible())
                    dialogo->reject();
            QApplication::closeAllWindows();
            QCoreApplication::exit(1);
            return;
        }
        AUsuario();
    });
    usuario.start(50);
    return ExecutarPrograma();
}

// The restore wizard, page by page, with the archive of the default folder.
void reinicioRestauracao(QWizard *AAssistente)
{
    switch (AAssistente->currentId()) {
    case TFBackupRestore::PaginaRestoreBemVindo:
    case TFBackupRestore::PaginaRestoreLocal:
    case TFBackupRestore::PaginaRestoreSelecionarBackup:
        AAssistente->next();
        break;
    case TFBackupRestore::PaginaRestoreTudoPronto:
        AAssistente->findChild<QCheckBox *>(QStringLiteral("ckConfirmar"))->setChecked(true);
        AAssistente->next();
        break;
    case TFBackupRestore::PaginaSucesso:
        AAssistente->button(QWizard::FinishButton)->click();
        break;
    case TFBackupRestore::PaginaErro:
        ADD_FAILURE() << "a restauração falhou";
        AAssistente->button(QWizard::FinishButton)->click();
        break;
    default:
        break;
    }
}

// The update wizard, page by page.
void reinicioAtualizacao(QWizard *AAssistente)
{
    switch (AAssistente->currentId()) {
    case TFMigration::PaginaBemVindo:
        AAssistente->next();
        break;
    case TFMigration::PaginaTudoPronto:
        AAssistente->findChild<QCheckBox *>(QStringLiteral("ckConfirmar"))->setChecked(true);
        AAssistente->next();
        break;
    case TFMigration::PaginaSucesso:
        AAssistente->button(QWizard::FinishButton)->click();
        break;
    case TFMigration::PaginaErro:
        ADD_FAILURE() << "a atualização falhou";
        AAssistente->button(QWizard::FinishButton)->click();
        break;
    default:
        break;
    }
}

} // namespace

// Run only as the child of the test below. KLV_TESTE_REINICIO names the way to the restart
// ("restauracao" or "atualizacao"); the copy started by the restart appends "<pid>|<the copy
// before it still running: 1 or 0>" to the file KLV_TESTE_MARCA once its login window shows,
// then closes it.
TEST(ProgramaReinicioFilhoTest, PlaysTheUserUntilTheRestart)
{
    const QByteArray caso = qgetenv("KLV_TESTE_REINICIO");
    if (caso.isEmpty())
        GTEST_SKIP() << "only as a child process";
    TCoreSettings configuracao = CoreSettings();
    configuracao.PrivateSalt = KlvFixtureSalt();
    configuracao.PasswordIterations = 1000;
    SetCoreSettings(configuracao);

    const qint64 anterior = TReinicio::ProcessoAnterior();
    if (anterior != 0) {
        bool visto = false;
        const int codigo = reinicioExecutar([&] {
            QWidget *login = reinicioJanela("FLogin");
            if (!login || visto || !reinicioNoLogin(login))
                return;
            visto = true;
            QFile marca(qEnvironmentVariable("KLV_TESTE_MARCA"));
            ASSERT_TRUE(marca.open(QIODevice::WriteOnly | QIODevice::Append));
            marca.write(QStringLiteral("%1|%2\n")
                            .arg(QCoreApplication::applicationPid())
                            .arg(TReinicio::ProcessoAtivo(anterior) ? 1 : 0)
                            .toUtf8());
            marca.close();
            static_cast<QDialog *>(login)->reject();
        });
        EXPECT_TRUE(visto);
        EXPECT_EQ(codigo, 0);
        EXPECT_FALSE(TReinicio::Pedido());
        return;
    }

    bool entrou = false, pediu = false;
    QElapsedTimer relato;
    relato.start();
    const int codigo = reinicioExecutar([&] {
        if (relato.elapsed() > 5000) { // where the run stands, for a run that does not end
            relato.restart();
            QWidget *modal = QApplication::activeModalWidget();
            auto *assistente = qobject_cast<QWizard *>(modal);
            std::fprintf(stderr, "modal: %s %s página %d\n", modal ? modal->metaObject()->className() : "-",
                         modal ? qPrintable(modal->objectName()) : "", assistente ? assistente->currentId() : -1);
            if (auto *caixa = qobject_cast<QMessageBox *>(modal))
                std::fprintf(stderr, "caixa: %s\n", qPrintable(caixa->text()));
        }
        if (auto *assistente = qobject_cast<QWizard *>(QApplication::activeModalWidget())) {
            if (assistente->objectName() == "FBackupRestore")
                reinicioRestauracao(assistente);
            else if (assistente->objectName() == "FMigration")
                reinicioAtualizacao(assistente);
            return;
        }
        if (reinicioResponder())
            return;
        if (QWidget *login = reinicioJanela("FLogin"); login && !entrou && reinicioNoLogin(login)) {
            entrou = true;
            reinicioEntrar(login);
        } else if (QWidget *principal = reinicioJanela("FPrincipal"); principal && !pediu && !GlobalConfig().BackupThread()) {
            // The restore, from the menu.
            pediu = true;
            QTimer::singleShot(0, principal, [principal] {
                principal->findChild<QAction *>(QStringLiteral("MenuRestoreDados"))->trigger();
            });
        }
    });
    EXPECT_EQ(codigo, 0);
}

class ReinicioProgramaTest : public ::testing::TestWithParam<const char *> {
protected:
    QString Arquivo(const QString &ANome) const { return QDir(Home.path()).filePath(ANome); }
    QTemporaryDir Home;
};

TEST_P(ReinicioProgramaTest, TheNewCopyReachesTheLoginOnceTheOldOneHasGone)
{
    const QString caso = QString::fromLatin1(GetParam());
    const QString banco = Arquivo("dados/klv.fdb");
    QDir().mkpath(Arquivo("dados"));
    QDir().mkpath(Arquivo("backup"));
    QDir().mkpath(Arquivo("lock"));
    CopyKlvFixture(banco);
    const auto executarSql = [&banco](const QString &ASql) {
        const std::unique_ptr<TSqlConnection> conexao = OpenFirebirdFile(banco);
        {
            const auto adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
            IQueryPtr consulta = TFireDacQuery::New(adaptador);
            consulta->SQL() << ASql;
            consulta->ExecSQL();
        }
        conexao->Close();
    };
    const auto valor = [&banco](const QString &ASql) {
        const std::unique_ptr<TSqlConnection> conexao = OpenFirebirdFile(banco);
        QString resultado;
        {
            const auto adaptador = std::make_shared<TFireDacConnectionAdapter>(conexao.get());
            IQueryPtr consulta = TFireDacQuery::New(adaptador);
            consulta->SQL() << ASql;
            consulta->Open();
            resultado = consulta->getDataset().Eof() ? QString() : consulta->Fields()[0].AsString();
        }
        conexao->Close();
        return resultado;
    };
    if (caso == "restauracao") {
        // The archive in the default folder holds the database of now; a group made afterwards
        // is gone once the restore has run.
        TFirebirdDatabaseSpec spec;
        spec.Database = banco;
        const QString fbk = Arquivo("backup/BACKUP_KLV_2026-01-02_10-00-00.fbk");
        TFirebirdServices::Backup(spec, fbk);
        TBackupThread::Compactar(fbk, fbk + ".zip");
        QFile::remove(fbk);
        executarSql("INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, ADMINISTRATIVO, HASH) VALUES ('DEPOIS', 'DEPOIS', 'N', '-')");
        // A backup just made: no automatic backup at show, whose archive the list would show first.
        executarSql("INSERT INTO LOG_GERAL (ID, DATA_HORA, USUARIO, TIPO, SUBTIPO, HISTORICO) "
                    "VALUES (999001, CURRENT_TIMESTAMP, 'admin', 'BACKUP', 'OK', 'feito')");
    } else {
        executarSql("UPDATE VERSION SET CURRENT_VERSION = 52");
    }

    const QString marca = Arquivo("marca.txt");
    QProcess programa;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert("TARVIK_HOME", Home.path());
    ambiente.insert("FIREBIRD_LOCK", Arquivo("lock"));
    ambiente.insert("QT_QPA_PLATFORM", "offscreen");
    ambiente.insert("KLV_TESTE_REINICIO", caso);
    ambiente.insert("KLV_TESTE_MARCA", marca);
    programa.setProcessEnvironment(ambiente);
    // A file, not a pipe: the new copy inherits it and may write after this test stopped reading.
    programa.setStandardOutputFile(Arquivo("saida.txt"));
    programa.setStandardErrorFile(Arquivo("saida.txt"), QIODevice::Append);
    // The test's choice in the environment, not in the arguments (GoogleTest takes its own out of
    // them before the program reads them): the new copy inherits it.
    ambiente.insert("GTEST_FILTER", "ProgramaReinicioFilhoTest.*");
    programa.setProcessEnvironment(ambiente);
    programa.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(programa.waitForStarted());
    const bool terminou = programa.waitForFinished(240000);
    const auto saida = [this] {
        QFile arquivo(Arquivo("saida.txt"));
        arquivo.open(QIODevice::ReadOnly);
        return arquivo.readAll().toStdString();
    };
    if (!terminou)
        programa.kill();
    ASSERT_TRUE(terminou) << saida();
    EXPECT_EQ(programa.exitCode(), 0) << saida();

    // The new copy: its login showed once the old copy had gone; it is the one program left.
    const auto conteudoMarca = [&marca] {
        QFile arquivo(marca);
        return arquivo.open(QIODevice::ReadOnly) ? QString::fromUtf8(arquivo.readAll()) : QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return conteudoMarca().contains('\n'); }, 120000)) << saida();
    const QStringList linhas = conteudoMarca().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 1) << saida();
    const QStringList campos = linhas[0].split('|');
    ASSERT_EQ(campos.size(), 2);
    const qint64 nova = campos[0].toLongLong();
    EXPECT_NE(nova, programa.processId());
    EXPECT_EQ(campos[1], "0") << "a cópia anterior ainda rodava quando o login da nova apareceu";
    // The new copy closes its login and ends; no third copy appears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !TReinicio::ProcessoAtivo(nova); }, 60000)) << saida();
    QTest::qWait(500);
    EXPECT_EQ(conteudoMarca().count('\n'), 1);
    const std::string texto = saida();
    EXPECT_EQ(texto.find("FAILED"), std::string::npos) << texto;

    if (caso == "restauracao") {
        EXPECT_EQ(valor("SELECT COUNT(*) FROM TB_ACESSO_GRUPOS WHERE GRUPO = 'DEPOIS'"), "0");
        EXPECT_EQ(valor("SELECT COUNT(*) FROM LOG_GERAL WHERE TIPO = 'RESTORE' AND SUBTIPO = 'OK'"), "1");
    } else {
        EXPECT_EQ(valor("SELECT CURRENT_VERSION || '|' || IS_UPDATING FROM VERSION"), "55|0");
        EXPECT_EQ(valor("SELECT COUNT(*) FROM LOG_GERAL WHERE TIPO = 'MIGRATE' AND HISTORICO = 'Migração Finalizada com sucesso.'"),
                  "1");
    }
}

INSTANTIATE_TEST_SUITE_P(Caminhos, ReinicioProgramaTest, ::testing::Values("restauracao", "atualizacao"));
