#include "Tarvik.Utils.EventLog.h"

#include "Tarvik.Core.Settings.h"
#include "Tarvik.Exceptions.h"

#include <QByteArray>

#include <pthread.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <atomic>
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

// "Mar  5 14:07:09", in English whatever the locale, as the syslog protocol expects.
QByteArray syslogTimestamp()
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof(text), "%s %2d %02d:%02d:%02d", months[local.tm_mon], local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace

TEventLog::TEventLog(const QString &ASource) : FSource(ASource) {}

TEventLog::~TEventLog()
{
    threadHandle.close();
}

void TEventLog::WriteInfo(const QString &AMessage)
{
    write(LOG_INFO, AMessage);
}

void TEventLog::WriteWarning(const QString &AMessage)
{
    write(LOG_WARNING, AMessage);
}

void TEventLog::WriteError(const QString &AMessage)
{
    write(LOG_ERR, AMessage);
}

void TEventLog::AddEventSourceToRegistry() {}

void TEventLog::write(int severity, const QString &message)
{
    if (threadHandle.Socket < 0) {
        threadHandle.Socket = openSystemLog(CoreSettings().EventLogSocket);
        if (threadHandle.Socket < 0)
            throw Exception(QStringLiteral("Could not obtain Event Log handle."));
        (void)&threadCloser;
        const QByteArray source = FSource.toUtf8().left(int(sizeof(threadHandle.Source)) - 1);
        std::memcpy(threadHandle.Source, source.constData(), std::size_t(source.size()));
        threadHandle.Source[source.size()] = '\0';
    }
    const QByteArray entry = '<' + QByteArray::number(LOG_USER | severity) + '>' + syslogTimestamp() + ' '
                             + QByteArray(threadHandle.Source) + '[' + QByteArray::number(processId()) + "]: "
                             + message.toUtf8();
    // As with the Windows event log, a refused entry is not the caller's failure, and a full
    // system log never blocks the caller.
    (void)::send(threadHandle.Socket, entry.constData(), static_cast<size_t>(entry.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
}

} // namespace Tarvik
