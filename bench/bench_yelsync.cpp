// Payroll synchronisation throughput: EnviarFuncionarios batches of 500 employees with 10 pay items
// each, posted over https on loopback to the YelSync module (first every batch inserts, then the
// same batches update), against a bare reference in the same run: the same number of employee
// and financial rows inserted with prepared statements in one transaction per batch on the same
// database. Prints employees per second of each and their ratio.
//
//     bench_yelsync [batches]        (default: 4)
//
// Runs against the test PostgreSQL cluster: start it first with
// tests/support/pg-cluster.sh start <dir of the build>.

#include "AcessoTestSupport.h"
#include "TestPostgres.h"
#include "TestTls.h"

#include "Modulos.Registro.h"
#include "Modulos.Tenant.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Jwt.h"
#include "Tarvik.XData.Server.Settings.h"
#include "Tarvik.XData.Server.h"
#include "YelSync.RestModule.h"

#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/HTTPSClientSession.h>
#include <Poco/Net/SSLManager.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StreamCopier.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlError>
#include <QSqlQuery>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

using namespace Tarvik;

namespace {

// With 10 pay items each, a batch stands for 500 employee rows and 5,000 financial rows on the
// bare side.
constexpr int EmployeesPerBatch = 500;
constexpr int PayItems = 10;

// Turns a zero-based index into a three-digit code counted from one: 0 gives "001" and 9 gives
// "010". The request bodies and the seeded tb_verba rows both use it, so the codes sent are the
// codes stored.
QString payItemCode(int i) { return QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0')); }

// The body depends on the batch number alone. Posting the same body again therefore names the same
// employees, which is what turns the second pass into updates.
QByteArray batchBody(int batch)
{
    QJsonArray funcionarios;
    for (int e = 0; e < EmployeesPerBatch; ++e) {
        QJsonArray verbas;
        for (int v = 0; v < PayItems; ++v)
            verbas.append(QJsonObject{{"VerbaCodigo", payItemCode(v)}, {"Referencia", 30}, {"Valor", 1000 + v}, {"Incidencia", "S"}});
        // The number before the bar is unique across batches: batch 0 covers 1 to 500, and batch 1
        // starts with "501|0". Overlapping numbers would make part of the first pass update
        // instead of insert.
        funcionarios.append(QJsonObject{{"Matricula", QStringLiteral("%1|%2").arg(batch * EmployeesPerBatch + e + 1).arg(e % 10)},
                                        {"Nome", QStringLiteral("Servidor %1").arg(e)},
                                        {"Cpf", "12345678909"},
                                        {"CargoCodigo", "001"},
                                        {"SalarioBase", 2500.5},
                                        {"Verbas", verbas}});
    }
    return QJsonDocument(QJsonObject{{"Cnpj", "12345678000190"}, {"Competencia", "202501"}, {"Periodo", 1}, {"PeriodoFim", true},
                                     {"Funcionarios", funcionarios}})
        .toJson(QJsonDocument::Compact);
}

// The columns of a table but its key, for a full-row insert.
QStringList columnsOf(TSqlConnection &connection, const QString &table)
{
    QSqlQuery query(connection.Database());
    // Reading the columns from the catalogue keeps the bare insert a full row when the model gains
    // or loses columns. The key is left out because the insert takes it from the sequence.
    query.exec(QStringLiteral("SELECT column_name, data_type FROM information_schema.columns WHERE table_schema = 'yelsync' "
                              "AND table_name = '%1' AND column_name <> 'id' ORDER BY ordinal_position")
                   .arg(table));
    QStringList columns;
    while (query.next())
        columns << query.value(0).toString() + QLatin1Char(':') + query.value(1).toString();
    // Each entry is "name:type", for example "matricula:character varying". Callers split it at
    // the first colon, and an entry's position in the list is also its bind index.
    return columns;
}

// A value of the column's type; the named ones get the row's own.
QVariant plainValue(const QString &type)
{
    if (type == QLatin1String("boolean"))
        return false;
    if (type == QLatin1String("integer") || type == QLatin1String("numeric") || type == QLatin1String("bigint") ||
        type == QLatin1String("double precision"))
        return 0;
    // Matching the start also covers full type names such as "timestamp without time zone". The
    // empty QVariant is bound as NULL, so dates stay unset unless the caller replaces the value.
    if (type.startsWith(QLatin1String("date")) || type.startsWith(QLatin1String("timestamp")))
        return QVariant();
    return QStringLiteral("x");
}

// Inserts the rows of one batch with prepared statements in one transaction; returns the seconds.
double bareBatch(TSqlConnection &connection, int batch)
{
    // The catalogue is read before the clock starts, so these two queries don't count against the
    // reference.
    const QStringList funcionarioColumns = columnsOf(connection, QStringLiteral("tb_funcionario"));
    const QStringList financeiroColumns = columnsOf(connection, QStringLiteral("tb_funcionario_financeiro"));
    auto insertText = [](const QString &table, const QStringList &columns) {
        QStringList names, marks;
        for (const QString &column : columns) {
            names << column.section(QLatin1Char(':'), 0, 0);
            marks << QStringLiteral("?");
        }
        // The table name fills both the target and its sequence, "<table>_id_seq", the name
        // PostgreSQL gives the sequence of a serial id column. RETURNING id makes the insert
        // answer its new key as a one-row result.
        return QStringLiteral("INSERT INTO yelsync.%1 (id, %2) VALUES (nextval('yelsync.%1_id_seq'), %3) RETURNING id")
            .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    };
    const auto start = std::chrono::steady_clock::now();
    QSqlDatabase &db = connection.Database();
    db.transaction();
    QSqlQuery funcionario(db), financeiro(db);
    funcionario.prepare(insertText(QStringLiteral("tb_funcionario"), funcionarioColumns));
    financeiro.prepare(insertText(QStringLiteral("tb_funcionario_financeiro"), financeiroColumns));
    for (int e = 0; e < EmployeesPerBatch; ++e) {
        for (int i = 0; i < funcionarioColumns.size(); ++i) {
            const QString name = funcionarioColumns[i].section(QLatin1Char(':'), 0, 0);
            QVariant value = plainValue(funcionarioColumns[i].section(QLatin1Char(':'), 1));
            // Registration numbers start at 100000 and the rows belong to company 2, while the
            // request bodies carry the CNPJ of company 1. This keeps the reference rows apart from
            // those written through the service.
            if (name == QLatin1String("matricula"))
                value = QString::number(100000 + batch * EmployeesPerBatch + e);
            else if (name == QLatin1String("empresa_id"))
                value = 2;
            funcionario.bindValue(i, value);
        }
        // exec alone leaves the query before its first row; next moves to the row that RETURNING
        // produced, so that value(0) can be read.
        if (!funcionario.exec() || !funcionario.next())
            throw std::runtime_error(funcionario.lastError().text().toStdString());
        // Kept in a variable because all pay items of this employee refer to it, before the next
        // exec replaces the result.
        const QVariant funcionarioId = funcionario.value(0);
        for (int v = 0; v < PayItems; ++v) {
            for (int i = 0; i < financeiroColumns.size(); ++i) {
                const QString name = financeiroColumns[i].section(QLatin1Char(':'), 0, 0);
                QVariant value = plainValue(financeiroColumns[i].section(QLatin1Char(':'), 1));
                // Pay items 1000 to 1009 are the ones main seeds for company 2, so company and pay
                // item agree in every financial row.
                if (name == QLatin1String("empresa_id"))
                    value = 2;
                else if (name == QLatin1String("funcionario_id"))
                    value = funcionarioId;
                else if (name == QLatin1String("verba_id"))
                    value = 1000 + v;
                else if (name == QLatin1String("competencia"))
                    value = QStringLiteral("202501");
                financeiro.bindValue(i, value);
            }
            if (!financeiro.exec())
                throw std::runtime_error(financeiro.lastError().text().toStdString());
        }
    }
    // The commit is inside the measured time, since making the batch durable is part of its cost.
    if (!db.commit())
        throw std::runtime_error("commit");
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int freePort()
{
    // Binding to port 0 lets the system pick an unused port. The socket closes on return, which
    // leaves the number for the server to bind.
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    return socket.address().port();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    Poco::Net::initializeSSL();
    // atoi gives 0 for text that isn't a number and max lifts it to 1, so "abc" and "0" both run
    // one batch; without an argument there are 4.
    const int batches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    RegisterProductModules();
    RegisterAuditWriter();
    TTestPostgresDatabase database;
    // The same certificate serves both ends: the server presents it, and the client session below
    // loads it as its only authority.
    const TTestCertificate certificate;
    TServerSettings settings;
    settings.Address = QStringLiteral("127.0.0.1");
    settings.HttpsPort = freePort();
    settings.HttpPort = freePort();
    settings.CertificateFile = QString::fromStdString(certificate.CertificateFile());
    settings.PrivateKeyFile = QString::fromStdString(certificate.KeyFile());
    settings.JwtSecret = QStringLiteral("bench-secret-bench-secret-bench-secret");
    // Comes before the server is built, with the ports, certificate and token secret complete.
    SetServerSettings(settings);

    const auto pool = TDBConnectionPool::Create(database.SqlConnection(), 4, 10000);
    ProvisionModel(pool, QStringLiteral("YelSync"));
    QString verbas;
    // Each pay item is seeded twice under one code, once per company. For v = 2 the rows are (102,
    // '003', ...) for company 1 and (1002, '003', ...) for company 2.
    for (int v = 0; v < PayItems; ++v)
        verbas += QStringLiteral("%1(%2, '%3', 'Verba', 'S', 'V', true, 1), (%4, '%3', 'Verba', 'S', 'V', true, 2)")
                      .arg(v ? QStringLiteral(", ") : QString())
                      .arg(100 + v)
                      .arg(payItemCode(v))
                      .arg(1000 + v);
    // Company 1 has the CNPJ that batchBody sends, and company 2 receives the bare inserts. The
    // tables of the yelsync schema must exist by now, so the model is provisioned first.
    database.Exec(QStringLiteral("INSERT INTO yelsync.tc_empresa (id, cnpj, razao_social) VALUES (1, '12345678000190', 'Prefeitura'), "
                                 "(2, '98765432000110', 'Referencia');"
                                 "INSERT INTO yelsync.tb_verba (id, codigo, descricao, incide, tipovd, ativo, empresa_id) VALUES ") +
                  verbas);

    TXDataServer server(QStringLiteral("BenchServer"), false, TTkLogAppenderList{});
    server.AddModule(TTarvikXDataServerModule::Make<YelSync::TYelSyncModule>(QStringLiteral("acme"), pool, TTkLogAppenderList{}));
    server.Start();
    // The slug in the token, the module's "acme" and the first part of the request path must
    // agree, and the token must be signed with the server's own secret.
    const std::string token =
        "Bearer " + TJwt::Sign(QByteArray("{\"usuario\":{\"id\":\"bench\"},\"empresa\":{\"slug\":\"acme\"}}"), settings.JwtSecret.toUtf8())
                        .toStdString();
    Poco::Net::Context::Params params;
    params.caLocation = certificate.CertificateFile();
    params.verificationMode = Poco::Net::Context::VERIFY_RELAXED;
    // Without the system's authorities, only the test certificate loaded above can vouch for the
    // server.
    params.loadDefaultCAs = false;
    Poco::Net::HTTPSClientSession session("localhost", Poco::UInt16(settings.HttpsPort),
                                          new Poco::Net::Context(Poco::Net::Context::TLS_CLIENT_USE, params));
    // All posts share one connection, so the TLS handshake is paid once, in the first request,
    // rather than in each batch.
    session.setKeepAlive(true);
    session.setTimeout(Poco::Timespan(600, 0));
    auto post = [&](const QByteArray &body) {
        Poco::Net::HTTPRequest request("POST", "/acme/yelsync/YelSyncService/EnviarFuncionarios", Poco::Net::HTTPMessage::HTTP_1_1);
        request.setKeepAlive(true);
        request.set("Authorization", token);
        request.setContentType("application/json");
        // The length must be set before the headers are sent, and the write below must supply
        // exactly that many bytes.
        request.setContentLength(body.size());
        // The measured time runs from sending the request to reading the last byte of the answer,
        // so it includes TLS, JSON parsing and the database work on the server.
        const auto start = std::chrono::steady_clock::now();
        session.sendRequest(request).write(body.constData(), body.size());
        Poco::Net::HTTPResponse response;
        std::ostringstream answer;
        // The answer is read to its end even on success: bytes left on a kept-alive connection
        // would get in the way of the next response.
        Poco::StreamCopier::copyStream(session.receiveResponse(response), answer);
        if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK)
            throw std::runtime_error("HTTP " + std::to_string(response.getStatus()) + ": " + answer.str().substr(0, 300));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    // All bodies are built ahead, so generating the JSON isn't charged to the service.
    std::vector<QByteArray> bodies;
    for (int b = 0; b < batches; ++b)
        bodies.push_back(batchBody(b));
    double insertSeconds = 0, updateSeconds = 0, bareSeconds = 0;
    // This pass must finish before the next one: it creates the employees that the second pass
    // finds and updates.
    for (const QByteArray &body : bodies)
        insertSeconds += post(body);
    for (const QByteArray &body : bodies)
        updateSeconds += post(body);
    // The reference uses a connection of its own, outside the server's pool, and runs after both
    // passes, so the two sides don't compete for the database.
    auto connection = database.NewSqlConnection();
    connection->Open();
    for (int b = 0; b < batches; ++b)
        bareSeconds += bareBatch(*connection, b);
    server.Stop();

    const double employees = double(batches) * EmployeesPerBatch;
    // Every ratio is taken against this rate. With 4 batches (2,000 employees), 2 s of bare
    // inserts give 1,000 employees/s; a pass of 8 s gives 250 employees/s and prints 25.0%.
    const double bareRate = employees / bareSeconds;
    std::printf("%d batches of %d employees with %d pay items each\n", batches, EmployeesPerBatch, PayItems);
    std::printf("  bare prepared inserts, one transaction per batch: %8.0f employees/s\n", bareRate);
    std::printf("  EnviarFuncionarios, inserting:                    %8.0f employees/s  ratio %.1f%%\n", employees / insertSeconds,
                100 * employees / insertSeconds / bareRate);
    std::printf("  EnviarFuncionarios, updating:                     %8.0f employees/s  ratio %.1f%%\n", employees / updateSeconds,
                100 * employees / updateSeconds / bareRate);
    return 0;
}
