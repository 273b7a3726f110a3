// The backup and restore runs through the engine's services on a copy of the shared fixture (the
// embedded engine) and once on the loopback Firebird server: the archive's shape, the notices and
// their order, the destination rules, the archive checks of a restore, and a failed restore that
// leaves the database as it was. A backup counts as good only once restored into a new file that
// holds the same rows as its source.

#include "KlvFixture.h"
#include "ShellTestSupport.h"
#include "TestDatabaseCache.h"
#include "TestFirebirdServer.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.Services.h"
#include "UBackupRestore.h"

#include <zip.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>

#include <map>

using namespace Tarvik;

namespace {

// One message as the run handed it over. The tests keep the notices in arrival order, so both the
// kind and the position of each can be checked afterwards.
struct TBrNotice {
    TBackupRestoreMessage Kind;
    QString Text;
};

// Runs a thread to its end on this (the main) thread's event loop; answers its notices.
std::vector<TBrNotice> brRun(TBackupRestoreThread *AThread, const std::function<void(TBackupRestoreMessage)> &AOnNotice = {})
{
    // The handler writes into this local list through a reference, so the list has to stay in
    // place until the run is over.
    std::vector<TBrNotice> notices;
    AThread->setNotifyProc([&notices, AOnNotice](TBackupRestoreMessage AKind, const QString &AText) {
        notices.push_back({AKind, AText});
        if (AOnNotice)
            AOnNotice(AKind);
    });
    // The thread deletes itself, so its raw pointer must not be used after the run; this guarded
    // pointer turns null on deletion and can be tested.
    const QPointer<QThread> thread(AThread);
    // A plain event loop: the notices are handled as they come (no polling pause per notice).
    QEventLoop loop;
    // Connected before start(), so that even a run that ends at once cannot be missed.
    QObject::connect(AThread, &QObject::destroyed, &loop, &QEventLoop::quit);
    // A limit of 300000 ms, five minutes: a run that hangs ends the loop here, and the check on
    // the guarded pointer below then fails instead of blocking the suite.
    QTimer::singleShot(300000, &loop, &QEventLoop::quit);
    AThread->start();
    loop.exec();
    // The thread frees itself once its run is over.
    EXPECT_TRUE(QTest::qWaitFor([&] { return thread.isNull(); }, 1000));
    return notices;
}

// Keeps the arrival order and answers an empty list when no notice has that kind, which is how the
// tests state that no error or no finish was sent.
QStringList brTexts(const std::vector<TBrNotice> &ANotices, TBackupRestoreMessage AKind)
{
    QStringList texts;
    for (const TBrNotice &notice : ANotices)
        if (notice.Kind == AKind)
            texts << notice.Text;
    return texts;
}

// The notices with the engine's own lines folded into one "<service>" mark.
QStringList brShape(const std::vector<TBrNotice> &ANotices, const QStringList &AOwnLines)
{
    // Indexed by the message kind itself, so the order of these words has to follow the order of
    // the enumerators.
    static const char *const kinds[] = {"start", "finish", "error", "log"};
    QStringList shape;
    for (const TBrNotice &notice : ANotices) {
        // Only log lines can be folded: start, finish and error texts are always shown as they
        // came. A log line stays readable if it is listed in AOwnLines.
        const bool own = notice.Kind != brLog || AOwnLines.contains(notice.Text);
        const QString item = QString::fromLatin1(kinds[notice.Kind]) + QLatin1Char(' ') +
                             (own ? notice.Text : QStringLiteral("<service>"));
        // Repeats in a row collapse into one item, so the shape does not depend on how many
        // batches the engine sent: log A, two engine batches, log B gives "log A", "log
        // <service>", "log B".
        if (shape.isEmpty() || shape.back() != item)
            shape << item;
    }
    return shape;
}

// The backup's own log texts, which brShape must not fold. The copying line is listed too, so that
// an unexpected copy would show up in the shape by its text.
const QStringList BrBackupLines{QStringLiteral("Compactando Arquivo para Armazenamento..."),
                                QStringLiteral("Removendo Arquivos Temporários..."),
                                QStringLiteral("Copiando backup para o destino escolhido...")};

// Every user table: its row count and an order-free checksum of its rows.
std::map<QString, QString> brContents(TSqlConnection &AConnection)
{
    std::map<QString, QString> contents;
    QSqlQuery tables(AConnection.Database());
    // The catalogue pads its names, hence TRIM; a null system flag counts as 0, a user table; a
    // relation with a view definition is a view and is left out, since its rows come from other
    // tables.
    tables.exec(QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
                               "AND RDB$VIEW_BLR IS NULL"));
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    // Guards the comparison itself: if the catalogue query failed, two empty maps would compare as
    // equal and the test would prove nothing.
    EXPECT_GT(names.size(), 50);
    for (const QString &name : names) {
        QSqlQuery rows(AConnection.Database());
        // The rows are read once from first to last, so the query need not keep those already
        // passed.
        rows.setForwardOnly(true);
        EXPECT_TRUE(rows.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(name))) << name.toStdString();
        // Once per table: the driver queries the catalogue for every column of a record.
        const int columns = rows.record().count();
        quint64 sum = 0;
        int count = 0;
        while (rows.next()) {
            QByteArray row;
            for (int i = 0; i < columns; ++i) {
                const QVariant value = rows.value(i);
                // A null gets its own mark, so that it differs from an empty text, and binary
                // values go in as hex, so that no byte is lost in a text conversion.
                row += value.isNull() ? QByteArray("<null>")
                       : value.typeId() == QMetaType::QByteArray ? value.toByteArray().toHex()
                                                                  : value.toString().toUtf8();
                // The separator closes each value, so the rows ("ab", "c") and ("a", "bc") give
                // different bytes and so different digests.
                row += '\x1f';
            }
            const QByteArray digest = QCryptographicHash::hash(row, QCryptographicHash::Sha1);
            // Adds the first 8 of the digest's 20 bytes, wrapping at 64 bits. Addition gives the
            // same sum in any row order, and a duplicated row still counts twice, where an
            // exclusive-or would cancel it out.
            sum += *reinterpret_cast<const quint64 *>(digest.constData());
            ++count;
        }
        // Row count, then the sum in hex: two rows whose digest parts are 0x10 and 0x20 give
        // "2|30". The count also tells an empty table, "0|0", at a glance.
        contents[name] = QString::number(count) + QLatin1Char('|') + QString::number(sum, 16);
    }
    return contents;
}

