#pragma once
// Small helpers for tests: readable Qt values in failure messages, and the message of an
// expected exception.

#include <QFile>
#include <QString>

#include <ostream>
#include <sys/stat.h>

inline void PrintTo(const QString &value, std::ostream *os) { *os << '"' << value.toStdString() << '"'; }

// The message of the exception of type E that f raises, or "<no exception>".
template <typename E, typename F> QString messageOf(F &&f)
{
    try {
        f();
    } catch (const E &e) {
        return e.Message();
    }
    return QStringLiteral("<no exception>");
}

// The permission bits of a file (0600 ...), -1 when it cannot be read.
inline int FileMode(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}
