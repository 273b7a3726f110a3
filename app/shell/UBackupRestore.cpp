/*
 * Runs a database backup or restore on a worker thread and reports its progress through one
 * handler. A backup goes from the service's .fbk file to a zip in the working folder and, if
 * another destination was chosen, to a copy there. A restore unpacks the zip into a temporary
 * folder, then either has the server replace its database or builds a new file beside the local
 * one and swaps it in by renaming. Helpers signal failure by raising; both runs turn that into a
 * single closing brError notice.
 */
#include "UBackupRestore.h"

#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Firebird.Services.h"
#include "Tarvik.Utils.Helpers.h"

#include <zip.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include <unistd.h>

using namespace Tarvik;

namespace {

const QString MsgArquivoNaoLocalizado = QStringLiteral("Arquivo de backup não localizado.");
const QString MsgArquivoInvalido =
    QStringLiteral("O arquivo \"%1\" não é um backup do sistema: deve conter um único arquivo BACKUP_KLV_….fbk.");

QString erroZip(zip_t *AArquivo)
{
    return QString::fromLocal8Bit(zip_strerror(AArquivo));
}

// Discarding frees the handle without writing anything, so an exception between zip_open and
// zip_close leaves no half-built archive behind. A successful write must therefore call zip_close
// itself and release the pointer.
struct TZipFechar {
    void operator()(zip_t *AArquivo) const { zip_discard(AArquivo); }
};
struct TZipArquivoFechar {
    void operator()(zip_file_t *AArquivo) const { zip_fclose(AArquivo); }
};

} // namespace

// ---- common part ----

TBackupRestoreThread::TBackupRestoreThread()
{
    // The object frees itself, so it must be created with new and never owned by a smart pointer
    // or the stack.
    connect(this, &QThread::finished, this, &QObject::deleteLater);
}

QString TBackupRestoreThread::ServerAddress() const { return TFirebirdServices::ServerAddress(FHost, FPort); }

TFirebirdDatabaseSpec TBackupRestoreThread::DatabaseSpec() const
{
    TFirebirdDatabaseSpec spec;
    spec.Host = FHost;
    spec.Port = FPort;
    spec.Database = FDatabase;
    spec.User = FUser;
    spec.Password = FPassword;
    return spec;
}

void TBackupRestoreThread::Notify(TBackupRestoreMessage AKind, const QString &AText, bool AHandlerErrorsEndRun)
{
    // gettid answers for the calling thread, so the first notice has to come from inside run. The
    // id is stored before the handler test, which makes it known even when no handler is set.
    if (FThreadID.load() == 0)
        FThreadID = static_cast<qint64>(::gettid());
    if (!FNotifyProc)
        return;
    QString erro;
    bool falhou = false;
    // An exception must not travel through Qt's event delivery, so it is caught on the main thread
    // and carried back in the two locals. Capturing them by reference works only because the
    // caller blocks until this has run.
    const auto entregar = [&] {
        try {
            FNotifyProc(AKind, AText);
        } catch (const std::exception &e) {
            falhou = true;
            erro = ExceptionMessage(e);
        } catch (...) {
            falhou = true;
            erro = QStringLiteral("Erro desconhecido ao tratar o aviso do backup.");
        }
    };
    QCoreApplication *aplicacao = QCoreApplication::instance();
    // A blocking queued call to one's own thread would deadlock, hence the direct call when
    // already on the main thread.
    if (!aplicacao || QThread::currentThread() == aplicacao->thread())
        entregar();
    else
        QMetaObject::invokeMethod(aplicacao, entregar, Qt::BlockingQueuedConnection);
    // Raised again on the worker's side; only the text survives, not the handler's original
    // exception type.
    if (falhou && AHandlerErrorsEndRun)
        throw ETarvikCoreException(erro);
}

