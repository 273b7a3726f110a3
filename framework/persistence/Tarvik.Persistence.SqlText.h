#pragma once
// Lexical helpers over SQL text: named parameters, script splitting and string literals. The
// first two skip string literals, quoted identifiers and comments, so a ':' or ';' inside them
// means nothing.

#include <QString>
#include <QStringList>

namespace Tarvik {

struct TParsedSql {
    // The text with every ":NAME" replaced by "?", for positional binding.
    QString Positional;
    // Parameter names in order of first appearance (as written, without ':').
    QStringList Names;
    // For each '?' of Positional, the index into Names that it binds.
    QList<int> Occurrences;
};

// Finds ":NAME" parameters. "::" (a PostgreSQL cast) is not a parameter.
TParsedSql ParseSqlParameters(const QString &sql);

// Splits a script into commands at the current terminator (";" at first), honouring
// "SET TERM <new> <old>" lines that change it. Commands come back trimmed and without their
// terminator; empty commands and the SET TERM lines themselves are dropped.
QStringList SplitSqlScript(const QString &script);

// True when a ";" stands outside literals, quoted identifiers and comments: the text would run
// as more than one command.
bool HasStatementSeparator(const QString &sql);

// The text as an SQL string literal: in single quotes, each quote inside doubled.
QString QuotedSqlString(const QString &text);

} // namespace Tarvik
