#pragma once
// JSON text in plain ASCII: every character below 32 or above 127 written as a "\u" escape of
// four hexadecimal digits (characters beyond the BMP as their two surrogates), no blanks; and
// JSON text whose objects keep their members in the order written.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace Tarvik {

QString AsciiJsonString(const QString &text);
// The same, appended to out.
void AppendAsciiJsonString(QString &out, const QString &text);
// The same, appended to out as bytes (the text is plain ASCII, so Latin-1 and UTF-8 alike).
void AppendAsciiJsonString(QByteArray &out, QStringView text);
// Objects keep QJsonObject's member order.
QString AsciiJson(const QJsonValue &value);
// The text as a JSON string, quotes included, byte for byte as QJsonDocument writes it (UTF-8,
// its escapes, a lone surrogate as a "\u" escape).
void AppendJsonString(QByteArray &out, QStringView text);
// JSON text written by AppendJsonString and plain numbers, literals and punctuation, appended
// to out as the plain-ASCII JSON of the same value: what AppendAsciiJsonString gives for its
// strings, the rest as it is.
void AppendJsonAsAscii(QByteArray &out, const QByteArray &json);

} // namespace Tarvik

namespace Tarvik {

// JSON text as it goes out: objects keep their members in the order written (QJsonObject sorts
// them). Built from a QJsonValue or by the writers below; undefined means "no result".
class TJsonText {
public:
    enum class TKind { Undefined, Scalar, Array, Object };

    TJsonText() = default;
    TJsonText(const QJsonValue &value);
    static TJsonText Raw(TKind kind, QByteArray bytes);

    TKind Kind() const { return FKind; }
    bool IsUndefined() const { return FKind == TKind::Undefined; }
    const QByteArray &Bytes() const { return FBytes; }

private:
    TKind FKind = TKind::Undefined;
    QByteArray FBytes;
};

class TJsonObjectWriter {
public:
    TJsonObjectWriter &Add(const QString &name, const TJsonText &value);
    TJsonObjectWriter &Add(const QString &name, const QJsonValue &value) { return Add(name, TJsonText(value)); }
    TJsonText Text() const;

private:
    QByteArray FBytes;
};

class TJsonArrayWriter {
public:
    TJsonArrayWriter &Add(const TJsonText &value);
    TJsonArrayWriter &Add(const QJsonValue &value) { return Add(TJsonText(value)); }
    TJsonText Text() const;

private:
    QByteArray FBytes;
};

} // namespace Tarvik
