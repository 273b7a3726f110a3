/*
 * Builds the utility module and publishes its two operations, Ping and Ip, as lambdas that forward
 * to one shared service object.
 */
#include "Util.RestModule.h"

#include "Tarvik.XData.Server.Settings.h"
#include "Util.RestService.h"

namespace Tarvik {

TUtilModule::TUtilModule(const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(QString(), QStringLiteral("Util"), ServerSettings().BaseUrl(QStringLiteral("http"), QStringLiteral("util")),
                               nullptr, QStringLiteral("Util"), ALogAppenders)
{
    // Both lambdas capture this shared pointer by value, so the service lives as long as either of
    // them and needs no member in the module.
    auto service = std::make_shared<TUtilService>();
    AddServiceOperation({QStringLiteral("UtilService"), QStringLiteral("Ping"), true,
                         [service](const TOperationArgs &) { return QJsonValue(service->Ping()); }, {}});
    AddServiceOperation({QStringLiteral("UtilService"), QStringLiteral("Ip"), true,
                         [service](const TOperationArgs &) { return QJsonValue(service->Ip()); }, {}});
}

} // namespace Tarvik
