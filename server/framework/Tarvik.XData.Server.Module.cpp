/*
 * Answers a module's REST calls over mapped entities and brings its PostgreSQL schema up to the
 * mapping. HandleRequest puts a TXDataOperationContext on the thread and runs the work inside
 * Answer, which turns exceptions into JSON errors. ProcessRequest picks a registered contract
 * operation by path, or else tries the entity sets, which can be read but not written. The context
 * carries the request, the cached route and a unit of work opened on first use, so helpers reach
 * them without parameters. Construction wires the SQL log, value checks, audit and contract
 * routes; the schema functions at the end run separately, foreign keys last.
 */
#include "Tarvik.XData.Server.Module.h"

#include "Log.Entidades.h"
#include "Tarvik.Middleware.Cors.h"
#include "Tarvik.Middleware.Jwt.h"
#include "Tarvik.Middleware.RejectAnonymousAccess.h"
#include "Tarvik.Middleware.RejectExpiredJwt.h"
#include "Tarvik.Middleware.UsuarioCredenciadoNaEmpresa.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.Persistence.Database.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.SchemaCreator.h"
#include "Tarvik.Persistence.SqlIdentifier.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.EntityJson.h"
#include "Tarvik.XData.Postgres.h"
#include "Tarvik.XData.Query.h"
#include "Tarvik.XData.Reflection.h"
#include "Tarvik.XData.Server.Settings.h"
#include "Tarvik.Utils.Encryption.h"

#include <QFile>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QSqlDriver>

#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>

namespace Tarvik {

namespace {

// Innermost operation context of this thread, null outside a request. The context's constructor
// sets it and its destructor puts back the previous one, so nested contexts on one thread behave
// as a stack.
thread_local TXDataOperationContext *currentContext = nullptr;

// Numbers modules from 1, so the 0 in an empty TLastShape matches no module. A serial is not
// reused, unlike an address, which a later module could share with a destroyed one.
quint64 nextModuleSerial()
{
    static std::atomic<quint64> serial{0};
    return ++serial;
}

// Process-wide list of the living modules. It holds plain pointers: a module adds itself while
// being constructed and takes itself out in its destructor, and each access goes through Mutex.
struct TModuleRegistry {
    std::mutex Mutex;
    std::vector<TTarvikXDataServerModule *> Modules;

    static TModuleRegistry &Instance()
    {
        static TModuleRegistry registry;
        return registry;
    }
};

// Installs one lookup for the whole process, however many modules are built. The lambda keeps no
// module; it asks for the calling thread's context each time, so it serves the module that is
// handling the request.
void installRequestLookup()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        SetRequestContextManagerLookup([]() -> TObjectManager * {
            TXDataOperationContext *context = TXDataOperationContext::Current();
            // A module without a pool yields null here because GetManager would throw for it.
            if (!context || !context->Module().GetConnectionPool())
                return nullptr;
            return &context->GetManager();
        });
    });
}

// Type label for the SQL log, taken from the variant and not from the mapped column. An invalid
// variant carries no type and shows as ftUnknown.
QString fieldTypeName(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return QStringLiteral("ftString");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UInt:
        return QStringLiteral("ftInteger");
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QStringLiteral("ftLargeint");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("ftFloat");
    case QMetaType::Bool:
        return QStringLiteral("ftBoolean");
    case QMetaType::QDate:
        return QStringLiteral("ftDate");
    case QMetaType::QDateTime:
        return QStringLiteral("ftDateTime");
    case QMetaType::QTime:
        return QStringLiteral("ftTime");
    case QMetaType::QByteArray:
        return QStringLiteral("ftBlob");
    default:
        return QStringLiteral("ftUnknown");
    }
}

// Default error code for a status. Unlisted ones fall back by range: 502 gives InternalServerError
// and 429 gives Error, which is why the rate limit passes a code of its own.
QString statusCode(int status)
{
    switch (status) {
    case 400:
        return QStringLiteral("BadRequest");
    case 401:
        return QStringLiteral("Unauthorized");
    case 403:
        return QStringLiteral("Forbidden");
    case 404:
        return QStringLiteral("NotFound");
    case 405:
        return QStringLiteral("MethodNotAllowed");
    case 409:
        return QStringLiteral("Conflict");
    case 503:
        return QStringLiteral("ServiceUnavailable");
    default:
        return status >= 500 ? QStringLiteral("InternalServerError") : QStringLiteral("Error");
    }
}

[[noreturn]] void refuseNul(const QString &member)
{
    throw EXDataHttpError(400, QStringLiteral("O valor de \"%1\" contém o caractere nulo (U+0000), que não é aceito.").arg(member));
}

// No column can hold a NUL character and the database driver would cut the text at it, so a
// request argument with one is refused before anything runs; member paths read "A.B[2].C".
void refuseNulCharacters(const QJsonValue &value, const QString &member, const QStringList &cleaned)
{
    if (value.isString()) {
        // The exemption compares the full member path, so an entry "Nome" in cleaned excuses the
        // top-level member and not "Filial.Nome".
        if (value.toString().contains(QChar(0)) && !cleaned.contains(member))
            refuseNul(member);
    } else if (value.isArray()) {
        const QJsonArray items = value.toArray();
        for (qsizetype i = 0; i < items.size(); ++i)
            refuseNulCharacters(items.at(i), QStringLiteral("%1[%2]").arg(member).arg(i), cleaned);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto item = object.constBegin(); item != object.constEnd(); ++item) {
            const QString name = member.isEmpty() ? item.key() : member + QLatin1Char('.') + item.key();
            // A NUL in a member name is refused whatever cleaned says, since that list is about
            // values. The message shows it escaped, so the reply itself does not carry the
            // character.
            if (item.key().contains(QChar(0)))
                refuseNul(QString(name).replace(QChar(0), QStringLiteral("\\u0000")));
            refuseNulCharacters(item.value(), name, cleaned);
        }
    }
}

// The arguments of an operation call; cleaned: members the operation rids of control characters.
QJsonObject argumentsOf(const THttpRequest &request, const QString &method, const QStringList &cleaned = {})
{
    QJsonObject args;
    // GET and DELETE take their arguments from the query string, so each value arrives as a string
    // and a repeated name keeps its last value. The other methods read the body.
    if (method == QLatin1String("GET") || method == QLatin1String("DELETE")) {
        for (const auto &item : request.QueryItems())
            args.insert(item.first, item.second);
        refuseNulCharacters(args, QString(), cleaned);
        return args;
    }
    // An empty or blank body means a call without arguments, not malformed JSON.
    if (request.Content.trimmed().isEmpty())
        return args;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(request.Content, &error);
    // Valid JSON that is not an object, such as an array, is refused as well, because arguments
    // are looked up by name.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw EXDataHttpError(400, QStringLiteral("O corpo da requisição deve ser um objeto JSON."));
    args = document.object();
    refuseNulCharacters(args, QString(), cleaned);
    return args;
}

// Needs an operation context on the calling thread: Current() is dereferenced without a test, so
// call it only while a request is being handled.
THttpRequest &currentRequest()
{
    return TXDataOperationContext::Current()->Request();
}

// The entity of a Post, Put or Patch: {"Entity": {...}}, or the bare entity object.
QJsonObject entityArgument(const TOperationArgs &args)
{
    // Both {"Entity": {"Id": 5}} and {"Id": 5} give {"Id": 5}. An Entity member that is present
    // but null or a list is refused and not taken for the bare form.
    const auto entity = args.constFind(QStringLiteral("Entity"));
    if (entity == args.constEnd())
        return args;
    if (!entity->isObject())
        throw EXDataHttpError(400, QStringLiteral("O parâmetro Entity deve ser um objeto JSON."));
    return entity->toObject();
}

TJsonText entityList(const std::vector<std::shared_ptr<TEntity>> &entities)
{
    // The level comes from the current request and is read once, so the whole list is expanded to
    // the same depth.
    const int expandLevel = TRequestHeaders::ReplyExpandLevel();
    TJsonArrayWriter items;
    for (const std::shared_ptr<TEntity> &entity : entities)
        items.Add(EntityToJson(*entity, expandLevel));
    return items.Text();
}

// An entity that was not found arrives here as a null pointer and gives a default TJsonText, so
// callers need not test for it first.
TJsonText entityReply(const std::shared_ptr<TEntity> &entity)
{
    return entity ? EntityToJson(*entity, TRequestHeaders::ReplyExpandLevel()) : TJsonText();
}

// A received change: the stored entity of the body's key with the body's members over it.
std::shared_ptr<TEntity> receivedChange(const TEntityDescriptor &descriptor, const TOperationArgs &args)
{
    const QJsonObject json = entityArgument(args);
    // The key is taken from the body's key member, not from the address. A null key skips the
    // lookup and ends in the same 404 as a key with no record.
    const QVariant key = JsonToColumnValue(descriptor, descriptor.Key(), json.value(descriptor.Key().Member));
    const std::shared_ptr<TEntity> stored =
        key.isNull() ? nullptr : TGenericDAO<>().Find(descriptor.Type, descriptor.Key().Normalize(key));
    if (!stored)
        throw EXDataHttpError(404, QStringLiteral("Registro não localizado"));
    // The change is assembled in a new object, which leaves the instance returned by Find as it
    // was read. The stored values must be copied first: in the other order they would overwrite
    // what the client sent.
    std::shared_ptr<TEntity> entity = descriptor.Create();
    CopyStoredValues(descriptor, *stored, *entity);
    // The lambda lets the reader look up other entities by class and id while it goes through the
    // body.
    EntityFromJson(descriptor, json, *entity, TEntityJsonRead::Changes,
                   [](const TEntityDescriptor &target, const QVariant &id) { return TGenericDAO<>().Find(target.Type, id); });
    return entity;
}

