#include "Tarvik.XData.JsonSchema.h"

#include "Tarvik.XData.Json.h"

#include <QJsonArray>

namespace Tarvik {

namespace {

TJsonText jsonSchemaTypeOf(const TColumnInfo &column)
{
    QString type;
    switch (column.Type) {
    case TFieldType::Integer:
    case TFieldType::BigInt:
        type = QStringLiteral("integer");
        break;
    case TFieldType::Float:
    case TFieldType::Numeric:
        type = QStringLiteral("number");
        break;
    case TFieldType::Boolean:
        type = QStringLiteral("boolean");
        break;
    default:
        type = QStringLiteral("string");
    }
    if (column.Nullable || !column.Required)
        return QJsonValue(QJsonArray{type, QStringLiteral("null")});
    return QJsonValue(type);
}

TJsonText jsonSchemaColumn(const TColumnInfo &column)
{
    TJsonObjectWriter property;
    property.Add(QStringLiteral("type"), jsonSchemaTypeOf(column));
    switch (column.Type) {
    case TFieldType::String:
        if (column.Length > 0)
            property.Add(QStringLiteral("maxLength"), QJsonValue(column.Length));
        break;
    case TFieldType::DateTime:
        property.Add(QStringLiteral("format"), QJsonValue(QStringLiteral("date-time")));
        break;
    case TFieldType::Date:
        property.Add(QStringLiteral("format"), QJsonValue(QStringLiteral("date")));
        break;
    case TFieldType::Time:
        property.Add(QStringLiteral("format"), QJsonValue(QStringLiteral("time")));
        break;
    case TFieldType::Blob:
        property.Add(QStringLiteral("contentEncoding"), QJsonValue(QStringLiteral("base64")));
        break;
    default:
        break;
    }
    return property.Text();
}

// A referenced entity as the replies write it unexpanded: an object with its key member.
TJsonText jsonSchemaReference(const TEntityDescriptor *target, bool nullable)
{
    TJsonObjectWriter reference;
    if (target)
        reference.Add(QStringLiteral("title"), QJsonValue(target->ClassName));
    reference.Add(QStringLiteral("type"), nullable ? QJsonValue(QJsonArray{QStringLiteral("object"), QStringLiteral("null")})
                                                   : QJsonValue(QStringLiteral("object")));
    if (target) {
        const TColumnInfo &key = target->Key();
        reference.Add(QStringLiteral("properties"), TJsonObjectWriter().Add(key.Member, jsonSchemaColumn(key)).Text());
    }
    return reference.Text();
}

} // namespace

QString TJsonSchemaUtils::GetStrSchema(std::type_index AType, const QString &AModel)
{
    return GetStrSchema(AType, *TMappingExplorer::ForModel(AModel));
}

QString TJsonSchemaUtils::GetStrSchema(std::type_index AType, const TMappingExplorer &AMapping)
{
    const TEntityDescriptor &descriptor = AMapping.Descriptor(AType);
    TJsonObjectWriter properties;
    QJsonArray required;
    for (const TColumnInfo &column : descriptor.Columns) {
        if (column.Secret)
            continue;
        properties.Add(column.Member, jsonSchemaColumn(column));
        if (column.Required && !column.Nullable)
            required.append(column.Member);
    }
    for (const TAssociationInfo &association : descriptor.Associations) {
        properties.Add(association.Member, jsonSchemaReference(association.Target, !association.Required));
        if (association.Required)
            required.append(association.Member);
    }
    for (const TListInfo &list : descriptor.Lists)
        properties.Add(list.Member, TJsonObjectWriter()
                                        .Add(QStringLiteral("type"), QJsonValue(QStringLiteral("array")))
                                        .Add(QStringLiteral("items"), jsonSchemaReference(list.Item, false))
                                        .Text());
    TJsonObjectWriter schema;
    schema.Add(QStringLiteral("$schema"), QJsonValue(QStringLiteral("https://json-schema.org/draft/2020-12/schema")))
        .Add(QStringLiteral("title"), QJsonValue(descriptor.ClassName))
        .Add(QStringLiteral("type"), QJsonValue(QStringLiteral("object")))
        .Add(QStringLiteral("properties"), properties.Text())
        .Add(QStringLiteral("required"), QJsonValue(required));
    return QString::fromUtf8(schema.Text().Bytes());
}

} // namespace Tarvik
