#include "Tarvik.XData.Json.h"

#include <cstring>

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

void AppendJsonString(QByteArray &out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    // Written straight into room for the longest text (a six-byte escape per character), then
    // cut to what was written.
    const qsizetype start = out.size();
    out.resize(start + text.size() * 6 + 2);
    char *into = out.data() + start;
    *into++ = '"';
    const char16_t *at = text.utf16();
    const char16_t *const end = at + text.size();
    while (at != end) {
        const char16_t code = *at++;
        if (code >= 0x80) {
            if (code < 0x800) {
                *into++ = char(0xC0 | (code >> 6));
                *into++ = char(0x80 | (code & 0x3F));
            } else if (!QChar::isSurrogate(code)) {
                *into++ = char(0xE0 | (code >> 12));
                *into++ = char(0x80 | ((code >> 6) & 0x3F));
                *into++ = char(0x80 | (code & 0x3F));
            } else if (QChar::isHighSurrogate(code) && at != end && QChar::isLowSurrogate(*at)) {
                const char32_t point = QChar::surrogateToUcs4(code, *at++);
                *into++ = char(0xF0 | (point >> 18));
                *into++ = char(0x80 | ((point >> 12) & 0x3F));
                *into++ = char(0x80 | ((point >> 6) & 0x3F));
                *into++ = char(0x80 | (point & 0x3F));
            } else {
                const char escape[] = {'\\', 'u', hex[code >> 12], hex[(code >> 8) & 0xF], hex[(code >> 4) & 0xF], hex[code & 0xF]};
                std::memcpy(into, escape, 6);
                into += 6;
            }
            continue;
        }
        if (code >= 0x20 && code != u'"' && code != u'\\') {
            *into++ = char(code);
            continue;
        }
        *into++ = '\\';
        switch (code) {
        case u'"': *into++ = '"'; break;
        case u'\\': *into++ = '\\'; break;
        case 0x8: *into++ = 'b'; break;
        case 0xC: *into++ = 'f'; break;
        case 0xA: *into++ = 'n'; break;
        case 0xD: *into++ = 'r'; break;
        case 0x9: *into++ = 't'; break;
        default: {
            const char escape[] = {'u', '0', '0', hex[code >> 4], hex[code & 0xF]};
            std::memcpy(into, escape, 5);
            into += 5;
        }
        }
    }
    *into++ = '"';
    out.resize(into - out.constData());
}

void AppendJsonAsAscii(QByteArray &out, const QByteArray &json)
{
    static const char hex[] = "0123456789abcdef";
    auto escape = [&out](char16_t code) {
        const char text[] = {'\\', 'u', hex[(code >> 12) & 0xF], hex[(code >> 8) & 0xF], hex[(code >> 4) & 0xF], hex[code & 0xF]};
        out.append(text, 6);
    };
    out.reserve(out.size() + json.size() + json.size() / 4);
    const auto *at = reinterpret_cast<const unsigned char *>(json.constData());
    const auto *const end = at + json.size();
    const auto *run = at;
    while (at != end) {
        const unsigned char byte = *at;
        if (byte < 0x80 && byte != '\\') {
            ++at;
            continue;
        }
        out.append(reinterpret_cast<const char *>(run), at - run);
        if (byte == '\\') {
            // The short escapes of control characters are four-digit ones in plain ASCII.
            const unsigned char next = at + 1 != end ? at[1] : 0;
            const char16_t control = next == 'b' ? 0x8 : next == 'f' ? 0xC : next == 'n' ? 0xA : next == 'r' ? 0xD : next == 't' ? 0x9 : 0;
            if (control) {
                escape(control);
                at += 2;
            } else {
                // \" \\ and \uXXXX stay as they are.
                const qsizetype length = next == 'u' ? 6 : 2;
                out.append(reinterpret_cast<const char *>(at), qMin<qsizetype>(length, end - at));
                at += qMin<qsizetype>(length, end - at);
            }
        } else {
            // A UTF-8 sequence, whole as AppendJsonString writes it: its UTF-16 units escaped.
            const int length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
            if (end - at < length) {
                at = end;
                run = at;
                break;
            }
            char32_t point = byte & (length == 4 ? 0x07 : length == 3 ? 0x0F : 0x1F);
            for (int i = 1; i < length; ++i)
                point = (point << 6) | (at[i] & 0x3F);
            if (QChar::requiresSurrogates(point)) {
                escape(QChar::highSurrogate(point));
                escape(QChar::lowSurrogate(point));
            } else {
                escape(char16_t(point));
            }
            at += length;
        }
        run = at;
    }
    out.append(reinterpret_cast<const char *>(run), end - run);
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
