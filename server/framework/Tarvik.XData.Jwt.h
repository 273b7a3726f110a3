#pragma once
// JSON web tokens signed with HS256, the only algorithm the server accepts.

#include "Tarvik.Exceptions.h"

#include <QByteArray>
#include <QJsonObject>

namespace Tarvik {

TARVIK_EXCEPTION(EJwtInvalid, Exception)

class TJwt {
public:
    // header.payload.signature in base64url without padding; the payload is written with its
    // members in the given text's order (the issuer fixes the claim order).
    static QByteArray Sign(const QByteArray &APayloadJson, const QByteArray &ASecret);
    static QByteArray Sign(const QJsonObject &APayload, const QByteArray &ASecret);
    // The claims of a token whose parts are base64url JSON objects, whose header names "HS256"
    // and whose signature matches (compared in constant time), and whose "exp", when present, is a
    // number; raises EJwtInvalid otherwise. Expiry is not judged here.
    static QJsonObject Verify(const QByteArray &AToken, const QByteArray &ASecret);
    // True when the claims have "exp" and the current local time is later than it (to the
    // millisecond); "exp" 0 is long past.
    static bool IsExpired(const QJsonObject &AClaims);
};

} // namespace Tarvik
