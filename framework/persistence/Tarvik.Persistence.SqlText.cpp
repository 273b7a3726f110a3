/*
 * Scans SQL text character by character to find parameters, cut scripts into commands and detect
 * separators. At each position a scan first asks skippableLength whether a literal, quoted
 * identifier or comment starts there and passes over it in one step, so the rules for these live
 * in one place. SplitSqlScript also uses withoutComments to judge what a finished command holds.
 */
#include "Tarvik.Persistence.SqlText.h"

#include <QRegularExpression>

namespace Tarvik {

namespace {

// Length of the literal or comment that starts at i, or 0 when none starts there.
int skippableLength(const QString &s, int i)
{
    const int n = s.size();
    const QChar c = s[i];
    if (c == u'\'' || c == u'"') {
        int j = i + 1;
        while (j < n) {
            if (s[j] == c) {
                // A doubled quote is a quote within the text, not its end: 'it''s' is one literal
                // of 7 characters.
                if (j + 1 < n && s[j + 1] == c) {
                    j += 2;
                    continue;
                }
                return j + 1 - i;
            }
            ++j;
        }
        // An unclosed literal runs to the end of the text.
        return n - i;
    }
    if (c == u'-' && i + 1 < n && s[i + 1] == u'-') {
        int j = s.indexOf(u'\n', i);
        // The line break belongs to the comment; without one, the comment takes the rest of the
        // text.
        return (j < 0 ? n : j + 1) - i;
    }
    if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
        int j = s.indexOf(QStringLiteral("*/"), i + 2);
        return (j < 0 ? n : j + 2) - i;
    }
    return 0;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

} // namespace

TParsedSql ParseSqlParameters(const QString &sql)
{
    TParsedSql parsed;
    const int n = sql.size();
    parsed.Positional.reserve(n);
    int i = 0;
    while (i < n) {
        if (int skip = skippableLength(sql, i)) {
            parsed.Positional += sql.mid(i, skip);
            i += skip;
            continue;
        }
        const QChar c = sql[i];
        // Both colons are consumed together, or the second one in "X::date" would start a
        // parameter named date.
        if (c == u':' && i + 1 < n && sql[i + 1] == u':') {
            parsed.Positional += QStringLiteral("::");
            i += 2;
            continue;
        }
        // A name starts with a letter or underscore, so the colon in "10:30" stays plain text.
        if (c == u':' && i + 1 < n && (sql[i + 1].isLetter() || sql[i + 1] == u'_')) {
            int j = i + 1;
            while (j < n && isNameChar(sql[j]))
                ++j;
            const QString name = sql.mid(i + 1, j - i - 1);
            int index = -1;
            // Names differing only in case are one parameter: "A = :ID or B = :id" gives Names
            // [ID], Occurrences [0, 0] and two question marks.
            for (int k = 0; k < parsed.Names.size(); ++k)
                if (parsed.Names[k].compare(name, Qt::CaseInsensitive) == 0) {
                    index = k;
                    break;
                }
            if (index < 0) {
                index = parsed.Names.size();
                parsed.Names << name;
            }
            parsed.Occurrences << index;
            parsed.Positional += u'?';
            i = j;
            continue;
        }
        parsed.Positional += c;
        ++i;
    }
    return parsed;
}

namespace {

// The command without its comments (literals kept), to tell comment-only commands apart.
QString withoutComments(const QString &command)
{
    QString stripped;
    for (int k = 0; k < command.size();) {
        const int skip = skippableLength(command, k);
        if (skip && command[k] != u'\'' && command[k] != u'"') {
            stripped += u' ';
            k += skip;
            continue;
        }
        const int take = skip ? skip : 1;
        stripped += command.mid(k, take);
        k += take;
    }
    return stripped.trimmed();
}

} // namespace

QStringList SplitSqlScript(const QString &script)
{
    static const QRegularExpression setTerm(
        QStringLiteral("\\ASET\\s+TERM\\s+(\\S+)\\z"), QRegularExpression::CaseInsensitiveOption);
    QStringList commands;
    QString terminator = QStringLiteral(";");
    QString current;
    auto flush = [&]() {
        const QString command = current.trimmed();
        current.clear();
        const QString bare = withoutComments(command);
        // Drops what was blank or held nothing but comments. A real command is added from command,
        // not bare, so it keeps its comments.
        if (bare.isEmpty())
            return;
        // "SET TERM ^ ;" arrives here as "SET TERM ^", ended by the old terminator.
        const auto m = setTerm.match(bare);
        if (m.hasMatch()) {
            terminator = m.captured(1);
            return;
        }
        commands << command;
    };
    const int n = script.size();
    int i = 0;
    while (i < n) {
        if (const int skip = skippableLength(script, i)) {
            current += script.mid(i, skip);
            i += skip;
            continue;
        }
        // While the terminator is "^", the semicolons in a procedure body are ordinary text and
        // stay in the command.
        if (QStringView(script).mid(i, terminator.size()) == terminator) {
            flush();
            i += terminator.size();
            continue;
        }
        current += script[i];
        ++i;
    }
    // The last command may lack a terminator; when nothing is left over, flush adds nothing.
    flush();
    return commands;
}

bool HasStatementSeparator(const QString &sql)
{
    // A ";" at the very end counts as well, so "delete from T;" answers true.
    for (int i = 0; i < sql.size();) {
        if (const int skip = skippableLength(sql, i)) {
            i += skip;
            continue;
        }
        if (sql[i] == u';')
            return true;
        ++i;
    }
    return false;
}

QString QuotedSqlString(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

} // namespace Tarvik
