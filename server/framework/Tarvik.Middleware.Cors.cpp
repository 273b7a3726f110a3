#include "Tarvik.Middleware.Cors.h"

namespace Tarvik {

void TCorsMiddleware::ProcessRequest(THttpContext &Context, const TNextMiddleware &Next)
{
    Context.Response.OnHeaders([](THttpResponse &response) {
        if (!response.HasHeader(QStringLiteral("access-control-allow-origin")))
            response.SetHeader(QStringLiteral("access-control-allow-origin"), QStringLiteral("*"));
    });
    Next(Context);
}

} // namespace Tarvik
