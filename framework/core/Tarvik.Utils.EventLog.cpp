#include "Tarvik.Utils.EventLog.h"

#include "Tarvik.Core.Settings.h"
#include "Tarvik.Exceptions.h"

#include <QByteArray>

#include <pthread.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

namespace Tarvik {

namespace {

// Plain data, so that it can still be read after the thread's destructors ran: an event log
// destroyed late (by a static owner at exit) must find the handle closed, not freed memory.
struct TThreadLogHandle {
    int Socket = -1;
    char Source[64] = {};

    void close()
    {
        if (Socket >= 0)
            ::close(Socket);
        Socket = -1;
        Source[0] = '\0';
    }
};

thread_local TThreadLogHandle threadHandle;

// Closes the thread's handle when the thread ends.
struct TThreadLogCloser {
    ~TThreadLogCloser() { threadHandle.close(); }
};

thread_local TThreadLogCloser threadCloser;

int openSystemLog(const QString &path)
{
    const QByteArray encoded = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encoded.isEmpty() || static_cast<size_t>(encoded.size()) >= sizeof(address.sun_path))
        return -1;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<size_t>(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The process id of every entry, asked of the kernel once (glibc does not cache it, and a server
// writes some entries for each request); a forked child asks again.
pid_t processId()
{
    static std::atomic<pid_t> cached{0};
    static std::once_flag watched;
    std::call_once(watched, [] { pthread_atfork(nullptr, nullptr, [] { cached = 0; }); });
    pid_t pid = cached.load(std::memory_order_relaxed);
    if (pid == 0) {
        pid = getpid();
        cached.store(pid, std::memory_order_relaxed);
    }
    return pid;
}

// What comes before the message: "<14>Mar  5 14:07:09 Source[pid]: ", the time in English
// whatever the locale, as the syslog protocol expects. A thread writes many entries within a
// second: it makes the head again only when the second, the severity or the process (after a
// fork) changes. Plain data, like the handle.
struct TEntryHead {
    std::time_t Second = -1;
    int Severity = -1;
    pid_t Pid = 0;
    char Text[160] = {};
    int Length = 0;

    void Make(std::time_t now, int severity, pid_t pid, const char *source)
    {
        static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        std::tm local{};
        localtime_r(&now, &local);
        Length = std::snprintf(Text, sizeof(Text), "<%d>%s %2d %02d:%02d:%02d %s[%d]: ", LOG_USER | severity,
                               months[local.tm_mon], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, source,
                               int(pid));
        Length = std::clamp(Length, 0, int(sizeof(Text)) - 1);
        Second = now;
        Severity = severity;
        Pid = pid;
    }
};

thread_local TEntryHead entryHead;

} // namespace

TEventLog::TEventLog(const QString &ASource) : FSource(ASource) {}

TEventLog::~TEventLog()
{
    threadHandle.close();
}

void TEventLog::WriteInfo(const QString &AMessage)
{
    write(LOG_INFO, AMessage.toUtf8());
}

void TEventLog::WriteWarning(const QString &AMessage)
{
    write(LOG_WARNING, AMessage.toUtf8());
}

void TEventLog::WriteError(const QString &AMessage)
{
    write(LOG_ERR, AMessage.toUtf8());
}

void TEventLog::WriteInfo(const QByteArray &AUtf8Message)
{
    write(LOG_INFO, AUtf8Message);
}

void TEventLog::WriteWarning(const QByteArray &AUtf8Message)
{
    write(LOG_WARNING, AUtf8Message);
}

void TEventLog::WriteError(const QByteArray &AUtf8Message)
{
    write(LOG_ERR, AUtf8Message);
}

void TEventLog::AddEventSourceToRegistry() {}

void TEventLog::write(int severity, const QByteArray &utf8)
{
    if (threadHandle.Socket < 0) {
        threadHandle.Socket = openSystemLog(CoreSettings().EventLogSocket);
        if (threadHandle.Socket < 0)
            throw Exception(QStringLiteral("Could not obtain Event Log handle."));
        (void)&threadCloser;
        const QByteArray source = FSource.toUtf8().left(int(sizeof(threadHandle.Source)) - 1);
        std::memcpy(threadHandle.Source, source.constData(), std::size_t(source.size()));
        threadHandle.Source[source.size()] = '\0';
        entryHead.Second = -1; // a new source
    }
    const std::time_t now = std::time(nullptr);
    const pid_t pid = processId();
    if (now != entryHead.Second || severity != entryHead.Severity || pid != entryHead.Pid)
        entryHead.Make(now, severity, pid, threadHandle.Source);
    // Head and message leave as one datagram, without copying the message behind the head.
    iovec parts[2] = {{entryHead.Text, std::size_t(entryHead.Length)},
                      {const_cast<char *>(utf8.constData()), std::size_t(utf8.size())}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    // As with the Windows event log, a refused entry is not the caller's failure, and a full
    // system log never blocks the caller.
    (void)::sendmsg(threadHandle.Socket, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace Tarvik
