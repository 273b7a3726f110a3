#pragma once
// Entries in the system log under a source name (syslog stands in for the Windows event log).
// Each thread writes through a handle of its own, opened at its first write with the source of
// the object that writes first, and closed when a TEventLog is destroyed on that thread.

#include <QByteArray>
#include <QString>

namespace Tarvik {

class TEventLog {
public:
    explicit TEventLog(const QString &ASource);
    ~TEventLog();
    TEventLog(const TEventLog &) = delete;
    TEventLog &operator=(const TEventLog &) = delete;

    // Raise Exception "Could not obtain Event Log handle." when the system log cannot be reached.
    void WriteInfo(const QString &AMessage);
    void WriteWarning(const QString &AMessage);
    void WriteError(const QString &AMessage);
    // The same for a message already in UTF-8.
    void WriteInfo(const QByteArray &AUtf8Message);
    void WriteWarning(const QByteArray &AUtf8Message);
    void WriteError(const QByteArray &AUtf8Message);

    // The system log needs no registration of sources: nothing to do.
    void AddEventSourceToRegistry();

private:
    void write(int severity, const QByteArray &utf8);

    QString FSource;
};

} // namespace Tarvik
