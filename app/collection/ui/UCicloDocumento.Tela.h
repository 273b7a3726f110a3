#pragma once
// What the document screens ask before a cancellation or its undo.

#include <QString>

#include <optional>

// The reason of a cancellation or of its undo, asked in an input box of at most
// TamanhoMaximoMotivo characters: the text as typed when it holds at least 15 characters besides
// the leading and trailing blanks; otherwise (also when the box is cancelled) the error box
// MotivoCurtoMsg and nothing.
std::optional<QString> PedirMotivoCancelamento(const QString &ATitulo, const QString &APergunta);
