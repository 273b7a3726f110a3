/*
 * Answers Ping with a constant and Ip from the operation context that is current at the call.
 */
#include "Util.RestService.h"

#include "Tarvik.XData.Server.Module.h"

namespace Tarvik {

QString TUtilService::Ping()
{
    return QStringLiteral("Pong");
}

QString TUtilService::Ip()
{
    // Without a current context the address comes back as an empty string.
    const TXDataOperationContext *context = TXDataOperationContext::Current();
    return context ? context->Request().RemoteIp : QString();
}

} // namespace Tarvik