// The members of the entity's secret columns and of the entities it refers to or owns.
QStringList secretMembersOf(const TEntityDescriptor &descriptor)
{
    QStringList members;
    std::vector<const TEntityDescriptor *> seen;
    // Depth-first walk over associations and lists. Mapped classes can refer back to each other,
    // as an item does to its owner, so seen stops the recursion; the null test covers an
    // association without a target. It is a std::function because the lambda calls itself.
    std::function<void(const TEntityDescriptor *)> visit = [&](const TEntityDescriptor *entity) {
        if (!entity || std::find(seen.begin(), seen.end(), entity) != seen.end())
            return;
        seen.push_back(entity);
        for (const TColumnInfo &column : entity->Columns)
            if (column.Secret && !members.contains(column.Member))
                members << column.Member;
        for (const TAssociationInfo &association : entity->Associations)
            visit(association.Target);
        for (const TListInfo &list : entity->Lists)
            visit(list.Item);
    };
    visit(&descriptor);
    return members;
}

// A script file's text: a byte-order mark names the encoding (UTF-8, UTF-16 LE or BE); without
// one, UTF-8 when the bytes are valid UTF-8, else Windows-1252 (files saved by Windows editors).
QString DecodeScriptText(const QByteArray &bytes)
{
    // The mark is cut off before decoding, three bytes for UTF-8 and two for UTF-16, so it does
    // not end up as a character in front of the first statement.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2));
    QStringDecoder utf8(QStringDecoder::Utf8);
    // hasError is meaningful only after the decoding, which happens on this assignment. For
    // example, "ação" saved as Windows-1252 is 61 E7 E3 6F: E7 opens a three-byte sequence that E3
    // cannot continue, so the decoder reports an error and the text is read as Windows-1252.
    const QString text = utf8(bytes);
    return utf8.hasError() ? FromWindows1252(bytes) : text;
}

// Runs a text of several statements as one command, which PostgreSQL runs as one implicit
// transaction. Not through QSqlQuery: its driver reads the first statement's result only, so a
// later statement's error (the whole text rolled back) would look like success.
void ExecutePostgresScript(TSqlConnection &connection, const QString &text)
{
    // The libpq path is for PostgreSQL connections; other dialects send the text through the
    // ordinary query class.
    if (SqlDialectFromName(connection.SqlDialect()) != TSqlDialect::PostgreSQL) {
        TFireDacQuery::ExecuteRaw(connection, text);
        return;
    }
    PGconn *pg = PostgresHandle(connection.Database());
    if (!pg) {
        // The type name of the driver's handle goes into the message, to show what the connection
        // offers in place of a PostgreSQL one.
        const QVariant handle = connection.Database().driver()->handle();
        throw Exception(QStringLiteral("A conexão não dá acesso ao PostgreSQL para executar o script (%1).")
                            .arg(QString::fromLatin1(handle.isValid() ? handle.typeName() : "")));
    }
    // PQexec returns the last statement's result, or the error of the first one that failed, since
    // it stops there. The unique_ptr frees it with PQclear on every way out, including the throw
    // below.
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(pg, text.toUtf8().constData()), &PQclear);
    // PQexec gives null when it could not produce a result at all, for example for lack of memory.
    // That counts as fatal, and the message then comes from the connection.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR) {
        const QString message = QString::fromUtf8(result ? PQresultErrorMessage(result.get()) : PQerrorMessage(pg)).trimmed();
        // The SQLSTATE field may be absent, so it is replaced by an empty text. databaseRefusal
        // reads this code to tell a refused value from an internal error.
        const char *state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
        throw ESqlError(message, QString::fromLatin1(state ? state : ""), text);
    }
}

// A class's name as clients know it: without the leading "T".
QString entityName(const TEntityDescriptor &descriptor)
{
    // TCliente becomes Cliente; a class name without the T is given whole.
    return descriptor.ClassName.startsWith(QLatin1Char('T')) ? descriptor.ClassName.mid(1) : descriptor.ClassName;
}

// Refuses a value its column cannot hold before the statement runs, naming the member and its
// limit: a text longer than the column, a number beyond the column's precision.
void requireValuesFit(const TEntityDescriptor &descriptor, const QVariantMap &state)
{
    for (const TColumnInfo &column : descriptor.Columns) {
        const auto value = state.constFind(column.Name);
        // A column that is absent from the state or null passes: there is no value to measure, and
        // a missing required value is left to the database.
        if (value == state.constEnd() || value->isNull())
            continue;
        if (!column.CanHold(*value))
            throw EXDataHttpError(400, QStringLiteral("O campo %1.%2 aceita no máximo %3 caracteres.")
                                           .arg(entityName(descriptor), column.Member)
                                           .arg(column.Length));
        // Precision less scale is the number of digits before the decimal point. With precision 10
        // and scale 2 the limit is 10^8: 99999999.99 passes and 100000000 is refused, as is its
        // negative. Columns whose precision does not exceed their scale, including those with both
        // at zero, are not checked.
        if (column.Type == TFieldType::Numeric && column.Precision > column.Scale &&
            std::abs(value->toDouble()) >= std::pow(10.0, column.Precision - column.Scale))
            throw EXDataHttpError(400, QStringLiteral("O campo %1.%2 aceita no máximo %3 dígitos antes da vírgula.")
                                           .arg(entityName(descriptor), column.Member)
                                           .arg(column.Precision - column.Scale));
    }
}

// What a refusal of the database means to the client: 409 for a unique or foreign key, 400 for
// the other refused values, with the class and member named where the message tells them; none
// for anything else (an internal error).
struct TDatabaseRefusal {
    int Status = 0;
    QString Message;
};

