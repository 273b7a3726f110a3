/*
 * Turns logging calls into events and carries them to the appenders. The ILogger overloads ask
 * IsEnabled first, then build a TLogEvent and pass it to DoLog, which the concrete logger
 * implements; TLoggerController::Send applies its own level filter and calls the appenders. While
 * delivering, a thread may hold a TLogDeliveryBatch, found through a thread-local pointer, so that
 * appenders can postpone their flushes to its end. FormatLogMessage and TSimpleTypeSerializer turn
 * an event's message and data into text.
 */
#include "Tarvik.Logging.Base.h"

#include "Tarvik.Exceptions.h"

#include <QMetaProperty>

#include <cxxabi.h>
#include <cstdlib>
#include <typeinfo>

namespace Tarvik {

// ---- TLogDeliveryBatch ----

namespace {

thread_local TLogDeliveryBatch *deliveryBatch = nullptr;

} // namespace

TLogDeliveryBatch::TLogDeliveryBatch()
{
    deliveryBatch = this;
}

TLogDeliveryBatch::~TLogDeliveryBatch()
{
    // Cleared before the flushes run: a flush that calls DeferFlush again then gets false, instead
    // of growing FFlushes while this loop iterates over it.
    deliveryBatch = nullptr;
    for (auto &[owner, flush] : FFlushes) {
        // Contained one by one, so a failing flush doesn't stop the later ones; an exception
        // leaving a destructor would end the process.
        try {
            flush();
        } catch (...) {
        }
    }
}

bool TLogDeliveryBatch::DeferFlush(const void *owner, std::function<void()> flush)
{
    if (!deliveryBatch)
        return false;
    // A linear search by owner address: the first flush left by an owner is kept, and a later one
    // is dropped though the answer is still true. So a flush must cover everything its owner has
    // written by the batch's end, not just one event.
    for (const auto &deferred : deliveryBatch->FFlushes)
        if (deferred.first == owner)
            return true;
    deliveryBatch->FFlushes.emplace_back(owner, std::move(flush));
    return true;
}

namespace {

QString exceptionClassName(const std::exception &e)
{
    if (const auto *own = dynamic_cast<const Exception *>(&e))
        return own->ClassName();
    int status = 0;
    char *demangled = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    // If demangling fails, the raw type name is used, so the result isn't left empty and
    // HasException still holds.
    const QString name = QString::fromLatin1(status == 0 && demangled ? demangled : typeid(e).name());
    // __cxa_demangle allocates its result with malloc, hence free and not delete; a null pointer
    // is fine here.
    std::free(demangled);
    return name;
}

QString qualifiedMethod(const TLogEvent &event)
{
    return event.ClassType.isEmpty() ? event.Msg : event.ClassType + QLatin1Char('.') + event.Msg;
}

} // namespace

TLogEvent TLogEvent::Make(TLogLevel level, TLogEventType type, const QString &msg)
{
    TLogEvent event;
    event.Level = level;
    event.EventType = type;
    // Taken when the event is made, so the time stays that of the call however late the event is
    // delivered.
    event.TimeStamp = QDateTime::currentDateTime();
    event.Msg = msg;
    return event;
}

void TLogEvent::SetException(const std::exception &e)
{
    ExceptionClass = exceptionClassName(e);
    // Qualified because the member of the same name hides the namespace's function here.
    ExceptionMessage = Tarvik::ExceptionMessage(e);
}

QString LogLevelLabel(TLogLevel level)
{
    switch (level) {
    case TLogLevel::Unknown: return QStringLiteral("[UNK  ]");
    case TLogLevel::Trace: return QStringLiteral("[VERB ]");
    case TLogLevel::Debug: return QStringLiteral("[DEBUG]");
    case TLogLevel::Text: return QStringLiteral("[TEXT ]");
    case TLogLevel::Info: return QStringLiteral("[INFO ]");
    case TLogLevel::Warn: return QStringLiteral("[WARN ]");
    case TLogLevel::Error: return QStringLiteral("[ERROR]");
    case TLogLevel::Fatal: return QStringLiteral("[FATAL]");
    }
    return QStringLiteral("[UNK  ]");
}

QString FormatLogMessage(const TLogEvent &event)
{
    // Tested before the event type, so an exception shows whatever the type. Msg "Save failed"
    // with class EFoo and message "timeout" gives "Save failed: EFoo: timeout".
    if (event.HasException()) {
        QString text = event.ExceptionClass;
        if (!event.ExceptionMessage.isEmpty())
            text += QStringLiteral(": ") + event.ExceptionMessage;
        return event.Msg.isEmpty() ? text : event.Msg + QStringLiteral(": ") + text;
    }
    switch (event.EventType) {
    case TLogEventType::Entering: return QStringLiteral("Entering: ") + qualifiedMethod(event);
    case TLogEventType::Leaving: return QStringLiteral("Leaving: ") + qualifiedMethod(event);
    case TLogEventType::Value: return QString();
    default: return event.Msg;
    }
}

QString TSimpleTypeSerializer::Serialize(const TLogEvent &event) const
{
    if (const QObject *object = event.DataObject.get()) {
        const QMetaObject *meta = object->metaObject();
        QStringList properties;
        // Starts after QObject's own properties, which leaves out objectName; those of classes
        // between QObject and the object's class are included.
        for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            // Both arguments go into one arg call, so a "%2" inside a property's name is not taken
            // for a placeholder.
            properties << QStringLiteral("%1: %2").arg(QString::fromLatin1(property.name()),
                                                       Serialize(property.read(object)));
        }
        return QStringLiteral("%1(%2)").arg(QString::fromLatin1(meta->className()), properties.join(QStringLiteral(", ")));
    }
    return Serialize(event.Data);
}