void TBackupRestoreThread::NotifyWithoutWaiting(TBackupRestoreMessage AKind, const QString &AText)
{
    if (FThreadID.load() == 0)
        FThreadID = static_cast<qint64>(::gettid());
    if (!FNotifyProc)
        return;
    // Everything is captured by value, the handler included, because this may run after the
    // function has returned and its locals are gone.
    const auto entregar = [AProc = FNotifyProc, AKind, AText] {
        try {
            AProc(AKind, AText);
        } catch (...) {
            // A progress line's handler never ends the run.
        }
    };
    // Both notice functions post to the same receiver, and Qt delivers such events in posting
    // order; that is what keeps log lines ahead of a later brFinish or brError.
    QCoreApplication *aplicacao = QCoreApplication::instance();
    if (!aplicacao || QThread::currentThread() == aplicacao->thread())
        entregar();
    else
        QMetaObject::invokeMethod(aplicacao, entregar, Qt::QueuedConnection);
}

void TBackupRestoreThread::WithBatchedLines(const std::function<void(const std::function<void(const QString &)> &)> &ARun)
{
    QStringList lote;
    QElapsedTimer desde;
    desde.start();
    const auto entregar = [&] {
        if (lote.isEmpty())
            return;
        const QString texto = lote.join(QLatin1Char('\n'));
        lote.clear();
        desde.restart();
        NotifyWithoutWaiting(brLog, texto);
    };
    try {
        ARun([&](const QString &ALinha) {
            lote << ALinha;
            if (desde.elapsed() >= LogBatchMs)
                entregar();
        });
    } catch (...) {
        // The lines gathered so far go out before the error travels on, so the handler sees the
        // engine's last output ahead of brError.
        entregar();
        throw;
    }
    entregar();
}

// ---- backup ----

TBackupThread::TBackupThread() = default;

QString TBackupThread::PastaTrabalho() { return TUtilsHelper::InstallFolder() + QStringLiteral("backup/"); }

QString TBackupThread::NomeBackup(const QDateTime &AMomento)
{
    // 5 March 2024 at 14:07:09 gives BACKUP_KLV_2024-03-05_14-07-09.fbk. Prefix and ending must
    // keep matching EntradaValida, or a restore would refuse the archives made here.
    return QStringLiteral("BACKUP_KLV_") + AMomento.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")) +
           QStringLiteral(".fbk");
}

void TBackupThread::Compactar(const QString &AArquivo, const QString &AArquivoZip)
{
    int codigo = 0;
    std::unique_ptr<zip_t, TZipFechar> zip(
        zip_open(QFile::encodeName(AArquivoZip).constData(), ZIP_CREATE | ZIP_TRUNCATE, &codigo));
    // With no handle there is no archive to ask for its error, so the text is built from the code
    // zip_open stored.
    if (!zip) {
        zip_error_t erro;
        zip_error_init_with_code(&erro, codigo);
        const QString texto = QString::fromLocal8Bit(zip_error_strerror(&erro));
        zip_error_fini(&erro);
        throw ETarvikCoreException(QStringLiteral("Não foi possível criar o arquivo \"%1\": %2").arg(AArquivoZip, texto));
    }
    // Offset 0 and length -1 take the whole file. libzip reads it only during zip_close, so the
    // source file must stay in place until then.
    zip_source_t *fonte = zip_source_file(zip.get(), QFile::encodeName(AArquivo).constData(), 0, -1);
    if (!fonte)
        throw ETarvikCoreException(
            QStringLiteral("Não foi possível ler o arquivo \"%1\": %2").arg(AArquivo, erroZip(zip.get())));
    const QByteArray entrada = QFileInfo(AArquivo).fileName().toUtf8();
    const zip_int64_t indice = zip_file_add(zip.get(), entrada.constData(), fonte, ZIP_FL_ENC_UTF_8);
    // The archive takes over the source only when the add succeeds; after a failure it still
    // belongs to this function and is freed here.
    if (indice < 0) {
        zip_source_free(fonte);
        throw ETarvikCoreException(
            QStringLiteral("Não foi possível compactar o arquivo \"%1\": %2").arg(AArquivo, erroZip(zip.get())));
    }
    // Level 0 means the default Deflate level, not "uncompressed". The reading, compressing and
    // writing happen in zip_close; if that fails the handle stays valid, so its error can be read
    // and the deleter then discards it.
    if (zip_set_file_compression(zip.get(), static_cast<zip_uint64_t>(indice), ZIP_CM_DEFLATE, 0) < 0 ||
        zip_close(zip.get()) < 0)
        throw ETarvikCoreException(
            QStringLiteral("Não foi possível compactar o arquivo \"%1\": %2").arg(AArquivo, erroZip(zip.get())));
    zip.release(); // closed
}

