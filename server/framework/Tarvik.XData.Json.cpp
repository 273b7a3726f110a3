#include "Tarvik.XData.Json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace Tarvik {

QString AsciiJsonString(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    AppendAsciiJsonString(out, text);
    return out;
}

namespace {

void appendLatin1(QString &out, const char *text, qsizetype size)
{
    out += QLatin1String(text, size);
}

void appendLatin1(QByteArray &out, const char *text, qsizetype size)
{
    out.append(text, size);
}

// Plain ASCII characters as they are.
void appendPlain(QString &out, const QChar *from, const QChar *end)
{
    out.append(from, end - from);
}

// Plain ASCII characters as their low bytes.
void appendPlain(QByteArray &out, const QChar *from, const QChar *end)
{
    const qsizetype start = out.size();
    out.resize(start + (end - from));
    char *into = out.data() + start;
    for (const QChar *at = from; at != end; ++at)
        *into++ = char(at->unicode());
}

// Runs of plain characters go in one piece; the others as escapes.
template <class TOut> void appendAsciiJson(TOut &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    appendLatin1(out, "\"", 1);
    const QChar *run = text.data();
    const QChar *const end = run + text.size();
    for (const QChar *at = run; at != end; ++at) {
        const char16_t code = at->unicode();
        if (code >= 32 && code <= 127 && code != u'"' && code != u'\\')
            continue;
        appendPlain(out, run, at);
        run = at + 1;
        if (code == u'"' || code == u'\\') {
            const char escape[] = {'\\', char(code)};
            appendLatin1(out, escape, 2);
        } else {
            const char escape[] = {'\\', 'u', hex[(code >> 12) & 0xF], hex[(code >> 8) & 0xF], hex[(code >> 4) & 0xF], hex[code & 0xF]};
            appendLatin1(out, escape, 6);
        }
    }
    appendPlain(out, run, end);
    appendLatin1(out, "\"", 1);
}

} // namespace

void AppendAsciiJsonString(QString &out, const QString &text)
{
    appendAsciiJson(out, text);
}

void AppendAsciiJsonString(QByteArray &out, QStringView text)
{
    appendAsciiJson(out, text);
}

QString AsciiJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', 17);
    }
    case QJsonValue::String:
        return AsciiJsonString(value.toString());
    case QJsonValue::Array: {
        QStringList items;
        for (const QJsonValue &item : value.toArray())
            items << AsciiJson(item);
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        QStringList members;
        for (auto it = object.begin(); it != object.end(); ++it)
            members << AsciiJsonString(it.key()) + QLatin1Char(':') + AsciiJson(it.value());
        return QLatin1Char('{') + members.join(QLatin1Char(',')) + QLatin1Char('}');
    }
    }
    return QStringLiteral("null");
}

} // namespace Tarvik

namespace Tarvik {

namespace {

QByteArray scalarText(const QJsonValue &value)
{
    // QJsonDocument writes only arrays and objects: the scalar is the inside of a one-item array.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

TJsonText::TJsonText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Undefined:
        return;
    case QJsonValue::Object:
        FKind = TKind::Object;
        FBytes = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
        return;
    case QJsonValue::Array:
        FKind = TKind::Array;
        FBytes = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
        return;
    default:
        FKind = TKind::Scalar;
        FBytes = scalarText(value);
    }
}

TJsonText TJsonText::Raw(TKind kind, QByteArray bytes)
{
    TJsonText text;
    text.FKind = kind;
    text.FBytes = std::move(bytes);
    return text;
}

TJsonObjectWriter &TJsonObjectWriter::Add(const QString &name, const TJsonText &value)
{
    if (!FBytes.isEmpty())
        FBytes += ',';
    FBytes += scalarText(QJsonValue(name));
    FBytes += ':';
    FBytes += value.IsUndefined() ? QByteArrayLiteral("null") : value.Bytes();
    return *this;
}

TJsonText TJsonObjectWriter::Text() const
{
    return TJsonText::Raw(TJsonText::TKind::Object, '{' + FBytes + '}');
}

TJsonArrayWriter &TJsonArrayWriter::Add(const TJsonText &value)
{
    if (!FBytes.isEmpty())
        FBytes += ',';
    FBytes += value.IsUndefined() ? QByteArrayLiteral("null") : value.Bytes();
    return *this;
}

TJsonText TJsonArrayWriter::Text() const
{
    return TJsonText::Raw(TJsonText::TKind::Array, '[' + FBytes + ']');
}

} // namespace Tarvik
