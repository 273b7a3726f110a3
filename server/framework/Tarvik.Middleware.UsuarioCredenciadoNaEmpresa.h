#pragma once
// Lets through only callers whose token names the module's tenant: "empresa"."slug" equal to the
// slug, exactly. OPTIONS requests pass.

#include "Tarvik.XData.Http.h"

namespace Tarvik {

class TUsuarioCredenciadoNaEmpresaMiddleware : public IHttpServerMiddleware {
public:
    explicit TUsuarioCredenciadoNaEmpresaMiddleware(const QString &ASlug) : FSlug(ASlug) {}
    void ProcessRequest(THttpContext &Context, const TNextMiddleware &Next) override;
    const QString &Slug() const { return FSlug; }

private:
    const QString FSlug;
};

} // namespace Tarvik
