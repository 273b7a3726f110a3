// The database update wizard driven page by page on a copy of the desktop database set back to
// version 47, with migrations 48 to 52 of the test's own: a whole run, a migration that fails and
// the restore that brings the database back, a backup that fails, an error without a text, and the
// login opening the wizard. Each page is also saved as a picture (in the temporary folder's
// "tarvik-assistente-migracao").

#include "SecurityTestSupport.h"

#include "DataService.Interfaces.h"
#include "Migration.Base.h"
#include "Migration.Exception.h"
#include "Migration.Execute.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UFMigration.h"
#include "ULogPendente.h"
#include "UMigrationNewDatabase.h"
#include "UMigrationRegistrar.h"
#include "uDatabaseUtils.h"
#include "uReinicio.h"
#include "uGlobalConfig.h"
#include "uUserManager.h"

#include <zip.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>

using namespace Tarvik;
using TKind = TScriptedUserInteraction::TKind;

namespace {

// Runs a nested event loop on the calling thread, so timers, paints and the wizard's page changes
// go on while the test waits. The condition is tried every 20 ms, and the limit defaults to five
// minutes. The result is the condition tested once more at the end, so running out of time shows
// up as false, not as an exception.
bool migracaoEsperar(const std::function<bool()> &ACondicao, int AMilissegundos = 300000)
{
    QEventLoop laco;
    QTimer verificar;
    QObject::connect(&verificar, &QTimer::timeout, &laco, [&] {
        if (ACondicao())
            laco.quit();
    });
    QTimer::singleShot(AMilissegundos, &laco, &QEventLoop::quit);
    verificar.start(20);
    // A condition that already holds skips the loop, so no events are handled in that case.
    if (!ACondicao())
        laco.exec();
    return ACondicao();
}

// Pending layout and paint events are handled before the grab, so the picture shows the page in
// its current state. The result of the save is not looked at: a picture that cannot be written
// does not fail a test.
void migracaoFoto(QWidget *AJanela, const QString &ANome)
{
    const QString pasta = QDir::temp().filePath(QStringLiteral("tarvik-assistente-migracao"));
    QDir().mkpath(pasta);
    QApplication::processEvents();
    AJanela->grab().save(pasta + QLatin1Char('/') + ANome + QStringLiteral(".png"));
}

// Counts the paint events of a widget.
class TContadorPinturas : public QObject {
public:
    // The count lives with the caller and is held by reference, so it must outlive this object. Qt
    // drops the event filter by itself when the object is destroyed.
    TContadorPinturas(QWidget *AAlvo, int &AContagem) : FContagem(AContagem) { AAlvo->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *AEvento) override
    {
        if (AEvento->type() == QEvent::Paint)
            ++FContagem;
        // False lets the event go on to the widget, which still paints itself.
        return false;
    }

private:
    int &FContagem;
};

// A migration of the test: removes the marker group at 48, reports a line, raises when asked.
class TMigracaoAssistenteTeste : public TMigration {
public:
    TMigracaoAssistenteTeste(int32_t AVersao, std::function<void(int32_t)> AAntes)
        : FVersao(AVersao), FAntes(std::move(AAntes))
    {
    }
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(FVersao); }
    void Up() override
    {
        // Version 48 alone changes data. The MARCA row therefore tells the outcomes apart: 0 rows
        // after a run that went through, 1 row once a restore has undone it.
        if (FVersao == 48)
            Execute->ExecuteScript(QStringLiteral("DELETE FROM TB_ACESSO_GRUPOS WHERE GRUPO = 'MARCA'"));
        // Calling an empty std::function would throw, and tests that set no hook leave it empty.
        if (FAntes)
            FAntes(FVersao);
        // The line is reported after the hook, so a version whose hook throws leaves no
        // "Aplicando" line. With a failure at 49, the log has "Aplicando 48" and nothing for 49.
        Notify(std::make_shared<TMessageLog>(FVersao, QStringLiteral("Aplicando %1").arg(FVersao)));
    }
    // Going back is not done by stepping down: the failure tests expect the old state to come from
    // the backup.
    void Down() override {}

private:
    int32_t FVersao;
    std::function<void(int32_t)> FAntes;
};

} // namespace

