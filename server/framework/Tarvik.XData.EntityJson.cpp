#include "Tarvik.XData.EntityJson.h"

#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.XData.Http.h"

#include <QJsonArray>
#include <QTimeZone>

#include <cmath>

namespace Tarvik {

namespace {

const TEntityDescriptor &descriptorOf(const TEntity &entity)
{
    const TEntityDescriptor *descriptor = TEntityCatalog::Find(typeid(entity));
    if (!descriptor)
        throw ETarvikPersistenceException(QStringLiteral("Classe %1 não mapeada.").arg(QString::fromUtf8(typeid(entity).name())));
    return *descriptor;
}

const TEntityDescriptor &targetOf(const TAssociationInfo &association)
{
    if (association.Target)
        return *association.Target;
    const TEntityDescriptor *target = TEntityCatalog::Find(association.TargetType);
    if (!target)
        throw ETarvikPersistenceException(QStringLiteral("Classe da associação %1 não mapeada.").arg(association.Member));
    return *target;
}

const TEntityDescriptor &itemOf(const TListInfo &list)
{
    if (list.Item)
        return *list.Item;
    const TEntityDescriptor *item = TEntityCatalog::Find(list.ItemType);
    if (!item)
        throw ETarvikPersistenceException(QStringLiteral("Classe da lista %1 não mapeada.").arg(list.Member));
    return *item;
}

QString expected(TFieldType type)
{
    switch (type) {
    case TFieldType::Integer:
    case TFieldType::BigInt:
        return QStringLiteral("um número inteiro");
    case TFieldType::Float:
    case TFieldType::Numeric:
        return QStringLiteral("um número");
    case TFieldType::String:
    case TFieldType::Memo:
        return QStringLiteral("um texto");
    case TFieldType::Date:
        return QStringLiteral("uma data (aaaa-mm-dd)");
    case TFieldType::DateTime:
        return QStringLiteral("uma data e hora (aaaa-mm-ddThh:mm:ss)");
    case TFieldType::Time:
        return QStringLiteral("uma hora (hh:mm:ss)");
    case TFieldType::Boolean:
        return QStringLiteral("true ou false");
    case TFieldType::Blob:
        return QStringLiteral("um texto em base64");
    }
    return {};
}

[[noreturn]] void refuse(const TEntityDescriptor &descriptor, const QString &member, const QString &what)
{
    throw EXDataHttpError(400, QStringLiteral("Valor inválido para %1.%2: esperado %3.").arg(descriptor.ClassName, member, what));
}

// An integral JSON number within [min, max].
bool integral(const QJsonValue &value, double min, double max, qint64 *out)
{
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::trunc(number) || number < min || number > max)
        return false;
    *out = value.toInteger(qint64(number));
    return true;
}

QJsonValue keyReference(const TEntityDescriptor &target, const QVariant &key)
{
    if (key.isNull() || !key.isValid())
        return QJsonValue::Null;
    return QJsonObject{{target.Key().Member, ColumnValueToJson(target.Key(), target.Key().Normalize(key))}};
}

} // namespace

QString JsonDateTimeText(const QDateTime &value)
{
    return value.toString(value.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz") : QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
}

QDateTime JsonDateTime(const QString &text)
{
    QDateTime value = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!value.isValid()) {
        const QDate date = QDate::fromString(text, Qt::ISODate);
        return date.isValid() ? date.startOfDay() : QDateTime();
    }
    return value.timeSpec() == Qt::LocalTime ? value : value.toLocalTime();
}

QJsonValue ColumnValueToJson(const TColumnInfo &column, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QJsonValue::Null;
    switch (column.Type) {
    case TFieldType::Integer:
        return value.toInt();
    case TFieldType::BigInt:
        return qint64(value.toLongLong());
    case TFieldType::Float:
    case TFieldType::Numeric:
        return value.toDouble();
    case TFieldType::String:
    case TFieldType::Memo:
        return value.toString();
    case TFieldType::Date:
        return value.toDate().toString(Qt::ISODate);
    case TFieldType::DateTime:
        return JsonDateTimeText(value.toDateTime());
    case TFieldType::Time: {
        const QTime time = value.toTime();
        return time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
    }
    case TFieldType::Boolean:
        return value.toBool();
    case TFieldType::Blob:
        return QString::fromLatin1(value.toByteArray().toBase64());
    }
    return QJsonValue::Null;
}

