#pragma once
// Sends a text message by requesting a URI prepared for an SMS gateway (its query parameters
// carry the number, the text and the account).

#include <QString>

namespace Tarvik {

class TTarvikSmsClient {
public:
    // HTTP GET of AUri (http or https). Raises Tarvik::Exception when the request cannot be made
    // or the gateway answers with a status other than 2xx.
    static void EnviarSms(const QString &AUri);
};

} // namespace Tarvik