// Each test starts with a logged-in ADMIN, a database marked as version 47 and five pending
// migrations. The wizard is not made in SetUp but by Abrir, so a test can first set Antes or
// MigracoesDoPrograma and then start the run.
class MigrationWizardTest : public SecurityDatabaseTest {
protected:
    void SetUp() override
    {
        SecurityDatabaseTest::SetUp();
        TContainerManager::RegisterType<ILogService>(TRegistrationLifetimeType::rmDefault);
        InsertGrupo(QStringLiteral("ADMIN"), QStringLiteral("S"));
        // The row that the test's migration 48 deletes, counted by Marcas.
        InsertGrupo(QStringLiteral("MARCA"));
        InsertUsuario(QStringLiteral("ADMIN"), QStringLiteral("segredo"), QStringLiteral("ADMIN"));
        ASSERT_TRUE(UserManager()->RealizarLogin(QStringLiteral("ADMIN"), QStringLiteral("segredo")));
        // One below the first registered migration, so 48 to 52 are all pending.
        SetVersion(47);
        UI = std::make_unique<TScriptedUserInteraction>();
        for (int32_t versao = 48; versao <= 52; ++versao)
            Registro.RegisterMigration(QStringLiteral("Tests.TMigration_%1").arg(versao), [this, versao] {
                // Antes is read when the migration is created, not when it is registered. That is
                // why a test can still set it after SetUp, as long as it does so before the run.
                return std::make_unique<TMigracaoAssistenteTeste>(versao, Antes);
            });
    }
    void TearDown() override
    {
        // A test left early by a failed ASSERT can still have its run going; the run must end
        // before the wizard is destroyed.
        if (Assistente)
            migracaoEsperar([this] { return !Assistente->EmExecucao(); });
        Assistente.reset();
        UI.reset();
        // A failed run may leave the connection closed. It is opened again here so that the base
        // class does its own cleanup on a connected database.
        if (!GlobalConfig().DBConnection()->IsConnected())
            TDatabaseUtils::Reconectar();
        SecurityDatabaseTest::TearDown();
    }
    TFMigration *Abrir()
    {
        // The registry is chosen here, once per wizard, so changing MigracoesDoPrograma afterwards
        // has no effect on a wizard that is already open.
        Assistente = std::make_unique<TFMigration>(nullptr, MigracoesDoPrograma ? TReflection::Global() : Registro);
        // Both versions are set before show, since the welcome page's summary names them. The
        // pointer returned below stays owned by Assistente.
        Assistente->CurrentVersion = 47;
        Assistente->TargetVersion = 52;
        Assistente->show();
        return Assistente.get();
    }
    template <class T> T *Filho(const char *ANome) const
    {
        T *filho = Assistente->findChild<T *>(QString::fromLatin1(ANome));
        // ASSERT cannot be used in a function that returns a value. EXPECT records the failure
        // with the name of the missing child, and the null pointer is still returned.
        EXPECT_NE(filho, nullptr) << ANome;
        return filho;
    }
    // Next, or the commit button standing in for it.
    bool AvancarHabilitado() const
    {
        QAbstractButton *next = Assistente->button(QWizard::NextButton);
        QAbstractButton *commit = Assistente->button(QWizard::CommitButton);
        // Visibility counts as well as the enabled state, because QWizard shows one of the two
        // buttons depending on the page, and a hidden button may still be enabled.
        return (next->isVisible() && next->isEnabled()) || (commit->isVisible() && commit->isEnabled());
    }
    // Through the confirmation into the run; true once it ended on the success or error page.
    bool Executar()
    {
        Abrir();
        Assistente->next();
        // The confirmation page does not let the wizard advance until this is ticked. Entering the
        // next page is what starts the run; no other call is needed.
        Filho<QCheckBox>("ckConfirmar")->setChecked(true);
        Assistente->next();
        EXPECT_EQ(Assistente->currentId(), TFMigration::PaginaProcesso);
        // True says that the run has ended, not that it went well, so callers check currentId
        // next. False means the time limit passed first.
        return migracaoEsperar([this] {
            const int id = Assistente->currentId();
            return id == TFMigration::PaginaSucesso || id == TFMigration::PaginaErro;
        });
    }
    QStringList Backups() const
    {
        // Gives bare file names, so callers put "backup/" in front to reach a file. A folder that
        // does not exist gives an empty list.
        return QDir(Home.FilePath(QStringLiteral("backup"))).entryList({QStringLiteral("*.zip")}, QDir::Files);
    }
    // Joins the version and the updating flag so that one comparison covers both: "52/0" is
    // version 52 with the flag cleared.
    QString Versao() { return Value(QStringLiteral("SELECT CURRENT_VERSION || '/' || IS_UPDATING FROM VERSION")).toString(); }
    int Marcas() { return Value(QStringLiteral("SELECT COUNT(*) FROM TB_ACESSO_GRUPOS WHERE GRUPO = 'MARCA'")).toInt(); }
    QStringList Linhas() const { return Assistente->LinhasLog(); }
    // The run's event log rows, oldest first.
    QStringList Historicos()
    {
        return Strings(QStringLiteral("SELECT HISTORICO FROM LOG_GERAL WHERE TIPO = 'MIGRATE' ORDER BY ID"));
    }

