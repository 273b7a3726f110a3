/*
 * Filters, formats and writes log events to standard error, a list or a file. Send in the base
 * class applies the level filter and calls the subclass's DoSend, which gets its text from
 * FormatLogLine. The level set is atomic, so it can change while other threads log; the list and
 * the file each have a mutex.
 */
#include "Tarvik.Logging.Appenders.h"

#include <QFileInfo>

#include <algorithm>

#include <QRegularExpression>

#include <cstdio>

namespace Tarvik {

// ---- TTkLogAppenderBase ----

TTkLogAppenderBase::TTkLogAppenderBase() : FLevels(TLogLevels::All()) {}

void TTkLogAppenderBase::Send(const TLogEvent &event)
{
    if (FLevels.load().Contains(event.Level))
        DoSend(event);
}

void TTkLogAppenderBase::SetLevels(TLogLevels Value)
{
    FLevels.store(Value);
}

QString TTkLogAppenderBase::FormatLogLine(const TLogEvent &event) const
{
    QString line = event.TimeStamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(' ')
                   + LogLevelLabel(event.Level) + QLatin1Char(' ') + FormatLogMessage(event);
    if (event.EventType == TLogEventType::Value)
        line += event.Msg + FSerializer.Serialize(event);
    return line;
}

// ---- TDebugLogAppender ----

bool TDebugLogAppender::DebuggerPresent()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression tracer(QStringLiteral("^TracerPid:\\s*(\\d+)"),
                                           QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = tracer.match(QString::fromLatin1(status.readAll()));
    // The kernel reports TracerPid 0 when no process traces this one.
    return match.hasMatch() && match.captured(1).toLongLong() != 0;
}

void TDebugLogAppender::DoSend(const TLogEvent &event)
{
    if (!DebuggerPresent())
        return;
    const QByteArray line = FormatLogLine(event).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
}

// ---- TMemoLogAppender ----

TMemoLogAppender::TMemoLogAppender(QStringList *ALines, int ARowLimit) : FLines(ALines), FRowLimit(ARowLimit)
{
    SetLevels({TLogLevel::Info, TLogLevel::Warn, TLogLevel::Error, TLogLevel::Fatal});
}

QStringList TMemoLogAppender::Lines() const
{
    std::lock_guard lock(FMutex);
    return *FLines;
}

void TMemoLogAppender::DoSend(const TLogEvent &event)
{
    const QString line = FormatLogLine(event);
    std::lock_guard lock(FMutex);
    FLines->append(line);
    // With a limit of 100, the 101st line pushes out the first; one removal is enough because each
    // call adds one line.
    if (FRowLimit > 0 && FLines->size() > FRowLimit)
        FLines->removeFirst();
}

// ---- TTkFileLogAppender ----

TTkFileLogAppender::TTkFileLogAppender(const QString &AFileName, qint64 AMaxBytes, int AKeptFiles)
    : FFile(AFileName), FMaxBytes(AMaxBytes), FKeptFiles(std::max(0, AKeptFiles))
{
}

void TTkFileLogAppender::Rotate()
{
    FFile.close();
    const QString name = FFile.fileName();
    auto numbered = [&](int n) { return name + QLatin1Char('.') + QString::number(n); };
    QFile::remove(numbered(FKeptFiles));
    // Runs from the highest number down, because QFile::rename does not overwrite an existing
    // file. With three kept files, .3 is deleted, .2 becomes .3, .1 becomes .2 and the current
    // file becomes .1.
    for (int n = FKeptFiles - 1; n >= 1; --n)
        QFile::rename(numbered(n), numbered(n + 1));
    if (FKeptFiles > 0)
        QFile::rename(name, numbered(1));
    else
        QFile::remove(name);
}

QByteArray TTkFileLogAppender::FormatFileLine(const TLogEvent &event) const
{
    return FormatLogLine(event).toUtf8();
}

void TTkFileLogAppender::DoSend(const TLogEvent &event)
{
    const QByteArray line = FormatFileLine(event) + '\n';
    std::lock_guard lock(FMutex);
    if (FMaxBytes > 0) {
        // Opened to append, the file's position is its size, known without asking the system.
        const qint64 size = FFile.isOpen() ? FFile.pos() : QFileInfo(FFile.fileName()).size();
        // With a limit of 1000, a file of 950 bytes still takes 50 more but rotates before 60. An
        // empty file is exempt, so an oversized line is written whole.
        if (size > 0 && size + line.size() > FMaxBytes)
            Rotate();
    }
    // Also reopens the file after Rotate, which leaves it closed.
    if (!FFile.isOpen() && !FFile.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Exception(QStringLiteral("Não foi possível abrir o arquivo de log \"%1\": %2")
                            .arg(FFile.fileName(), FFile.errorString()));
    FFile.write(line);
    // A deferred flush runs after FMutex is released and so locks it itself; the direct flush
    // below uses the lock already held.
    if (!TLogDeliveryBatch::DeferFlush(this, [this] {
            std::lock_guard flushing(FMutex);
            FFile.flush();
        }))
        FFile.flush();
}

} // namespace Tarvik
