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
#include "UMigrationNewDatabase.h"
#include "UMigrationRegistrar.h"
#include "uDatabaseUtils.h"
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
#include <QTimer>
#include <gtest/gtest.h>

using namespace Tarvik;
using TKind = TScriptedUserInteraction::TKind;

namespace {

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
    if (!ACondicao())
        laco.exec();
    return ACondicao();
}

void migracaoFoto(QWidget *AJanela, const QString &ANome)
{
    const QString pasta = QDir::temp().filePath(QStringLiteral("tarvik-assistente-migracao"));
    QDir().mkpath(pasta);
    QApplication::processEvents();
    AJanela->grab().save(pasta + QLatin1Char('/') + ANome + QStringLiteral(".png"));
}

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
        if (FVersao == 48)
            Execute->ExecuteScript(QStringLiteral("DELETE FROM TB_ACESSO_GRUPOS WHERE GRUPO = 'MARCA'"));
        if (FAntes)
            FAntes(FVersao);
        Notify(std::make_shared<TMessageLog>(FVersao, QStringLiteral("Aplicando %1").arg(FVersao)));
    }
    void Down() override {}

private:
    int32_t FVersao;
    std::function<void(int32_t)> FAntes;
};

} // namespace

class MigrationWizardTest : public SecurityDatabaseTest {
protected:
    void SetUp() override
    {
        SecurityDatabaseTest::SetUp();
        TContainerManager::RegisterType<ILogService>(TRegistrationLifetimeType::rmDefault);
        InsertGrupo(QStringLiteral("ADMIN"), QStringLiteral("S"));
        InsertGrupo(QStringLiteral("MARCA"));
        InsertUsuario(QStringLiteral("ADMIN"), QStringLiteral("segredo"), QStringLiteral("ADMIN"));
        ASSERT_TRUE(UserManager()->RealizarLogin(QStringLiteral("ADMIN"), QStringLiteral("segredo")));
        SetVersion(47);
        UI = std::make_unique<TScriptedUserInteraction>();
        for (int32_t versao = 48; versao <= 52; ++versao)
            Registro.RegisterMigration(QStringLiteral("Tests.TMigration_%1").arg(versao), [this, versao] {
                return std::make_unique<TMigracaoAssistenteTeste>(versao, Antes);
            });
    }
    void TearDown() override
    {
        if (Assistente)
            migracaoEsperar([this] { return !Assistente->EmExecucao(); });
        Assistente.reset();
        UI.reset();
        if (!GlobalConfig().DBConnection()->IsConnected())
            TDatabaseUtils::Reconectar();
        SecurityDatabaseTest::TearDown();
    }
    TFMigration *Abrir()
    {
        Assistente = std::make_unique<TFMigration>(nullptr, MigracoesDoPrograma ? TReflection::Global() : Registro);
        Assistente->CurrentVersion = 47;
        Assistente->TargetVersion = 52;
        Assistente->show();
        return Assistente.get();
    }
    template <class T> T *Filho(const char *ANome) const
    {
        T *filho = Assistente->findChild<T *>(QString::fromLatin1(ANome));
        EXPECT_NE(filho, nullptr) << ANome;
        return filho;
    }
    // Next, or the commit button standing in for it.
    bool AvancarHabilitado() const
    {
        QAbstractButton *next = Assistente->button(QWizard::NextButton);
        QAbstractButton *commit = Assistente->button(QWizard::CommitButton);
        return (next->isVisible() && next->isEnabled()) || (commit->isVisible() && commit->isEnabled());
    }
    // Through the confirmation into the run; true once it ended on the success or error page.
    bool Executar()
    {
        Abrir();
        Assistente->next();
        Filho<QCheckBox>("ckConfirmar")->setChecked(true);
        Assistente->next();
        EXPECT_EQ(Assistente->currentId(), TFMigration::PaginaProcesso);
        return migracaoEsperar([this] {
            const int id = Assistente->currentId();
            return id == TFMigration::PaginaSucesso || id == TFMigration::PaginaErro;
        });
    }
    QStringList Backups() const
    {
        return QDir(Home.FilePath(QStringLiteral("backup"))).entryList({QStringLiteral("*.zip")}, QDir::Files);
    }
    QString Versao() { return Value(QStringLiteral("SELECT CURRENT_VERSION || '/' || IS_UPDATING FROM VERSION")).toString(); }
    int Marcas() { return Value(QStringLiteral("SELECT COUNT(*) FROM TB_ACESSO_GRUPOS WHERE GRUPO = 'MARCA'")).toInt(); }
    QStringList Linhas() const { return Assistente->LinhasLog(); }

