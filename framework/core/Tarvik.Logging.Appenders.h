#pragma once
// Appenders of the framework's loggers. They are called on pool threads, so each protects its
// own state.

#include "Tarvik.Logging.h"

#include <QFile>
#include <QStringList>

#include <atomic>

namespace Tarvik {

// Base of the framework's appenders: the level filter and the line format
// "yyyy-mm-dd hh:nn:ss [LEVEL] message" (local time).
class TTkLogAppenderBase : public ITkLogAppender {
public:
    TTkLogAppenderBase();

    void Send(const TLogEvent &event) override;
    void SetLevels(TLogLevels Value) override;
    TLogLevels Levels() const { return FLevels.load(); }

    virtual QString FormatLogLine(const TLogEvent &event) const;

protected:
    virtual void DoSend(const TLogEvent &event) = 0;

    TSimpleTypeSerializer FSerializer;

private:
    std::atomic<TLogLevels> FLevels;
};

// Writes to standard error, and only while a debugger is attached to the process.
class TDebugLogAppender : public TTkLogAppenderBase {
public:
    static bool DebuggerPresent();

protected:
    void DoSend(const TLogEvent &event) override;
};

// Appends each line to a list that the caller owns; with a row limit above zero, drops the
// first line whenever the list holds more lines than the limit. Levels Info to Fatal.
class TMemoLogAppender : public TTkLogAppenderBase {
public:
    explicit TMemoLogAppender(QStringList *ALines, int ARowLimit = -1);
    // The list as it stands; read it through here while events may arrive.
    QStringList Lines() const;

protected:
    void DoSend(const TLogEvent &event) override;

private:
    mutable std::mutex FMutex;
    QStringList *FLines;
    int FRowLimit;
};

// Appends each line to a UTF-8 text file, created when missing. With a size limit, a line that
// would take the file past it first rotates the files: the file becomes "<name>.1", "<name>.1"
// becomes "<name>.2" and so on, and the oldest beyond the kept count is deleted.
// Each line is flushed to the file at once, or at the end of the delivery batch it came in
// (TLogDeliveryBatch).
class TTkFileLogAppender : public TTkLogAppenderBase {
public:
    explicit TTkFileLogAppender(const QString &AFileName, qint64 AMaxBytes = 0, int AKeptFiles = 0);

protected:
    void DoSend(const TLogEvent &event) override;
    // The line written for an event, without its line break; subclasses write other formats.
    virtual QByteArray FormatFileLine(const TLogEvent &event) const;

private:
    void Rotate();

    std::mutex FMutex;
    QFile FFile;
    qint64 FMaxBytes;
    int FKeptFiles;
};

} // namespace Tarvik
