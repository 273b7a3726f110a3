/*
 * Cuts a formula text into tokens, one per call of Next, while P moves forward through a text that
 * is referred to and not copied. Each call skips blanks and comments, chooses a reader by the
 * first character and leaves P just behind the token read. Errors leave through fail as
 * exceptions, so a caller never gets a half-read token. TokenizeFormula repeats this up to the
 * end, and the describing functions word tokens for messages.
 */
#include "uFormulaScriptLexer.h"

#include <QHash>

#include <cmath>

namespace {

using K = TFormulaTokenKind;

// Built on the first call and shared afterwards. Keys are in upper case because readName looks
// words up by UpperText.
const QHash<QString, TFormulaTokenKind> &ReservedWords()
{
    static const QHash<QString, TFormulaTokenKind> words = [] {
        QHash<QString, TFormulaTokenKind> w = {
            {QStringLiteral("BEGIN"), K::Begin}, {QStringLiteral("END"), K::End},   {QStringLiteral("VAR"), K::Var},
            {QStringLiteral("IF"), K::If},       {QStringLiteral("THEN"), K::Then}, {QStringLiteral("ELSE"), K::Else},
            {QStringLiteral("DIV"), K::Div},     {QStringLiteral("MOD"), K::Mod},   {QStringLiteral("AND"), K::And},
            {QStringLiteral("OR"), K::Or},       {QStringLiteral("XOR"), K::Xor},   {QStringLiteral("NOT"), K::Not},
            {QStringLiteral("FUNCTION"), K::Function},
        };
        // Without these entries a word such as WHILE would come out as an Identifier and could
        // pass for a variable name.
        for (const char *word : {"WHILE", "FOR", "TO", "DOWNTO", "DO", "REPEAT", "UNTIL", "CASE", "OF",
                                 "PROCEDURE", "CONST", "TYPE", "ARRAY", "RECORD", "SET", "WITH", "TRY",
                                 "EXCEPT", "FINALLY", "RAISE", "USES", "PROGRAM", "UNIT", "NIL", "IN", "IS",
                                 "AS", "SHL", "SHR", "GOTO", "LABEL", "CLASS"})
            w.insert(QString::fromLatin1(word), K::Unsupported);
        return w;
    }();
    return words;
}

bool IsNameStart(QChar c) { return c == u'_' || c.isLetter(); }
// Letters and digits are Unicode here, so accented names are accepted.
bool IsNamePart(QChar c) { return c == u'_' || c.isLetterOrNumber(); }
// ASCII digits only: other Unicode digits can continue a name but cannot start a number.
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsHexDigit(QChar c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

} // namespace

TFormulaLexer::TFormulaLexer(const QString &text) : S(text), N(int(text.size())) {}

TFormulaToken TFormulaLexer::Next()
{
    skipBlanksAndComments();
    TFormulaToken token;
    token.Pos = P;
    // The default kind is EndOfText, so at the end the token goes back as it is, placed just
    // behind the text, however often Next is called.
    if (P >= N)
        return token;
    const QChar c = S.at(P);
    if (IsNameStart(c))
        readName(token);
    else if (IsDigit(c) || c == u'$')
        readNumber(token);
    else if (c == u'\'' || c == u'#')
        readString(token);
    else
        readSymbol(token);
    return token;
}

void TFormulaLexer::fail(int pos, const QString &message) { throw TFormulaSyntaxError{pos, message}; }
// Gives a null character past the end, so looking ahead needs no bounds check; it matches none of
// the characters tested for.
QChar TFormulaLexer::at(int i) const { return i < N ? S.at(i) : QChar(); }

void TFormulaLexer::skipBlanksAndComments()
{
    // Loops because blanks and comments may follow one another in any mix.
    while (P < N) {
        const QChar c = S.at(P);
        if (c.isSpace()) {
            ++P;
        } else if (c == u'{') {
            skipUntil(P, P + 1, QStringLiteral("}"));
        } else if (c == u'(' && at(P + 1) == u'*') {
            // The search starts behind both opening characters; one earlier, "(*)" would count as
            // a closed comment.
            skipUntil(P, P + 2, QStringLiteral("*)"));
        } else if (c == u'/' && at(P + 1) == u'/') {
            // Stops before the line break, which the next round skips as a blank.
            while (P < N && S.at(P) != u'\n' && S.at(P) != u'\r')
                ++P;
        } else {
            return;
        }
    }
}

void TFormulaLexer::skipUntil(int start, int from, const QString &close)
{
    // The first closing mark ends the comment, so comments do not nest: in "{ a { b } c }" reading
    // resumes at c. A missing mark is reported where the comment opens, not at the end of the
    // text.
    const int end = int(S.indexOf(close, from));
    if (end < 0)
        fail(start, QStringLiteral("comentário não terminado: falta '%1'").arg(close));
    P = end + int(close.size());
}

void TFormulaLexer::readName(TFormulaToken &token)
{
    const int start = P;
    while (P < N && IsNamePart(S.at(P)))
        ++P;
    // Text keeps the spelling for messages, while the lookup ignores case: "Begin" is the reserved
    // word, and a word not in the table is an identifier.
    token.Text = S.mid(start, P - start);
    token.UpperText = token.Text.toUpper();
    token.Kind = ReservedWords().value(token.UpperText, K::Identifier);
}

void TFormulaLexer::readNumber(TFormulaToken &token)
{
    const int start = P;
    if (S.at(P) == u'$') {
        ++P;
        while (P < N && IsHexDigit(S.at(P)))
            ++P;
        bool ok = false;
        const qulonglong value = QStringView(S).mid(start + 1, P - start - 1).toULongLong(&ok, 16);
        // Read as unsigned and then limited to the signed range, so $7FFFFFFFFFFFFFFF is accepted
        // and $8000000000000000 refused instead of turning negative. A lone "$" has no digits and
        // fails the conversion.
        if (!ok || value > qulonglong(INT64_MAX))
            fail(start, QStringLiteral("número hexadecimal inválido"));
        token.Kind = K::IntegerLiteral;
        token.Integer = int64_t(value);
        token.Text = S.mid(start, P - start);
        return;
    }
    bool real = false;
    while (P < N && IsDigit(S.at(P)))
        ++P;
    // The dot belongs to the number only if a digit follows: "1.5" is one real, whereas "10."
    // gives the integer 10 and then a Dot.
    if (at(P) == u'.' && IsDigit(at(P + 1))) {
        real = true;
        P += 1;
        while (P < N && IsDigit(S.at(P)))
            ++P;
    }
    if (at(P) == u'e' || at(P) == u'E') {
        // Looks ahead with q and moves P only once a digit is found. "2e-3" is the real 0.002, but
        // "2e" gives the integer 2 and leaves "e" to be read as a name.
        int q = P + 1;
        if (at(q) == u'+' || at(q) == u'-')
            ++q;
        if (IsDigit(at(q))) {
            real = true;
            P = q;
            while (P < N && IsDigit(S.at(P)))
                ++P;
        }
    }
    token.Text = S.mid(start, P - start);
    if (!real) {
        bool ok = false;
        token.Integer = token.Text.toLongLong(&ok);
        // 9223372036854775807 still fits and returns here; 9223372036854775808 does not and goes
        // on as a real.
        if (ok) {
            token.Kind = K::IntegerLiteral;
            return;
        }
    }
    // A real, or an integer too large for Int64 (which Pascal also takes as a real).
    token.Kind = K::RealLiteral;
    token.Real = token.Text.toDouble();
    // An exponent can exceed the range of double: "1e999" becomes infinity and is refused.
    if (!std::isfinite(token.Real))
        fail(start, QStringLiteral("número fora da faixa: %1").arg(token.Text));
}

// 'text' with '' for a quote, #13 or #$0D for a character code, written one after another.
void TFormulaLexer::readString(TFormulaToken &token)
{
    // Pieces that touch form one token: 'a'#13'b' is a, carriage return, b. A blank between them
    // ends the token.
    token.Kind = K::StringLiteral;
    while (P < N) {
        const int start = P;
        const QChar c = S.at(P);
        if (c == u'\'') {
            ++P;
            for (;;) {
                // A literal may not cross a line break, so a forgotten quote is reported at its
                // own opening instead of swallowing the following lines.
                if (P >= N || S.at(P) == u'\n' || S.at(P) == u'\r')
                    fail(start, QStringLiteral("texto entre apóstrofos não terminado"));
                if (S.at(P) == u'\'') {
                    // A doubled quote has to be tested before the closing one. In '''' the first
                    // opens, the next two add one quote to the value and the last closes.
                    if (at(P + 1) == u'\'') {
                        token.Text += u'\'';
                        P += 2;
                        continue;
                    }
                    ++P;
                    break;
                }
                token.Text += S.at(P++);
            }
        } else if (c == u'#') {
            ++P;
            const bool hex = at(P) == u'$';
            if (hex)
                ++P;
            const int digits = P;
            while (P < N && (hex ? IsHexDigit(S.at(P)) : IsDigit(S.at(P))))
                ++P;
            bool ok = false;
            const uint code = QStringView(S).mid(digits, P - digits).toUInt(&ok, hex ? 16 : 10);
            // The code must fit one UTF-16 unit; #65 and #$41 both give A. A "#" without digits
            // fails as well.
            if (!ok || code > 0xFFFF)
                fail(start, QStringLiteral("código de caractere inválido"));
            token.Text += QChar(char16_t(code));
        } else {
            return;
        }
    }
}

void TFormulaLexer::readSymbol(TFormulaToken &token)
{
    const QChar c = S.at(P);
    const QChar next = at(P + 1);
    // Text is copied before P moves on. Two-character symbols are tried ahead of their first
    // character alone, or "<=" would split into "<" and "=".
    auto take = [&](K kind, int length) {
        token.Kind = kind;
        token.Text = S.mid(P, length);
        P += length;
    };
    switch (c.unicode()) {
    case u':': return next == u'=' ? take(K::Assign, 2) : take(K::Colon, 1);
    case u';': return take(K::Semicolon, 1);
    case u',': return take(K::Comma, 1);
    case u'.': return take(K::Dot, 1);
    case u'(': return take(K::LParen, 1);
    case u')': return take(K::RParen, 1);
    case u'+': return take(K::Plus, 1);
    case u'-': return take(K::Minus, 1);
    case u'*': return take(K::Star, 1);
    case u'/': return take(K::Slash, 1);
    case u'=': return take(K::Eq, 1);
    case u'<':
        if (next == u'>')
            return take(K::Ne, 2);
        return next == u'=' ? take(K::Le, 2) : take(K::Lt, 1);
    case u'>': return next == u'=' ? take(K::Ge, 2) : take(K::Gt, 1);
    default: break;
    }
    // Reached by characters that start no token; P still stands on the character, so the error
    // points at it.
    fail(P, QStringLiteral("caractere inválido: '%1'").arg(c));
}

std::vector<TFormulaToken> TokenizeFormula(const QString &text)
{
    TFormulaLexer lexer(text);
    std::vector<TFormulaToken> tokens;
    // Reads before it tests, so even an empty text yields one EndOfText token. The loop ends
    // because each other token takes at least one character and errors throw.
    do
        tokens.push_back(lexer.Next());
    while (tokens.back().Kind != TFormulaTokenKind::EndOfText);
    return tokens;
}

QString DescribeTokenKind(TFormulaTokenKind kind)
{
    switch (kind) {
    case K::EndOfText: return QStringLiteral("fim da fórmula");
    case K::Identifier: return QStringLiteral("um identificador");
    case K::IntegerLiteral: case K::RealLiteral: return QStringLiteral("um número");
    case K::StringLiteral: return QStringLiteral("um texto");
    case K::Assign: return QStringLiteral("':='");
    case K::Colon: return QStringLiteral("':'");
    case K::Semicolon: return QStringLiteral("';'");
    case K::Comma: return QStringLiteral("','");
    case K::Dot: return QStringLiteral("'.'");
    case K::LParen: return QStringLiteral("'('");
    case K::RParen: return QStringLiteral("')'");
    case K::Then: return QStringLiteral("'then'");
    case K::End: return QStringLiteral("'end'");
    case K::Begin: return QStringLiteral("'begin'");
    // Kinds without a wording of their own give a null string, so a caller has to be ready for an
    // empty description.
    default: return QString();
    }
}

QString DescribeToken(const TFormulaToken &token)
{
    switch (token.Kind) {
    case K::EndOfText: return DescribeTokenKind(token.Kind);
    // Long strings are cut to 40 characters to keep the message readable. EndOfText is worded by
    // kind because its Text is empty.
    case K::StringLiteral: return QStringLiteral("o texto '%1'").arg(token.Text.left(40));
    default: return QStringLiteral("'%1'").arg(token.Text);
    }
}