    TReflection Registro;
    bool MigracoesDoPrograma = false;
    std::function<void(int32_t)> Antes;
    std::unique_ptr<TScriptedUserInteraction> UI;
    std::unique_ptr<TFMigration> Assistente;
};

TEST_F(MigrationWizardTest, TheWelcomeAndConfirmationPages)
{
    Abrir();
    EXPECT_EQ(Assistente->windowTitle(), QStringLiteral("Atualização da base de dados do sistema"));
    EXPECT_EQ(Assistente->size(), QSize(593, 383));
    EXPECT_EQ(Assistente->currentId(), TFMigration::PaginaBemVindo);
    EXPECT_EQ(Assistente->currentPage()->title(), QStringLiteral("Assistente de Atualização do Banco de Dados"));
    const QStringList paragrafos = Filho<QLabel>("lb_resumo")->text().split(QStringLiteral("\n\n"));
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
    confirmar->setChecked(false);
    EXPECT_FALSE(AvancarHabilitado());
    Assistente->back();
    EXPECT_EQ(Assistente->currentId(), TFMigration::PaginaBemVindo);
}

TEST_F(MigrationWizardTest, AWholeRunBacksUpMigratesAndRestartsTheProgram)
{
    ASSERT_TRUE(Executar());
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
    ASSERT_EQ(zip_get_num_entries(zip, 0), 1);
    EXPECT_TRUE(QString::fromUtf8(zip_get_name(zip, 0, 0)).endsWith(QStringLiteral(".fbk")));
    zip_close(zip);

    const QString sep(56, QLatin1Char('='));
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
    EXPECT_FALSE(Assistente->button(QWizard::BackButton)->isEnabled());
    EXPECT_FALSE(Assistente->button(QWizard::CancelButton)->isEnabled());
    EXPECT_TRUE(Assistente->button(QWizard::FinishButton)->isEnabled());

    // The event log: every row of the run, of type MIGRATE with the run's thread.
    const QStringList log = Strings(QStringLiteral("SELECT HISTORICO FROM LOG_GERAL WHERE TIPO = 'MIGRATE' AND SUBTIPO LIKE "
                                                   "'ThreadID: %' AND SUBTIPO <> 'ThreadID: 0' ORDER BY ID"));
    ASSERT_GE(log.size(), 4);
    EXPECT_EQ(log.first(), QStringLiteral("Backup Iniciado."));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("Backup Finalizado com sucesso. Salvo em: "))) << log[1].toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Migração Iniciada. Versão 47 para 52.")));
    EXPECT_EQ(log.last(), QStringLiteral("Migração Finalizada com sucesso."));

    // "Ver log..." appends the lines at each click.
    auto *memo = Filho<QPlainTextEdit>("memo_sucesso");
    EXPECT_FALSE(memo->isVisible());
    Filho<QLabel>("lb_ver_log")->linkActivated(QStringLiteral("#"));
    Filho<QLabel>("lb_ver_log")->linkActivated(QStringLiteral("#"));
    EXPECT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), (esperadas + esperadas).join(QLatin1Char('\n')));
    migracaoFoto(Assistente.get(), QStringLiteral("04-sucesso"));

    UI->Clear();
    Assistente->button(QWizard::FinishButton)->click();
    EXPECT_FALSE(Assistente->isVisible());
    EXPECT_EQ(Assistente->result(), QDialog::Accepted);
    const auto iniciados = UI->Shown();
    ASSERT_EQ(iniciados.size(), 1u);
    EXPECT_EQ(iniciados[0].Kind, TKind::StartProcess);
    EXPECT_EQ(iniciados[0].Text, QCoreApplication::applicationFilePath());
    EXPECT_TRUE(iniciados[0].Arguments.isEmpty());
}

