#pragma once
// Reads the bearer token: no "Authorization" header or no bearer token in it leaves the caller
// anonymous; a valid token makes its claims the caller identity; an invalid one is refused with
// 401 "Invalid Token", an expired one with 401 "Expired Token".

#include "Tarvik.XData.Http.h"

namespace Tarvik {

class TJwtMiddleware : public IHttpServerMiddleware {
public:
    explicit TJwtMiddleware(const QByteArray &ASecret) : FSecret(ASecret) {}
    void ProcessRequest(THttpContext &Context, const TNextMiddleware &Next) override;

private:
    const QByteArray FSecret;
};

} // namespace Tarvik
