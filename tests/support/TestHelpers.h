#pragma once
// Small helpers for tests: readable Qt values in failure messages, and the message of an
// expected exception.

#include <QString>

#include <ostream>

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
