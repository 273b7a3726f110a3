#include "Tarvik.Middleware.Jwt.h"

#include "Tarvik.XData.Jwt.h"

namespace Tarvik {

void TJwtMiddleware::ProcessRequest(THttpContext &Context, const TNextMiddleware &Next)
{
    const QString authorization = Context.Request.Header(QStringLiteral("Authorization")).trimmed();
    if (!authorization.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
        return Next(Context);
    const QByteArray token = authorization.mid(7).trimmed().toLatin1();
    if (token.isEmpty())
        return Next(Context);
    QJsonObject claims;
    try {
        claims = TJwt::Verify(token, FSecret);
    } catch (const EJwtInvalid &) {
        return Context.Response.Refuse(401, QStringLiteral("Invalid Token"));
    }
    if (TJwt::IsExpired(claims))
        return Context.Response.Refuse(401, QStringLiteral("Expired Token"));
    Context.Request.User = std::make_shared<const QJsonObject>(claims);
    Next(Context);
}

} // namespace Tarvik