QVariant JsonToColumnValue(const TEntityDescriptor &descriptor, const TColumnInfo &column, const QJsonValue &value)
{
    if (value.isNull() || value.isUndefined())
        return {};
    qint64 whole = 0;
    const QString text = value.toString();
    // An enumeration carries its stored code; a code of no value is the client's mistake.
    if (const Internal::TEnumCodes *codes = column.Enumeration()) {
        if (codes->Codes.isEmpty() ? integral(value, 0, codes->Count - 1, &whole)
                                   : value.isString() && codes->Codes.contains(text))
            return codes->Codes.isEmpty() ? QVariant(int(whole)) : QVariant(text);
        refuse(descriptor, column.Member,
               codes->Codes.isEmpty() ? QStringLiteral("um número de 0 a %1").arg(codes->Count - 1)
                                      : QStringLiteral("um destes códigos: %1").arg(codes->Codes.join(QStringLiteral(", "))));
    }
    switch (column.Type) {
    case TFieldType::Integer:
        if (integral(value, -2147483648.0, 2147483647.0, &whole))
            return QVariant(int(whole));
        break;
    case TFieldType::BigInt:
        if (integral(value, -9007199254740992.0, 9007199254740992.0, &whole))
            return QVariant(qlonglong(whole));
        break;
    case TFieldType::Float:
    case TFieldType::Numeric:
        if (value.isDouble())
            return value.toDouble();
        break;
    case TFieldType::String:
    case TFieldType::Memo:
        if (value.isString())
            return text;
        break;
    case TFieldType::Date:
        if (value.isString()) {
            const QDateTime moment = JsonDateTime(text);
            if (moment.isValid())
                return moment.date();
        }
        break;
    case TFieldType::DateTime:
        if (value.isString()) {
            const QDateTime moment = JsonDateTime(text);
            if (moment.isValid())
                return moment;
        }
        break;
    case TFieldType::Time:
        if (value.isString()) {
            const QTime time = QTime::fromString(text, Qt::ISODateWithMs);
            if (time.isValid())
                return time;
        }
        break;
    case TFieldType::Boolean:
        if (value.isBool())
            return value.toBool();
        break;
    case TFieldType::Blob:
        if (value.isString()) {
            const auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            if (decoded)
                return *decoded;
        }
        break;
    }
    refuse(descriptor, column.Member, expected(column.Type));
}

TJsonText EntityToJson(const TEntity &entity, int expandLevel)
{
    const TEntityDescriptor &descriptor = descriptorOf(entity);
    TEntity &object = const_cast<TEntity &>(entity); // lazy members read on first use
    TJsonObjectWriter writer;
    for (const TColumnInfo &column : descriptor.Columns)
        if (!column.Secret)
            writer.Add(column.Member, ColumnValueToJson(column, column.Get(entity)));
    for (const TAssociationInfo &association : descriptor.Associations) {
        const TLazyBase &lazy = association.Lazy(object);
        const TEntityDescriptor &target = targetOf(association);
        if (expandLevel > 0) {
            const std::shared_ptr<TEntity> related = lazy.TargetEntity();
            writer.Add(association.Member, related ? EntityToJson(*related, expandLevel - 1) : TJsonText(QJsonValue::Null));
        } else if (!lazy.Loaded()) {
            writer.Add(association.Member, keyReference(target, lazy.Key()));
        } else {
            const std::shared_ptr<TEntity> related = lazy.TargetEntity();
            writer.Add(association.Member, related ? keyReference(target, target.IdValue(*related)) : QJsonValue::Null);
        }
    }
    if (expandLevel > 0) {
        for (const TListInfo &list : descriptor.Lists) {
            TJsonArrayWriter items;
            for (const std::shared_ptr<TEntity> &child : list.List(object).Entities())
                items.Add(EntityToJson(*child, expandLevel - 1));
            writer.Add(list.Member, items.Text());
        }
    }
    return writer.Text();
}

namespace {

// A reference that carries members besides the target's key: the client sends the target's
// changes along.
bool carriesChanges(const TEntityDescriptor &target, const QJsonObject &reference)
{
    for (auto member = reference.constBegin(); member != reference.constEnd(); ++member)
        if (member.key() != target.Key().Member)
            return true;
    return false;
}

// The target of a reference as changed: the stored one with the reference's members over it;
// null when none is stored under the key.
std::shared_ptr<TEntity> changedTarget(const TEntityDescriptor &target, const QVariant &key, const QJsonObject &reference,
                                       const TStoredEntityFinder &findStored)
{
    const std::shared_ptr<TEntity> stored = findStored(target, key);
    if (!stored)
        return nullptr;
    std::shared_ptr<TEntity> changed = target.Create();
    CopyStoredValues(target, *stored, *changed);
    EntityFromJson(target, reference, *changed, TEntityJsonRead::Changes, findStored);
    return changed;
}

bool sameColumns(const TEntityDescriptor &target, const QJsonObject &reference, const TEntity &a, const TEntity &b)
{
    for (const TColumnInfo &column : target.Columns)
        if (!column.Secret && reference.contains(column.Member) && column.Get(a) != column.Get(b))
            return false;
    return true;
}

} // namespace

