/*
 * Configures the three log modules and serves a tenant's stored log records read-only. Each
 * constructor hands its URL, pool and model to the base module, prepares its database objects and
 * sets up permissions and the request chain. TLogModule also overrides ProcessRequest: a path
 * naming a record set is matched to its TLogTable, writes are refused, and reads go through
 * TLogStore and ToJson. Other paths go to the base module.
 */
#include "Log.RestModule.h"

#include "Log.RestService.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.XData.Logging.Store.h"
#include "Tarvik.XData.Server.Settings.h"
#include "Tarvik.XData.Server.UserClaimOperation.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace Tarvik {

TLogGlobalModule::TLogGlobalModule(IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(QString(), QStringLiteral("LogGlobal"), ServerSettings().BaseUrl(QStringLiteral("https"), QStringLiteral("log")),
                               AConnectionPool, QStringLiteral("Log"), ALogAppenders)
{
    SetAllEntitySetPermissions({});
    // The log records are kept by their own store, not by the model's mapping.
    TLogStore::UpdateSchema(GetConnectionPool()->GetConnection());
    SetAccessControlAllowOrigin(QStringLiteral("*"));
    UseCors();
    UseJwt();
    UseRejectAnonymousAccess();
}

// AUsarSSL changes only the module name and the URL scheme; the database work, permissions and
// request chain are the same for both.
TLogServiceGlobalModule::TLogServiceGlobalModule(bool AUsarSSL, IDBConnectionPoolPtr AConnectionPool,
                                                 const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(QString(), AUsarSSL ? QStringLiteral("LogServiceGlobal-SSL") : QStringLiteral("LogServiceGlobal"),
                               ServerSettings().BaseUrl(AUsarSSL ? QStringLiteral("https") : QStringLiteral("http"),
                                                        QStringLiteral("logservice")),
                               AConnectionPool, QStringLiteral("LogService"), ALogAppenders)
{
    // Nobody else creates the central log table; everything here leaves what exists alone.
    CreateSchemaIfNotExists(QStringLiteral("log"));
    // The schema must exist by now, since the model's table is log.LOG_GERAL.
    UpdateDatabase();
    const IDBConnectionPtr connection = GetConnectionPool()->GetConnection();
    if (!connection->IsConnected())
        connection->Connect();
    // tablefunc is the PostgreSQL extension with the crosstab functions. The statement needs an
    // open connection, hence the Connect above.
    TFireDacQuery::ExecuteRaw(RequireFireDacAdapter(connection).Connection(),
                              QStringLiteral("CREATE EXTENSION IF NOT EXISTS tablefunc"));

    SetAllEntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get);
    // The guard puts the support-user rule on the entity set alone; UseRejectAnonymousAccess in
    // the chain would also shut out clients that upload without a token.
    SetEntitySetGuard(&TLogGeralSyncService::RequireSupportUser);
    SetAccessControlAllowOrigin(QStringLiteral("*"));
    UseCors();
    UseJwt();
}

TLogModule::TLogModule(const QString &ASlug, IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders)
    : TTarvikXDataServerModule(ASlug, QStringLiteral("Log"),
                               ServerSettings().BaseUrl(QStringLiteral("https"), ASlug + QStringLiteral("/log")),
                               AConnectionPool, QStringLiteral("Log"), ALogAppenders)
{
    CreateSchemaIfNotExists(QStringLiteral("log"));
    TLogStore::UpdateSchema(GetConnectionPool()->GetConnection());
    SetAllEntitySetPermissions(TEntitySetPermission::List | TEntitySetPermission::Get);
    SetAccessControlAllowOrigin(QStringLiteral("*"));
    UseCors();
    UseJwt();
    UseRejectAnonymousAccess();
    UseRejectExpiredJwt();
    UseUsuarioCredenciadoNaEmpresa(ASlug);
}

namespace {

QString logRecordSetName(TLogType type)
{
    switch (type) {
    case TLogType::HttpRequest:
        return QStringLiteral("HttpRequestLog");
    case TLogType::HttpResponse:
        return QStringLiteral("HttpResponseLog");
    case TLogType::SQL:
        return QStringLiteral("SQLLog");
    case TLogType::AuditData:
        return QStringLiteral("AuditDataLog");
    default:
        // NotIdentified and AuditOperation have no record set. The empty name cannot match a
        // request, as the path pattern asks for at least one letter.
        return {};
    }
}

// Reads a paging option as a whole number from 0 up. A null text means the fallback; an empty,
// non-numeric, negative or overflowing one is answered with 400, so "-1" fails while " 20 " gives
// 20.
int pageOptionOr(const THttpRequest &request, const QString &name, int fallback)
{
    const QString text = request.QueryParam(name);
    if (text.isNull())
        return fallback;
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0)
        throw EXDataHttpError(400, QStringLiteral("Valor inválido para %1.").arg(name));
    return value;
}

} // namespace

