#pragma once
// Splits a formula program into tokens: names, numbers, strings, symbols and reserved words.
// Comments in the three Pascal forms ({ }, (* *), //) are skipped. Lexical errors are thrown
// as TFormulaSyntaxError at the offending position.

#include "uFormulaScriptNodes.h"

#include <QString>

#include <vector>

enum class TFormulaTokenKind {
    EndOfText, Identifier, IntegerLiteral, RealLiteral, StringLiteral,
    Assign, Colon, Semicolon, Comma, Dot, LParen, RParen,
    Plus, Minus, Star, Slash, Eq, Ne, Lt, Le, Gt, Ge,
    Begin, End, Var, If, Then, Else, Div, Mod, And, Or, Xor, Not, Function,
    Unsupported // a reserved word of Pascal that formulas do not offer (while, for, case, ...)
};

struct TFormulaToken {
    TFormulaTokenKind Kind = TFormulaTokenKind::EndOfText;
    int Pos = 0;
    QString Text;      // as written (a string literal: its value)
    QString UpperText; // names and reserved words in upper case
    int64_t Integer = 0;
    double Real = 0.0;
};

// Reads one token at a time, so that hostile text is only read up to its first error.
class TFormulaLexer {
public:
    explicit TFormulaLexer(const QString &text); // the text must outlive the lexer
    TFormulaToken Next();                        // EndOfText at the end, and again after it

private:
    [[noreturn]] void fail(int pos, const QString &message);
    QChar at(int i) const;
    void skipBlanksAndComments();
    void skipUntil(int start, int from, const QString &close);
    void readName(TFormulaToken &token);
    void readNumber(TFormulaToken &token);
    void readString(TFormulaToken &token);
    void readSymbol(TFormulaToken &token);

    const QString &S;
    const int N;
    int P = 0;
};

// Every token of a short text, the last one EndOfText.
std::vector<TFormulaToken> TokenizeFormula(const QString &text);

// How a token is shown in an error message.
QString DescribeToken(const TFormulaToken &token);
QString DescribeTokenKind(TFormulaTokenKind kind);
