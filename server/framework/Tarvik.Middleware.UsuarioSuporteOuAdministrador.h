#pragma once
// Lets through only support users and the company's administrators. OPTIONS requests pass.

#include "Tarvik.XData.Http.h"

namespace Tarvik {

class TUsuarioSuporteOuAdministradorMiddleware : public IHttpServerMiddleware {
public:
    void ProcessRequest(THttpContext &Context, const TNextMiddleware &Next) override;
};

} // namespace Tarvik
