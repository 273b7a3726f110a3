/*
 * Hands each user message to the one receiver of the process, or to the log when none is set.
 */
#include "UMensagemUsuario.h"

#include <QDebug>

#include <mutex>
#include <utility>

namespace {

struct TEstado {
    std::mutex Mutex;
    TMensagemUsuario::TReceptor Receptor;
};

TEstado &estado()
{
    static TEstado instancia;
    return instancia;
}

} // namespace

TMensagemUsuario::TReceptor TMensagemUsuario::DefinirReceptor(TReceptor AReceptor)
{
    std::lock_guard lock(estado().Mutex);
    return std::exchange(estado().Receptor, std::move(AReceptor));
}

void TMensagemUsuario::Enviar(TTipoMensagem ATipo, const QString &ATexto)
{
    TReceptor receptor;
    {
        // Copied under the lock but called after it, so a receiver may itself call Enviar or
        // DefinirReceptor without deadlock.
        std::lock_guard lock(estado().Mutex);
        receptor = estado().Receptor;
    }
    if (receptor) {
        receptor(ATipo, ATexto);
        return;
    }
    // Indexed by TTipoMensagem, so the order must follow the enum.
    static const char *const nomes[] = {"Atenção", "Erro", "Informação"};
    qWarning("%s: %s", nomes[int(ATipo)], qUtf8Printable(ATexto));
}

TGravadorMensagens::TGravadorMensagens()
{
    FAnterior = TMensagemUsuario::DefinirReceptor(
        [this](TTipoMensagem ATipo, const QString &ATexto) { FMensagens.push_back({ATipo, ATexto}); });
}

// Restores the previous receiver, so nested recorders must end in reverse order.
TGravadorMensagens::~TGravadorMensagens() { TMensagemUsuario::DefinirReceptor(std::move(FAnterior)); }
