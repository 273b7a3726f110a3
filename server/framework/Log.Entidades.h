#pragma once
// The server's log records: one per HTTP request, HTTP response, SQL command and audited change.
// A record gets all its values, its message included, when it is built, travels as the data of a
// log event to the appenders, and is stored as one row of log.log plus one row of its own table
// sharing the key (see Tarvik.XData.Logging.Store).

#include "Tarvik.Logging.Base.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Tarvik {

enum class TLogType { NotIdentified, HttpRequest, HttpResponse, SQL, AuditData, AuditOperation };

// The stored names: "UNKNOWN", "HTTP_REQUEST", ... and "UNKNOWN", "TRACE", ... "FATAL".
QString LogTypeName(TLogType type);
TLogType LogTypeFromName(const QString &name);
QString LogLevelName(TLogLevel level);
TLogLevel LogLevelFromName(const QString &name);
// A record's time as "yyyy-MM-dd<separator>HH:mm:ss.zzz", what QDateTime::toString gives for
// that format, without parsing the format for every record.
QString LogTimeText(const QDateTime &time, char separator);
// The time in local time as time.toLocalTime().toString(Qt::ISODateWithMs) writes it, without
// reading the local time zone for every call.
QString LocalLogTimeText(const QDateTime &time);

class TLog;

// One column of a record's own table.
struct TLogColumn {
    QString Name;
    QString SqlType;
    std::function<QVariant(const TLog &)> Get;
    std::function<void(TLog &, const QVariant &)> Set;
};

// A record class's own table and how to make an empty record of it (for reading back).
struct TLogTable {
    TLogType Type;
    QString Name;
    std::vector<TLogColumn> Columns;
    std::function<std::unique_ptr<TLog>()> CreateEmpty;
};

class TLog : public QObject {
    Q_OBJECT
public:
    const QString &Id() const { return FId; }
    const QDateTime &DateTime() const { return FDateTime; }
    const QString &EmpresaSlug() const { return FEmpresaSlug; }
    const QString &LoggerName() const { return FLoggerName; }
    TLogType LogType() const { return FLogType; }
    TLogLevel Level() const { return FLevel; }
    const QString &Message() const { return FMessage; }

    // The record's own table (the subclass's).
    virtual const TLogTable &Table() const = 0;
    // Every field, base first: "Id", "DateTime", ..., then the subclass's.
    QJsonObject ToJson() const;
    // The same object as plain-ASCII JSON text, members in QJsonObject's order: what
    // AsciiJson(ToJson()) gives, written straight from the fields.
    QString ToAsciiJson() const;
    // The same text appended to out as bytes.
    void AppendAsciiJson(QByteArray &out) const;
    // QJsonDocument(ToJson()).toJson(QJsonDocument::Compact), written straight from the fields.
    void AppendJson(QByteArray &out) const;
    // The message as a JSON string, quotes included: as AppendJsonString and as
    // AppendAsciiJsonString write it.
    const QByteArray &MessageJson() const;
    const QByteArray &MessageAsciiJson() const;
    // The four record tables.
    static const std::vector<const TLogTable *> &Tables();

protected:
    TLog(const QString &AEmpresaSlug, const QString &ALoggerName, TLogType ALogType, TLogLevel ALevel);
    // The message, rendered once from the finished record.
    virtual QString BuildMessage() const = 0;
    // Called by each subclass constructor once its fields are set.
    void Finish() { FMessage = BuildMessage(); }

private:
    friend class TLogStore;
    struct TJsonTexts;
    // The JSON texts of the record, written once for the file and the system log (each of which
    // writes the message twice): a thread keeps those of the last record it wrote.
    TJsonTexts &Utf8Json() const;
    TJsonTexts &AsciiJsonTexts() const;
    void WriteAsciiJson(QByteArray &out) const;
    // Tells this record from one made later at the same address.
    const quint64 FSerial;
    QString FId;
    QDateTime FDateTime;
    QString FEmpresaSlug;
    QString FLoggerName;
    TLogType FLogType;
    TLogLevel FLevel;
    QString FMessage;
};

class THttpRequestLog : public TLog {
    Q_OBJECT
public:
    THttpRequestLog(const QString &AEmpresaSlug, const QString &ALoggerName, const QString &AMethod,
                    const QString &AUriPath, const QString &AUriQuery, const QString &AProtocol,
                    const QString &ARemoteIp, const QString &AHeaders, const QString &AContent,
                    qint64 AContentLength);
    QString Method, UriPath, UriQuery, Protocol, RemoteIp, Headers, Content;
    qint64 ContentLength = 0;

