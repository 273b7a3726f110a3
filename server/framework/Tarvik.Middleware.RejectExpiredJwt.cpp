#include "Tarvik.Middleware.RejectExpiredJwt.h"

#include "Tarvik.XData.Jwt.h"

namespace Tarvik {

void TRejectExpiredJwtMiddleware::ProcessRequest(THttpContext &Context, const TNextMiddleware &Next)
{
    const auto &user = Context.Request.User;
    if (user && TJwt::IsExpired(*user))
        return Context.Response.Refuse(401, QStringLiteral("Expired Token"));
    Next(Context);
}

} // namespace Tarvik
