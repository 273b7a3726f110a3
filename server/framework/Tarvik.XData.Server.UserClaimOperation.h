#pragma once
// Readers of the caller's token claims ("usuario": id, nome, suporte; "empresa": id, slug,
// administrador; "exp") and the guards against anonymous and expired callers. The caller is the
// identity copied into the background job running on the thread, else that of the request being
// served, else none. A claim that is not an object reads as empty or false.

#include <QJsonObject>
#include <QString>

#include <memory>

namespace Tarvik {

class TUserClaimOperation {
public:
    static QString GetUsuarioId();
    static QString GetUsuarioNome();
    static QString GetEmpresaLicenciadaId();
    static QString GetEmpresaLicenciadaSlug();
    static bool IsSuporte();
    static bool IsAdministrador();
    // 401 "É necessário estar logado" without a caller.
    static void RejectAnonymousAccess();
    // 401 "Expired Token" when the caller's "exp" lies in the past ("exp" 0 included).
    static void RejectExpiredJwt();

    static std::shared_ptr<const QJsonObject> GetCurrentUser();
};

} // namespace Tarvik