    TReflection Registro;
    bool MigracoesDoPrograma = false;
    // Called from inside Up with the version being applied, on the run's thread and not the GUI
    // thread. Whatever it shares with a test while the run is going needs synchronisation.
    std::function<void(int32_t)> Antes;
    std::unique_ptr<TScriptedUserInteraction> UI;
    // Null until Abrir is called; Filho, AvancarHabilitado and Linhas dereference it without a
    // check.
    std::unique_ptr<TFMigration> Assistente;
};

TEST_F(MigrationWizardTest, TheWelcomeAndConfirmationPages)
{
    Abrir();
    EXPECT_EQ(Assistente->windowTitle(), QStringLiteral("Atualização da base de dados do sistema"));
    EXPECT_EQ(Assistente->size(), QSize(593, 383));
    EXPECT_EQ(Assistente->currentId(), TFMigration::PaginaBemVindo);
    EXPECT_EQ(Assistente->currentPage()->title(), QStringLiteral("Assistente de Atualização do Banco de Dados"));
    // The summary is a single label whose paragraphs are parted by blank lines, so index 1 is the
    // second paragraph, the one with the versions.
    const QStringList paragrafos = Filho<QLabel>("lb_resumo")->text().split(QStringLiteral("\n\n"));
    // ASSERT, because the index below needs at least two paragraphs.
    ASSERT_EQ(paragrafos.size(), 4);
    EXPECT_EQ(paragrafos[1], QStringLiteral("2. A base de dados se encontra na versão 47 e será atualizada para a versão 52;"));
    EXPECT_EQ(Assistente->button(QWizard::NextButton)->text(), QStringLiteral("&Avançar >>"));
    EXPECT_EQ(Assistente->button(QWizard::BackButton)->text(), QStringLiteral("<< &Voltar"));
    EXPECT_EQ(Assistente->button(QWizard::CancelButton)->text(), QStringLiteral("Cancelar"));
    migracaoFoto(Assistente.get(), QStringLiteral("01-bem-vindo"));

    Assistente->next();
    ASSERT_EQ(Assistente->currentId(), TFMigration::PaginaTudoPronto);
    EXPECT_FALSE(AvancarHabilitado());
    auto *confirmar = Filho<QCheckBox>("ckConfirmar");
    EXPECT_EQ(confirmar->text(), QStringLiteral("Sim, certifiquei-me disso"));
    confirmar->setChecked(true);
    EXPECT_TRUE(AvancarHabilitado());
    migracaoFoto(Assistente.get(), QStringLiteral("02-tudo-pronto"));
    // Unticking must take the permission away again, not just ticking give it.
    confirmar->setChecked(false);
    EXPECT_FALSE(AvancarHabilitado());
    Assistente->back();
    EXPECT_EQ(Assistente->currentId(), TFMigration::PaginaBemVindo);
}