bool TBackupThread::MesmaPasta(const QString &APasta1, const QString &APasta2)
{
    const auto canonica = [](const QString &APasta) {
        const QFileInfo info(APasta);
        // canonicalFilePath is empty for a path that does not exist, hence the cleaned absolute
        // path as fallback. Resolving links makes a link to the working folder count as that
        // folder, which spares a second copy of the archive.
        const QString caminho = info.exists() ? info.canonicalFilePath() : QDir::cleanPath(info.absoluteFilePath());
        return TUtilsHelper::WithTrailingSlash(caminho);
    };
    return canonica(APasta1) == canonica(APasta2);
}

QString TBackupThread::NomeLivre(const QString &APasta, const QString &ANome)
{
    const QDir pasta(APasta);
    if (!QFileInfo::exists(pasta.filePath(ANome)))
        return ANome;
    const QFileInfo nome(ANome);
    // The name is split at its first dot so that a double ending stays whole: a taken
    // "copia.fbk.zip" becomes "copia_1.fbk.zip", then "copia_2.fbk.zip". A name without a dot gets
    // the number alone.
    const QString base = nome.baseName();
    const QString extensoes = nome.completeSuffix().isEmpty() ? QString() : QLatin1Char('.') + nome.completeSuffix();
    for (int n = 1;; ++n) {
        const QString candidato = base + QLatin1Char('_') + QString::number(n) + extensoes;
        if (!QFileInfo::exists(pasta.filePath(candidato)))
            return candidato;
    }
}

void TBackupThread::run()
{
    try {
        // Passing true lets a raising handler stop the backup at any of these notices, brFinish
        // included; control then goes to the catch below and brError follows.
        Notify(brStart, QStringLiteral("Backup Iniciado..."), true);
        const QString pasta = PastaTrabalho();
        if (!QDir().mkpath(pasta))
            throw ETarvikCoreException(QStringLiteral("Não foi possível criar a pasta \"%1\".").arg(pasta));
        const QString nomeFbk = NomeBackup(QDateTime::currentDateTime());
        const QString arquivoFbk = pasta + nomeFbk;
        WithBatchedLines([&](const auto &ALinha) { TFirebirdServices::Backup(DatabaseSpec(), arquivoFbk, ALinha); });

        Notify(brLog, QStringLiteral("Compactando Arquivo para Armazenamento..."), true);
        const QString nomeZip = nomeFbk + QStringLiteral(".zip");
        Compactar(arquivoFbk, pasta + nomeZip);
        Notify(brLog, QStringLiteral("Removendo Arquivos Temporários..."), true);
        // Only after Compactar has returned is the archive fully written and the .fbk no longer
        // needed. The result is not checked: a file that stays behind does not fail the backup.
        QFile::remove(arquivoFbk);

        // From here on both fields hold results instead of requests, and they are final before
        // brFinish so its handler can read them. The trailing slash lets folder and name simply be
        // joined: "/mnt/copia" becomes "/mnt/copia/".
        FBackupFilePath = FBackupFilePath.trimmed().isEmpty() ? pasta : TUtilsHelper::WithTrailingSlash(FBackupFilePath);
        if (MesmaPasta(FBackupFilePath, pasta)) {
            // The archive already lies there under its own name.
            FBackupFileName = nomeZip;
        } else {
            if (FBackupFileName.isEmpty())
                FBackupFileName = nomeZip;
            Notify(brLog, QStringLiteral("Copiando backup para o destino escolhido..."), true);
            // A name already taken there gets a number rather than failing the run.
            FBackupFileName = NomeLivre(FBackupFilePath, FBackupFileName);
            // QFile::copy refuses to overwrite, so a file that appears under the chosen name after
            // NomeLivre's test makes the run fail rather than being replaced.
            QFile arquivo(pasta + nomeZip);
            if (!arquivo.copy(FBackupFilePath + FBackupFileName))
                throw ETarvikCoreException(QStringLiteral("Não foi possível copiar o backup para \"%1\": %2")
                                               .arg(FBackupFilePath + FBackupFileName, arquivo.errorString()));
        }
        Notify(brFinish, QStringLiteral("Backup Finalizado com Sucesso!"), true);
    } catch (const std::exception &e) {
        // False here, because an exception raised inside the catch would leave run, and nothing
        // above it would handle it.
        Notify(brError, ExceptionMessage(e), false);
    }
}