std::optional<TDatabaseRefusal> databaseRefusal(const ESqlError &error, const TMappingExplorer &explorer)
{
    const QString state = error.NativeCode;
    // SQLSTATE class 22 is data exceptions and class 23 integrity violations. Other classes are
    // not the client's doing, so the caller answers them with 500.
    if (!state.startsWith(QLatin1String("22")) && !state.startsWith(QLatin1String("23")))
        return std::nullopt;
    const QString text = error.Message();
    // First group of the first match in the message, or an empty string when nothing matches. The
    // patterns follow the server's English wording, so the branches below keep a general text for
    // when a name cannot be read.
    auto captured = [&](const char *pattern) {
        return QRegularExpression(QString::fromLatin1(pattern)).match(text).captured(1);
    };
    // The mapped class of a table (unqualified, as the messages give it).
    auto descriptorOf = [&](const QString &table) -> const TEntityDescriptor * {
        for (const TEntityDescriptor *descriptor : explorer.Descriptors())
            if (descriptor->Table.compare(table, Qt::CaseInsensitive) == 0)
                return descriptor;
        return nullptr;
    };
    // A constraint named by PostgreSQL starts with its table's name.
    auto descriptorOfConstraint = [&](const QString &constraint) -> const TEntityDescriptor * {
        // Several tables can be a prefix of one constraint name, so the longest wins: for
        // pedido_item_pkey both pedido and pedido_item fit, and pedido_item is taken. Stopping at
        // the first hit would make the answer depend on the order of the descriptors.
        const TEntityDescriptor *found = nullptr;
        for (const TEntityDescriptor *descriptor : explorer.Descriptors())
            if (constraint.startsWith(descriptor->Table + QLatin1Char('_'), Qt::CaseInsensitive) &&
                (!found || descriptor->Table.size() > found->Table.size()))
                found = descriptor;
        return found;
    };
    // A table that no class maps is shown by its own name.
    auto tableName = [&](const QString &table) {
        const TEntityDescriptor *descriptor = descriptorOf(table);
        return descriptor ? entityName(*descriptor) : table;
    };
    // Columns are searched first and associations second, because a foreign key column may be
    // mapped as an association. If neither has it, the reply shows the database's own
    // "table.column".
    auto memberName = [&](const TEntityDescriptor *descriptor, const QString &table, const QString &column) {
        if (descriptor) {
            for (const TColumnInfo &info : descriptor->Columns)
                if (info.Name.compare(column, Qt::CaseInsensitive) == 0)
                    return entityName(*descriptor) + QLatin1Char('.') + info.Member;
            for (const TAssociationInfo &association : descriptor->Associations)
                if (association.Column.compare(column, Qt::CaseInsensitive) == 0)
                    return entityName(*descriptor) + QLatin1Char('.') + association.Member;
        }
        return table + QLatin1Char('.') + column;
    };
    // Turns the column list of the message into member names. An entry like lower(login::text) is
    // stripped to login before the lookup.
    auto members = [&](const TEntityDescriptor *descriptor, const QString &table, const QString &columns) {
        QStringList names;
        for (const QString &column : columns.split(QLatin1Char(','), Qt::SkipEmptyParts))
            // "lower(login::text)" of a unique index without regard to case names its column too.
            names << memberName(descriptor, table,
                                column.trimmed().remove(QRegularExpression(QStringLiteral(R"re(lower\(|::\w+|[()"])re"))));
        return names.join(QStringLiteral(", "));
    };

    // Unique violation. The class comes from the constraint's name, which works for names that
    // start with the table's, such as those CreateCaseInsensitiveUniqueIndexes builds.
    if (state == QLatin1String("23505")) {
        const QString constraint = captured(R"re(constraint "([^"]+)")re");
        const TEntityDescriptor *descriptor = descriptorOfConstraint(constraint);
        // The group is greedy so that brackets inside the column list stay in it: from "Key
        // (lower(login::text))=(ana)" it takes "lower(login::text)", where stopping at the first
        // bracket would cut the expression short.
        const QString columns = captured(R"re(Key \((.*)\)=\()re");
        QString message = descriptor ? QStringLiteral("Já existe um registro de %1 com estes dados").arg(entityName(*descriptor))
                                     : QStringLiteral("Já existe um registro com estes dados");
        // Without a mapped class the constraint's name stands where the table would, so the client
        // still sees which rule was hit.
        if (!columns.isEmpty())
            message += QStringLiteral(" (%1)").arg(members(descriptor, descriptor ? descriptor->Table : constraint, columns));
        return TDatabaseRefusal{409, message + QLatin1Char('.')};
    }
    // Foreign key violation, which has two directions. "is still referenced" means that the row
    // being deleted or rekeyed has dependents; otherwise the row being written points to a record
    // that is not there. The first wording is tested first, and its absence selects the second.
    if (state == QLatin1String("23503")) {
        const QString referring = captured(R"re(is still referenced from table "([^"]+)")re");
        if (!referring.isEmpty())
            return TDatabaseRefusal{409, QStringLiteral("O registro de %1 não pode ser excluído nem ter a chave alterada: "
                                                        "registros de %2 referem-se a ele.")
                                             .arg(tableName(captured(R"re(delete on table "([^"]+)")re")), tableName(referring))};
        const QString table = captured(R"re(on table "([^"]+)")re");
        const QString target = captured(R"re(is not present in table "([^"]+)")re");
        const QString column = captured(R"re(Key \(([^)]*)\)=\()re");
        return TDatabaseRefusal{409, QStringLiteral("%1 refere-se a um registro de %2 que não existe.")
                                         .arg(column.isEmpty() ? tableName(table) : members(descriptorOf(table), table, column),
                                              target.isEmpty() ? QStringLiteral("outra tabela") : tableName(target))};
    }
    // A null in a required column. It is answered with 400 and not 409, because the request is
    // incomplete and does not clash with other records.
    if (state == QLatin1String("23502")) {
        const QString table = captured(R"re(of relation "([^"]+)")re");
        const QString column = captured(R"re(in column "([^"]+)")re");
        return TDatabaseRefusal{400, column.isEmpty() ? QStringLiteral("Um campo obrigatório não foi informado.")
                                                      : QStringLiteral("O campo %1 é obrigatório.")
                                                            .arg(memberName(descriptorOf(table), table, column))};
    }
    // The message for this state is not searched for a column, so the reply stays general.
    // requireValuesFit reports the same case with the member's name when the write goes through
    // the entity events.
    if (state == QLatin1String("22001"))
        return TDatabaseRefusal{400, QStringLiteral("Um texto excede o tamanho do seu campo.")};
    if (state == QLatin1String("22003"))
        return TDatabaseRefusal{400, QStringLiteral("Um valor numérico excede o limite do seu campo.")};
    // What is left of classes 22 and 23, such as a failed check constraint. The database's own
    // wording is withheld from the client.
    return TDatabaseRefusal{400, QStringLiteral("Um valor informado não é aceito pelo banco de dados.")};
}

// A missing or null Id gives an invalid QVariant. Otherwise the value is normalised for the key
// column, which matters because query arguments arrive as strings.
QVariant idArgument(const TEntityDescriptor &descriptor, const TOperationArgs &args)
{
    const QJsonValue id = args.value(QStringLiteral("Id"));
    return id.isUndefined() || id.isNull() ? QVariant() : descriptor.Key().Normalize(id.toVariant());
}

} // namespace

// Counts calls per key in fixed windows. The result is 0 when the call may go on, otherwise the
// whole seconds until the window ends.
int TClientRateLimiter::Take(const QString &key, int limit, qint64 windowMs)
{
    // A limit of zero or less switches the limiting off and leaves no entry behind.
    if (limit <= 0)
        return 0;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    std::lock_guard lock(FMutex);
    // Room is made before the key is looked up, since operator[] below may add an entry. Removing
    // one afterwards could take away the very window in use.
    if (FWindows.size() >= MaxKeys) {
        // First drop the windows that have run out: they hold no count that still matters. The
        // iterator moves on through erase's result because the erased one is no longer valid.
        for (auto window = FWindows.begin(); window != FWindows.end();)
            window = now - window->second.Start >= window->second.Length ? FWindows.erase(window) : std::next(window);
        // Still full: the window that began first goes, so memory stays bounded.
        while (FWindows.size() >= MaxKeys)
            FWindows.erase(std::min_element(FWindows.begin(), FWindows.end(), [](const auto &a, const auto &b) {
                return a.second.Start < b.second.Start;
            }));
    }
    TWindow &window = FWindows[key];
    // A window that has run out starts again at zero, and so does one counted with another length,
    // as its count would not be comparable.
    if (now - window.Start >= window.Length || window.Length != windowMs)
        window = {now, windowMs, 0};
    // Rounded up to whole seconds: 1 ms left gives 1 and 1500 ms gives 2. Rounding down could
    // return 0, which callers read as allowed. Refused calls are not counted, so retrying does not
    // lengthen the wait.
    if (window.Calls >= limit)
        return int((window.Start + window.Length - now + 999) / 1000);
    ++window.Calls;
    return 0;
}

void TClientRateLimiter::Clear()
{
    std::lock_guard lock(FMutex);
    FWindows.clear();
}

// One limiter for the whole process, so the modules share its counts for the same key.
TClientRateLimiter &TClientRateLimiter::Instance()
{
    static TClientRateLimiter limiter;
    return limiter;
}

// An explicit Method wins; IsGet matters only for operations registered without one and can tell
// just GET from POST.
QString TServiceOperation::HttpMethod() const
{
    if (!Method.isEmpty())
        return Method;
    return IsGet ? QStringLiteral("GET") : QStringLiteral("POST");
}

TEntitySetPermissions EntitySetPermissionsAll()
{
    return TEntitySetPermission::List | TEntitySetPermission::Get | TEntitySetPermission::Insert |
           TEntitySetPermission::Modify | TEntitySetPermission::Delete;
}

// A code given by the thrower comes before the one derived from the status.
QString EXDataHttpError::Code() const
{
    return FCode.isEmpty() ? statusCode(FStatusCode) : FCode;
}

// ---- Operation context ----

TXDataOperationContext::TXDataOperationContext(TTarvikXDataServerModule &AModule, THttpContext &AContext)
    : FModule(AModule), FContext(AContext), FOuter(currentContext)
{
    // FOuter was filled from currentContext in the initialiser list, so this assignment must come
    // after it.
    currentContext = this;
}

TXDataOperationContext::~TXDataOperationContext()
{
    // The outer context comes back before anything is released, so code that runs while the unit
    // of work is torn down no longer finds this one through Current().
    currentContext = FOuter;
    // The unit of work goes before its connection returns to the pool.
    FManager.reset();
    FConnection.reset();
}

TXDataOperationContext *TXDataOperationContext::Current()
{
    return currentContext;
}

TObjectManager &TXDataOperationContext::GetManager()
{
    // The connection is taken from the pool on the first call, so a request that touches no entity
    // holds none. Later calls get the same manager, which makes the whole request one unit of
    // work.
    if (!FManager) {
        const IDBConnectionPoolPtr pool = FModule.GetConnectionPool();
        if (!pool)
            throw Exception(QStringLiteral("O módulo %1 não tem banco de dados.").arg(FModule.ModuleName()));
        FConnection = pool->GetConnection();
        FManager = std::make_unique<TObjectManager>(FConnection, FModule.Explorer(), true);
    }
    return *FManager;
}

int TRequestHeaders::ReplyExpandLevel()
{
    // The context's floor can raise the level the client asked for but not lower it: a header of 1
    // with a floor of 2 gives 2. Outside a request only the header function answers, and it gives
    // 0.
    const TXDataOperationContext *context = TXDataOperationContext::Current();
    return context ? std::max(XDataExpandLevel(), context->ReplyExpandLevelFloor()) : XDataExpandLevel();
}

int TRequestHeaders::XDataExpandLevel()
{
    const TXDataOperationContext *context = TXDataOperationContext::Current();
    if (!context)
        return 0;
    bool ok = false;
    // A missing header or one that is not a number counts as 0.
    const int level = context->Request().Header(QStringLiteral("XData-ExpandLevel")).trimmed().toInt(&ok);
    return ok ? level : 0;
}

// ---- Module ----

TTarvikXDataServerModule::TTarvikXDataServerModule(const QString &ASlug, const QString &AModuleName,
                                                   const QString &ABaseUrl, IDBConnectionPoolPtr AConnectionPool,
                                                   const QString &AModelName, const TTkLogAppenderList &ALogAppenders)
    : THttpServerModule(ABaseUrl), FModuleName(AModuleName), FSlug(ASlug), FModelName(AModelName),
      FConnectionPool(std::move(AConnectionPool)), FSerial(nextModuleSerial())
{
    // The steps build on each other: the logger comes before the explorer's SQL subscription, and
    // the explorer before the audit manager and the contract routes.
    installRequestLookup();
    {
        // The module enters the registry before it is complete. If a later step throws, the
        // handler below has to take it out again.
        TModuleRegistry &registry = TModuleRegistry::Instance();
        std::lock_guard lock(registry.Mutex);
        registry.Modules.push_back(this);
    }
    try {
        FLogger = TTkLogger::Create(FSlug, FModuleName, false);
        for (const ITkLogAppenderPtr &appender : ALogAppenders)
            FLogger->AddAppender(appender);
        // Logged once the appenders are there, or the line may reach none of them.
        FLogger->Debug(QStringLiteral("Criando módulo %1...").arg(FModuleName));
        FExplorer = std::make_shared<TMappingExplorer>(QStringList{AModelName}, std::vector<const TEntityDescriptor *>{},
                                                       FModuleName);
        // The handler captures this, so the destructor must unsubscribe it before the module is
        // gone.
        FSqlSubscription =
            FExplorer->Events().SqlExecuting.Subscribe([this](const TSqlExecutingArgs &args) { LogSqlCommand(args); });
        // Checks a new state before its statement runs, on insert and on update. Events without a
        // new state are let through. The exception it throws becomes a 400 in Answer.
        auto requireFit = [](const TEntityEventArgs &args) {
            if (args.NewState)
                requireValuesFit(args.Descriptor, *args.NewState);
        };
        FInsertingSubscription = FExplorer->Events().Inserting.Subscribe(requireFit);
        FUpdatingSubscription = FExplorer->Events().Updating.Subscribe(requireFit);
        FAudit = std::make_unique<TAuditManager>(FSlug, FModuleName, *FExplorer, FLogger->Appenders(), false);
        // Routes are looked up against the explorer's descriptors, so it has to exist by now.
        AddContractOperations();
        // Added in the constructor, so the logging middleware is registered ahead of those that
        // the other Use methods add later.
        UseLogging();
    } catch (...) {
        // A constructor that throws gets no destructor call, so without this the registry would
        // keep a dangling pointer.
        TModuleRegistry &registry = TModuleRegistry::Instance();
        std::lock_guard lock(registry.Mutex);
        std::erase(registry.Modules, this);
        throw;
    }
}

TTarvikXDataServerModule::~TTarvikXDataServerModule()
{
    // The audit manager was built on *FExplorer, so it goes while the explorer is still whole.
    FAudit.reset();
    // The explorer is held by a shared_ptr and may outlive the module. Subscriptions left on it
    // would call into a destroyed object.
    if (FExplorer) {
        FExplorer->Events().SqlExecuting.Unsubscribe(FSqlSubscription);
        FExplorer->Events().Inserting.Unsubscribe(FInsertingSubscription);
        FExplorer->Events().Updating.Unsubscribe(FUpdatingSubscription);
    }
    TModuleRegistry &registry = TModuleRegistry::Instance();
    std::lock_guard lock(registry.Mutex);
    std::erase(registry.Modules, this);
}

// Returns a copy made under the lock, so callers can walk it while modules come and go. The copy
// does not keep the modules alive.
std::vector<TTarvikXDataServerModule *> TTarvikXDataServerModule::Modules()
{
    TModuleRegistry &registry = TModuleRegistry::Instance();
    std::lock_guard lock(registry.Mutex);
    return registry.Modules;
}

void TTarvikXDataServerModule::AfterConstruction()
{
    FLogger->Debug(QStringLiteral("Module %1 criado.").arg(FModuleName));
}

// The marks are asked for per request through MarksOf, so operations added after this call are
// covered too. The lambda holds this, which ties the middleware to the module's lifetime.
void TTarvikXDataServerModule::UseLogging()
{
    AddMiddleware(std::make_shared<TLoggingMiddleware>(
        FLogger, [this](const THttpRequest &request) { return MarksOf(request); },
        ServerSettings().LoggedContentBytes));
}

void TTarvikXDataServerModule::UseCors()
{
    AddMiddleware(std::make_shared<TCorsMiddleware>());
}

// The secret is read when this is called, so a later change of the setting does not reach a
// middleware already added.
void TTarvikXDataServerModule::UseJwt()
{
    AddMiddleware(std::make_shared<TJwtMiddleware>(ServerSettings().JwtSecret.toUtf8()));
}

void TTarvikXDataServerModule::UseRejectAnonymousAccess()
{
    AddMiddleware(std::make_shared<TRejectAnonymousAccessMiddleware>());
}

void TTarvikXDataServerModule::UseRejectExpiredJwt()
{
    AddMiddleware(std::make_shared<TRejectExpiredJwtMiddleware>());
}

void TTarvikXDataServerModule::UseUsuarioCredenciadoNaEmpresa(const QString &ASlug)
{
    AddMiddleware(std::make_shared<TUsuarioCredenciadoNaEmpresaMiddleware>(ASlug));
}

// Register operations before requests are served: FindOperation hands out pointers into
// FOperations, and adding to it takes no lock.
void TTarvikXDataServerModule::AddServiceOperation(TServiceOperation operation)
{
    FOperations.push_back(std::move(operation));
}

const TServiceOperation *TTarvikXDataServerModule::FindOperation(const THttpRequest &request, bool *methodAllowed) const
{
    // The cached route belongs to the request of this thread's context. For another module or
    // another request object the path is looked up afresh, without touching the cache.
    TXDataOperationContext *context = TXDataOperationContext::Current();
    if (!context || &context->FModule != this || &context->Request() != &request)
        return LookUpOperation(request, methodAllowed);
    // A flag of its own and not a null test on FRoute, because "no such route" is a result worth
    // keeping as well.
    if (!context->FRouted) {
        context->FRoute = LookUpOperation(request, &context->FRouteAllowed);
        context->FRouted = true;
    }
    *methodAllowed = context->FRouteAllowed;
    return context->FRoute;
}

const TServiceOperation *TTarvikXDataServerModule::LookUpOperation(const THttpRequest &request, bool *methodAllowed) const
{
    *methodAllowed = false;
    // A contract route has exactly two segments, contract and operation. Anything else is left to
    // the entity sets.
    const QStringList parts = RelativePath(request).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
        return nullptr;
    // Remembers a route that exists under another HTTP method. It is returned with methodAllowed
    // false, which lets the caller answer 405 and not 404.
    const TServiceOperation *found = nullptr;
    for (const TServiceOperation &operation : FOperations) {
        // Contract and operation names ignore case, while the HTTP method below is compared
        // exactly.
        if (operation.Contract.compare(parts[0], Qt::CaseInsensitive) != 0 ||
            operation.Operation.compare(parts[1], Qt::CaseInsensitive) != 0)
            continue;
        if (operation.HttpMethod() != request.Method) {
            found = &operation;
            continue; // another method of the same route may follow
        }
        *methodAllowed = true;
        return &operation;
    }
    return found;
}

// Whether the method is allowed is ignored on purpose: a request that will end in 405 still gets
// the marks of the route it named. Paths without an operation get default marks.
TRouteMarks TTarvikXDataServerModule::MarksOf(const THttpRequest &request) const
{
    bool allowed = false;
    const TServiceOperation *operation = FindOperation(request, &allowed);
    return operation ? operation->Marks : TRouteMarks();
}

// The context must exist before the base class starts, since route lookup, the entity manager and
// currentRequest all go through it. It ends when this method returns, after Answer has written any
// error.
void TTarvikXDataServerModule::HandleRequest(THttpContext &context)
{
    TXDataOperationContext operation(*this, context);
    Answer(context, [&] { THttpServerModule::HandleRequest(context); });
}

void TTarvikXDataServerModule::Answer(THttpContext &context, const std::function<void()> &work)
{
    THttpResponse &response = context.Response;
    // C++ takes the first handler that fits, so the general std::exception one stays last. The
    // first three are expected outcomes and only write a reply; the last two also write to the
    // error log.
    try {
        work();
    } catch (const EXDataHttpError &e) {
        WriteError(response, e.StatusCode(), e.Code(), e.Message());
    } catch (const EBusinessException &e) {
        WriteError(response, 400, statusCode(400), e.Message());
    } catch (const EConnectionPoolTimeout &e) {
        WriteError(response, 503, statusCode(503), e.Message());
    } catch (const ESqlError &e) {
        // The detail (statement, values) stays in the log; the client learns what was refused.
        FLogger->Error(QStringLiteral("Erro em %1 %2").arg(context.Request.Method, context.Request.Path), e);
        // A refusal of the client's data gets its own status and message. For any other database
        // error the client is told only that something failed.
        if (const std::optional<TDatabaseRefusal> refusal = databaseRefusal(e, *FExplorer))
            WriteError(response, refusal->Status, statusCode(refusal->Status), refusal->Message);
        else
            WriteError(response, 500, statusCode(500), QStringLiteral("Erro interno do servidor."));
    } catch (const std::exception &e) {
        FLogger->Error(QStringLiteral("Erro em %1 %2").arg(context.Request.Method, context.Request.Path), e);
        WriteError(response, 500, statusCode(500), QStringLiteral("Erro interno do servidor."));
    }
}

void TTarvikXDataServerModule::ProcessRequest(THttpContext &context)
{
    const THttpRequest &request = context.Request;
    // A CORS preflight is answered here, ahead of routing, because OPTIONS would otherwise be
    // refused for lack of a matching operation. It needs a configured origin and both headers; a
    // plain OPTIONS goes on like any other request.
    if (!FAccessControlAllowOrigin.isEmpty() && request.Method == QLatin1String("OPTIONS") &&
        request.HasHeader(QStringLiteral("Origin")) && request.HasHeader(QStringLiteral("Access-Control-Request-Method"))) {
        THttpResponse &response = context.Response;
        response.SetStatusCode(204);
        response.SetHeader(QStringLiteral("access-control-allow-origin"), FAccessControlAllowOrigin);
        response.SetHeader(QStringLiteral("access-control-allow-methods"),
                           QStringLiteral("GET, PUT, PATCH, POST, DELETE, OPTIONS"));
        response.SetHeader(QStringLiteral("access-control-allow-headers"),
                           QStringLiteral("Authorization, Content-Type, XData-ExpandLevel"));
        return;
    }
    bool allowed = false;
    const TServiceOperation *operation = FindOperation(context.Request, &allowed);
    // Contract operations come first. Entity sets are tried only when no operation has this path,
    // and a false from Process means that the path fits no set either.
    if (!operation) {
        if (TTarvikXDataRequestHandler(*this, context).Process())
            return;
        throw EXDataHttpError(404, QStringLiteral("Recurso não encontrado: %1").arg(context.Request.Path));
    }
    if (!allowed)
        throw EXDataHttpError(405, QStringLiteral("Método %1 não permitido em %2")
                                       .arg(context.Request.Method, context.Request.Path));
    // The count is taken before the arguments are read, so a refused call costs no parsing.
    if (operation->RateLimited) {
        const int perMinute = ServerSettings().OpenRequestsPerMinute;
        // The key is the remote address alone, so all rate-limited operations draw on one
        // allowance per address in each window of 60000 ms.
        if (const int retryAfter = TClientRateLimiter::Instance().Take(QStringLiteral("open:") + context.Request.RemoteIp, perMinute, 60000)) {
            // The header is set before the throw and stays in the reply, since WriteError replaces
            // only status, content type and content.
            context.Response.SetHeader(QStringLiteral("Retry-After"), QString::number(retryAfter));
            throw EXDataHttpError(429, QStringLiteral("Limite de %1 requisições por minuto excedido; tente novamente em %2 s.")
                                           .arg(perMinute)
                                           .arg(retryAfter),
                                  QStringLiteral("TooManyRequests"));
        }
    }
    // An operation with ReadsBody gets empty arguments and reads the body itself. The generic
    // writes use this to check permission first, so a refused call ends before its body is parsed.
    WriteValue(context.Response,
               operation->Proc(operation->ReadsBody ? TOperationArgs()
                                                    : argumentsOf(context.Request, operation->HttpMethod(),
                                                                  operation->CleansControlCharacters)));
}

// Replies are JSON objects at the top: an object goes out as it is, and anything else is wrapped,
// so [1,2] becomes {"value":[1,2]}. An undefined value means no content and gives 204.
void TTarvikXDataServerModule::WriteValue(THttpResponse &response, const TJsonText &value)
{
    if (value.IsUndefined()) {
        response.SetStatusCode(204);
        response.SetContent({});
        return;
    }
    response.SetContentType(QStringLiteral("application/json; charset=utf-8"));
    if (value.Kind() == TJsonText::TKind::Object)
        response.SetContent(value.Bytes());
    else
        response.SetContent(TJsonObjectWriter().Add(QStringLiteral("value"), value).Text().Bytes());
}

// The body has the form {"error":{"code":...,"message":...}} and replaces whatever content the
// response already had.
void TTarvikXDataServerModule::WriteError(THttpResponse &response, int status, const QString &code,
                                          const QString &message)
{
    response.SetStatusCode(status);
    response.SetContentType(QStringLiteral("application/json; charset=utf-8"));
    const QJsonObject error{{QStringLiteral("code"), code}, {QStringLiteral("message"), message}};
    response.SetContent(QJsonDocument(QJsonObject{{QStringLiteral("error"), error}}).toJson(QJsonDocument::Compact));
}

// Gives one line per parameter, such as NOME = "Ana" (ftString). The names in hidden must be in
// upper case, because each parameter name is raised before it is looked up.
QString TTarvikXDataServerModule::RenderSqlParams(const QVariantList &params, const QStringList &names,
                                                  const QSet<QString> &hidden)
{
    QString text;
    for (int i = 0; i < params.size(); ++i) {
        const QVariant &value = params[i];
        // When there are fewer names than values, the rest are numbered from P1 by position.
        const QString name = names.value(i, QStringLiteral("P%1").arg(i + 1));
        QString shown;
        // The null test comes before the hidden one, so a secret column that is empty shows as
        // NULL and not as asterisks.
        if (value.isNull())
            shown = QStringLiteral("NULL");
        else if (hidden.contains(name.toUpper()))
            shown = QStringLiteral("\"***\"");
        else if (value.typeId() == QMetaType::QDateTime)
            shown = QLatin1Char('"') + value.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QLatin1Char('"');
        else if (value.typeId() == QMetaType::QDate)
            shown = QLatin1Char('"') + value.toDate().toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char('"');
        else
            shown = QLatin1Char('"') + value.toString() + QLatin1Char('"');
        // The three texts go into one arg call, which fills the places in a single pass. Chained
        // calls would also replace a "%2" that happened to be inside a value.
        text += QStringLiteral("%1 = %2 (%3)\r\n").arg(name, shown, fieldTypeName(value));
    }
    return text;
}

std::shared_ptr<const TTarvikXDataServerModule::TSqlLogShape> TTarvikXDataServerModule::SqlLogShape(const QString &sql, int count)
{
    // A thread runs the same statement text (the same string) again and again: its shape is at
    // hand without building the key. The text kept here keeps its characters where they are.
    struct TLastShape {
        quint64 Module = 0;
        QString Sql;
        int Count = -1;
        std::shared_ptr<const TSqlLogShape> Shape;
    };
    thread_local TLastShape last;
    // Compares the address and size of the text, not its characters, which is cheap and holds
    // because last.Sql shares the buffer and keeps it from being reused. An equal text in another
    // buffer merely takes the slower path. The count is compared too, since the names depend on
    // it.
    if (last.Module == FSerial && last.Count == count && last.Sql.constData() == sql.constData() && last.Sql.size() == sql.size())
        return last.Shape;
    const std::shared_ptr<const TSqlLogShape> shape = SharedSqlLogShape(sql, count);
    last = {FSerial, sql, count, shape};
    return shape;
}

std::shared_ptr<const TTarvikXDataServerModule::TSqlLogShape> TTarvikXDataServerModule::SharedSqlLogShape(const QString &sql, int count)
{
    // The parameter count is part of the key, as in "2:SELECT ...", because one text with another
    // count has another list of names.
    const QString key = QString::number(count) + QLatin1Char(':') + sql;
    {
        // The lock covers the lookup and, further down, the insertion, but not the work between
        // them. Two threads may build the same shape at once; the results are equal and the later
        // one replaces the earlier.
        std::lock_guard lock(FSqlShapesMutex);
        if (const auto found = FSqlShapes.constFind(key); found != FSqlShapes.constEnd())
            return *found;
    }
    // Tables are found by searching the statement's text for their qualified name, which leans
    // towards hiding: a name that merely appears inside a longer one counts as well. A hidden
    // column name is then masked for the whole statement.
    auto shape = std::make_shared<TSqlLogShape>();
    shape->Names = SqlParameterNames(sql, count);
    // Secret columns of the tables the statement names never reach the log.
    for (const TEntityDescriptor *descriptor : FExplorer->Descriptors())
        for (const TColumnInfo &column : descriptor->Columns)
            if (column.Secret && sql.contains(descriptor->QualifiedTable(), Qt::CaseInsensitive))
                shape->Hidden.insert(column.Name.toUpper());
    std::lock_guard lock(FSqlShapesMutex);
    // Emptying the cache costs only rebuilding. Shapes in use survive, because callers and the
    // per-thread copy hold them by shared_ptr.
    if (FSqlShapes.size() >= 4096) // statements built with values in their text would grow it without end
        FSqlShapes.clear();
    FSqlShapes.insert(key, shape);
    return shape;
}

void TTarvikXDataServerModule::LogSqlCommand(const TSqlExecutingArgs &args)
{
    const std::shared_ptr<const TSqlLogShape> shape = SqlLogShape(args.Sql, int(args.Params.size()));
    LogRecord(*FLogger, TLogLevel::Debug,
              std::make_unique<TSQLLog>(FSlug, FLogger->GetLoggerName(), args.Sql,
                                        RenderSqlParams(args.Params, shape->Names, shape->Hidden)));
}

void TTarvikXDataServerModule::CreateSchemaIfNotExists(const QString &ASchemaName)
{
    // The connection is held until the method returns, for both the check and the creation.
    const IDBConnectionPtr connection = FConnectionPool->GetConnection();
    const IDatabasePtr database = TDatabaseFactory::GetDatabase(connection, FSlug, FLogger->Appenders(), false);
    if (!database->SchemaExists(ASchemaName))
        database->CreateSchema(ASchemaName);
}

void TTarvikXDataServerModule::UpdateDatabase()
{
    UpdateDatabaseSchema(FConnectionPool->GetConnection(), *FExplorer, FLogger);
}

void TTarvikXDataServerModule::ExecuteScriptFile(const QString &AFileName)
{
    FLogger->Debug(QStringLiteral("Executing script ") + AFileName + QStringLiteral("..."));
    // Names may be written with Windows separators ("carga_inicial\empresa\..."); they are
    // logged as given.
    QFile file(QString(AFileName).replace(QLatin1Char('\\'), QLatin1Char('/')));
    // A missing file is only logged and the call returns normally. A file that exists but cannot
    // be opened throws.
    if (!file.exists()) {
        FLogger->Warn(QStringLiteral("File ") + AFileName + QStringLiteral(" not found!"));
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Não foi possível ler %1: %2").arg(AFileName, file.errorString()));
    QString text = DecodeScriptText(file.readAll());
    // Line ends are first brought to \n and then all to \r\n. Going straight to \r\n would turn an
    // existing \r\n into \r\r\n.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    const IDBConnectionPtr connection = FConnectionPool->GetConnection();
    if (!connection->IsConnected())
        connection->Connect();
    // A failing script throws here, so the line after it is logged only when the whole text went
    // through.
    ExecutePostgresScript(RequireFireDacAdapter(connection).Connection(), text);
    FLogger->Debug(QStringLiteral("Script ") + AFileName + QStringLiteral(" executed."));
}

// ---- Contracts ----

void TTarvikXDataServerModule::AddContractOperations()
{
    // Turns each contract of the model into routes. The generic entity operations are added before
    // the contract's own, and the lookup returns the first match, so a generic one wins over an
    // own operation with the same name and method.
    for (const TRestDataContract *contract : TTarvikXDataReflection::ContractsOfModel(FModelName)) {
        // A contract that no class implements yet is not served: its routes are not found.
        if (contract->ImplementationName.isEmpty() && !contract->Create)
            continue;
        // A service that publishes only its own operations needs no entity class.
        const bool withoutEntity = contract->OwnOperationsOnly && contract->EntityClass == std::type_index(typeid(void));
        // From here on a null found is valid only for a service without an entity. A contract
        // whose class the model does not map stops the module's construction, so the mistake shows
        // at start and not at the first request.
        const TEntityDescriptor *found = withoutEntity ? nullptr : FExplorer->Find(contract->EntityClass);
        if (!found && !withoutEntity)
            throw Exception(QStringLiteral("O contrato %1 é do modelo %2, que não mapeia a classe %3.")
                                .arg(contract->Name, FModelName, contract->EntityClassName));
        // The platform makes one implementation per request.
        auto service = [contract]() -> IRestDataServicePtr {
            // A contract that names an implementation but has no factory is still registered, so
            // its routes exist and each call to them fails here.
            if (!contract->Create)
                throw Exception(QStringLiteral("Construtor padrão não localizado em %1").arg(contract->ImplementationName));
            return contract->Create();
        };
        // Shortens the registrations below: it fills in the contract's route name and derives
        // IsGet from the method. Parameters left out mean no marks, arguments parsed beforehand
        // and no rate limit.
        auto add = [&](const QString &name, const QString &method, TOperationProc proc, TRouteMarks marks = {},
                       bool readsBody = false, bool rateLimited = false, QStringList cleaned = {}) {
            AddServiceOperation({contract->RouteName(), name, method == QLatin1String("GET"), std::move(proc), marks, method,
                                 readsBody, rateLimited, std::move(cleaned)});
        };
        // A written entity's secrets, and those of the entities it may carry, never reach the log.
        auto body = [] { return argumentsOf(currentRequest(), currentRequest().Method); };
        // found is not null inside this block, since the case without an entity requires
        // OwnOperationsOnly. That is why it can be dereferenced and captured as descriptor.
        if (!contract->OwnOperationsOnly) {
            const TRouteMarks entityMarks{false, false, secretMembersOf(*found)};
            // Each generic operation is refused outside the mark before the class runs.
            add(QStringLiteral("List"), QStringLiteral("GET"), [service](const TOperationArgs &) {
                // The service makes a new implementation on each call, so no state passes from one
                // request to the next through it.
                const IRestDataServicePtr implementation = service();
                implementation->CheckPermission(TEntitySetPermission::List);
                // The implementation supplies the criteria and CriteriaReply adds the request's
                // own query options, so what List() set up is the starting point of the query.
                return CriteriaReply(implementation->List());
            });
            add(QStringLiteral("Get"), QStringLiteral("GET"), [service, descriptor = found](const TOperationArgs &args) {
                const IRestDataServicePtr implementation = service();
                implementation->CheckPermission(TEntitySetPermission::Get);
                return entityReply(implementation->Get(idArgument(*descriptor, args)));
            });
            // Registered with readsBody, so the arguments passed in are empty and go unnamed.
            // body() runs after CheckPermission, which keeps a refused insert from being parsed.
            add(QStringLiteral("Post"), QStringLiteral("POST"), [service, body, descriptor = found](const TOperationArgs &) {
                const IRestDataServicePtr implementation = service();
                implementation->CheckPermission(TEntitySetPermission::Insert);
                return entityReply(implementation->Post(NewEntityFromJson(*descriptor, entityArgument(body()))));
            }, entityMarks, true);
            // Put builds its entity like Patch does, from the stored record with the body over it.
            // Members left out of the body therefore keep their stored values under both methods.
            add(QStringLiteral("Put"), QStringLiteral("PUT"), [service, body, descriptor = found](const TOperationArgs &) {
                const IRestDataServicePtr implementation = service();
                implementation->CheckPermission(TEntitySetPermission::Modify);
                return entityReply(implementation->Put(receivedChange(*descriptor, body())));
            }, entityMarks, true);
            add(QStringLiteral("Patch"), QStringLiteral("PATCH"), [service, body, descriptor = found](const TOperationArgs &) {
                const IRestDataServicePtr implementation = service();
                implementation->CheckPermission(TEntitySetPermission::Modify);
                return entityReply(implementation->Patch(receivedChange(*descriptor, body())));
            }, entityMarks, true);
            // The id comes from the query string, as for every DELETE. The empty result stands for
            // a reply without a value.
            add(QStringLiteral("Delete"), QStringLiteral("DELETE"), [service, descriptor = found](const TOperationArgs &args) {
                const IRestDataServicePtr implementation = service();
                implementation->CheckPermission(TEntitySetPermission::Delete);
                implementation->Delete(idArgument(*descriptor, args));
                return TJsonText();
            });
        }
        for (const TContractOperation &operation : contract->Operations) {
            // Copied out of the loop variable so that the stored lambda owns its callable. These
            // operations receive their arguments already parsed, and their marks and limits come
            // from the contract.
            auto call = operation.Call;
            add(operation.Name, operation.Method, [service, call](const TOperationArgs &args) { return call(*service(), args); },
                operation.Marks, false, operation.RateLimited, operation.CleansControlCharacters);
        }
    }
}

// Runs a criteria for the current request. Without selected members it writes whole entities,
// expanded as asked; with them it writes flat objects holding just those columns, in the order
// they were selected.
TJsonText CriteriaReply(TCriteria<> criteria)
{
    // Must come before SelectedMembers is read, since the options of the request may change the
    // criteria.
    ApplyQueryOptions(criteria, currentRequest());
    const QStringList &members = criteria.SelectedMembers();
    if (members.isEmpty())
        return entityList(criteria.List());
    const TEntityDescriptor &descriptor = criteria.Descriptor();
    std::vector<const TColumnInfo *> columns;
    // All members are resolved before the query runs, so an unknown name costs no database work. A
    // secret column gives the same message as one that does not exist.
    for (const QString &member : members) {
        const TColumnInfo *column = descriptor.FindColumn(member);
        if (!column || column->Secret)
            throw Exception(QStringLiteral("A classe %1 não tem a coluna %2.").arg(descriptor.ClassName, member));
        columns.push_back(column);
    }
    TJsonArrayWriter items;
    for (const std::shared_ptr<TEntity> &entity : criteria.List()) {
        TJsonObjectWriter item;
        for (const TColumnInfo *column : columns)
            item.Add(column->Member, ColumnValueToJson(*column, column->Get(*entity)));
        items.Add(item.Text());
    }
    return items.Text();
}

void TTarvikXDataServerModule::SetAllEntitySetPermissions(TEntitySetPermissions APermissions)
{
    FEntitySetPermissions = APermissions;
}

// The descriptor is ignored: one set of permissions applies to every entity set of the module.
TEntitySetPermissions TTarvikXDataServerModule::EntitySetPermissionsOf(const TEntityDescriptor &) const
{
    return FEntitySetPermissions;
}

// ---- Entity sets ----

TTarvikXDataRequestHandler::TTarvikXDataRequestHandler(TTarvikXDataServerModule &AModule, THttpContext &AHttpContext)
    : FModule(AModule), FContext(AHttpContext)
{
}

// Returns false when the path names nothing that an entity set offers, and the caller then answers
// 404. True means that a reply was written; refusals leave as exceptions.
bool TTarvikXDataRequestHandler::Process()
{
    // Accepts a set name with an optional key in brackets: Cliente, Cliente(5) or Cliente('A''B').
    // The key is everything between the first bracket and the last.
    static const QRegularExpression setPattern(QStringLiteral(R"(^([A-Za-z_][A-Za-z0-9_]*)(?:\((.*)\))?$)"));
    QStringList segments = FModule.RelativePath(FContext.Request).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (segments.isEmpty())
        return false;
    const QRegularExpressionMatch match = setPattern.match(segments.takeFirst());
    if (!match.hasMatch())
        return false;
    const QString setName = match.captured(1);
    // The set name is the class name without its leading T, ignoring case, so cliente finds
    // TCliente. Classes without the T cannot be reached this way.
    for (const TEntityDescriptor *descriptor : FModule.Explorer()->Descriptors())
        if (descriptor->ClassName.mid(1).compare(setName, Qt::CaseInsensitive) == 0 && descriptor->ClassName.startsWith(QLatin1Char('T')))
            FDescriptor = descriptor;
    if (!FDescriptor)
        return false;
    // "Cliente()" captures an empty key, which the length alone would not tell from plain
    // "Cliente". The closing bracket does, so the request is treated as one for a single record
    // and not for the whole list.
    FHasKey = match.capturedLength(2) > 0 || match.captured(0).endsWith(QLatin1Char(')'));
    FKey = match.captured(2);
    // Quotes around a text key are removed and doubled ones inside become single: 'D''Avila' gives
    // D'Avila.
    if (FKey.size() >= 2 && FKey.startsWith(QLatin1Char('\'')) && FKey.endsWith(QLatin1Char('\'')))
        FKey = FKey.mid(1, FKey.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    FProperties = segments;

    const QString &method = FContext.Request.Method;
    // Each of these handlers throws a 403, so the choice among them only decides the text of the
    // refusal. Writing goes through the contract operations.
    if (method != QLatin1String("GET")) {
        if (!FProperties.isEmpty())
            UpsertEntity();
        else if (method == QLatin1String("POST") && !FHasKey)
            CreateEntity();
        else if (method == QLatin1String("PUT") && FHasKey)
            UpdateEntity();
        else if (method == QLatin1String("PATCH") && FHasKey)
            MergeEntity();
        else if (method == QLatin1String("DELETE") && FHasKey)
            DeleteEntity();
        else
            UpsertEntity();
        return true;
    }
    // A property needs one record to be read from, so a path like Cliente/Nome without a key is
    // not found.
    if (!FHasKey) {
        if (!FProperties.isEmpty())
            return false;
        RetrieveEntitySet();
        return true;
    }
    if (FProperties.isEmpty()) {
        RetrieveEntity();
        return true;
    }
    const QString &property = FProperties.first();
    // Tested before the length check below, which would otherwise turn a $value path into a 404.
    if (FProperties.size() == 2 && FProperties.last() == QLatin1String("$value")) {
        RetrieveValue();
        return true;
    }
    if (FProperties.size() > 1)
        return false;
    // Columns are searched first, then associations, then lists, so a name used by two kinds
    // resolves to the earlier one.
    if (const TColumnInfo *column = FDescriptor->FindColumn(property)) {
        // Only lazy columns that are not secret are sent. Every other column gets the 403 of
        // RetrievePrimitiveProperty, and no record is read for it.
        if (column->Lazy && !column->Secret)
            RetrieveStreamProperty(*column);
        else
            RetrievePrimitiveProperty();
        return true;
    }
    if (const TAssociationInfo *association = FDescriptor->FindAssociation(property)) {
        RetrieveNavigationEntity(*association);
        return true;
    }
    if (const TListInfo *list = FDescriptor->FindList(property)) {
        RetrieveCollectionProperty(*list);
        return true;
    }
    return false;
}

void TTarvikXDataRequestHandler::RequireReading(TEntitySetPermission APermission)
{
    // A set without the permission answers 404 with the text used for an unknown path, so the
    // reply does not reveal that the set exists.
    if (!FModule.EntitySetPermissionsOf(*FDescriptor).testFlag(APermission))
        throw EXDataHttpError(404, QStringLiteral("Recurso não encontrado: %1").arg(FContext.Request.Path));
    // An optional hook of the module that runs once the permission is granted. It returns nothing,
    // so throwing is its way to stop the request.
    if (FModule.FEntitySetGuard)
        FModule.FEntitySetGuard();
}

// Common entry of the single-record reads. The permission is checked before the lookup, so a
// closed set gives the same answer whether or not the record exists.
std::shared_ptr<TEntity> TTarvikXDataRequestHandler::FindEntity()
{
    RequireReading(TEntitySetPermission::Get);
    const QVariant key = FDescriptor->Key().Normalize(FKey);
    std::shared_ptr<TEntity> entity = FKey.isEmpty() ? nullptr : TGenericDAO<>().Find(FDescriptor->Type, key);
    if (!entity)
        throw EXDataHttpError(404, QStringLiteral("Registro não localizado"));
    return entity;
}

void TTarvikXDataRequestHandler::RetrieveEntitySet()
{
    // Listing has a permission separate from Get, so a module can open single records without
    // opening the whole set.
    RequireReading(TEntitySetPermission::List);
    TCriteria<> criteria = TGenericDAO<>().CreateCriteria(FDescriptor->Type);
    ApplyQueryOptions(criteria, FContext.Request);
    TTarvikXDataServerModule::WriteValue(FContext.Response, entityList(criteria.List()));
}

void TTarvikXDataRequestHandler::RetrieveEntity()
{
    TTarvikXDataServerModule::WriteValue(FContext.Response, entityReply(FindEntity()));
}

void TTarvikXDataRequestHandler::RetrieveNavigationEntity(const TAssociationInfo &AAssociation)
{
    // The local pointer keeps the owning record alive while its reference is followed and the
    // reply is written. RetrieveCollectionProperty does the same for lists.
    const std::shared_ptr<TEntity> entity = FindEntity();
    TTarvikXDataServerModule::WriteValue(FContext.Response, entityReply(AAssociation.Lazy(*entity).TargetEntity()));
}

void TTarvikXDataRequestHandler::RetrieveCollectionProperty(const TListInfo &AList)
{
    const std::shared_ptr<TEntity> entity = FindEntity();
    TTarvikXDataServerModule::WriteValue(FContext.Response, entityList(AList.List(*entity).Entities()));
}

void TTarvikXDataRequestHandler::RetrieveStreamProperty(const TColumnInfo &AColumn)
{
    const std::shared_ptr<TEntity> entity = FindEntity();
    // The bytes go out raw and not through WriteValue, so there is no JSON wrapper around them.
    FContext.Response.SetContentType(QStringLiteral("application/octet-stream"));
    FContext.Response.SetContent(AColumn.Blob(*entity).Data());
}

// This and the handlers after it refuse with 403, and the message names the one that was reached.
void TTarvikXDataRequestHandler::RetrievePrimitiveProperty()
{
    throw EXDataHttpError(403, QStringLiteral("RetrievePrimitiveProperty"));
}

void TTarvikXDataRequestHandler::RetrieveValue()
{
    throw EXDataHttpError(403, QStringLiteral("RetrieveValue"));
}

void TTarvikXDataRequestHandler::CreateEntity()
{
    throw EXDataHttpError(403, QStringLiteral("CreateEntity not implemented"));
}

void TTarvikXDataRequestHandler::UpdateEntity()
{
    throw EXDataHttpError(403, QStringLiteral("UpdateEntity not implemented"));
}

void TTarvikXDataRequestHandler::MergeEntity()
{
    throw EXDataHttpError(403, QStringLiteral("MergeEntity not implemented"));
}

void TTarvikXDataRequestHandler::DeleteEntity()
{
    throw EXDataHttpError(403, QStringLiteral("DeleteEntity not implemented"));
}

void TTarvikXDataRequestHandler::UpsertEntity()
{
    throw EXDataHttpError(403, QStringLiteral("UpsertEntity not implemented"));
}

// ---- SQL parameter names ----

namespace {

// The items of a parenthesised list starting after position open, split at top-level commas.
QStringList topLevelItems(const QString &text, qsizetype open, qsizetype *close)
{
    // Splits with a depth count, so commas inside nested brackets do not separate: from "(a, f(b,
    // c), d)" come "a", "f(b, c)" and "d".
    QStringList items;
    QString item;
    int depth = 0;
    for (qsizetype i = open + 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            // At depth zero this bracket closes the list itself. A nested one only lowers the
            // depth and is then added to the item like any other character.
            if (depth-- == 0) {
                items << item.trimmed();
                if (close)
                    *close = i;
                return items;
            }
        } else if (c == QLatin1Char(',') && depth == 0) {
            items << item.trimmed();
            item.clear();
            // Skips the append below, which would put the comma at the start of the next item.
            continue;
        }
        item += c;
    }
    // The text ended before the list closed. The result is empty and *close stays untouched, so
    // callers have to initialise it.
    return {};
}

} // namespace

// Finds a column name for each "?" so the log can label values and mask secret ones. Inserts are
// read by pairing the column and value lists, other statements by looking at what stands before
// each placeholder.
QStringList SqlParameterNames(const QString &sql, int count)
{
    // The list starts with P1, P2 and so on and has exactly count entries. Below, names are only
    // replaced, so a placeholder that cannot be resolved keeps its number.
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("P%1").arg(i + 1);
    static const QRegularExpression insert(QStringLiteral(R"(^\s*INSERT\s+INTO\s+\S+\s*\()"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = insert.match(sql); m.hasMatch()) {
        qsizetype columnsEnd = -1;
        // The pattern ends with the opening bracket, so the last matched character is the position
        // that topLevelItems starts after.
        const QStringList columns = topLevelItems(sql, m.capturedEnd() - 1, &columnsEnd);
        const qsizetype valuesOpen = sql.indexOf(QLatin1Char('('), columnsEnd);
        const QStringList values = valuesOpen < 0 ? QStringList() : topLevelItems(sql, valuesOpen, nullptr);
        int param = 0;
        // i walks the columns and param the placeholders, because literals take a column but no
        // parameter. For (A, B, C) VALUES (?, 1, ?) the first parameter is named A and the second
        // C.
        for (int i = 0; i < values.size() && param < count; ++i) {
            if (values[i] != QLatin1String("?"))
                continue;
            if (i < columns.size())
                names[param] = columns[i];
            ++param;
        }
        return names;
    }
    // Matched against the text to the left of a placeholder and anchored at its end, so it finds
    // the column being compared right there. In "ID IN (?, ?" the open list is part of the match,
    // and each of its placeholders is named ID.
    static const QRegularExpression compared(
        QStringLiteral(R"(([A-Za-z_][A-Za-z0-9_$]*)\s*(=|<>|!=|<=|>=|<|>|\bLIKE\b|\bIN\s*\([^()]*)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    int param = 0;
    // A question mark inside a string literal is not a parameter. A doubled quote flips the flag
    // twice, so an escaped quote leaves it as it was.
    bool quoted = false;
    for (qsizetype i = 0; i < sql.size() && param < count; ++i) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (quoted || c != QLatin1Char('?'))
            continue;
        const QRegularExpressionMatch m = compared.match(sql.left(i));
        if (m.hasMatch())
            names[param] = m.captured(1);
        // Advances even without a match, as for "LIMIT ?", so that later names stay with their own
        // parameters.
        ++param;
    }
    return names;
}


// ---- Schema update ----

namespace {

// Unique indexes on lower(column) for the columns a class marks unique without regard to case;
// the index is named after its table and column, so an existing one is left alone.
void CreateCaseInsensitiveUniqueIndexes(TSqlConnection &AConnection, const TMappingExplorer &AExplorer)
{
    for (const TEntityDescriptor *descriptor : AExplorer.Descriptors())
        for (const QString &column : descriptor->UniqueIgnoringCase) {
            // Table Usuario and column Login give usuario_login_lower_uq. The statement looks only
            // at this name, so changing the scheme would add second indexes to existing databases.
            // Starting with the table's name also lets databaseRefusal find the class.
            const QString index = (RequireSqlIdentifier(descriptor->Table) + QLatin1Char('_') +
                                   RequireSqlIdentifier(column) + QStringLiteral("_lower_uq")).toLower();
            TFireDacQuery::ExecuteRaw(AConnection, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS %1 ON %2 (lower(%3))")
                                                       .arg(index, descriptor->QualifiedTable(), column.toLower()));
        }
}

} // namespace

// Adds what the mapping has and the database lacks: tables, columns, sequences, unique indexes and
// foreign keys. It does not drop anything or change the type of a column that is already there, so
// it can run at every start.
void UpdateDatabaseSchema(const IDBConnectionPtr &AConnection, const TMappingExplorer &AExplorer, const ITkLoggerPtr &ALogger)
{
    if (SqlDialectFromName(AConnection->SqlDialect()) != TSqlDialect::PostgreSQL)
        throw ESqlDialectNotSupported(QStringLiteral("A atualização do banco dos módulos REST é só para PostgreSQL."));
    if (!AConnection->IsConnected())
        AConnection->Connect();
    QSqlDatabase &database = RequireFireDacAdapter(AConnection).Connection().Database();
    // True when the query returns at least one row. A failed query raises an error and is not
    // taken for "absent", which would lead to creating something that may exist.
    auto exists = [&](const QString &sql, const QVariantList &params) {
        QSqlQuery query(database);
        query.prepare(sql);
        for (const QVariant &param : params)
            query.addBindValue(param);
        if (!query.exec())
            RaiseQueryError(query, sql);
        return query.next();
    };
    // The tables and columns there are, read once: one catalogue query per column made every start
    // (and every tenant's) pay hundreds of round trips.
    auto readColumn = [&](const QString &sql) {
        QSqlQuery query(database);
        if (!query.exec(sql))
            RaiseQueryError(query, sql);
        QStringList values;
        while (query.next())
            values << query.value(0).toString();
        return values;
    };
    // current_schema() is null when the search path names no existing schema; COALESCE makes that
    // an empty text, which tableKey tests for.
    const QString unqualified = readColumn(QStringLiteral("SELECT COALESCE(current_schema(), '')")).value(0);
    const QStringList tableNames = readColumn(QStringLiteral(
        "SELECT table_schema || '.' || table_name FROM information_schema.tables "
        "WHERE table_schema NOT IN ('pg_catalog', 'information_schema')"));
    const QStringList columnNames = readColumn(QStringLiteral(
        "SELECT table_schema || '.' || table_name || '.' || column_name FROM information_schema.columns "
        "WHERE table_schema NOT IN ('pg_catalog', 'information_schema')"));
    // Sets, because each mapped table and column is looked up in them once below.
    const QSet<QString> tables(tableNames.cbegin(), tableNames.cend());
    const QSet<QString> columns(columnNames.cbegin(), columnNames.cend());
    // Unqualified names are looked up in the current schema; with none, they are never found.
    auto tableKey = [&](const TEntityDescriptor &descriptor) {
        const QString schema = descriptor.Schema.isEmpty() ? unqualified : StoredSqlIdentifier(descriptor.Schema);
        return schema.isEmpty() ? QString() : schema + QLatin1Char('.') + descriptor.Table.toLower();
    };

    // Missing tables are created whole, and present ones are only compared column by column. The
    // split is made before any statement runs, so a table created here is not examined again as
    // present.
    std::vector<const TEntityDescriptor *> missing;
    std::vector<const TEntityDescriptor *> present;
    for (const TEntityDescriptor *descriptor : AExplorer.Descriptors()) {
        const QString key = tableKey(*descriptor);
        const bool found = !key.isEmpty() && tables.contains(key);
        (found ? present : missing).push_back(descriptor);
    }
    TSqlConnection &sql = RequireFireDacAdapter(AConnection).Connection();
    // to_regclass gives null for an unknown name where a cast would raise an error, so a missing
    // sequence simply returns no row. The relkind test keeps a table of the same name from passing
    // as a sequence.
    const QString sequenceSql = QStringLiteral("SELECT 1 FROM pg_class WHERE relkind = 'S' AND oid = to_regclass(?)");
    const QString sequencePrefix = QStringLiteral("CREATE SEQUENCE ");
    if (!missing.empty()) {
        for (const QString &statement : TSchemaCreator(missing).Statements(TSqlDialect::PostgreSQL)) {
            // What follows the prefix is the sequence's name. A sequence can be there although its
            // table is not, and creating it again would fail and stop the update.
            if (statement.startsWith(sequencePrefix) && exists(sequenceSql, {statement.mid(sequencePrefix.size())}))
                continue;
            TFireDacQuery::ExecuteRaw(sql, statement);
        }
    }
    for (const TEntityDescriptor *descriptor : present) {
        const QString columnPrefix = tableKey(*descriptor) + QLatin1Char('.');
        // Compares in lower case, as PostgreSQL stores unquoted names. The column is added with
        // its type alone.
        auto addColumn = [&](const QString &name, const QString &type) {
            if (!columns.contains(columnPrefix + name.toLower()))
                TFireDacQuery::ExecuteRaw(sql, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                                   .arg(descriptor->QualifiedTable(), name, type));
        };
        // A derived class's table holds only its own members (the base's are in the base's table).
        const int own = descriptor->OwnTableIndex();
        for (const TColumnInfo &column : descriptor->Columns)
            if (column.TableIndex == own)
                addColumn(column.Name, TSchemaCreator::ColumnType(TSqlDialect::PostgreSQL, column));
        // The column of an association takes the type of the target's key, so an association
        // without a mapped target has nothing to derive it from and is skipped.
        for (const TAssociationInfo &association : descriptor->Associations)
            if (association.Target && association.TableIndex == own)
                addColumn(association.Column, TSchemaCreator::ColumnType(TSqlDialect::PostgreSQL, association.Target->Key()));
        // A table that already existed may lack its key's sequence, for instance when the mapping
        // changed to one. Tables created above got theirs from the creator's statements.
        if (descriptor->KeyKind == TKeyKind::Sequence && !descriptor->IsJoined()) {
            const QString sequence =
                (descriptor->Schema.isEmpty() ? QString() : descriptor->Schema + QLatin1Char('.')) + descriptor->Generator;
            if (!exists(sequenceSql, {sequence}))
                TFireDacQuery::ExecuteRaw(sql, sequencePrefix + sequence);
        }
    }
    // Indexes come after the column changes, since they may cover a column added just now. Foreign
    // keys come last because they need both tables in place.
    CreateCaseInsensitiveUniqueIndexes(sql, AExplorer);
    AddMissingForeignKeys(AConnection, AExplorer, ALogger);
}

// Can be called by itself, so it connects if needed and reads the catalogue anew. After
// UpdateDatabaseSchema this also makes it see the tables created there.
void AddMissingForeignKeys(const IDBConnectionPtr &AConnection, const TMappingExplorer &AExplorer, const ITkLoggerPtr &ALogger)
{
    if (!AConnection->IsConnected())
        AConnection->Connect();
    TSqlConnection &sql = RequireFireDacAdapter(AConnection).Connection();
    QSqlDatabase &database = sql.Database();
    auto readColumn = [&](const QString &text) {
        QSqlQuery query(database);
        if (!query.exec(text))
            RaiseQueryError(query, text);
        QStringList values;
        while (query.next())
            values << query.value(0).toString();
        return values;
    };
    const QString unqualified = readColumn(QStringLiteral("SELECT COALESCE(current_schema(), '')")).value(0);
    // Brings names to the catalogue's "schema.table" form: Vendas.Pedido becomes vendas.pedido,
    // and Pedido becomes public.pedido when the current schema is public.
    auto tableKey = [&](const QString &qualified) {
        const QString lower = qualified.toLower();
        return lower.contains(QLatin1Char('.')) || unqualified.isEmpty() ? lower : unqualified + QLatin1Char('.') + lower;
    };
    const QStringList tableNames = readColumn(QStringLiteral(
        "SELECT table_schema || '.' || table_name FROM information_schema.tables "
        "WHERE table_schema NOT IN ('pg_catalog', 'information_schema')"));
    // Single-column foreign keys there are, by table and column.
    const QStringList keyNames = readColumn(QStringLiteral(
        "SELECT n.nspname || '.' || c.relname || '.' || a.attname FROM pg_constraint k "
        "JOIN pg_class c ON c.oid = k.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = k.conrelid AND a.attnum = k.conkey[1] "
        "WHERE k.contype = 'f' AND cardinality(k.conkey) = 1"));
    const QSet<QString> tables(tableNames.cbegin(), tableNames.cend());
    const QSet<QString> keys(keyNames.cbegin(), keyNames.cend());
    // The logger is optional; without one the warnings go to standard error so that they are not
    // lost.
    auto warn = [&](const QString &message) {
        if (ALogger)
            ALogger->Warn(message);
        else
            std::fprintf(stderr, "%s\n", message.toUtf8().constData());
    };
    for (const TMappedForeignKey &key : TSchemaCreator(AExplorer.Descriptors()).ForeignKeys()) {
        const QString table = tableKey(key.Table);
        // Skipped when the column already has a foreign key, whatever its name or target, or when
        // either table is not in the database. Matching by column keeps keys made under other
        // names from being doubled.
        if (keys.contains(table + QLatin1Char('.') + key.Column.toLower()) || !tables.contains(table) ||
            !tables.contains(tableKey(key.TargetTable)))
            continue;
        // Both names are put into the statement as text, since identifiers cannot be bound as
        // parameters. This stands outside the try, so an exception here ends the run and does not
        // become a warning.
        const QString column = RequireSqlIdentifier(key.Column);
        const QString targetColumn = RequireSqlIdentifier(key.TargetColumn);
        // Each key has its own try, so one that cannot be created is reported and the loop goes on
        // with the next.
        try {
            // Rows written before the key existed may refer to nothing: the key waits until they
            // are mended by hand, and nothing is deleted.
            const QString dangling = readColumn(QStringLiteral("SELECT count(*) FROM %1 t WHERE t.%2 IS NOT NULL AND NOT EXISTS "
                                                               "(SELECT 1 FROM %3 r WHERE r.%4 = t.%2)")
                                                    .arg(key.Table, column, key.TargetTable, targetColumn))
                                         .value(0);
            // The count is kept as text for the message and turned into a number only for this
            // test. PostgreSQL would refuse the key for the same rows; counting first lets the
            // warning say how many there are.
            if (dangling.toLongLong() > 0) {
                warn(QStringLiteral("Chave estrangeira de %1.%2 para %3 não criada: %4 registro(s) referem-se a registros que não existem.")
                         .arg(key.Table, key.Column, key.TargetTable, dangling));
                continue;
            }
            TFireDacQuery::ExecuteRaw(sql, TSchemaCreator::ForeignKeyStatement(key));
        } catch (const std::exception &e) {
            warn(QStringLiteral("Chave estrangeira de %1.%2 para %3 não criada: %4")
                     .arg(key.Table, key.Column, key.TargetTable, ExceptionMessage(e)));
        }
    }
}

} // namespace Tarvik