TEST_F(MigrationWizardTest, AWholeRunBacksUpMigratesAndRestartsTheProgram)
{
    ASSERT_TRUE(Executar());
    // The wizard's error text goes into the message, so an unexpected error page tells its reason
    // in the test output.
    ASSERT_EQ(Assistente->currentId(), TFMigration::PaginaSucesso) << Assistente->TextoErro().toStdString();
    EXPECT_EQ(Versao(), QStringLiteral("52/0"));
    EXPECT_EQ(Marcas(), 0);

    const QStringList backups = Backups();
    ASSERT_EQ(backups.size(), 1);
    EXPECT_TRUE(backups[0].startsWith(QStringLiteral("BACKUP_KLV_"))) << backups[0].toStdString();
    EXPECT_TRUE(backups[0].endsWith(QStringLiteral(".fbk.zip")));
    int erroZip = 0;
    zip_t *zip = zip_open(QFile::encodeName(Home.FilePath(QStringLiteral("backup/") + backups[0])).constData(), ZIP_RDONLY, &erroZip);
    ASSERT_NE(zip, nullptr);
    // The archive must hold exactly one file, the .fbk read at index 0 below. It is not unpacked
    // here; the restore is covered by the failure test.
    ASSERT_EQ(zip_get_num_entries(zip, 0), 1);
    EXPECT_TRUE(QString::fromUtf8(zip_get_name(zip, 0, 0)).endsWith(QStringLiteral(".fbk")));
    zip_close(zip);

    const QString sep(56, QLatin1Char('='));
    // The whole log in order: a backup section and a migration section, each opened by a rule of
    // 56 signs and parted by an empty line. The backup's progress line ends in "OK!" once it is
    // done; in the failed backup test it stays at "Processando.......".
    const QStringList esperadas{sep,
                                QStringLiteral("BACKUP: Iniciando Backup dos Dados."),
                                QStringLiteral("BACKUP: Processando.... OK!"),
                                QString(),
                                sep,
                                QStringLiteral("MIGRATE: Iniciando a migração da base de dados."),
                                QStringLiteral("MIGRATE: Processando......."),
                                QStringLiteral("MIGRATE 48: Aplicando 48"),
                                QStringLiteral("MIGRATE 49: Aplicando 49"),
                                QStringLiteral("MIGRATE 50: Aplicando 50"),
                                QStringLiteral("MIGRATE 51: Aplicando 51"),
                                QStringLiteral("MIGRATE 52: Aplicando 52"),
                                QStringLiteral("MIGRATE: Migração Concluída!")};
    EXPECT_EQ(Linhas(), esperadas);
    EXPECT_EQ(Filho<QLabel>("lb_status")->text(), QStringLiteral("MIGRATE: Migração Concluída!"));
    EXPECT_EQ(Assistente->currentPage()->title(), QStringLiteral("Base de Dados Atualizada!"));
    // Once the database is at 52 there is nothing to go back to or cancel, so Finish is the one
    // way on.
    EXPECT_FALSE(Assistente->button(QWizard::BackButton)->isEnabled());
    EXPECT_FALSE(Assistente->button(QWizard::CancelButton)->isEnabled());
    EXPECT_TRUE(Assistente->button(QWizard::FinishButton)->isEnabled());

    // The event log: every row of the run, of type MIGRATE with the run's thread.
    const QStringList log = Strings(QStringLiteral("SELECT HISTORICO FROM LOG_GERAL WHERE TIPO = 'MIGRATE' AND SUBTIPO LIKE "
                                                   "'ThreadID: %' AND SUBTIPO <> 'ThreadID: 0' ORDER BY ID"));
    // Four rows are checked below: backup started, backup finished, migration started and
    // migration finished. More may lie between them, so this is a minimum, which also keeps log[1]
    // in range.
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log.first(), QStringLiteral("Backup Iniciado."));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Backup Finalizado com sucesso. Salvo em: "))) << log[1].toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Migração Iniciada. Versão 47 para 52.")));
    EXPECT_EQ(log.last(), QStringLiteral("Migração Finalizada com sucesso."));

    // "Ver log..." appends the lines at each click.
    auto *memo = Filho<QPlainTextEdit>("memo_sucesso");
    EXPECT_FALSE(memo->isVisible());
    // The signal is emitted directly in place of a mouse click on the link. After two of them the
    // memo holds the 13 expected lines twice, 26 in all.
    Filho<QLabel>("lb_ver_log")->linkActivated(QStringLiteral("#"));
    Filho<QLabel>("lb_ver_log")->linkActivated(QStringLiteral("#"));
    EXPECT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), (esperadas + esperadas).join(QLatin1Char('\n')));
    migracaoFoto(Assistente.get(), QStringLiteral("04-sucesso"));

    // Finish asks for the restart; the program starts its new copy only once it has ended.
    UI->Clear();
    // Clears any earlier request, so that the one found after the click can come from Finish
    // alone. The call at the end withdraws it again, so no request is left behind for later tests.
    TReinicio::Cancelar();
    Assistente->button(QWizard::FinishButton)->click();
    EXPECT_FALSE(Assistente->isVisible());
    EXPECT_EQ(Assistente->result(), QDialog::Accepted);
    // The restart is a request that is noted, so nothing may have been shown or started through
    // the interaction at this point.
    EXPECT_TRUE(UI->Shown().empty());
    EXPECT_TRUE(TReinicio::Pedido());
    TReinicio::Cancelar();
}

