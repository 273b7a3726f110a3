/*
 * Keeps one process-wide callback that DefinirAberturaDAMsIPTU replaces and AbrirDAMsIPTU calls;
 * as a function-local static it is built on first use, whatever the start-up order.
 */
#include "UDAMsIPTUTela.h"

namespace {

std::function<void(const QString &, int32_t)> &aberturaDAMsIPTU()
{
    static std::function<void(const QString &, int32_t)> abrir;
    return abrir;
}

} // namespace

void AbrirDAMsIPTU(const QString &ATipo, int32_t AId)
{
    if (const auto &abrir = aberturaDAMsIPTU())
        abrir(ATipo, AId);
}

void DefinirAberturaDAMsIPTU(std::function<void(const QString &ATipo, int32_t AId)> AAbrir)
{
    aberturaDAMsIPTU() = std::move(AAbrir);
}
