#pragma once
// What the document screens ask before a cancellation or its undo.

#include <QString>

#include <optional>

struct TParametro;

// The reason of a cancellation or of its undo, asked in an input box of at most
// TamanhoMaximoMotivo characters: the text as typed, empty when the box is cancelled. The service
// that cancels judges it (ValidarMotivoCancelamento).
QString PedirMotivoCancelamento(const QString &ATitulo, const QString &APergunta);

// Before a new document: refuses (IReceitaService::VerificarReceita) while the parameters' field
// ACampo names no revenue; ANome names it in the warning ("TLL").
void VerificarReceitaDoParametro(std::optional<int32_t> TParametro::*ACampo, const QString &ANome);