// The first column of the first row as text. No row and a null value both come back as an empty
// string, so a caller that expects a text fails on either.
QString brScalar(TSqlConnection &AConnection, const QString &ASql)
{
    QSqlQuery query(AConnection.Database());
    EXPECT_TRUE(query.exec(ASql)) << ASql.toStdString();
    return query.next() ? query.value(0).toString() : QString();
}

// The entries of an archive with their compression methods.
QStringList brEntries(const QString &AZip)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(AZip).constData(), ZIP_RDONLY, &error);
    // A marker entry instead of an empty list, so that a file that cannot be opened as an archive
    // is told apart from an archive without entries.
    if (!zip)
        return {QStringLiteral("<not a zip>")};
    QStringList entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) {
        zip_stat_t stat;
        zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &stat);
        entries << QString::fromUtf8(stat.name) + (stat.comp_method == ZIP_CM_DEFLATE ? "|deflate" : "|other");
    }
    // Closes the archive without writing anything back, as it was opened only for reading.
    zip_discard(zip);
    return entries;
}

// An archive of the given entries (name, contents).
void brWriteZip(const QString &AZip, const std::vector<std::pair<QString, QByteArray>> &AEntries)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(AZip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    // The archive only borrows these bytes (the last argument 0 below leaves them to the caller)
    // and reads them in zip_close, so they must live until then. When the vector grows, the
    // QByteArray handles move but their heap buffers stay where they are.
    std::vector<QByteArray> keep;
    for (const auto &[name, data] : AEntries) {
        keep.push_back(data);
        zip_source_t *source = zip_source_buffer(zip, keep.back().constData(), static_cast<zip_uint64_t>(keep.back().size()), 0);
        // The call answers the index of the new entry, or -1 on failure. A fatal check leaves only
        // this helper, not the test that called it.
        ASSERT_GE(zip_file_add(zip, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8), 0);
    }
    ASSERT_EQ(zip_close(zip), 0);
}

} // namespace

// Each test works on the fixture's database at Path() and builds its threads through the helpers
// below. A thread that is started deletes itself; one that is never started belongs to the test.
class BackupRestoreTest : public KlvFixtureTest {
protected:
    // Stands for the install folder during a test; the runs put their archives into its "backup"
    // folder.
    TInstallFolderGuard Home;

