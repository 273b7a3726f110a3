/*
 * Turns the text of a formula program into a tree of typed nodes in one left-to-right pass. Tokens
 * are pulled from the lexer on demand through a short look-ahead queue, and one method per grammar
 * level (statement, expression, simpleExpression, term, factor) calls the next, building nodes
 * through the Make factories once the operands are read. A symbol table, filled from the caller's
 * variables and functions and then by var sections, resolves names during the pass, so a
 * declaration must come before its use. Errors leave as TFormulaSyntaxError and parsing does not
 * resume after one. Two smaller entry points check a token list instead: a function declaration
 * and a plain name.
 */
#include "uFormulaScriptParser.h"

#include "uFormulaScriptLexer.h"

#include <QHash>

#include <deque>

namespace {

using K = TFormulaTokenKind;

// Index counts in FSlots for a Variable and in FFunctions for an InputFunction, so Kind must be
// tested before Index is used.
struct TSymbol {
    enum TKind { Variable, InputFunction };
    TKind Kind;
    int Index;
};

// Serves a single parse: the look-ahead queue, symbol table and nesting count are never reset. It
// keeps references to the source, slots and functions, which must outlive it.
class TParser {
public:
    TParser(const TFormulaSource &source, std::vector<TFormulaSlot> &variables,
            const std::vector<TFormulaFunction> &functions)
        : FSource(source), FLexer(source.Program), FSlots(variables), FFunctions(functions)
    {
        // Keys are upper case, which makes names case-insensitive. The functions go in second, and
        // QHash::insert replaces an equal key, so a function takes the place of a given variable
        // of the same name.
        for (int i = 0; i < int(variables.size()); ++i)
            FSymbols.insert(variables[i].Name.toUpper(), {TSymbol::Variable, i});
        for (int i = 0; i < int(functions.size()); ++i)
            FSymbols.insert(functions[i].UpperName, {TSymbol::InputFunction, i});
    }

    TFormulaStmtPtr Program()
    {
        while (peek().Kind == K::Var)
            varSection();
        if (peek().Kind != K::Begin)
            unexpected(QStringLiteral("'begin'"));
        TFormulaStmtPtr body = compound();
        // The parser asks for no token after the final dot.
        expect(K::Dot);
        return body;
    }

private:
    // Bounds the recursion of the parser on hostile input such as "((((((...".
    class TNesting {
    public:
        TNesting(TParser &parser, int pos) : FParser(parser)
        {
            // A constructor that throws gets no destructor call, so the count stays one too high
            // here; that is harmless because the exception abandons the whole parse. Statement,
            // expression and factor each take a level: "x := ((1))" reaches 7, one for the
            // statement and an expression plus a factor for each parenthesis and for the literal.
            if (++FParser.FNesting > TFormulaScript::MaxNesting)
                throw TFormulaSyntaxError{pos, QStringLiteral("fórmula complexa demais (mais de %1 níveis de aninhamento)")
                                                   .arg(TFormulaScript::MaxNesting)};
        }
        ~TNesting() { --FParser.FNesting; }
    private:
        TParser &FParser;
    };

    // The token ahead + 1 places on (the parser looks at most two tokens ahead).
    const TFormulaToken &peek(int ahead = 0)
    {
        // Appending to a deque leaves references to its elements valid, so peek(1) does not
        // disturb a token obtained from peek(). Taking that token with next() does end its
        // reference.
        while (int(FAhead.size()) <= ahead)
            FAhead.push_back(FLexer.Next());
        return FAhead[ahead];
    }
    TFormulaToken next()
    {
        // Fills the queue when it is empty, since front() needs an element.
        peek();
        TFormulaToken token = std::move(FAhead.front());
        FAhead.pop_front();
        return token;
    }

    QString describe(const TFormulaToken &token) const
    {
        // The user never typed the text added by the wrapping, so a token from it is reported as
        // the end of the text.
        return FSource.IsAdded(token.Pos) ? DescribeTokenKind(K::EndOfText) : DescribeToken(token);
    }

    [[noreturn]] void fail(int pos, const QString &message) const { throw TFormulaSyntaxError{pos, message}; }

    [[noreturn]] void unexpected(const QString &expected)
    {
        const TFormulaToken &token = peek();
        // An unsupported token gets its own message, whatever was expected in its place.
        if (token.Kind == K::Unsupported)
            fail(token.Pos, QStringLiteral("'%1' não é aceito nas fórmulas").arg(token.Text));
        fail(token.Pos, QStringLiteral("esperado %1, encontrado %2").arg(expected, describe(token)));
    }

