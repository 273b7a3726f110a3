#pragma once
// A document's emission with its print options as the DAM workspace offers it for a DAM's
// document. The documents' screens live above this area: each document area's form registration
// sets its own emission, by the DAM type of its documents (TDamTipo).

#include <cstdint>
#include <functional>

using TEmissaoDocumentoTela = std::function<void(int32_t AIdDocumento, bool AMostrarDocumento)>;

void DefinirEmissaoDocumento(int32_t ATipoDam, TEmissaoDocumentoTela AEmitir);
// The emission set for ATipoDam; false (nothing done) when none is set.
bool EmitirDocumentoPelaTela(int32_t ATipoDam, int32_t AIdDocumento, bool AMostrarDocumento);
