#pragma once
// The Login module: "Login", https /login, model "Login" over the access-control pool, allowed
// origin "*"; chain: logging, CORS, JWT (callers without a token pass). It serves the login
// contract only (its operations check the caller themselves), opens no entity set and does no
// database work of its own.

#include "Tarvik.XData.Server.Module.h"

namespace Tarvik::Acesso {

class TLoginModule : public TTarvikXDataServerModule {
public:
    // The login contract must be registered first (RegisterLoginService).
    TLoginModule(IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders);
};

// The Acesso module: "Acesso", https /acesso, model "Acesso" over the access-control pool, the
// tables it maps laid out at construction, allowed origin "*"; chain: logging, CORS, JWT, reject
// expired tokens, reject anonymous callers. It serves the access-control resources, the own
// account, the metadata service and the login contract; no entity set is open.
class TAcessoModule : public TTarvikXDataServerModule {
public:
    // The contracts must be registered first (RegisterAcessoServices).
    TAcessoModule(IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders);
};

} // namespace Tarvik::Acesso