    TFormulaToken expect(TFormulaTokenKind kind)
    {
        if (peek().Kind != kind)
            unexpected(DescribeTokenKind(kind));
        return next();
    }

    // var a, b: real; c: integer;   (the section ends at the first name not followed by ':' or ',')
    void varSection()
    {
        expect(K::Var);
        do {
            std::vector<TFormulaToken> names;
            names.push_back(expect(K::Identifier));
            while (peek().Kind == K::Comma) {
                next();
                names.push_back(expect(K::Identifier));
            }
            expect(K::Colon);
            const TFormulaToken typeToken = expect(K::Identifier);
            const auto type = FormulaTypeFromName(typeToken.UpperText);
            if (!type)
                fail(typeToken.Pos, QStringLiteral("tipo desconhecido: '%1'").arg(typeToken.Text));
            expect(K::Semicolon);
            for (const TFormulaToken &name : names) {
                // Names are inserted one by one, so this also catches "var a, A: real". A clash
                // with one of the caller's variables or functions fails too. The type and the ';'
                // are checked first, so an unknown type is reported before a duplicate name.
                if (FSymbols.contains(name.UpperText))
                    fail(name.Pos, QStringLiteral("identificador declarado duas vezes: '%1'").arg(name.Text));
                TFormulaSlot slot;
                slot.Name = name.Text;
                slot.Type = *type;
                // The index must be taken before push_back, while the size still equals the
                // position the new slot will get.
                FSymbols.insert(name.UpperText, {TSymbol::Variable, int(FSlots.size())});
                FSlots.push_back(std::move(slot));
            }
        } while (peek().Kind == K::Identifier && (peek(1).Kind == K::Colon || peek(1).Kind == K::Comma));
    }

    TFormulaStmtPtr compound()
    {
        const int pos = expect(K::Begin).Pos;
        std::vector<TFormulaStmtPtr> statements;
        for (;;) {
            // Symbols are not removed at 'end': a variable declared in an inner block stays known
            // to the end of the program, and a second block cannot declare the same name again.
            if (peek().Kind == K::Var) {
                varSection(); // its own ';' separates it from what follows
                continue;
            }
            // Empty statements are dropped, which allows ";;" and a ';' before 'end'.
            if (TFormulaStmtPtr statement = this->statement())
                statements.push_back(std::move(statement));
            if (peek().Kind != K::Semicolon)
                break;
            next();
        }
        if (peek().Kind != K::End)
            unexpected(QStringLiteral("';' ou 'end'"));
        next();
        return MakeBlock(std::move(statements), pos);
    }

    // Null for the empty statement.
    TFormulaStmtPtr statement()
    {
        const TNesting nesting(*this, peek().Pos);
        switch (peek().Kind) {
        case K::Begin: return compound();
        case K::If: return ifStatement();
        case K::Identifier: return assignmentOrCall();
        // These tokens are left unread for the caller to judge. At the end of the text, for
        // example, compound() then reports the missing 'end'.
        case K::Semicolon: case K::End: case K::Else: case K::EndOfText: return nullptr;
        default: unexpected(QStringLiteral("um comando"));
        }
    }

    TFormulaStmtPtr ifStatement()
    {
        const int pos = expect(K::If).Pos;
        TFormulaExprPtr condition = expression();
        expect(K::Then);
        TFormulaStmtPtr thenPart = statement();
        TFormulaStmtPtr elsePart;
        // An inner "if" gets here first, so an 'else' belongs to the nearest "if": in "if a then
        // if b then x := 1 else x := 2" it goes with b.
        if (peek().Kind == K::Else) {
            next();
            elsePart = statement();
        }
        return MakeIf(std::move(condition), std::move(thenPart), std::move(elsePart), pos);
    }

