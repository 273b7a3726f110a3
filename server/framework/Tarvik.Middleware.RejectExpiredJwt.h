#pragma once
// Refuses a caller whose token's "exp" lies before now (401 "Expired Token"); OPTIONS requests too.

#include "Tarvik.XData.Http.h"

namespace Tarvik {

class TRejectExpiredJwtMiddleware : public IHttpServerMiddleware {
public:
    void ProcessRequest(THttpContext &Context, const TNextMiddleware &Next) override;
};

} // namespace Tarvik
