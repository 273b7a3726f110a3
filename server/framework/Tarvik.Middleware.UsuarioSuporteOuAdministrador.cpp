#include "Tarvik.Middleware.UsuarioSuporteOuAdministrador.h"

namespace Tarvik {

void TUsuarioSuporteOuAdministradorMiddleware::ProcessRequest(THttpContext &Context, const TNextMiddleware &Next)
{
    if (Context.Request.Method == QLatin1String("OPTIONS"))
        return Next(Context);
    const auto &user = Context.Request.User;
    if (!user)
        return Context.Response.Refuse(401, QStringLiteral("Unauthorized "));
    // Claims that are not objects are refused like missing ones.
    const QJsonValue usuario = user->value(QStringLiteral("usuario"));
    if (!usuario.isObject())
        return Context.Response.Refuse(403, QStringLiteral("Usuário não presente no token"));
    const QJsonValue empresa = user->value(QStringLiteral("empresa"));
    if (!empresa.isObject())
        return Context.Response.Refuse(403, QStringLiteral("Usuário sem informações de credenciamento"));
    const bool suporte = usuario.toObject().value(QStringLiteral("suporte")).toBool();
    const bool administrador = empresa.toObject().value(QStringLiteral("administrador")).toBool();
    if (!suporte && !administrador)
        return Context.Response.Refuse(403, QStringLiteral("Permissão negada"));
    Next(Context);
}

} // namespace Tarvik
