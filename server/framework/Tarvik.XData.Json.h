#pragma once
// JSON text in plain ASCII: every character below 32 or above 127 written as a "\u" escape of
// four hexadecimal digits (characters beyond the BMP as their two surrogates), no blanks.

#include <QJsonValue>
#include <QString>

namespace Tarvik {

QString AsciiJsonString(const QString &text);
// Objects keep QJsonObject's member order.
QString AsciiJson(const QJsonValue &value);

} // namespace Tarvik
