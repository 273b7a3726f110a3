#include "Tarvik.XData.Jwt.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>

namespace Tarvik {

namespace {

constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray signature(const QByteArray &signingInput, const QByteArray &secret)
{
    return QMessageAuthenticationCode::hash(signingInput, secret, QCryptographicHash::Sha256).toBase64(base64url);
}

bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    const qsizetype size = qMin(a.size(), b.size());
    for (qsizetype i = 0; i < size; ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QJsonObject decodeObject(const QByteArray &part)
{
    const auto decoded = QByteArray::fromBase64Encoding(part, QByteArray::Base64UrlEncoding |
                                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || part.contains('='))
        throw EJwtInvalid(QStringLiteral("Invalid Token"));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw EJwtInvalid(QStringLiteral("Invalid Token"));
    return document.object();
}

} // namespace

QByteArray TJwt::Sign(const QByteArray &APayloadJson, const QByteArray &ASecret)
{
    const QByteArray input = QByteArray("{\"alg\":\"HS256\",\"typ\":\"JWT\"}").toBase64(base64url) + '.' +
                             APayloadJson.toBase64(base64url);
    return input + '.' + signature(input, ASecret);
}

QByteArray TJwt::Sign(const QJsonObject &APayload, const QByteArray &ASecret)
{
    return Sign(QJsonDocument(APayload).toJson(QJsonDocument::Compact), ASecret);
}

QJsonObject TJwt::Verify(const QByteArray &AToken, const QByteArray &ASecret)
{
    const QList<QByteArray> parts = AToken.split('.');
    if (parts.size() != 3 || parts[0].isEmpty() || parts[1].isEmpty())
        throw EJwtInvalid(QStringLiteral("Invalid Token"));
    const QJsonObject header = decodeObject(parts[0]);
    if (header.value(QStringLiteral("alg")).toString() != QLatin1String("HS256"))
        throw EJwtInvalid(QStringLiteral("Invalid Token"));
    if (!equalInConstantTime(signature(parts[0] + '.' + parts[1], ASecret), parts[2]))
        throw EJwtInvalid(QStringLiteral("Invalid Token"));
    const QJsonObject claims = decodeObject(parts[1]);
    if (claims.contains(QStringLiteral("exp")) && !claims.value(QStringLiteral("exp")).isDouble())
        throw EJwtInvalid(QStringLiteral("Invalid Token"));
    return claims;
}

bool TJwt::IsExpired(const QJsonObject &AClaims)
{
    if (!AClaims.contains(QStringLiteral("exp")))
        return false;
    const qint64 seconds = qint64(AClaims.value(QStringLiteral("exp")).toDouble());
    if (seconds == 0)
        return true;
    return QDateTime::currentMSecsSinceEpoch() > seconds * 1000;
}

} // namespace Tarvik