// ---- restore ----

TRestoreThread::TRestoreThread() = default;

bool TRestoreThread::EntradaValida(const QString &AEntrada)
{
    // Only the part after the last slash is tested, so "pasta/BACKUP_KLV_1.fbk" passes, while a
    // folder entry ending in a slash has an empty base and fails. The minimum of 13 is the
    // prefix's 10 characters plus the ending's 3.
    const QString base = AEntrada.section(QLatin1Char('/'), -1);
    return base.size() >= 13 && base.startsWith(QLatin1String("backup_klv"), Qt::CaseInsensitive) &&
           base.endsWith(QLatin1String("fbk"), Qt::CaseInsensitive);
}

// Lying in the same folder as the database keeps both on one file system, so the final swap is a
// rename and not a long copy.
QString TRestoreThread::ArquivoRestauracao(const QString &ADatabase) { return ADatabase + QStringLiteral(".restauracao"); }

namespace {
// The archive opened for reading and its one valid entry's name; a null archive when it is none.
std::unique_ptr<zip_t, TZipFechar> abrirBackup(const QString &AArquivoZip, QString &AEntrada)
{
    int codigo = 0;
    std::unique_ptr<zip_t, TZipFechar> zip(zip_open(QFile::encodeName(AArquivoZip).constData(), ZIP_RDONLY, &codigo));
    // Folder entries count too: a zip with a folder entry and the .fbk has two entries and is
    // refused.
    if (!zip || zip_get_num_entries(zip.get(), 0) != 1)
        return nullptr;
    const char *nome = zip_get_name(zip.get(), 0, ZIP_FL_ENC_GUESS);
    // A missing name becomes an empty one, which EntradaValida rejects. AEntrada may be filled
    // even when null is returned, so callers use it only with an archive in hand.
    AEntrada = nome ? QString::fromUtf8(nome) : QString();
    if (!TRestoreThread::EntradaValida(AEntrada))
        return nullptr;
    return zip;
}
} // namespace

bool TRestoreThread::ArquivoValido(const QString &AArquivoZip)
{
    QString entrada;
    return abrirBackup(AArquivoZip, entrada) != nullptr;
}

QString TRestoreThread::Descompactar(const QString &AArquivoZip, const QString &APasta)
{
    QString entrada;
    const std::unique_ptr<zip_t, TZipFechar> zip = abrirBackup(AArquivoZip, entrada);
    if (!zip)
        throw ETarvikCoreException(MsgArquivoInvalido.arg(QFileInfo(AArquivoZip).fileName()));
    // The entry's folder part (and any "../") goes: the file lands in APasta by its base name.
    const QString destino = QDir(APasta).filePath(entrada.section(QLatin1Char('/'), -1));
    // Declared after the archive and therefore destroyed before it, so the entry is closed while
    // its archive is still open.
    std::unique_ptr<zip_file_t, TZipArquivoFechar> origem(zip_fopen_index(zip.get(), 0, 0));
    if (!origem)
        throw ETarvikCoreException(QStringLiteral("Não foi possível descompactar o arquivo \"%1\": %2")
                                       .arg(AArquivoZip, erroZip(zip.get())));
    QFile saida(destino);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw ETarvikCoreException(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(destino, saida.errorString()));
    QByteArray bloco(1 << 20, Qt::Uninitialized);
    for (;;) {
        // A positive result is the number of bytes read, at most 1 MiB per pass; 0 is the end of
        // the entry and a negative value an error in the compressed data.
        const zip_int64_t lidos = zip_fread(origem.get(), bloco.data(), static_cast<zip_uint64_t>(bloco.size()));
        if (lidos < 0)
            throw ETarvikCoreException(QStringLiteral("O arquivo \"%1\" está corrompido: %2")
                                           .arg(AArquivoZip, QString::fromLocal8Bit(zip_file_strerror(origem.get()))));
        if (lidos == 0)
            break;
        if (saida.write(bloco.constData(), lidos) != lidos)
            throw ETarvikCoreException(
                QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(destino, saida.errorString()));
    }
    // Forces buffered bytes out while a failure can still be raised; the close in the destructor
    // could not report it.
    if (!saida.flush())
        throw ETarvikCoreException(
            QStringLiteral("Não foi possível gravar o arquivo \"%1\": %2").arg(destino, saida.errorString()));
    return destino;
}