    // Answers a configured thread that has not started, so a test can still change the
    // destination. Port and password stay unset, and "localhost" leads to the local service
    // manager, as the address test below shows.
    TBackupThread *NewBackup()
    {
        auto *backup = new TBackupThread;
        backup->setHost(QStringLiteral("localhost"));
        backup->setDatabase(Path());
        backup->setUser(QStringLiteral("SYSDBA"));
        return backup;
    }
    // ADatabase is the file to restore into: either a new path or the live database, depending on
    // what the test wants to prove.
    TRestoreThread *NewRestore(const QString &AArchive, const QString &ADatabase)
    {
        auto *restore = new TRestoreThread;
        restore->setHost(QStringLiteral("localhost"));
        restore->setDatabase(ADatabase);
        restore->setUser(QStringLiteral("SYSDBA"));
        restore->setBackupFile(AArchive);
        return restore;
    }
    // Names without their folder. It lists every file and not just archives, so a forgotten .fbk
    // would show up as well.
    QStringList WorkingFiles() const
    {
        return QDir(Home.FilePath(QStringLiteral("backup"))).entryList(QDir::Files | QDir::NoDotAndDotDot);
    }
    // A backup of the fixture into the working folder: the archive's path.
    QString BackupOfTheFixture()
    {
        TBackupThread *backup = NewBackup();
        QString archive;
        // Path and name are read inside the finish notice because the thread object is gone by the
        // time brRun returns. Without a finish the answer stays empty.
        std::vector<TBrNotice> notices = brRun(backup, [&](TBackupRestoreMessage AKind) {
            if (AKind == brFinish)
                archive = backup->BackupFilePath() + backup->BackupFileName();
        });
        EXPECT_EQ(brTexts(notices, brError), QStringList());
        return archive;
    }
};

TEST_F(BackupRestoreTest, ABackupIsOneDeflateEntryInOneArchiveAndRestoresToTheSameRows)
{
    // Taken before the backup starts, as the reference for the rows that come back out of the
    // archive.
    const std::map<QString, QString> source = brContents(SqlConnection());
    TBackupThread *backup = NewBackup();
    backup->setBackupFilePath(QStringLiteral("   ")); // blanks: the working folder
    QString pathAtFinish, nameAtFinish;
    const std::vector<TBrNotice> notices = brRun(backup, [&](TBackupRestoreMessage AKind) {
        if (AKind == brFinish) {
            pathAtFinish = backup->BackupFilePath();
            nameAtFinish = backup->BackupFileName();
        }
    });

    // The whole conversation in order. No copying line may appear, because a blank destination
    // means that the archive stays in the working folder.
    EXPECT_EQ(brShape(notices, BrBackupLines),
              QStringList({"start Backup Iniciado...", "log <service>", "log Compactando Arquivo para Armazenamento...",
                           "log Removendo Arquivos Temporários...", "finish Backup Finalizado com Sucesso!"}));
    EXPECT_TRUE(brTexts(notices, brLog).join('\n').contains("gbak:")) << brTexts(notices, brLog).join('\n').toStdString();
    // The engine's lines go over in batches, not one hand-over each.
    const QStringList engineNotices = brTexts(notices, brLog).filter(QStringLiteral("gbak:"));
    const qsizetype engineLines = engineNotices.join('\n').count('\n') + engineNotices.size();
    EXPECT_GT(engineLines, 100);
    // At least ten lines for each hand-over on average: with 200 lines counted, 20 notices would
    // pass and 21 would fail.
    EXPECT_LE(engineNotices.size() * 10, engineLines);

    // One archive, one Deflate entry under the bare name, no .fbk left.
    const QStringList files = WorkingFiles();
    // Fatal, because the checks that follow read files[0].
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    const QRegularExpression shape(QStringLiteral("^BACKUP_KLV_\\d{4}-\\d{2}-\\d{2}_\\d{2}-\\d{2}-\\d{2}\\.fbk\\.zip$"));
    EXPECT_TRUE(shape.match(files[0]).hasMatch()) << files[0].toStdString();
    // Drops the four characters of ".zip", so the entry must be the archive's name up to and
    // including ".fbk".
    const QString entry = files[0].chopped(4);
    EXPECT_EQ(brEntries(Home.FilePath("backup/" + files[0])), QStringList({entry + "|deflate"}));
    // By the finish notice the blanks have been replaced by the real folder with its closing
    // separator, so path and name can simply be joined.
    EXPECT_EQ(pathAtFinish, Home.Folder() + "backup/");
    EXPECT_EQ(nameAtFinish, files[0]);

    // Restored into a new file: the same rows in every table, at schema version 55.
    const QString copy = QDir(QFileInfo(Path()).path()).filePath("restaurado.fdb");
    const std::vector<TBrNotice> restoreNotices = brRun(NewRestore(Home.FilePath("backup/" + files[0]), copy));
    // A restore's finish notice carries no text, so its item is the kind and a space only.
    EXPECT_EQ(brShape(restoreNotices, {"Descompactando arquivo de backup...", "Removendo arquivos temporários..."}),
              QStringList({"start Restauração Iniciada...", "log Descompactando arquivo de backup...", "log <service>",
                           "log Removendo arquivos temporários...", "finish "}));
    // The file the restore works on before the result takes the database's name; nothing of it may
    // be left after a success.
    EXPECT_FALSE(QFile::exists(TRestoreThread::ArquivoRestauracao(copy)));
    const auto restored = OpenFirebirdFile(copy);
    EXPECT_EQ(brContents(*restored), source);
    EXPECT_EQ(brScalar(*restored, "SELECT CURRENT_VERSION FROM VERSION"), "55");
    EXPECT_EQ(brScalar(*restored, "SELECT NOME FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = 1").trimmed(), "MARIA DA SILVA");
    // Detaches from the restored file before the test's folders are cleaned up.
    restored->Close();
    // Nothing was extracted beside the archive or into the install folder.
    EXPECT_EQ(WorkingFiles(), files);
    EXPECT_EQ(QDir(Home.Folder()).entryList(QDir::Files), QStringList());
}