    const TLogTable &Table() const override;
    static const TLogTable &TableInfo();

protected:
    QString BuildMessage() const override;

private:
    THttpRequestLog() : TLog({}, {}, TLogType::HttpRequest, TLogLevel::Debug) {}
};

class THttpResponseLog : public TLog {
    Q_OBJECT
public:
    THttpResponseLog(const QString &AEmpresaSlug, const QString &ALoggerName, const QString &AProtocol,
                     int32_t AStatusCode, const QString &AStatusReason, const QString &AHeaders,
                     const QString &AContent, qint64 AContentLength);
    QString Protocol;
    int32_t StatusCode = 0;
    QString StatusReason, Headers, Content;
    qint64 ContentLength = 0;

    const TLogTable &Table() const override;
    static const TLogTable &TableInfo();

protected:
    QString BuildMessage() const override;

private:
    THttpResponseLog() : TLog({}, {}, TLogType::HttpResponse, TLogLevel::Debug) {}
};

class TSQLLog : public TLog {
    Q_OBJECT
public:
    TSQLLog(const QString &AEmpresaSlug, const QString &ALoggerName, const QString &ACommand, const QString &AParams);
    QString Command, Params;

    const TLogTable &Table() const override;
    static const TLogTable &TableInfo();

protected:
    QString BuildMessage() const override;

private:
    TSQLLog() : TLog({}, {}, TLogType::SQL, TLogLevel::Debug) {}
};

class TAuditDataLog : public TLog {
    Q_OBJECT
public:
    TAuditDataLog(const QString &AEmpresaSlug, const QString &ALoggerName, const QString &ATabela,
                  const QString &AChave, const QString &ATabelaAssociada, const QString &ARegistroAssociadoChave,
                  int32_t ATipoAcao, const QString &ADados, const QString &AEmpresaId, const QString &AUsuario,
                  bool ASuporte, bool AAdministrador);
    QString Tabela, Chave, TabelaAssociada, RegistroAssociadoChave;
    int32_t TipoAcao = 0;
    QString Dados, EmpresaId, Usuario;
    bool Suporte = false;
    bool Administrador = false;

    // "INCLUSÃO", "ALTERAÇÃO", ... for the action codes 1 to 5; empty for any other.
    static QString ActionWord(int32_t ATipoAcao);

    const TLogTable &Table() const override;
    static const TLogTable &TableInfo();

protected:
    QString BuildMessage() const override;

private:
    TAuditDataLog() : TLog({}, {}, TLogType::AuditData, TLogLevel::Info) {}
};

// Hands a record to a logger as the data of a text event whose text is the record's message.
void LogRecord(ILogger &ALogger, TLogLevel AEventLevel, std::unique_ptr<TLog> ARecord);

// A record of a client program's general log, uploaded to the central log service (model
// "LogService", table log.LOG_GERAL, not audited). Apart from the desktop's namesake of the same
// table name, which lives in the desktop's own database.
struct TLogGeralSync : public TEntity {
    int64_t Id = 0;                    // from the sequence log_geral_id_seq
    QDateTime DataHora;                // the client's time of the event
    QString Usuario;                   // the client's user
    QString Tipo;                      // event type
    QString Subtipo;                   // event subtype
    QString Historico;                 // event text, cleaned on intake
    QString Sistema;                   // code of the product that logged it ("KLV27R" for this system)
    QString VersaoSistema;             // the product's version
    int32_t VersaoBanco = 0;           // the client database's schema version
    QString IpExterno;                 // the caller's address as the server sees it; set on intake
    QString EstacaoSerialHd;           // the workstation's disk serial, cleaned on intake
    QString EstacaoSistemaOperacional; // the workstation's operating system
    QString EstacaoIp;                 // the workstation's own address
    QString EstacaoHostname;           // the workstation's host name
    std::optional<QDateTime> SyncDataHora;        // the server's local time of intake
    std::optional<QDateTime> SyncDataHoraCliente; // the client's time of the upload attempt
    int32_t SyncQtdTentativas = 0;     // the client's count of upload attempts
    QString SyncHistoricoTentativas;   // the client's history of upload attempts
    QString Erro;                      // "S" for an error event, "N" for any other
    QString Modulo;                    // the client's module
    QString PathBanco;                 // the client's database path
    int32_t VersaoSistemaBuild = 0;    // the product's build number
    QString EstacaoUsername;           // the workstation's operating-system user
    QString EstacaoVariaveisAmbiente;  // environment variables of the workstation
    QString StackModulo;               // failing module of an error event
    QString StackTrace1;               // first part of the error's stack trace
    QString StackTrace2;               // second part of the error's stack trace

    static void Map(TEntityMap<TLogGeralSync> &m);
};

} // namespace Tarvik