TEST_F(MigrationWizardTest, AFailedMigrationRestoresTheBackup)
{
    // Failing at 49 and not at 48 matters: 48 has already deleted the marker row, so the restore
    // has a real change to undo.
    Antes = [](int32_t AVersao) {
        if (AVersao == 49)
            throw Tarvik::Exception(QStringLiteral("falhou de propósito"));
    };
    ASSERT_TRUE(Executar());
    ASSERT_EQ(Assistente->currentId(), TFMigration::PaginaErro);
    const QStringList linhas = Linhas();
    // The lines after the error are checked by their distance from it. QStringList::value gives an
    // empty string past the end, so a log that is too short fails the comparison and does not
    // crash.
    const qsizetype falhou = linhas.indexOf(QStringLiteral("MIGRATE: falhou de propósito"));
    ASSERT_GE(falhou, 0) << linhas.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(linhas.value(falhou + 1), QStringLiteral("MIGRATE: Migração abortada!"));
    EXPECT_EQ(linhas.value(falhou + 2), QString());
    EXPECT_EQ(linhas.value(falhou + 3), QString(56, QLatin1Char('=')));
    EXPECT_EQ(linhas.value(falhou + 4), QStringLiteral("RESTORE: Iniciando a restauração dos dados."));
    EXPECT_EQ(linhas.value(falhou + 5), QStringLiteral("RESTORE: Processando.... OK!"));
    EXPECT_EQ(linhas.value(falhou + 6), QStringLiteral("RESTORE: Banco de dados restaurado!"));
    // The last line checked is at falhou + 6, so this size means that nothing follows it.
    EXPECT_EQ(linhas.size(), falhou + 7);
    EXPECT_EQ(Filho<QLabel>("lb_status")->text(), QStringLiteral("Erro ao Migrar base de dados"));
    // The page puts the exception's class name before the text, while the log line has the text
    // alone.
    EXPECT_EQ(Filho<QPlainTextEdit>("memo_erro")->toPlainText(), QStringLiteral("Exception: falhou de propósito"));
    EXPECT_EQ(Assistente->currentPage()->title(), QStringLiteral("Atualização da base de dados falhou!"));
    Filho<QLabel>("Label3")->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(Filho<QPlainTextEdit>("memo_erro_log")->toPlainText(), linhas.join(QLatin1Char('\n')));
    migracaoFoto(Assistente.get(), QStringLiteral("05-erro-restaurado"));

    // The database as it was before the run, with the run's whole trail written after the restore.
    EXPECT_EQ(Versao(), QStringLiteral("47/0"));
    // The row deleted by 48 is back, which shows that the data was restored and not just the
    // version number.
    EXPECT_EQ(Marcas(), 1);
    const QStringList log = Historicos();
    // Six rows are checked below, and the index size - 2 needs at least two.
    ASSERT_GE(log.size(), 6) << log.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(log.first(), QStringLiteral("Backup Iniciado."));
    EXPECT_TRUE(log.contains(QStringLiteral("Migração Iniciada. Versão 47 para 52.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Erro ao fazer a migração: Exception: falhou de propósito")));
    EXPECT_TRUE(log.contains(QStringLiteral("Log: Aplicando 48")));
    EXPECT_TRUE(log[log.size() - 2].startsWith(QStringLiteral("Restore Iniciado. Arquivo de backup: ")));
    EXPECT_EQ(log.last(), QStringLiteral("Restore Finalizado com sucesso."));
    // The rows found their way into the restored database, so the fallback file must not have been
    // written.
    EXPECT_FALSE(QFile::exists(TLogPendente::ArquivoLog()));

    UI->Clear();
    Assistente->button(QWizard::FinishButton)->click();
    EXPECT_FALSE(Assistente->isVisible());
    // After a failure Finish closes the wizard without starting a process.
    EXPECT_TRUE(UI->Shown(TKind::StartProcess).empty());
}

