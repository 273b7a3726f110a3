#pragma once
// Refuses a request without a caller identity (401 "Unauthorized ", with its blank); OPTIONS
// requests pass.

#include "Tarvik.XData.Http.h"

namespace Tarvik {

class TRejectAnonymousAccessMiddleware : public IHttpServerMiddleware {
public:
    void ProcessRequest(THttpContext &Context, const TNextMiddleware &Next) override;
};

} // namespace Tarvik
