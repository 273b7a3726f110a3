#pragma once
// The global log module: https /log over the log database, model "Log"; its chain is logging,
// CORS, JWT and the refusal of anonymous callers.

#include "Tarvik.XData.Server.Module.h"

namespace Tarvik {

class TLogGlobalModule : public TTarvikXDataServerModule {
public:
    TLogGlobalModule(IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders);
};

} // namespace Tarvik
