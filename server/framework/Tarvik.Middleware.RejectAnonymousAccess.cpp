#include "Tarvik.Middleware.RejectAnonymousAccess.h"

namespace Tarvik {

void TRejectAnonymousAccessMiddleware::ProcessRequest(THttpContext &Context, const TNextMiddleware &Next)
{
    if (Context.Request.Method != QLatin1String("OPTIONS") && !Context.Request.User)
        return Context.Response.Refuse(401, QStringLiteral("Unauthorized "));
    Next(Context);
}

} // namespace Tarvik
