#pragma once
// Entities as JSON, both ways, from their mapping: members named as the entity's properties in
// mapping order, null for nulls, dates and times ISO 8601 in local time without a zone, large
// objects as base64. A reference is written as {"<key member>": key} unless the expand level asks
// for the referenced entity itself; owned lists are written only when expanded. Columns marked
// secret are never written, at any depth, and never read from a client.

#include "Tarvik.Persistence.Mapping.h"
#include "Tarvik.XData.Json.h"

#include <QJsonObject>

#include <functional>
#include <memory>

namespace Tarvik {

// expandLevel: how many levels of references and lists are written whole.
TJsonText EntityToJson(const TEntity &entity, int expandLevel = 0);

enum class TEntityJsonRead {
    New,    // a new entity: members absent from the JSON keep their construction values
    Changes // changes to a stored entity: lists absent from the JSON are left out of a merge
};

// The stored entity of a class and key, or null.
using TStoredEntityFinder = std::function<std::shared_ptr<TEntity>(const TEntityDescriptor &, const QVariant &)>;

// Sets the members present in the JSON object (unknown members are ignored); a value of the wrong
// kind raises EXDataHttpError 400. Changes with a finder: a reference that carries members besides
// its key is the stored target with those members over it, merged along where the association
// cascades merge; where it does not, a member that differs from the stored one is refused (400).
void EntityFromJson(const TEntityDescriptor &descriptor, const QJsonObject &json, TEntity &entity,
                    TEntityJsonRead mode = TEntityJsonRead::New, const TStoredEntityFinder &findStored = {});
// A new entity of the class from a JSON object.
std::shared_ptr<TEntity> NewEntityFromJson(const TEntityDescriptor &descriptor, const QJsonObject &json);

// Copies every column (secret ones too) and reference key of a stored entity into another of the
// same class: the start of a received change, so that what the client leaves out stays stored.
void CopyStoredValues(const TEntityDescriptor &descriptor, const TEntity &stored, TEntity &entity);

// A JSON value as a column's member value; 400 when it has the wrong kind.
QVariant JsonToColumnValue(const TEntityDescriptor &descriptor, const TColumnInfo &column, const QJsonValue &value);
// A column's member value as JSON.
QJsonValue ColumnValueToJson(const TColumnInfo &column, const QVariant &value);

// Date and time texts of the JSON: "yyyy-MM-ddTHH:mm:ss" (milliseconds only when not zero),
// "yyyy-MM-dd", "HH:mm:ss".
QString JsonDateTimeText(const QDateTime &value);
// A JSON date-time text as local time (a zone or offset in the text is converted); invalid when it
// does not read.
QDateTime JsonDateTime(const QString &text);

} // namespace Tarvik
