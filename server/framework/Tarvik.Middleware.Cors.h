#pragma once
// Adds "access-control-allow-origin: *" to every response that has no such header when it is sent.

#include "Tarvik.XData.Http.h"

namespace Tarvik {

class TCorsMiddleware : public IHttpServerMiddleware {
public:
    void ProcessRequest(THttpContext &Context, const TNextMiddleware &Next) override;
};

} // namespace Tarvik
