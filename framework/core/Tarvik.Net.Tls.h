#pragma once
// TLS settings shared by the framework's network clients (e-mail, SMS).

#include <Poco/Net/Context.h>

namespace Tarvik {

// A client context that verifies the server's certificate chain against the system's trusted
// authorities (OpenSSL's default paths, SSL_CERT_FILE/SSL_CERT_DIR honoured) and its host name.
Poco::Net::Context::Ptr NewClientTlsContext();

} // namespace Tarvik