void TLogModule::ProcessRequest(THttpContext &context)
{
    // Group 1 is the set name and group 2 the key, in which a quote is written twice:
    // /SQLLog('a''b') gives SQLLog and a''b, which becomes a'b before the lookup.
    static const QRegularExpression setPattern(QStringLiteral("^/([A-Za-z]+)(?:\\('((?:[^']|'')*)'\\))?$"));
    const THttpRequest &request = context.Request;
    const QRegularExpressionMatch match = setPattern.match(RelativePath(request));
    const TLogTable *table = nullptr;
    if (match.hasMatch())
        for (const TLogTable *candidate : TLog::Tables())
            if (logRecordSetName(candidate->Type).compare(match.captured(1), Qt::CaseInsensitive) == 0)
                table = candidate;
    // OPTIONS goes to the base even for a record set, otherwise a CORS preflight would end in the
    // 403 below.
    if (!table || request.Method == QLatin1String("OPTIONS")) {
        TTarvikXDataServerModule::ProcessRequest(context);
        return;
    }
    // An empty key leaves group 2 with length 0, so the closing parenthesis is tested too:
    // /SQLLog('') is a read by key that ends in 404, not a list.
    const bool hasKey = match.capturedLength(2) > 0 || match.captured(0).endsWith(QLatin1Char(')'));
    // Records are written by the server alone: writes are refused as on any entity set.
    const QString &method = request.Method;
    if (method != QLatin1String("GET")) {
        if (method == QLatin1String("POST") && !hasKey)
            throw EXDataHttpError(403, QStringLiteral("CreateEntity not implemented"));
        if (method == QLatin1String("PUT") && hasKey)
            throw EXDataHttpError(403, QStringLiteral("UpdateEntity not implemented"));
        if (method == QLatin1String("PATCH") && hasKey)
            throw EXDataHttpError(403, QStringLiteral("MergeEntity not implemented"));
        if (method == QLatin1String("DELETE") && hasKey)
            throw EXDataHttpError(403, QStringLiteral("DeleteEntity not implemented"));
        throw EXDataHttpError(403, QStringLiteral("UpsertEntity not implemented"));
    }
    const IDBConnectionPtr connection = GetConnectionPool()->GetConnection();
    if (!connection->IsConnected())
        connection->Connect();
    if (hasKey) {
        const QString id = match.captured(2).replace(QStringLiteral("''"), QStringLiteral("'"));
        const std::unique_ptr<TLog> record = id.isEmpty() ? nullptr : TLogStore::Load(connection, id);
        // Load is not told the set, so the type is compared here: the id of an SQL record asked
        // for under AuditDataLog gives 404.
        if (!record || record->LogType() != table->Type)
            throw EXDataHttpError(404, QStringLiteral("Registro não localizado"));
        WriteValue(context.Response, TJsonText(QJsonValue(record->ToJson())));
        return;
    }
    // Options such as $filter are refused, since ignoring one would return records the caller
    // meant to leave out. Names without $ pass.
    for (const auto &[name, value] : request.QueryItems())
        if (name.startsWith(QLatin1Char('$')) && name != QLatin1String("$top") && name != QLatin1String("$skip"))
            throw EXDataHttpError(400, QStringLiteral("A opção %1 não é aceita nos registros de log.").arg(name));
    constexpr int pageCap = 1000;
    // $top=5000 is cut to 1000 without an error, and a missing $top also gives 1000. Later pages
    // are reached through $skip, which has no such cap.
    const int top = std::min(pageOptionOr(request, QStringLiteral("$top"), pageCap), pageCap);
    const int skip = pageOptionOr(request, QStringLiteral("$skip"), 0);
    QJsonArray records;
    for (const std::unique_ptr<TLog> &record : TLogStore::List(connection, *table, top, skip))
        records.append(record->ToJson());
    WriteValue(context.Response, TJsonText(QJsonValue(records)));
}

} // namespace Tarvik
