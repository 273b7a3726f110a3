/*
 * Builds a new client context on each call, after initializing Poco's SSL support once per
 * process; the static's initialization is safe under concurrent first calls.
 */
#include "Tarvik.Net.Tls.h"

#include <Poco/Net/NetSSL.h>

namespace Tarvik {

Poco::Net::Context::Ptr NewClientTlsContext()
{
    static const bool initialized = [] {
        Poco::Net::initializeSSL();
        return true;
    }();
    (void)initialized;
    Poco::Net::Context::Params params;
    params.verificationMode = Poco::Net::Context::VERIFY_RELAXED;
    params.loadDefaultCAs = true;
    return new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params);
}

} // namespace Tarvik