TEST_F(BackupRestoreTest, TheDestinationGetsACopyUnderAFreeNameAndTheWorkingFolderByAnyNameNone)
{
    QTemporaryDir destination;
    const QString folder = destination.path(); // no trailing separator
    // Occupies the wanted name before the first run, with contents that are compared at the end to
    // show that they were not overwritten.
    QFile taken(QDir(folder).filePath("copia.zip"));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.write("de outro dia");
    taken.close();

    // The cases build on one another and must keep their order: "copia.zip" exists already, so the
    // first run takes "copia_1.zip", and the second finds both and takes "copia_2.zip".
    struct {
        QString path;
        QString name;
        QString expectedPath;
        QString expectedName; // empty: the archive's own name
        bool copied;
    } const cases[] = {
        {folder, "copia.zip", folder + "/", "copia_1.zip", true},
        {folder, "copia.zip", folder + "/", "copia_2.zip", true},
        {folder + "/", "", folder + "/", "", true},
        // The working folder by another spelling is the working folder: no copy of the archive onto itself.
        {Home.Folder() + "backup/../backup/.", "", Home.Folder() + "backup/../backup/./", "", false},
    };
    for (const auto &c : cases) {
        TBackupThread *backup = NewBackup();
        backup->setBackupFilePath(c.path);
        backup->setBackupFileName(c.name);
        QString pathAtFinish, nameAtFinish;
        const std::vector<TBrNotice> notices = brRun(backup, [&](TBackupRestoreMessage AKind) {
            if (AKind == brFinish) {
                pathAtFinish = backup->BackupFilePath();
                nameAtFinish = backup->BackupFileName();
            }
        });
        SCOPED_TRACE(c.path.toStdString() + " " + c.name.toStdString());
        EXPECT_EQ(brTexts(notices, brError), QStringList());
        // The copying line is the sign that a copy was made; for the working folder under another
        // spelling it must be missing.
        EXPECT_EQ(brTexts(notices, brLog).contains("Copiando backup para o destino escolhido..."), c.copied);
        EXPECT_EQ(pathAtFinish, c.expectedPath);
        const QString archive = nameAtFinish;
        // Without a wanted name the copy keeps the generated one, which holds the time of the run,
        // so only its beginning and end can be compared.
        if (c.expectedName.isEmpty())
            EXPECT_TRUE(archive.startsWith("BACKUP_KLV_") && archive.endsWith(".fbk.zip")) << archive.toStdString();
        else
            EXPECT_EQ(archive, c.expectedName);
        EXPECT_EQ(brEntries(pathAtFinish + archive).size(), 1);
        // An archive is named after the second its run started in: the next run starts in a later one.
        const qint64 ended = QDateTime::currentSecsSinceEpoch();
        ASSERT_TRUE(QTest::qWaitFor([ended] { return QDateTime::currentSecsSinceEpoch() > ended; }, 5000));
    }
    QFile old(QDir(folder).filePath("copia.zip"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "de outro dia");
    // One archive for each of the four runs: the destination receives a copy, and the archive in
    // the working folder stays.
    EXPECT_EQ(WorkingFiles().size(), 4);
}

TEST_F(BackupRestoreTest, AHandlerThatRaisesEndsTheBackupAsAnErrorOfItsRun)
{
    TBackupThread *backup = NewBackup();
    std::vector<TBrNotice> notices;
    // Set up by hand instead of through brRun, because here the handler itself has to throw in the
    // middle of the run, at the line that announces the packing.
    backup->setNotifyProc([&notices](TBackupRestoreMessage AKind, const QString &AText) {
        notices.push_back({AKind, AText});
        if (AText == QStringLiteral("Compactando Arquivo para Armazenamento..."))
            throw Tarvik::EBusinessException(QStringLiteral("Tela fechada."));
    });
    const QPointer<QThread> thread(backup);
    QEventLoop loop;
    QObject::connect(backup, &QObject::destroyed, &loop, &QEventLoop::quit);
    backup->start();
    loop.exec();
    EXPECT_TRUE(thread.isNull());
    // The exception's message comes out as the run's single error notice, and no finish follows
    // it.
    EXPECT_EQ(brTexts(notices, brError), QStringList({"Tela fechada."}));
    EXPECT_EQ(brTexts(notices, brFinish), QStringList());
    EXPECT_EQ(notices.back().Kind, brError);
    // The service's .fbk stays, as a run that fails before packing leaves it.
    EXPECT_EQ(WorkingFiles().size(), 1);
}

TEST_F(BackupRestoreTest, TheServerAddressIsTheHostAloneOrHostAndPort)
{
    struct {
        const char *host;
        int port;
        const char *address;
        const char *manager;
    } const cases[] = {
        {"localhost", 3055, "localhost/3055", "service_mgr"},
        {"localhost", 0, "localhost", "service_mgr"},
        {"127.0.0.1", -1, "127.0.0.1", "service_mgr"},
        {"", 0, "", "service_mgr"},
        {"srv-db", 3050, "srv-db/3050", "srv-db/3050:service_mgr"},
        {"srv-db", 0, "srv-db", "srv-db:service_mgr"},
        {"LOCALHOST", 3051, "LOCALHOST/3051", "LOCALHOST/3051:service_mgr"},
    };
    for (const auto &c : cases) {
        TBackupThread *backup = NewBackup();
        backup->setHost(c.host);
        backup->setPort(c.port);
        EXPECT_EQ(backup->ServerAddress(), c.address);
        EXPECT_EQ(TFirebirdServices::ServiceManager(c.host, c.port), c.manager) << c.host;
        delete backup; // never started
    }
}

TEST_F(BackupRestoreTest, AMissingArchiveSendsOnlyItsError)
{
    const std::vector<TBrNotice> notices = brRun(NewRestore(Home.FilePath("nao-existe.fbk.zip"), Path()));
    // Exactly one notice: the archive is looked for before the start is announced, so not even a
    // start notice goes out.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].Kind, brError);
    EXPECT_EQ(notices[0].Text, "Arquivo de backup não localizado.");
}

TEST_F(BackupRestoreTest, ARestoreTakesOnlyOneBackupEntryAndExtractsItByItsBaseName)
{
    QTemporaryDir work;
    // The target lies one level below the work folder, so that an entry which climbed out with
    // ".." would appear beside it.
    const QString target = QDir(work.path()).filePath("alvo");
    QDir().mkpath(target);
    const QByteArray data("conteudo");
    struct {
        const char *caso;
        std::vector<std::pair<QString, QByteArray>> entries;
        const char *extracted; // empty: refused
    } const cases[] = {
        {"one entry", {{"BACKUP_KLV_2025-03-28_14-05-09.fbk", data}}, "BACKUP_KLV_2025-03-28_14-05-09.fbk"},
        {"any case", {{"backup_klv_velho.FBK", data}}, "backup_klv_velho.FBK"},
        {"climbing out", {{"../../BACKUP_KLV_fora.fbk", data}}, "BACKUP_KLV_fora.fbk"},
        {"in a folder", {{"pasta/BACKUP_KLV_x.fbk", data}}, "BACKUP_KLV_x.fbk"},
        {"two entries", {{"BACKUP_KLV_a.fbk", data}, {"leiame.txt", data}}, ""},
        {"another name", {{"dados.fbk", data}}, ""},
        {"another kind", {{"BACKUP_KLV_a.zip", data}}, ""},
        {"empty", {}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caso);
        const QString archive = QDir(work.path()).filePath("a.zip");
        brWriteZip(archive, c.entries);
        // An expected name means that the entry must be unpacked, under its last path part only:
        // "pasta/BACKUP_KLV_x.fbk" becomes "BACKUP_KLV_x.fbk" directly in the target.
        if (*c.extracted) {
            const QString file = TRestoreThread::Descompactar(archive, target);
            EXPECT_EQ(file, QDir(target).filePath(c.extracted));
            QFile extracted(file);
            ASSERT_TRUE(extracted.open(QIODevice::ReadOnly));
            EXPECT_EQ(extracted.readAll(), data);
            // Removed so that the check for an empty target below holds for accepted cases too,
            // and the next case starts clean.
            extracted.remove();
        } else {
            try {
                TRestoreThread::Descompactar(archive, target);
                // Reached only when the call did not throw, that is, when an archive that should
                // be refused was accepted.
                ADD_FAILURE() << "accepted";
            } catch (const Tarvik::Exception &e) {
                EXPECT_EQ(e.Message(), "O arquivo \"a.zip\" não é um backup do sistema: deve conter um único arquivo "
                                       "BACKUP_KLV_….fbk.");
            }
        }
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QStringList outside = QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        outside.removeAll("a.zip"); // an archive of no entries is never written
        EXPECT_EQ(outside, QStringList({"alvo"}));
        // Every case uses the same file name, so the archive is taken away before the next one is
        // written.
        QFile::remove(archive);
    }
    // Not a zip at all.
    QFile text(QDir(work.path()).filePath("b.zip"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("nada");
    text.close();
    EXPECT_THROW(TRestoreThread::Descompactar(text.fileName(), target), Tarvik::Exception);
}

TEST_F(BackupRestoreTest, AFailedRestoreLeavesTheDatabaseAsItWasAndOneErrorIsSent)
{
    const QString archive = BackupOfTheFixture();
    ASSERT_FALSE(archive.isEmpty());
    // Makes the live rows differ from the backup's. A restore that wrongly went through would
    // bring the old name back and be noticed.
    SqlConnection().Database().exec(QStringLiteral("UPDATE TB_CONTRIBUINTE SET NOME = 'DEPOIS DO BACKUP' WHERE ID_CONTRIBUINTE = 1"));
    const std::map<QString, QString> before = brContents(SqlConnection());

    // A truncated backup file: the service fails; the live file is untouched.
    QTemporaryDir work;
    QFile full(archive);
    QByteArray fbk;
    {
        const QString extracted = TRestoreThread::Descompactar(archive, work.path());
        QFile file(extracted);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        fbk = file.readAll();
    }
    const QString truncated = QDir(work.path()).filePath("truncado.zip");
    // Only the first half of the backup, under a valid entry name: the archive passes the check of
    // its contents, and the failure comes from the service while it restores.
    brWriteZip(truncated, {{"BACKUP_KLV_truncado.fbk", fbk.left(fbk.size() / 2)}});
    // No attachment of the test may be open here, or the restore would be refused for that reason
    // and the truncated file never tried.
    SqlConnection().Close();
    std::vector<TBrNotice> notices = brRun(NewRestore(truncated, Path()));
    EXPECT_EQ(brTexts(notices, brError).size(), 1) << brTexts(notices, brError).join('\n').toStdString();
    EXPECT_EQ(brTexts(notices, brFinish), QStringList());
    EXPECT_FALSE(QFile::exists(TRestoreThread::ArquivoRestauracao(Path())));
    SqlConnection().Open();
    EXPECT_EQ(brContents(SqlConnection()), before);

    // A good archive while the database is still attached: refused, nothing changes.
    notices = brRun(NewRestore(archive, Path()));
    EXPECT_EQ(brTexts(notices, brError).size(), 1);
    EXPECT_EQ(brTexts(notices, brFinish), QStringList());
    EXPECT_EQ(brContents(SqlConnection()), before);
    EXPECT_FALSE(QFile::exists(TRestoreThread::ArquivoRestauracao(Path())));

    // Every attachment closed: the backup's rows come back.
    SqlConnection().Close();
    notices = brRun(NewRestore(archive, Path()));
    EXPECT_EQ(brTexts(notices, brError), QStringList());
    EXPECT_EQ(brTexts(notices, brFinish), QStringList({""}));
    SqlConnection().Open();
    EXPECT_EQ(brScalar(SqlConnection(), "SELECT NOME FROM TB_CONTRIBUINTE WHERE ID_CONTRIBUINTE = 1").trimmed(), "MARIA DA SILVA");
    // Only the database is left in its folder: neither the working file of the restore nor a
    // set-aside copy of the old database remains.
    EXPECT_EQ(QDir(QFileInfo(Path()).path()).entryList(QDir::Files), QStringList({"klv.fdb"}));
}

TEST_F(BackupRestoreTest, ABackupAndARestoreThroughTheLoopbackServer)
{
    // A fresh identifier for each run keeps the files of different runs apart in the server's data
    // folder.
    const QString name = QUuid::createUuid().toString(QUuid::Id128);
    const QString live = TTestFirebirdServer::DataFolder() + name + ".fdb";
    const QString copy = TTestFirebirdServer::DataFolder() + name + "-restaurado.fdb";
    // The fixture's connection is closed before the file is copied, so that no open attachment is
    // writing to it meanwhile.
    SqlConnection().Close();
    ASSERT_TRUE(QFile::copy(Path(), live));
    // Gives either kind of thread the server's address and login. It answers the base type, so the
    // callers cast back to the type they have just created.
    const auto serverThread = [](TBackupRestoreThread *AThread, const QString &ADatabase) {
        AThread->setHost(TTestFirebirdServer::Host());
        AThread->setPort(TTestFirebirdServer::Port());
        AThread->setUser(TTestFirebirdServer::User());
        AThread->setPassword(TTestFirebirdServer::Password());
        AThread->setDatabase(ADatabase);
        return AThread;
    };
    auto *backup = static_cast<TBackupThread *>(serverThread(new TBackupThread, live));
    QString archive;
    std::vector<TBrNotice> notices = brRun(backup, [&](TBackupRestoreMessage AKind) {
        if (AKind == brFinish)
            archive = backup->BackupFilePath() + backup->BackupFileName();
    });
    EXPECT_EQ(brTexts(notices, brError), QStringList());
    // The password was handed to the run, but it must not turn up in any notice, the engine's own
    // lines included.
    for (const TBrNotice &notice : notices)
        EXPECT_FALSE(notice.Text.contains(TTestFirebirdServer::Password())) << notice.Text.toStdString();
    ASSERT_FALSE(archive.isEmpty());

    auto *restore = static_cast<TRestoreThread *>(serverThread(new TRestoreThread, copy));
    restore->setBackupFile(archive);
    notices = brRun(restore);
    EXPECT_EQ(brTexts(notices, brError), QStringList());
    EXPECT_EQ(brTexts(notices, brFinish), QStringList({""}));

    // Opens a database through the server and not as a local file, with the same host, port and
    // password as the runs.
    const auto server = [](const QString &ADatabase) {
        auto connection = FirebirdFileConnection(ADatabase);
        connection->SetParam(QStringLiteral("Server"), TTestFirebirdServer::Host());
        connection->SetParam(QStringLiteral("Port"), QString::number(TTestFirebirdServer::Port()));
        connection->SetParam(QStringLiteral("Password"), TTestFirebirdServer::Password());
        connection->Open();
        return connection;
    };
    auto source = server(live);
    auto restored = server(copy);
    EXPECT_EQ(brContents(*restored), brContents(*source));
    EXPECT_EQ(brScalar(*restored, "SELECT CURRENT_VERSION FROM VERSION"), "55");
    // Both connections are closed before the files are removed, so that the server no longer holds
    // them.
    source->Close();
    restored->Close();
    QFile::remove(live);
    QFile::remove(copy);
}