    TFormulaStmtPtr assignmentOrCall()
    {
        // A copy, because factor() removes the token from the queue and the error below still
        // needs its text and position.
        const TFormulaToken name = peek();
        const auto symbol = FSymbols.constFind(name.UpperText);
        if (symbol != FSymbols.constEnd() && symbol->Kind == TSymbol::Variable) {
            next();
            const int pos = expect(K::Assign).Pos;
            // The slot reference and the symbol iterator stay valid while expression() runs,
            // because only var sections grow FSlots and FSymbols and no expression can contain
            // one.
            return MakeAssignment(symbol->Index, FSlots[symbol->Index], expression(), pos);
        }
        // Reads a single factor, not an expression, so in "Abs(x) + 1" the statement ends before
        // '+', and compound() rejects what follows.
        TFormulaExprPtr call = factor();
        if (peek().Kind == K::Assign)
            fail(name.Pos, QStringLiteral("não é possível atribuir um valor a '%1'").arg(name.Text));
        return MakeCallStatement(std::move(call));
    }

    static std::optional<TFormulaOp> relation(TFormulaTokenKind kind)
    {
        switch (kind) {
        case K::Eq: return TFormulaOp::Eq;
        case K::Ne: return TFormulaOp::Ne;
        case K::Lt: return TFormulaOp::Lt;
        case K::Le: return TFormulaOp::Le;
        case K::Gt: return TFormulaOp::Gt;
        case K::Ge: return TFormulaOp::Ge;
        default: return std::nullopt;
        }
    }
    static std::optional<TFormulaOp> addition(TFormulaTokenKind kind)
    {
        switch (kind) {
        case K::Plus: return TFormulaOp::Add;
        case K::Minus: return TFormulaOp::Sub;
        case K::Or: return TFormulaOp::Or;
        case K::Xor: return TFormulaOp::Xor;
        default: return std::nullopt;
        }
    }
    // 'and' binds like '*' and 'or' like '+', both tighter than comparisons. "a > 0 and b > 0"
    // therefore groups "0 and b" first, and each comparison needs its own parentheses.
    static std::optional<TFormulaOp> multiplication(TFormulaTokenKind kind)
    {
        switch (kind) {
        case K::Star: return TFormulaOp::Mul;
        case K::Slash: return TFormulaOp::Divide;
        case K::Div: return TFormulaOp::IntDiv;
        case K::Mod: return TFormulaOp::Mod;
        case K::And: return TFormulaOp::And;
        default: return std::nullopt;
        }
    }

    // Relational operators do not chain: "a < b < c" is an error, as in Pascal.
    TFormulaExprPtr expression()
    {
        const TNesting nesting(*this, peek().Pos);
        TFormulaExprPtr left = simpleExpression();
        if (const auto op = relation(peek().Kind)) {
            const int pos = next().Pos;
            left = MakeBinary(*op, std::move(left), simpleExpression(), pos);
            if (relation(peek().Kind))
                fail(peek().Pos, QStringLiteral("comparações seguidas exigem parênteses e 'and'/'or'"));
        }
        return left;
    }

    TFormulaExprPtr simpleExpression()
    {
        TFormulaExprPtr left = term();
        // Looping instead of recursing groups to the left: "10 - 4 - 3" builds (10 - 4) - 3 = 3,
        // not 10 - (4 - 3) = 9. A long chain adds nothing to FNesting, so its height shows only in
        // the Depth of the nodes.
        while (const auto op = addition(peek().Kind)) {
            const int pos = next().Pos;
            left = MakeBinary(*op, std::move(left), term(), pos);
        }
        return left;
    }

    TFormulaExprPtr term()
    {
        TFormulaExprPtr left = factor();
        while (const auto op = multiplication(peek().Kind)) {
            const int pos = next().Pos;
            left = MakeBinary(*op, std::move(left), factor(), pos);
        }
        return left;
    }

    TFormulaExprPtr factor()
    {
        const TNesting nesting(*this, peek().Pos);
        if (peek().Kind == K::Identifier)
            return name();
        const TFormulaToken token = next();
        switch (token.Kind) {
        case K::IntegerLiteral: return MakeIntegerLiteral(token.Integer, token.Pos);
        case K::RealLiteral: return MakeRealLiteral(token.Real, token.Pos);
        case K::StringLiteral: return MakeStringLiteral(token.Text, token.Pos);
        case K::LParen: {
            TFormulaExprPtr inner = expression();
            expect(K::RParen);
            return inner;
        }
        // The operand is one factor, so "not a = b" means (not a) = b and "2 * -3" needs no
        // parentheses.
        case K::Not: return MakeUnary(TFormulaOp::Not, factor(), token.Pos);
        case K::Minus: return MakeUnary(TFormulaOp::Neg, factor(), token.Pos);
        case K::Plus: return MakeUnary(TFormulaOp::Plus, factor(), token.Pos);
        default:
            // Puts the token back so that unexpected(), which looks at the front of the queue,
            // reports this one and not its successor.
            FAhead.push_front(token);
            unexpected(QStringLiteral("uma expressão"));
        }
    }