TEST_F(MigrationWizardTest, AnErrorWithoutTextShowsItsClass)
{
    Antes = [](int32_t AVersao) {
        if (AVersao == 50)
            throw ESchemaMigrationException(QString());
    };
    ASSERT_TRUE(Executar());
    ASSERT_EQ(Assistente->currentId(), TFMigration::PaginaErro);
    // With an empty text the class name is all that tells the user what happened; the log line is
    // left as the bare "MIGRATE: " prefix.
    EXPECT_EQ(Filho<QPlainTextEdit>("memo_erro")->toPlainText(), QStringLiteral("ESchemaMigrationException: "));
    EXPECT_TRUE(Linhas().contains(QStringLiteral("MIGRATE: ")));
    TDatabaseUtils::Reconectar();
    EXPECT_EQ(Versao(), QStringLiteral("47/0"));
}

TEST_F(MigrationWizardTest, AFailedBackupStopsBeforeTheMigration)
{
    // The working folder cannot be made: a file stands in its place.
    QFile bloqueio(Home.FilePath(QStringLiteral("backup")));
    ASSERT_TRUE(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    // Written by the hook on the run's thread, and read after Executar has seen the run end.
    bool migrou = false;
    Antes = [&migrou](int32_t) { migrou = true; };
    ASSERT_TRUE(Executar());
    ASSERT_EQ(Assistente->currentId(), TFMigration::PaginaErro);
    EXPECT_FALSE(migrou);
    // The progress line never got its "OK!", and no MIGRATE line follows it.
    EXPECT_EQ(Linhas().last(), QStringLiteral("BACKUP: Processando......."));
    // The wording is left open; what counts is that there is a text and that the page shows the
    // same one.
    EXPECT_FALSE(Assistente->TextoErro().isEmpty());
    EXPECT_EQ(Filho<QPlainTextEdit>("memo_erro")->toPlainText(), Assistente->TextoErro());
    EXPECT_EQ(Versao(), QStringLiteral("47/0"));
    migracaoFoto(Assistente.get(), QStringLiteral("06-erro-backup"));
}

// A migration step held for two seconds: the page keeps painting (the run is not on the GUI
// thread), and Cancel, Esc and the window's close stay refused.
TEST_F(MigrationWizardTest, ThePageRepaintsAndCannotBeLeftWhileAStepIsHeld)
{
    // Shared between the test and the run's thread, hence atomic. The hook sets segurando once
    // version 49 is reached, then polls soltar every 10 ms until the test releases it.
    std::atomic<bool> segurando{false}, soltar{false};
    Antes = [&](int32_t AVersao) {
        if (AVersao != 49)
            return;
        segurando = true;
        while (!soltar)
            QThread::msleep(10);
    };
    // Executar cannot be used here: it waits for the end of the run, which does not come until
    // this test sets soltar.
    Abrir();
    Assistente->next();
    Filho<QCheckBox>("ckConfirmar")->setChecked(true);
    Assistente->next();
    ASSERT_TRUE(migracaoEsperar([&] { return segurando.load(); }));

    // The GUI thread's timer during the hold, and the log's paints.
    auto *memoLog = Filho<QPlainTextEdit>("memo_log");
    int pinturas = 0;
    // The filter sits on the viewport because a QPlainTextEdit draws its text there, and that is
    // where the paint events arrive.
    TContadorPinturas contador(memoLog->viewport(), pinturas);
    QElapsedTimer relogio;
    relogio.start();
    qint64 ultimo = 0, maiorEspera = 0;
    QTimer pulso;
    QObject::connect(&pulso, &QTimer::timeout, [&] {
        // Keeps the longest gap between two ticks. Ticks at 10, 20 and 140 ms give gaps of 10, 10
        // and 120, so the result is 120.
        maiorEspera = std::max(maiorEspera, relogio.elapsed() - ultimo);
        ultimo = relogio.elapsed();
        // Asks for a repaint at each tick, so the paint count grows as long as the GUI thread goes
        // on handling events.
        memoLog->viewport()->update();
    });
    pulso.start(10);
    QTest::keyClick(Assistente.get(), Qt::Key_Escape);
    Assistente->reject();
    Assistente->close();
    EXPECT_TRUE(Assistente->isVisible());
    EXPECT_FALSE(Assistente->button(QWizard::CancelButton)->isEnabled());
    // The line of 48 is already there while 49 is held, so lines arrive during the run and not in
    // one piece at its end.
    EXPECT_TRUE(Linhas().contains(QStringLiteral("MIGRATE 48: Aplicando 48")));
    migracaoFoto(Assistente.get(), QStringLiteral("03-processo"));
    // qWait keeps handling events, which a plain sleep would not, so the ticks and paints go on
    // meanwhile.
    QTest::qWait(2000);
    pulso.stop();
    std::printf("maior espera do relógio da interface durante a etapa: %lld ms, %d pinturas\n",
                static_cast<long long>(maiorEspera), pinturas);
    // A 10 ms timer could tick about 200 times in two seconds; asking for more than 10 paints
    // leaves ample room for a slow machine.
    EXPECT_GT(pinturas, 10);
    // A run on the GUI thread would hold this timer for the whole two seconds.
    EXPECT_LT(maiorEspera, 500);
    EXPECT_EQ(Assistente->currentId(), TFMigration::PaginaProcesso);
    // Must come before the wait below, or the step would stay held until the time limit.
    soltar = true;
    ASSERT_TRUE(migracaoEsperar([this] { return Assistente->currentId() == TFMigration::PaginaSucesso; }));
}

// The program's own migrations 48 to 52 over a database the program's migrations made up to 47.
TEST_F(MigrationWizardTest, TheProgramsOwnMigrationsBringA47DatabaseTo52)
{
    RegisterKlvMigrations(TReflection::Global());
    // A second registry that ends at 47, so that the database created from it stops there while
    // the global one still has 48 to 52 to apply.
    TReflection ate47;
    for (int32_t versao = 1; versao <= 47; ++versao)
        if (TReflection::Global().getMigrationObject(versao))
            ate47.RegisterMigration(QStringLiteral("Programa.TMigration_%1").arg(versao),
                                    [versao] { return TReflection::Global().getMigrationObject(versao); });
    // The connection is closed before the file is removed and opened again once the new database
    // has been created under the same path.
    TDatabaseUtils::Desconectar(false);
    ASSERT_TRUE(QFile::remove(DatabasePath()));
    Tarvik::TFirebirdDatabaseSpec spec;
    spec.Database = DatabasePath();
    CreateKlvDatabase(spec, {}, ate47);
    TDatabaseUtils::Reconectar();
    ASSERT_EQ(Versao(), QStringLiteral("47/0"));

    // Has to be set before Executar, because Abrir picks the registry. The test's own migrations
    // and the Antes hook take no part in this run.
    MigracoesDoPrograma = true;
    ASSERT_TRUE(Executar());
    ASSERT_EQ(Assistente->currentId(), TFMigration::PaginaSucesso) << Assistente->TextoErro().toStdString();
    EXPECT_EQ(Versao(), QStringLiteral("52/0"));
    EXPECT_EQ(Backups().size(), 1);
    const QStringList linhas = Linhas();
    EXPECT_EQ(linhas.last(), QStringLiteral("MIGRATE: Migração Concluída!"));
}

// A restore that fails still ends on the error page, naming the restore's error and the backup.
TEST_F(MigrationWizardTest, AFailedRestoreShowsItsErrorAndTheBackupsPath)
{
    // The backup does not exist until the run has made it, so it is deleted from inside a
    // migration step. The exception then sends the wizard into a restore that finds no file.
    Antes = [this](int32_t AVersao) {
        if (AVersao != 49)
            return;
        for (const QString &arquivo : Backups())
            QFile::remove(Home.FilePath(QStringLiteral("backup/") + arquivo));
        throw Tarvik::Exception(QStringLiteral("falhou de propósito"));
    };
    ASSERT_TRUE(Executar());
    ASSERT_EQ(Assistente->currentId(), TFMigration::PaginaErro);
    EXPECT_EQ(Filho<QLabel>("lb_status")->text(), QStringLiteral("Arquivo de backup não localizado."));
    EXPECT_EQ(Linhas().last(), QStringLiteral("RESTORE: Arquivo de backup não localizado."));
    const QString erro = Filho<QPlainTextEdit>("memo_erro")->toPlainText();
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro ao fazer o restore: Arquivo de backup não localizado.")))
        << erro.toStdString();
    // The path is still shown though the file is gone, so the user can see which backup was looked
    // for.
    EXPECT_TRUE(erro.contains(QStringLiteral("/backup/BACKUP_KLV_"))) << erro.toStdString();
    EXPECT_TRUE(Assistente->button(QWizard::FinishButton)->isEnabled());
    migracaoFoto(Assistente.get(), QStringLiteral("07-erro-restore"));
    // The database the failure left takes the trail, the restore's error too.
    const QStringList log = Historicos();
    EXPECT_TRUE(log.contains(QStringLiteral("Erro ao fazer a migração: Exception: falhou de propósito")));
    // value with size - 1 gives an empty string on an empty list, where last would need at least
    // one row.
    EXPECT_EQ(log.value(log.size() - 1), QStringLiteral("Erro ao fazer o restore: Arquivo de backup não localizado."));
}

// A migration that fails, a restore that fails and a database that is no longer there: the run's
// rows go to the data folder's log file, and the error page says where.
TEST_F(MigrationWizardTest, RowsThatNoDatabaseTakesGoToTheLogFileTheErrorPageNames)
{
    // The name the database file carries while it is out of the way; it is renamed back at the end
    // of the test.
    const QString fora = DatabasePath() + QStringLiteral(".fora");
    // The order in the hook counts: the backup goes first, then the database file is moved away,
    // and the exception comes last because nothing after it would run.
    Antes = [this, &fora](int32_t AVersao) {
        if (AVersao != 49)
            return;
        for (const QString &arquivo : Backups())
            QFile::remove(Home.FilePath(QStringLiteral("backup/") + arquivo));
        // The run's attachment keeps the file open; nobody opens it under its name again.
        ASSERT_TRUE(QFile::rename(DatabasePath(), fora));
        throw Tarvik::Exception(QStringLiteral("falhou de propósito"));
    };
    ASSERT_TRUE(Executar());
    ASSERT_EQ(Assistente->currentId(), TFMigration::PaginaErro);
    const QString arquivo = TLogPendente::ArquivoLog();
    // The file name is joined on directly, so the folder's path is expected to end with its
    // separator.
    EXPECT_EQ(arquivo, Home.Folder() + QStringLiteral("KLV27R.log"));
    const QString erro = Filho<QPlainTextEdit>("memo_erro")->toPlainText();
    EXPECT_TRUE(erro.startsWith(QStringLiteral("Erro ao fazer o restore: Arquivo de backup não localizado."))) << erro.toStdString();
    // The restore's error opens the text and the message naming the log file closes it, so the
    // user gets both.
    EXPECT_TRUE(erro.endsWith(TLogPendente::MensagemLogEmArquivo(arquivo))) << erro.toStdString();
    QFile log(arquivo);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    // The line break that ends the last row would give an empty extra entry; skipping empty parts
    // keeps last() on a real row.
    const QStringList linhas = QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GE(linhas.size(), 5);
    // A row is split at its tabs: field 1 is the level, 2 the type, 3 the thread and 4 the text.
    // So mid(1, 2) on the first row gives "INFO" and "MIGRATE".
    const auto campos = [](const QString &ALinha) { return ALinha.split(QLatin1Char('\t')); };
    EXPECT_EQ(campos(linhas.first()).mid(1, 2), (QStringList{"INFO", "MIGRATE"}));
    EXPECT_EQ(campos(linhas.first()).value(4), QStringLiteral("Backup Iniciado."));
    EXPECT_TRUE(campos(linhas.first()).value(3).startsWith(QStringLiteral("ThreadID: ")));
    EXPECT_EQ(campos(linhas.last()).mid(1, 2), (QStringList{"ERRO", "MIGRATE"}));
    EXPECT_EQ(campos(linhas.last()).value(4), QStringLiteral("Erro ao fazer o restore: Arquivo de backup não localizado."));
    migracaoFoto(Assistente.get(), QStringLiteral("08-erro-log-em-arquivo"));
    // Puts the database back under its own name before TearDown, which may have to reconnect to
    // it.
    ASSERT_TRUE(QFile::rename(fora, DatabasePath()));
}