void EntityFromJson(const TEntityDescriptor &descriptor, const QJsonObject &json, TEntity &entity, TEntityJsonRead mode,
                    const TStoredEntityFinder &findStored)
{
    for (const TColumnInfo &column : descriptor.Columns) {
        const auto found = json.constFind(column.Member);
        if (column.Secret || found == json.constEnd())
            continue;
        column.Set(entity, JsonToColumnValue(descriptor, column, *found));
    }
    for (const TAssociationInfo &association : descriptor.Associations) {
        const auto found = json.constFind(association.Member);
        if (found == json.constEnd())
            continue;
        TLazyBase &lazy = association.Lazy(entity);
        const TEntityDescriptor &target = targetOf(association);
        if (found->isNull()) {
            lazy.SetTargetEntity(nullptr);
            continue;
        }
        if (!found->isObject())
            refuse(descriptor, association.Member, QStringLiteral("um objeto"));
        const QJsonObject reference = found->toObject();
        const auto key = reference.constFind(target.Key().Member);
        if (key == reference.constEnd() || key->isNull()) {
            lazy.SetTargetEntity(NewEntityFromJson(target, reference));
            continue;
        }
        const QVariant id = target.Key().Normalize(JsonToColumnValue(target, target.Key(), *key));
        // A change of a stored entity carries the changes of the entities it refers to: merged
        // with it where the association cascades merge, else refused unless they change nothing.
        const std::shared_ptr<TEntity> changed = mode == TEntityJsonRead::Changes && findStored && carriesChanges(target, reference)
                                                     ? changedTarget(target, id, reference, findStored)
                                                     : nullptr;
        if (!changed) {
            lazy.SetKey(id);
        } else if (association.Cascade.testFlag(TCascadeType::Merge)) {
            lazy.SetTargetEntity(changed);
        } else {
            if (!sameColumns(target, reference, *changed, *findStored(target, id)))
                throw EXDataHttpError(400, QStringLiteral("%1.%2 não grava alterações do registro referido; envie só {\"%3\": ...}.")
                                               .arg(descriptor.ClassName.mid(1), association.Member, target.Key().Member));
            lazy.SetKey(id);
        }
    }
    for (const TListInfo &list : descriptor.Lists) {
        const auto found = json.constFind(list.Member);
        TOwnedListBase &items = list.List(entity);
        if (found == json.constEnd()) {
            if (mode == TEntityJsonRead::Changes)
                items.LeaveOutOfMerge();
            continue;
        }
        if (!found->isArray())
            refuse(descriptor, list.Member, QStringLiteral("uma lista de objetos"));
        const TEntityDescriptor &item = itemOf(list);
        for (const QJsonValue &child : found->toArray()) {
            if (!child.isObject())
                refuse(descriptor, list.Member, QStringLiteral("uma lista de objetos"));
            items.AddEntity(NewEntityFromJson(item, child.toObject()));
        }
    }
}

std::shared_ptr<TEntity> NewEntityFromJson(const TEntityDescriptor &descriptor, const QJsonObject &json)
{
    std::shared_ptr<TEntity> entity = descriptor.Create();
    EntityFromJson(descriptor, json, *entity, TEntityJsonRead::New);
    return entity;
}

void CopyStoredValues(const TEntityDescriptor &descriptor, const TEntity &stored, TEntity &entity)
{
    for (const TColumnInfo &column : descriptor.Columns)
        column.Set(entity, column.Get(stored));
    TEntity &from = const_cast<TEntity &>(stored);
    for (const TAssociationInfo &association : descriptor.Associations) {
        const TLazyBase &source = association.Lazy(from);
        TLazyBase &into = association.Lazy(entity);
        if (source.Loaded())
            into.SetTargetEntity(source.TargetEntity());
        else
            into.SetKey(source.Key());
    }
}

} // namespace Tarvik
