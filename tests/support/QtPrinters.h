#pragma once
// Readable Qt values in GoogleTest failure messages.

#include <QString>

#include <ostream>

inline void PrintTo(const QString &value, std::ostream *os) { *os << '"' << value.toStdString() << '"'; }