TEST_F(MigrationWizardTest, AFailedMigrationRestoresTheBackup)
{
    Antes = [](int32_t AVersao) {
        if (AVersao == 49)
            throw Tarvik::Exception(QStringLiteral("falhou de propósito"));
    };
    ASSERT_TRUE(Executar());
    ASSERT_EQ(Assistente->currentId(), TFMigration::PaginaErro);
    const QStringList linhas = Linhas();
    const qsizetype falhou = linhas.indexOf(QStringLiteral("MIGRATE: falhou de propósito"));
    ASSERT_GE(falhou, 0) << linhas.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(linhas.value(falhou + 1), QStringLiteral("MIGRATE: Migração abortada!"));
    EXPECT_EQ(linhas.value(falhou + 2), QString());
    EXPECT_EQ(linhas.value(falhou + 3), QString(56, QLatin1Char('=')));
    EXPECT_EQ(linhas.value(falhou + 4), QStringLiteral("RESTORE: Iniciando a restauração dos dados."));
    EXPECT_EQ(linhas.value(falhou + 5), QStringLiteral("RESTORE: Processando.... OK!"));
    EXPECT_EQ(linhas.value(falhou + 6), QStringLiteral("RESTORE: Banco de dados restaurado!"));
    EXPECT_EQ(linhas.size(), falhou + 7);
    EXPECT_EQ(Filho<QLabel>("lb_status")->text(), QStringLiteral("Erro ao Migrar base de dados"));
    EXPECT_EQ(Filho<QPlainTextEdit>("memo_erro")->toPlainText(), QStringLiteral("Exception: falhou de propósito"));
    EXPECT_EQ(Assistente->currentPage()->title(), QStringLiteral("Atualização da base de dados falhou!"));
    Filho<QLabel>("Label3")->linkActivated(QStringLiteral("#"));
    EXPECT_EQ(Filho<QPlainTextEdit>("memo_erro_log")->toPlainText(), linhas.join(QLatin1Char('\n')));
    migracaoFoto(Assistente.get(), QStringLiteral("05-erro-restaurado"));

    // The database as it was before the run.
    TDatabaseUtils::Reconectar();
    EXPECT_EQ(Versao(), QStringLiteral("47/0"));
    EXPECT_EQ(Marcas(), 1);

    UI->Clear();
    Assistente->button(QWizard::FinishButton)->click();
    EXPECT_FALSE(Assistente->isVisible());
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
    bool migrou = false;
    Antes = [&migrou](int32_t) { migrou = true; };
    ASSERT_TRUE(Executar());
    ASSERT_EQ(Assistente->currentId(), TFMigration::PaginaErro);
    EXPECT_FALSE(migrou);
    EXPECT_EQ(Linhas().last(), QStringLiteral("BACKUP: Processando......."));
    EXPECT_FALSE(Assistente->TextoErro().isEmpty());
    EXPECT_EQ(Filho<QPlainTextEdit>("memo_erro")->toPlainText(), Assistente->TextoErro());
    EXPECT_EQ(Versao(), QStringLiteral("47/0"));
    migracaoFoto(Assistente.get(), QStringLiteral("06-erro-backup"));
}

TEST_F(MigrationWizardTest, CancelIsRefusedWhileTheRunGoes)
{
    Antes = [this](int32_t AVersao) {
        if (AVersao == 48) {
            EXPECT_FALSE(Assistente->button(QWizard::CancelButton)->isEnabled());
            Assistente->reject();
            EXPECT_TRUE(Assistente->isVisible());
            migracaoFoto(Assistente.get(), QStringLiteral("03-processo"));
        }
    };
    ASSERT_TRUE(Executar());
    EXPECT_EQ(Assistente->currentId(), TFMigration::PaginaSucesso);
}

// The program's own migrations 48 to 52 over a database the program's migrations made up to 47.
TEST_F(MigrationWizardTest, TheProgramsOwnMigrationsBringA47DatabaseTo52)
{
    RegisterKlvMigrations(TReflection::Global());
    TReflection ate47;
    for (int32_t versao = 1; versao <= 47; ++versao)
        if (TReflection::Global().getMigrationObject(versao))
            ate47.RegisterMigration(QStringLiteral("Programa.TMigration_%1").arg(versao),
                                    [versao] { return TReflection::Global().getMigrationObject(versao); });
    TDatabaseUtils::Desconectar(false);
    ASSERT_TRUE(QFile::remove(DatabasePath()));
    Tarvik::TFirebirdDatabaseSpec spec;
    spec.Database = DatabasePath();
    CreateKlvDatabase(spec, {}, ate47);
    TDatabaseUtils::Reconectar();
    ASSERT_EQ(Versao(), QStringLiteral("47/0"));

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
    EXPECT_TRUE(erro.contains(QStringLiteral("/backup/BACKUP_KLV_"))) << erro.toStdString();
    EXPECT_TRUE(Assistente->button(QWizard::FinishButton)->isEnabled());
    migracaoFoto(Assistente.get(), QStringLiteral("07-erro-restore"));
}
