#pragma once
// The utility module: "Util" at /util on the plain-HTTP port, no pool, only the logging
// middleware.

#include "Tarvik.XData.Server.Module.h"

namespace Tarvik {

class TUtilModule : public TTarvikXDataServerModule {
public:
    explicit TUtilModule(const TTkLogAppenderList &ALogAppenders);
};

} // namespace Tarvik
