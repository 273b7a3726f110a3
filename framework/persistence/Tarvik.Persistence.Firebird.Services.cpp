/*
 * Runs Firebird backups and restores through the service manager, and counts a database's
 * attachments with an ordinary query. Backup and Restore each open a TServiceAttachment, fill a
 * TServiceRequest with the action and its arguments, and pass it to Run, which starts the action
 * and pulls its output until the end. The output is cut into lines, and a known closing line must
 * turn up before the action counts as done. OtherAttachments uses no service: it opens a
 * TSqlConnection of its own and reads the monitoring tables.
 */
#include "Tarvik.Persistence.Firebird.Services.h"

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Dialect.h"
#include "Tarvik.Persistence.Exceptions.h"

#include <ibase.h>

#include <QByteArray>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdint>
#include <vector>

namespace Tarvik {

namespace {

// Joins the engine's chain of messages with line breaks; fb_interpret moves the pointer past each
// message it writes and returns 0 after the last, which ends the loop.
QString serviceStatusText(const ISC_STATUS *status)
{
    QString text;
    char buffer[1024];
    const ISC_STATUS *vector = status;
    while (fb_interpret(buffer, sizeof buffer, &vector) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        text += QString::fromLocal8Bit(buffer);
    }
    return text;
}

// The request block of a service action: strings with two-byte lengths, numbers in four bytes.
class TServiceRequest {
public:
    explicit TServiceRequest(char AAction) { FBytes.push_back(AAction); }
    TServiceRequest &Text(char ATag, const QByteArray &AValue)
    {
        FBytes.push_back(ATag);
        // Two length bytes, low byte first: a value of 300 bytes is written as 0x2c 0x01. The
        // value may hold at most 65535 bytes.
        const auto size = static_cast<uint16_t>(AValue.size());
        FBytes.push_back(static_cast<char>(size & 0xff));
        FBytes.push_back(static_cast<char>(size >> 8));
        FBytes.insert(FBytes.end(), AValue.begin(), AValue.end());
        return *this;
    }
    TServiceRequest &Number(char ATag, uint32_t AValue)
    {
        FBytes.push_back(ATag);
        // Low byte first whatever the machine's byte order: 4096 becomes 00 10 00 00.
        for (int i = 0; i < 4; ++i)
            FBytes.push_back(static_cast<char>((AValue >> (8 * i)) & 0xff));
        return *this;
    }
    TServiceRequest &Byte(char ATag, char AValue)
    {
        FBytes.push_back(ATag);
        FBytes.push_back(AValue);
        return *this;
    }
    TServiceRequest &Flag(char ATag)
    {
        FBytes.push_back(ATag);
        return *this;
    }
    const std::vector<char> &Bytes() const { return FBytes; }

private:
    std::vector<char> FBytes;
};

// One attachment to the service manager, detached when it goes.
class TServiceAttachment {
public:
    explicit TServiceAttachment(const TFirebirdDatabaseSpec &ADatabase)
    {
        const QByteArray name = TFirebirdServices::ServiceManager(ADatabase.Host, ADatabase.Port).toLocal8Bit();
        const QByteArray user = ADatabase.User.toUtf8();
        const QByteArray password = ADatabase.Password.toUtf8();
        // The parameter block opens with its two version bytes, then come tag, length and value
        // for each credential. The length takes one byte here, not two as in a service request, so
        // a value has room for 255 bytes.
        std::vector<char> spb{isc_spb_version, isc_spb_current_version};
        const auto add = [&spb](char ATag, const QByteArray &AValue) {
            spb.push_back(ATag);
            spb.push_back(static_cast<char>(AValue.size()));
            spb.insert(spb.end(), AValue.begin(), AValue.end());
        };
        add(isc_spb_user_name, user);
        if (!password.isEmpty())
            add(isc_spb_password, password);
        ISC_STATUS_ARRAY status{};
        const ISC_STATUS failed = isc_service_attach(status, 0, name.constData(), &FHandle,
                                                     static_cast<unsigned short>(spb.size()), spb.data());
        // Reported before the result is checked, since a refused attach has used the client
        // library as well.
        TFirebirdApi::ClientCalled();
        if (failed)
            throw ETarvikPersistenceException(
                QStringLiteral("Falha ao conectar ao serviço do banco de dados: %1").arg(serviceStatusText(status)));
    }
    ~TServiceAttachment()
    {
        ISC_STATUS_ARRAY status{};
        if (FHandle)
            isc_service_detach(status, &FHandle);
    }
    // A copy would detach the same handle a second time.
    TServiceAttachment(const TServiceAttachment &) = delete;
    TServiceAttachment &operator=(const TServiceAttachment &) = delete;

