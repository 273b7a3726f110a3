#pragma once
// Recursive-descent parser of formula programs with Pascal's grammar and precedence:
//   program   = { var-section } "begin" statements "end" "."   (text after "end." is ignored)
//   statement = [ name ":=" expr | call | "begin" statements "end" | "if" expr "then" statement
//                 [ "else" statement ] | var-section ]
//   expr      = simple [ ("=" | "<>" | "<" | "<=" | ">" | ">=") simple ]
//   simple    = term { ("+" | "-" | "or" | "xor") term }
//   term      = factor { ("*" | "/" | "div" | "mod" | "and") factor }
//   factor    = number | text | name [ "(" [ expr { "," expr } ] ")" ] | "(" expr ")"
//               | ("not" | "-" | "+") factor
// Names are looked up without regard to case; the formula's own variables shadow built-ins.

#include "uFormulaScriptNodes.h"

#include <vector>

// Parses the source's program; the formula's own variables are appended to variables (after the
// host variables). Throws TFormulaSyntaxError.
TFormulaStmtPtr ParseFormulaProgram(const TFormulaSource &source, std::vector<TFormulaSlot> &variables,
                                    const std::vector<TFormulaFunction> &functions);

// Reads an input-function declaration such as "function Area_Terreno: real;" and returns
// the function's name; throws TFormulaSyntaxError when the text is not one.
QString ParseFunctionDeclaration(const QString &declaration);

// Whether a text is a name that a formula can use (not a reserved word).
bool IsFormulaName(const QString &name);
