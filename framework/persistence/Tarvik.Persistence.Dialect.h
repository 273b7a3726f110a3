#pragma once
// The two SQL dialects the object-relational layer speaks.

#include <QString>

namespace Tarvik {

enum class TSqlDialect { Firebird = 0, PostgreSQL = 1 };

// From a connection's SqlDialect() text ("Firebird", "PostgreSQL"); others raise
// ESqlDialectNotSupported.
TSqlDialect SqlDialectFromName(const QString &name);

// The expression that takes the next value of a sequence: GEN_ID(S, 1) or nextval('S').
QString NextSequenceValueSql(TSqlDialect dialect, const QString &sequence);

} // namespace Tarvik