    // Starts the action and reads its output to the end, handing it on line by line; the action's
    // own failure comes back with a read. AFinalLine, when given, must be among the verbose lines: the service may end without an error
    // status after a failure of its own (a backup file cut short, for one).
    void Run(const TServiceRequest &ARequest, const TFirebirdServices::TLineProc &ALine, const QString &AFailure,
             const QString &AFinalLine = {})
    {
        QString last;
        bool concluded = AFinalLine.isEmpty();
        ISC_STATUS_ARRAY status{};
        const std::vector<char> &request = ARequest.Bytes();
        // This only launches the action; its output and later errors come through the queries
        // below. AFailure needs a %1 for the engine's text.
        if (isc_service_start(status, &FHandle, nullptr, static_cast<unsigned short>(request.size()), request.data()))
            throw ETarvikPersistenceException(AFailure.arg(serviceStatusText(status)));
        // The output in blocks of whole lines, to its end.
        const char items[] = {isc_info_svc_to_eof};
        // The size is passed as an unsigned short, so it can't grow past 65535.
        std::vector<char> buffer(16384);
        // Bytes not yet handed on as a line. A block may stop inside a line or a multi-byte
        // character, so text is decoded only once the line is whole.
        QByteArray pendente;
        const auto linhas = [&](bool AFim) {
            // With "ab\ncd" waiting, a call with AFim false hands on "ab" and keeps "cd"; a call
            // with true then hands on "cd" as well.
            for (qsizetype fim; (fim = pendente.indexOf('\n')) >= 0 || (AFim && !pendente.isEmpty());) {
                const QByteArray linha = fim >= 0 ? pendente.left(fim) : pendente;
                pendente.remove(0, fim >= 0 ? fim + 1 : pendente.size());
                const QString texto = QString::fromUtf8(linha).trimmed();
                if (!texto.isEmpty())
                    last = texto;
                if (!concluded && texto.contains(AFinalLine))
                    concluded = true;
                if (ALine && !texto.isEmpty())
                    ALine(texto);
            }
        };
        for (;;) {
            if (isc_service_query(status, &FHandle, nullptr, 0, nullptr, sizeof items, items,
                                  static_cast<unsigned short>(buffer.size()), buffer.data()))
                throw ETarvikPersistenceException(AFailure.arg(serviceStatusText(status)));
            const char *p = buffer.data();
            if (*p != isc_info_svc_to_eof)
                break;
            ++p;
            // After the item byte come a two-byte length, low byte first, the text, and a closing
            // byte: isc_info_truncated there means more output is waiting and another query is
            // needed.
            const auto length = static_cast<int>(isc_vax_integer(p, 2));
            p += 2;
            pendente.append(p, length);
            p += length;
            linhas(false);
            if (*p != isc_info_truncated)
                break;
        }
        // The last line may come without a line break.
        linhas(true);
        if (!concluded)
            throw ETarvikPersistenceException(
                AFailure.arg(QStringLiteral("o serviço terminou sem concluir (última mensagem: \"%1\")").arg(last)));
    }

private:
    isc_svc_handle FHandle = 0;
};

} // namespace

QString TFirebirdServices::ServerAddress(const QString &AHost, int APort)
{
    return APort < 1 ? AHost : AHost + QLatin1Char('/') + QString::number(APort);
}

// Host "db1" with port 3051 gives "db1/3051:service_mgr"; with port 0 it gives "db1:service_mgr".
QString TFirebirdServices::ServiceManager(const QString &AHost, int APort)
{
    if (TSqlConnection::IsLocalHost(AHost))
        return QStringLiteral("service_mgr");
    return ServerAddress(AHost, APort) + QStringLiteral(":service_mgr");
}

// Verbose output is needed for more than ALine: Run looks in it for the closing line, so without
// the flag a good backup would be reported as failed.
void TFirebirdServices::Backup(const TFirebirdDatabaseSpec &ADatabase, const QString &ABackupFile, const TLineProc &ALine)
{
    TServiceAttachment service(ADatabase);
    TServiceRequest request(isc_action_svc_backup);
    request.Text(isc_spb_dbname, QFile::encodeName(ADatabase.Database))
        .Text(isc_spb_bkp_file, QFile::encodeName(ABackupFile))
        .Flag(isc_spb_verbose);
    service.Run(request, ALine, QStringLiteral("Falha no backup do banco de dados: %1"),
                QStringLiteral("closing file, committing, and finishing"));
}

void TFirebirdServices::Restore(const QString &ABackupFile, const TFirebirdDatabaseSpec &ADatabase, bool AReplace,
                                const TLineProc &ALine)
{
    // This attaches to the service manager, not to the database, so the target need not exist yet.
    TServiceAttachment service(ADatabase);
    TServiceRequest request(isc_action_svc_restore);
    request.Text(isc_spb_bkp_file, QFile::encodeName(ABackupFile))
        .Text(isc_spb_dbname, QFile::encodeName(ADatabase.Database))
        .Number(isc_spb_options, AReplace ? isc_spb_res_replace : isc_spb_res_create)
        .Flag(isc_spb_verbose);
    service.Run(request, ALine, QStringLiteral("Falha na restauração do banco de dados: %1"),
                QStringLiteral("finishing, closing, and going home"));
}

int TFirebirdServices::OtherAttachments(const TFirebirdDatabaseSpec &ADatabase)
{
    TSqlConnection connection;
    connection.SetParam(QStringLiteral("DriverID"), DriverIdFirebird);
    connection.SetParam(QStringLiteral("Server"), TSqlConnection::IsLocalHost(ADatabase.Host) ? QString() : ADatabase.Host);
    connection.SetParam(QStringLiteral("Port"), QString::number(ADatabase.Port));
    connection.SetParam(QStringLiteral("Database"), ADatabase.Database);
    connection.SetParam(QStringLiteral("User_Name"), ADatabase.User);
    connection.SetParam(QStringLiteral("Password"), ADatabase.Password);
    connection.SetParam(QStringLiteral("CharacterSet"), QStringLiteral("UTF8"));
    connection.Open();
    QSqlQuery query(connection.Database());
    // CURRENT_CONNECTION leaves out the attachment opened here, and the system flag leaves out the
    // engine's own.
    if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID <> CURRENT_CONNECTION "
                                   "AND MON$SYSTEM_FLAG = 0")) ||
        !query.next())
        throw ETarvikPersistenceException(QStringLiteral("Falha ao consultar as conexões do banco de dados: %1")
                                              .arg(query.lastError().text()));
    const int count = query.value(0).toInt();
    // The query has to let go of its result before the connection under it closes.
    query = QSqlQuery();
    connection.Close();
    return count;
}

} // namespace Tarvik
