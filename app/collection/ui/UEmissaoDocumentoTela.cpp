/*
 * Keeps one emission callback per DAM type in a single map for the whole process; one function
 * registers it and the other looks it up and runs it.
 */
#include "UEmissaoDocumentoTela.h"

#include <map>

namespace {

std::map<int32_t, TEmissaoDocumentoTela> &emissoesPorTipoDam()
{
    // Created on first use, so a registration made during static initialisation already finds the
    // map.
    static std::map<int32_t, TEmissaoDocumentoTela> emissoes;
    return emissoes;
}

} // namespace

void DefinirEmissaoDocumento(int32_t ATipoDam, TEmissaoDocumentoTela AEmitir)
{
    emissoesPorTipoDam()[ATipoDam] = std::move(AEmitir);
}

bool EmitirDocumentoPelaTela(int32_t ATipoDam, int32_t AIdDocumento, bool AMostrarDocumento)
{
    const auto emissao = emissoesPorTipoDam().find(ATipoDam);
    // An empty callback counts as none set; calling it would throw std::bad_function_call.
    if (emissao == emissoesPorTipoDam().end() || !emissao->second)
        return false;
    emissao->second(AIdDocumento, AMostrarDocumento);
    return true;
}
