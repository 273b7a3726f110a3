#include "Tarvik.Middleware.Jwt.h"

#include "Tarvik.XData.Jwt.h"

namespace Tarvik {

namespace {

// The last token verified on this thread: a kept-alive connection sends the same token with
// every request, and its signature and claims need to be checked only once. Only the same bytes
// under the same secret are taken again; the expiry is checked on every request.
struct TVerifiedToken {
    QByteArray Secret;
    QByteArray Token;
    std::shared_ptr<const QJsonObject> Claims;
};

thread_local TVerifiedToken lastVerified;

} // namespace

void TJwtMiddleware::ProcessRequest(THttpContext &Context, const TNextMiddleware &Next)
{
    const QString authorization = Context.Request.Header(QStringLiteral("Authorization")).trimmed();
    if (!authorization.startsWith(QLatin1String("Bearer "), Qt::CaseInsensitive))
        return Next(Context);
    const QByteArray token = authorization.mid(7).trimmed().toLatin1();
    if (token.isEmpty())
        return Next(Context);
    std::shared_ptr<const QJsonObject> claims;
    if (lastVerified.Claims && lastVerified.Token == token && lastVerified.Secret == FSecret) {
        claims = lastVerified.Claims;
    } else {
        try {
            claims = std::make_shared<const QJsonObject>(TJwt::Verify(token, FSecret));
        } catch (const EJwtInvalid &) {
            return Context.Response.Refuse(401, QStringLiteral("Invalid Token"));
        }
        lastVerified = {FSecret, token, claims};
    }
    if (TJwt::IsExpired(*claims))
        return Context.Response.Refuse(401, QStringLiteral("Expired Token"));
    Context.Request.User = std::move(claims);
    Next(Context);
}

} // namespace Tarvik
