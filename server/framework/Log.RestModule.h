#pragma once
// The log modules:
// - TLogGlobalModule: "LogGlobal", https /log over the log database, model "Log" (the server's own
//   log records), no entity set open; chain: logging, CORS, JWT, reject anonymous.
// - TLogServiceGlobalModule: "LogServiceGlobal-SSL" (https) or "LogServiceGlobal" (plain http),
//   /logservice, model "LogService": the central log service. Chain: logging, CORS, JWT with
//   anonymous callers let through (uploads and dashboards are open; listing and reading stored
//   records need a support user's token). It creates its table when missing.
// - TLogModule: "Log", https /{slug}/log, a tenant's log records; chain: logging, CORS, JWT,
//   reject anonymous, reject expired, company credential.

#include "Tarvik.XData.Server.Module.h"

namespace Tarvik {

class TLogGlobalModule : public TTarvikXDataServerModule {
public:
    TLogGlobalModule(IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders);
};

class TLogServiceGlobalModule : public TTarvikXDataServerModule {
public:
    // The classes of the model must be registered first (RegisterLogServiceClasses).
    TLogServiceGlobalModule(bool AUsarSSL, IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders);
};

class TLogModule : public TTarvikXDataServerModule {
public:
    TLogModule(const QString &ASlug, IDBConnectionPoolPtr AConnectionPool, const TTkLogAppenderList &ALogAppenders);

protected:
    // The record sets HttpRequestLog, HttpResponseLog, SQLLog and AuditDataLog: GET of a page
    // ($top at most 1000, $skip), newest first, or of one record by key. The records are kept by
    // their own store, not by the model's mapping, so they are read here.
    void ProcessRequest(THttpContext &context) override;
};

} // namespace Tarvik
