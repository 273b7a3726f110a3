// The backup wizard's run on the desktop database (the shell tests' copy of the schema, a user
// logged in): from the summary's Next to the success page, as a user sees it (the engine's
// lines in the wizard's log and status, the event log rows, the zip), against the engine's bare
// backup of the same database into a file, and the backup run alone (TBackupThread: the service
// backup, the zip, the removal of the .fbk). Reports wizard_ms, run_ms, engine_ms and
// ratio = wizard / engine.

#include "SecurityTestSupport.h"

#include "DataService.Interfaces.h"
#include "Tarvik.Core.ContainerManager.h"
#include "Tarvik.Persistence.Firebird.Services.h"
#include "Tarvik.UI.Interaction.Script.h"
#include "UFBackupRestore.h"
#include "uGlobalConfig.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <stdexcept>

using namespace Tarvik;

namespace {

double millisecondsOf(const std::function<void()> &work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The shell tests' database fixture with the administrator logged in.
class TBackupDatabase : public SecurityDatabaseTest {
public:
    void Preparar()
    {
        SetUp();
        TContainerManager::RegisterType<ILogService>(TRegistrationLifetimeType::rmDefault);
        InsertGrupo(QStringLiteral("ADMIN"), QStringLiteral("S"));
        InsertUsuario(QStringLiteral("ADMIN"), QStringLiteral("segredo"), QStringLiteral("ADMIN"));
        if (!UserManager()->RealizarLogin(QStringLiteral("ADMIN"), QStringLiteral("segredo")))
            throw std::runtime_error("login failed");
    }
    void Encerrar() { TearDown(); }
    QString Banco() const { return DatabasePath(); }
    void TestBody() override {}
};

// One wizard backup into the default folder: the milliseconds from the summary's Next (the run
// starts) to the success page.
double backupPeloAssistente()
{
    TFBackupRestore assistente;
    assistente.FIsBackup = true;
    assistente.show();
    assistente.next(); // destination: the default folder
    assistente.next(); // summary
    QElapsedTimer tempo;
    tempo.start();
    assistente.next(); // the run
    if (assistente.currentId() != TFBackupRestore::PaginaBackupProcesso)
        throw std::runtime_error("the wizard did not reach its run");
    while (assistente.currentId() == TFBackupRestore::PaginaBackupProcesso) {
        if (tempo.elapsed() > 120000)
            throw std::runtime_error("the wizard's backup did not end");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    const double ms = static_cast<double>(tempo.nsecsElapsed()) / 1e6;
    if (assistente.currentId() != TFBackupRestore::PaginaSucesso)
        throw std::runtime_error("the wizard's backup failed");
    // The thread frees itself once it has ended.
    while (GlobalConfig().BackupThread())
        QCoreApplication::processEvents();
    return ms;
}

void BM_BackupAssistente(benchmark::State &state)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_backup_assistente";
    static char *argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    TScriptedUserInteraction interacao;
    TBackupDatabase banco;
    banco.Preparar();
    TFirebirdDatabaseSpec spec;
    spec.Database = banco.Banco();
    const QString nua = QDir(QFileInfo(banco.Banco()).path()).filePath(QStringLiteral("nua.fbk"));

    double assistenteTotal = 0, motorTotal = 0, execucaoTotal = 0;
    for (auto _ : state) {
        const double assistente = backupPeloAssistente();
        // The run the wizard starts, alone (service backup, zip, removal of the .fbk).
        const double execucao = millisecondsOf([&] {
            auto *backup = new TBackupThread;
            backup->setDatabase(banco.Banco());
            backup->setUser(QStringLiteral("SYSDBA"));
            backup->start();
            backup->wait();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        });
        execucaoTotal += execucao;
        const double motor = millisecondsOf([&] { TFirebirdServices::Backup(spec, nua); });
        QFile::remove(nua);
        QDir(TBackupThread::PastaTrabalho()).removeRecursively();
        state.SetIterationTime(assistente / 1000.0);
        assistenteTotal += assistente;
        motorTotal += motor;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["wizard_ms"] = assistenteTotal / runs;
    state.counters["engine_ms"] = motorTotal / runs;
    state.counters["run_ms"] = execucaoTotal / runs;
    state.counters["ratio"] = assistenteTotal / motorTotal;
    std::printf("database %.1f MB: wizard %.0f ms, its backup run alone %.0f ms, engine %.0f ms, ratio %.2f\n",
                static_cast<double>(QFileInfo(banco.Banco()).size()) / 1e6, assistenteTotal / runs, execucaoTotal / runs,
                motorTotal / runs, assistenteTotal / motorTotal);
    banco.Encerrar();
}

} // namespace

BENCHMARK(BM_BackupAssistente)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