QString TSimpleTypeSerializer::Serialize(const QVariant &value) const
{
    if (!value.isValid())
        return QStringLiteral("(empty)");
    const int type = value.typeId();
    // Has to precede the string conversion below, since a QStringList also counts as convertible
    // to QString.
    if (type == QMetaType::QVariantList || type == QMetaType::QStringList) {
        QStringList items;
        for (const QVariant &item : value.toList())
            items << Serialize(item);
        return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    if (type == QMetaType::QVariantMap) {
        QStringList items;
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            items << QStringLiteral("%1: %2").arg(it.key(), Serialize(it.value()));
        return QLatin1Char('(') + items.join(QStringLiteral(", ")) + QLatin1Char(')');
    }
    if (value.canConvert<QString>())
        return value.toString();
    return QString::fromLatin1(value.typeName());
}

void TLoggerController::AddAppender(const ILogAppenderPtr &appender)
{
    std::lock_guard lock(FMutex);
    FAppenders.push_back(appender);
}

void TLoggerController::SetLevels(TLogLevels levels)
{
    std::lock_guard lock(FMutex);
    FLevels = levels;
}

void TLoggerController::Send(const TLogEvent &event, TAppenders which) const
{
    std::vector<ILogAppenderPtr> appenders;
    {
        std::lock_guard lock(FMutex);
        if (!FLevels.Contains(event.Level))
            return;
        // Copied under the lock and called outside it, so a slow appender doesn't block
        // AddAppender or other senders, and the shared pointers keep each appender alive through
        // the loop.
        appenders = FAppenders;
    }
    for (const ILogAppenderPtr &appender : appenders)
        if (which == TAppenders::All || appender->TakesEventsAtOnce() == (which == TAppenders::TakingEventsAtOnce))
            appender->Send(event);
}

void ILogger::Log(const TLogEvent &event)
{
    if (IsEnabled(event.Level, event.EventType))
        DoLog(event);
}

void ILogger::Log(TLogLevel level, const QString &msg)
{
    if (IsEnabled(level, TLogEventType::Text))
        DoLog(TLogEvent::Make(level, TLogEventType::Text, msg));
}

void ILogger::Log(TLogLevel level, const QString &msg, const std::exception &e)
{
    if (!IsEnabled(level, TLogEventType::Text))
        return;
    TLogEvent event = TLogEvent::Make(level, TLogEventType::Text, msg);
    // Copies class and message as text, because the exception itself may be gone by the time the
    // event is delivered.
    event.SetException(e);
    DoLog(event);
}

void ILogger::LogValue(const QString &name, const QVariant &value)
{
    LogValue(TLogLevel::Info, name, value);
}

void ILogger::LogValue(TLogLevel level, const QString &name, const QVariant &value)
{
    if (!IsEnabled(level, TLogEventType::Value))
        return;
    TLogEvent event = TLogEvent::Make(level, TLogEventType::Value, name);
    event.Data = value;
    DoLog(event);
}

void ILogger::LogValue(TLogLevel level, const QString &name, std::unique_ptr<QObject> value)
{
    if (!IsEnabled(level, TLogEventType::Value))
        return; // the object is released here, as it belongs to the logger from the call on
    TLogEvent event = TLogEvent::Make(level, TLogEventType::Value, name);
    if (value) {
        value->moveToThread(nullptr); // released on whichever thread delivers the event
        // Copies of the event share this one object, which is deleted with the last of them.
        event.DataObject = std::shared_ptr<QObject>(value.release());
    }
    DoLog(event);
}

void ILogger::Enter(TLogLevel level, const QString &className, const QString &methodName)
{
    logMethod(level, TLogEventType::Entering, className, methodName);
}

void ILogger::Leave(TLogLevel level, const QString &className, const QString &methodName)
{
    logMethod(level, TLogEventType::Leaving, className, methodName);
}

void ILogger::logMethod(TLogLevel level, TLogEventType type, const QString &className, const QString &methodName)
{
    if (!IsEnabled(level, type))
        return;
    TLogEvent event = TLogEvent::Make(level, type, methodName);
    event.ClassType = className;
    DoLog(event);
}

std::shared_ptr<void> ILogger::Track(const QString &className, const QString &methodName)
{
    Enter(className, methodName);
    // A shared_ptr built with a deleter runs it even for a null pointer, when the last copy goes.
    // It captures the logger as a plain pointer, so the logger must outlive the result; the names
    // are copied.
    return std::shared_ptr<void>(nullptr, [this, className, methodName](void *) { Leave(className, methodName); });
}

} // namespace Tarvik
