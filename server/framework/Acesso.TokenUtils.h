#pragma once
// The tokens of the registration and password-recovery links: the standard Base64 (with
// padding) of the UTF-8 of a compact ASCII JSON object {"Id", "Senha" or "Codigo", "TipoToken"}.
// An encoding, not a signature: the web application reads it back and presents the secret.

#include <QString>

namespace Tarvik::Acesso {

class TTokenUtils {
public:
    static QString TokenBase64SolicitacaoCadastro(const QString &Id, const QString &Senha);
    static QString TokenBase64RecuperacaoSenha(const QString &Id, const QString &Codigo);
};

} // namespace Tarvik::Acesso