    // A missing list and "()" both give an empty result, so an input function may be written with
    // or without the parentheses.
    std::vector<TFormulaExprPtr> arguments()
    {
        std::vector<TFormulaExprPtr> args;
        if (peek().Kind != K::LParen)
            return args;
        next();
        if (peek().Kind != K::RParen) {
            args.push_back(expression());
            while (peek().Kind == K::Comma) {
                next();
                args.push_back(expression());
            }
        }
        expect(K::RParen);
        return args;
    }

    TFormulaExprPtr name()
    {
        const TFormulaToken token = next();
        const auto symbol = FSymbols.constFind(token.UpperText);
        if (symbol != FSymbols.constEnd()) {
            if (symbol->Kind == TSymbol::Variable) {
                if (peek().Kind == K::LParen)
                    fail(peek().Pos, QStringLiteral("'%1' é uma variável, não uma função").arg(token.Text));
                return MakeVariable(symbol->Index, FSlots[symbol->Index].Type, token.Pos);
            }
            if (!arguments().empty())
                fail(token.Pos, QStringLiteral("'%1' não recebe parâmetros").arg(token.Text));
            return MakeInputCall(symbol->Index, FFunctions[symbol->Index].UpperName, token.Pos);
        }
        // Reached only when no symbol has the name, so a variable declared as Max or True hides
        // the built-in meaning.
        if (token.UpperText == QLatin1String("TRUE") || token.UpperText == QLatin1String("FALSE"))
            return MakeBooleanLiteral(token.UpperText == QLatin1String("TRUE"), token.Pos);
        if (const auto builtin = FormulaBuiltinFromName(token.UpperText))
            return MakeBuiltinCall(*builtin, token.Text, arguments(), token.Pos);
        fail(token.Pos, QStringLiteral("identificador não declarado: '%1'").arg(token.Text));
    }

    const TFormulaSource &FSource;
    TFormulaLexer FLexer;
    std::deque<TFormulaToken> FAhead;
    std::vector<TFormulaSlot> &FSlots;
    const std::vector<TFormulaFunction> &FFunctions;
    QHash<QString, TSymbol> FSymbols;
    int FNesting = 0;
};

} // namespace

// Variables declared by the program are appended after those already in the vector, so the
// caller's indexes keep their meaning. Slots appended before an error stay there.
TFormulaStmtPtr ParseFormulaProgram(const TFormulaSource &source, std::vector<TFormulaSlot> &variables,
                                    const std::vector<TFormulaFunction> &functions)
{
    return TParser(source, variables, functions).Program();
}

QString ParseFunctionDeclaration(const QString &declaration)
{
    const std::vector<TFormulaToken> tokens = TokenizeFormula(declaration);
    // "function Nome: real" gives five tokens, counting the end of the text, and a closing ';'
    // makes six. The size is tested first because the other tests index the list.
    const bool shaped = tokens.size() >= 5 && tokens[0].Kind == K::Function && tokens[1].Kind == K::Identifier &&
                        tokens[2].Kind == K::Colon && tokens[3].Kind == K::Identifier &&
                        (tokens[4].Kind == K::EndOfText ||
                         (tokens[4].Kind == K::Semicolon && tokens.size() == 6));
    // An unknown type name gives an empty optional, which also differs from Real and so is
    // rejected here.
    if (!shaped || FormulaTypeFromName(tokens[3].UpperText) != TFormulaType::Real)
        throw TFormulaSyntaxError{0, QStringLiteral("declaração de função inválida (esperado \"function Nome: real;\"): %1")
                                         .arg(declaration)};
    return tokens[1].Text;
}

bool IsFormulaName(const QString &name)
{
    try {
        const std::vector<TFormulaToken> tokens = TokenizeFormula(name);
        // The two tokens are the name and the end of the text. Comparing position and text rejects
        // surrounding blanks, which the token itself would not show: "a " yields the text "a".
        // Reserved words fail because their kind is not Identifier.
        return tokens.size() == 2 && tokens[0].Kind == K::Identifier && tokens[0].Pos == 0 &&
               tokens[0].Text == name;
    } catch (const TFormulaSyntaxError &) {
        // Text the lexer cannot read is simply not a name, so the error goes no further.
        return false;
    }
}
