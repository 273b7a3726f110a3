#include "Tarvik.Middleware.UsuarioCredenciadoNaEmpresa.h"

namespace Tarvik {

void TUsuarioCredenciadoNaEmpresaMiddleware::ProcessRequest(THttpContext &Context, const TNextMiddleware &Next)
{
    if (Context.Request.Method == QLatin1String("OPTIONS"))
        return Next(Context);
    const auto &user = Context.Request.User;
    if (!user)
        return Context.Response.Refuse(401, QStringLiteral("Unauthorized "));
    // A claim that is not an object is refused like a missing one.
    const QJsonValue empresa = user->value(QStringLiteral("empresa"));
    const QString slug = empresa.toObject().value(QStringLiteral("slug")).toString();
    if (!empresa.isObject() || slug.isEmpty() || slug != FSlug)
        return Context.Response.Refuse(403, QStringLiteral("Usuário não credenciado na empresa"));
    Next(Context);
}

} // namespace Tarvik
