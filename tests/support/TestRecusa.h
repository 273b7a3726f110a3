#pragma once
// The refusal (ERecusa) a call raises, as the screen shows it: its kind and text.

#include "UMensagemUsuario.h"

#include <functional>

inline TMensagem RecusaDe(const std::function<void()> &AChamada)
{
    try {
        AChamada();
    } catch (const ERecusa &e) {
        return e.Mensagem();
    }
    return {TTipoMensagem::Informacao, QStringLiteral("(sem recusa)")};
}
