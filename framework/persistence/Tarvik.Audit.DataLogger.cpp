/*
 * Turns a change of an entity into an audit record and hands it to a logger. DoLog resolves table
 * and key through the mapping explorer, has AuditData describe the columns as a JSON array, and
 * sends the record together with a readable line as one event. AuditValueText turns values into
 * text for both the keys and the column data.
 */
#include "Tarvik.Audit.DataLogger.h"

#include "Tarvik.Persistence.Explorer.h"


namespace Tarvik {

namespace {

QString valueText(const QVariant &value)
{
    return AuditValueText(value);
}

// A JSON string with every character below 32 or above 127 written as a \u escape.
QString jsonString(const QString &text)
{
    QString out = QStringLiteral("\"");
    for (const QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\') + c;
        else if (c.unicode() < 32 || c.unicode() > 127)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + QLatin1Char('"');
}

struct TTableAndKey {
    QString Table;
    QString Key;
};

TTableAndKey tableAndKey(const TMappingExplorer &explorer, const TEntity &entity)
{
    const TEntityDescriptor &descriptor = explorer.DescriptorOf(entity);
    return {descriptor.Table, valueText(descriptor.IdValue(entity))};
}

} // namespace

QString AuditValueText(const QVariant &AValue)
{
    // Null and missing values both become an empty text, so the text alone does not tell them from
    // an empty string.
    if (!AValue.isValid() || AValue.isNull())
        return QString();
    // Binary values need this branch before toString, which would decode the bytes as text and
    // could lose some.
    if (AValue.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(AValue.toByteArray().toBase64());
    if (AValue.typeId() == QMetaType::QVariantList || AValue.typeId() == QMetaType::QStringList) {
        QStringList items;
        // Each item goes through this function again, so a binary item inside a list is also
        // written in Base64.
        for (const QVariant &item : AValue.toList())
            items << AuditValueText(item);
        return items.join(QLatin1Char('|'));
    }
    return AValue.toString();
}

QString AuditData(TCommandType ACommandType, const QVariantMap *ANewState, const QVariantMap *AOldState,
                  const TEntityDescriptor *ADescriptor)
{
    // Without a descriptor no column is known to be secret, and the values are written in full.
    QStringList secrets;
    if (ADescriptor)
        for (const TColumnInfo &column : ADescriptor->Columns)
            if (column.Secret)
                secrets << column.Name;
    QStringList columns;
    if (ANewState)
        columns = ANewState->keys();
    // Columns found only in the old state follow those of the new one, so a deletion, which may
    // come without a new state, still lists its columns.
    if (AOldState)
        for (const QString &column : AOldState->keys())
            if (!columns.contains(column))
                columns << column;
    QStringList items;
    for (const QString &column : columns) {
        // These two columns are left out for every command, even when they changed.
        if (column == QLatin1String("ARQUIVO_XML") || column == QLatin1String("CONTEUDO"))
            continue;
        // Without a state the value is "no value", which is not null.
        const QVariant oldValue = AOldState ? AOldState->value(column, QVariant(QMetaType::fromType<QString>())) : QVariant();
        const QVariant newValue = ANewState ? ANewState->value(column, QVariant(QMetaType::fromType<QString>())) : QVariant();
        // An update keeps only the columns that differ: two nulls are equal, and a null against a
        // value is a change. Other commands list unchanged columns too.
        if (ACommandType == TCommandType::ctUpdate && oldValue.isNull() == newValue.isNull() &&
            (oldValue.isNull() || oldValue == newValue))
            continue;
        const bool secret = secrets.contains(column);
        // A changed secret is still reported, with "***" in place of the value; a null one shows
        // as empty, so setting or clearing it remains visible.
        auto shown = [secret](const QVariant &value) {
            return secret && !value.isNull() && value.isValid() ? QStringLiteral("***") : valueText(value);
        };
        QString item = QStringLiteral("{\"Column\":") + jsonString(column);
        // "Old" is left out only when an old state exists and its value is null or absent. Without
        // an old state, a NAME of "x" gives {"Column":"NAME","Old":"","New":"x"}; with a null old
        // value the "Old" member is missing.
        if (!(oldValue.isValid() && oldValue.isNull()))
            item += QStringLiteral(",\"Old\":") + jsonString(shown(oldValue));
        item += QStringLiteral(",\"New\":") + jsonString(shown(newValue)) + QLatin1Char('}');
        items << item;
    }
    return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString AuditActionWord(TCommandType ACommandType)
{
    switch (ACommandType) {
    case TCommandType::ctInsert:
        return QStringLiteral("INCLUSÃO");
    case TCommandType::ctUpdate:
        return QStringLiteral("ALTERAÇÃO");
    case TCommandType::ctDelete:
        return QStringLiteral("EXCLUSÃO");
    case TCommandType::ctIncludeInList:
        return QStringLiteral("INCLUSÃO NA LISTA");
    case TCommandType::ctRemoveFromList:
        return QStringLiteral("EXCLUSÃO DA LISTA");
    }
    // Reached only by a value outside the enumerators above, which gives an empty word.
    return QString();
}

int AuditActionCode(TCommandType ACommandType)
{
    // The code follows the enumerator's number, so changing the numbers in TCommandType changes
    // the codes of new records against those already logged.
    return int(ACommandType) + 1;
}

TDefaultAuditDataLogger::TDefaultAuditDataLogger(const QString &ASlug, const TTkLogAppenderList &ALogAppenders,
                                                 bool AUseQueueOnLogging)
    : FLogger(TTkLogger::Create(ASlug, QStringLiteral("AuditDataLogger"), AUseQueueOnLogging))
{
    for (const ITkLogAppenderPtr &appender : ALogAppenders)
        FLogger->AddAppender(appender);
}

void TDefaultAuditDataLogger::DoLog(TCommandType ACommandType, TEntity &AEntity, TEntity *AItem,
                                    const QVariantMap *ANewState, const QVariantMap *AOldState,
                                    const TMappingExplorer &AMappingExplorer, const IDBConnectionPtr &)
{
    // Every change is logged, also one whose data equals the previous change's.
    const TTableAndKey entity = tableAndKey(AMappingExplorer, AEntity);
    const bool listCommand =
        ACommandType == TCommandType::ctIncludeInList || ACommandType == TCommandType::ctRemoveFromList;
    // Other commands leave the associated table and key empty, even when an item is passed.
    const TTableAndKey item = listCommand && AItem ? tableAndKey(AMappingExplorer, *AItem) : TTableAndKey();
    QVariantMap record;
    record.insert(QStringLiteral("Tabela"), entity.Table);
    record.insert(QStringLiteral("Chave"), entity.Key);
    record.insert(QStringLiteral("TabelaAssociada"), item.Table);
    record.insert(QStringLiteral("RegistroAssociadoChave"), item.Key);
    record.insert(QStringLiteral("TipoAcao"), AuditActionCode(ACommandType));
    // The descriptor decides which columns are masked, so a list command with an item must use the
    // item's and not the owner's.
    record.insert(QStringLiteral("Dados"), AuditData(ACommandType, ANewState, AOldState,
                                                     &AMappingExplorer.DescriptorOf(listCommand && AItem ? *AItem : AEntity)));

    QString text = QStringLiteral("%1 %2 %3").arg(AuditActionWord(ACommandType), entity.Table, entity.Key);
    if (listCommand)
        text += QStringLiteral(" (%1 %2)").arg(item.Table, item.Key);
    // The text serves readers of the log, while the same facts travel as separate fields in Data.
    TLogEvent event = TLogEvent::Make(TLogLevel::Info, TLogEventType::Text, text);
    event.Data = record;
    FLogger->Log(event);
}

void RegisterDefaultAuditDataLogger()
{
    // The Constructor types must match the parameters of the class's constructor, in the same
    // order.
    TClassRegistry::Register<TDefaultAuditDataLogger>(QStringLiteral("Tarvik.Audit.DataLogger.TDefaultAuditDataLogger"))
        .Implements<IAuditDataLogger>()
        .Constructor<QString, TTkLogAppenderList, bool>();
}

} // namespace Tarvik