void TRestoreThread::restaurar(const QString &AArquivoFbk)
{
    const TFirebirdDatabaseSpec atual = DatabaseSpec();
    if (!TSqlConnection::IsLocalHost(atual.Host)) {
        // The server's file is out of reach here: its own service replaces it.
        WithBatchedLines([&](const auto &ALinha) { TFirebirdServices::Restore(AArquivoFbk, atual, true, ALinha); });
        return;
    }
    TFirebirdDatabaseSpec nova = atual;
    nova.Database = ArquivoRestauracao(atual.Database);
    QFile::remove(nova.Database); // a leftover of a run cut short
    // The live file is untouched while the service works, so any failure here costs only the new
    // file.
    try {
        WithBatchedLines([&](const auto &ALinha) { TFirebirdServices::Restore(AArquivoFbk, nova, false, ALinha); });
    } catch (...) {
        QFile::remove(nova.Database);
        throw;
    }
    // With no live file there is nothing to check or keep, and the new one just takes its name.
    if (!QFileInfo::exists(atual.Database)) {
        if (!QFile::rename(nova.Database, atual.Database)) {
            QFile::remove(nova.Database);
            throw ETarvikCoreException(
                QStringLiteral("Não foi possível gravar o banco de dados \"%1\".").arg(atual.Database));
        }
        return;
    }
    // Swapped in only with no attachment left on the live file; the old one goes only afterwards.
    try {
        // A count that itself fails is treated like a database in use: the new file goes and the
        // live one stays.
        if (TFirebirdServices::OtherAttachments(atual) > 0)
            throw ETarvikCoreException(QStringLiteral("O banco de dados \"%1\" ainda está em uso; feche todas as conexões "
                                                      "antes de restaurar. Ele continua como estava.")
                                           .arg(atual.Database));
    } catch (...) {
        QFile::remove(nova.Database);
        throw;
    }
    // QFile::rename does not overwrite, which dictates the order. For "base.fdb": clear any old
    // "base.fdb.anterior", move the live file to that name, move "base.fdb.restauracao" to
    // "base.fdb", then delete the ".anterior".
    const QString anterior = atual.Database + QStringLiteral(".anterior");
    QFile::remove(anterior);
    const bool guardado = QFile::rename(atual.Database, anterior);
    if (guardado && QFile::rename(nova.Database, atual.Database)) {
        QFile::remove(anterior);
        return;
    }
    // Reached when one of the two renames failed; the old file is moved back only if it had been
    // moved away.
    if (guardado)
        QFile::rename(anterior, atual.Database);
    QFile::remove(nova.Database);
    throw ETarvikCoreException(
        QStringLiteral("Não foi possível substituir o banco de dados \"%1\"; ele continua como estava.").arg(atual.Database));
}

void TRestoreThread::run()
{
    // A folder counts as not found too. This exit sends brError with no brStart before it, so a
    // handler cannot rely on the pair.
    if (!QFileInfo(FBackupFile).isFile()) {
        Notify(brError, MsgArquivoNaoLocalizado, false);
        return;
    }
    try {
        // Unlike in the backup, no notice here lets a handler's error interrupt the run.
        Notify(brStart, QStringLiteral("Restauração Iniciada..."), false);
        Notify(brLog, QStringLiteral("Descompactando arquivo de backup..."), false);
        // Deletes the folder and its contents when the block is left, by an exception too; in that
        // case it happens before brError is sent.
        QTemporaryDir temporaria;
        if (!temporaria.isValid())
            throw ETarvikCoreException(
                QStringLiteral("Não foi possível criar uma pasta temporária: %1").arg(temporaria.errorString()));
        const QString arquivoFbk = Descompactar(FBackupFile, temporaria.path());
        restaurar(arquivoFbk);
        Notify(brLog, QStringLiteral("Removendo arquivos temporários..."), false);
        QFile::remove(arquivoFbk);
        Notify(brFinish, QString(), false);
    } catch (const std::exception &e) {
        Notify(brError, ExceptionMessage(e), false);
    }
}
