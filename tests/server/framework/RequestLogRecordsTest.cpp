// The log records one request through a module's full chain (logging, CORS, JWT, reject
// anonymous, a service reading one row) leaves in the log database, read back and compared field
// by field with the records the server has always stored for it.

#include "ServerTestSupport.h"

#include "Log.Entidades.h"
#include "Tarvik.Persistence.DAO.h"
#include "Tarvik.XData.ConnectionPool.h"
#include "Tarvik.XData.Jwt.h"
#include "Tarvik.XData.Logging.Appenders.h"
#include "Tarvik.XData.Logging.Store.h"
#include "Tarvik.XData.Server.Module.h"
#include "Tarvik.XData.Server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <mutex>

using namespace Tarvik;

namespace {

// Runs one authorised and one refused GET through a module over real HTTP and compares what
// reaches the log table. The module answers from a table of one row, and an appender writes
// requests, responses and SQL through a pool of its own. The test waits for the rows before it
// stops the server and flushes the logs. StoredRecords then loads them, drops what changes from
// run to run and sorts them, so that record i can be held against expected text i.
struct TChainItem : TEntity {
    int32_t Id = 0;
    QString Nome;
    double Valor = 0;
    static void Map(TEntityMap<TChainItem> &m)
    {
        m.Table(QStringLiteral("CHAIN_ITEM")).Schema(QStringLiteral("logchain")).Model(QStringLiteral("LogChain")).NotAudited();
        m.Key<&TChainItem::Id>(QStringLiteral("ID"));
        m.Column<&TChainItem::Nome>(QStringLiteral("NOME")).Length(60);
        m.Column<&TChainItem::Valor>(QStringLiteral("VALOR")).Precision(15, 2);
    }
};

class TChainModule : public TTarvikXDataServerModule {
public:
    TChainModule(const QString &baseUrl, IDBConnectionPoolPtr pool, const TTkLogAppenderList &appenders)
        : TTarvikXDataServerModule(QStringLiteral("empresa1"), QStringLiteral("ChainModule"), baseUrl, pool,
                                   QStringLiteral("LogChain"), appenders)
    {
        UpdateDatabase();
        // The expected 401 record carries access-control-allow-origin too, so the CORS step has to
        // act on replies that the reject step ends early.
        SetAccessControlAllowOrigin(QStringLiteral("*"));
        UseCors();
        UseJwt();
        UseRejectAnonymousAccess();
        AddServiceOperation({QStringLiteral("ItemService"), QStringLiteral("Get"), true,
                             [](const TOperationArgs &args) {
                                 // An Id that is not a number becomes 0 here. The table holds row
                                 // 7 alone, so such a call ends in the 404 below.
                                 const auto item = TGenericDAO<TChainItem>().Find(args.value(QStringLiteral("Id")).toString().toInt());
                                 if (!item)
                                     throw EXDataHttpError(404, QStringLiteral("Registro não localizado"));
                                 return QJsonValue(QJsonObject{{QStringLiteral("Id"), item->Id},
                                                               {QStringLiteral("Nome"), item->Nome},
                                                               {QStringLiteral("Valor"), item->Valor}});
                             },
                             {}});
    }
};

class RequestLogRecordsTest : public PostgresTest {
protected:
    // Every stored record, read back whole, as JSON without its key and time, the server's port
    // written as PORT; in the order request, response, SQL, each by path, query or status.
    QList<QJsonObject> StoredRecords(int port)
    {
        QList<QJsonObject> records;
        for (const QString &id : QueryColumn(*Pg, QStringLiteral("SELECT id FROM log.log"))) {
            const std::unique_ptr<TLog> record = TLogStore::Load(Pg->Connection(), id);
            if (!record)
                continue;
            QJsonObject json = record->ToJson();
            // The key and the time differ on each run, so they are taken out before the
            // comparison.
            json.remove(QStringLiteral("Id"));
            json.remove(QStringLiteral("DateTime"));
            QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
            // The port sits inside the Headers and Message texts, so it is replaced in the
            // serialised record and not field by field. The leading colon keeps the same digits
            // elsewhere in a text from being replaced.
            text.replace(":" + QByteArray::number(port), ":PORT");
            records << QJsonDocument::fromJson(text).object();
        }
        // The parts are joined into one sort key, and a missing field adds an empty text or a 0.
        // HTTP_REQUEST sorts before HTTP_RESPONSE, and SQL comes last. The refused request comes
        // before the authorised one: after the shared "?Id=7" its key goes on with "&", the other
        // with the "0" of its missing status, and "&" is the lower character. The responses have
        // no path, so 200 and 401 decide.
        auto order = [](const QJsonObject &r) {
            return r.value(QStringLiteral("LogType")).toString() + r.value(QStringLiteral("UriPath")).toString() +
                   r.value(QStringLiteral("UriQuery")).toString() + QString::number(r.value(QStringLiteral("StatusCode")).toInt());
        };
        // The SELECT of the ids has no ORDER BY, so the rows may come back in any order and must
        // be sorted here.
        std::sort(records.begin(), records.end(), [&](const QJsonObject &a, const QJsonObject &b) { return order(a) < order(b); });
        return records;
    }
};

} // namespace

TEST_F(RequestLogRecordsTest, AnAuthorisedAndARefusedGetStoreTheSameRecordsFieldByField)
{
    static std::once_flag registered;
    // The catalogue is shared by the whole process, so the class is registered once even if the
    // test is run again in it.
    std::call_once(registered, [] { TEntityCatalog::Register<TChainItem>(); });
    Pg->Exec(QStringLiteral("CREATE SCHEMA logchain;"
                            "CREATE TABLE logchain.chain_item (id INTEGER PRIMARY KEY, nome VARCHAR(60), valor NUMERIC(15,2));"
                            "INSERT INTO logchain.chain_item VALUES (7, 'Item sete', 8.75);"));
    TServerSettings settings = TestServerSettings(*Pg, certificate());
    SetServerSettings(settings);
    const auto logPool = TDBConnectionPool::Create(Pg->SqlConnection(), 2, 2000);
    // The log table must be there before the appender writes its first record, so the schema is
    // brought up to date before the server is built.
    TLogStore::UpdateSchema(logPool->GetConnection());
    const TTkLogAppenderList appenders{std::make_shared<TSaveLogInDatabaseAppender>(logPool)};
    const auto pool = TDBConnectionPool::Create(Pg->SqlConnection(), 3, 2000);
    auto server = std::make_unique<TXDataServer>(QStringLiteral("ChainServer"), false, appenders);
    server->AddModule(TTarvikXDataServerModule::Make<TChainModule>(
        settings.BaseUrl(QStringLiteral("http"), QStringLiteral("chain")), pool, appenders));
    server->Start();

    const QString url = QStringLiteral("http://127.0.0.1:%1/chain/ItemService/Get?Id=7").arg(settings.HttpPort);
    // Signed with the JwtSecret of the settings handed to SetServerSettings above. With another
    // secret the first call could not pass the JWT step.
    const QString token = QStringLiteral("Bearer ") +
                          QString::fromLatin1(TJwt::Sign(QByteArray("{\"usuario\":{\"id\":\"u1\"}}"), settings.JwtSecret.toUtf8()));
    // The call sends an Authorization header, yet its expected record lists Connection and Host
    // alone: the token must not be stored in the log.
    const THttpReply answered = HttpCall(QStringLiteral("GET"), url, {}, {{QStringLiteral("Authorization"), token}});
    EXPECT_EQ(answered.Status, 200);
    EXPECT_EQ(answered.Body, QByteArray("{\"Id\":7,\"Nome\":\"Item sete\",\"Valor\":8.75}"));
    // Sent without a token. The "+" in the query must be stored as it was sent, not decoded to a
    // space.
    const THttpReply refused = HttpCall(QStringLiteral("GET"), url + QStringLiteral("&x=a+b"));
    EXPECT_EQ(refused.Status, 401);
    // Two requests, two responses and one SELECT make five records; the refused call never reaches
    // the DAO and adds no SQL. The test for >= 5 lets a surplus record through to the size check
    // below, which then reports it.
    ASSERT_TRUE(WaitFor([&] { return QueryColumn(*Pg, QStringLiteral("SELECT count(*) FROM log.log")).value(0).toInt() >= 5; }));
    // The server goes first, so that no further request can add records while the logs are
    // flushed.
    server.reset();
    flushLogs();

    // Requests, responses, the SQL of the authorised one; \r\n inside the texts as stored.
    const char *const expected[] = {
        R"json({"Content":"","ContentLength":0,"EmpresaSlug":"empresa1","Headers":"Connection: Close\r\nHost: 127.0.0.1:PORT\r\n","Level":"DEBUG","LogType":"HTTP_REQUEST","LoggerName":"ChainModule","Message":"GET /chain/ItemService/Get?Id=7&x=a+b HTTP/1.1\r\nConnection: Close\r\nHost: 127.0.0.1:PORT\r\n\r\n","Method":"GET","Protocol":"HTTP/1.1","RemoteIp":"127.0.0.1","UriPath":"/chain/ItemService/Get","UriQuery":"?Id=7&x=a+b"})json",
        R"json({"Content":"","ContentLength":0,"EmpresaSlug":"empresa1","Headers":"Connection: Close\r\nHost: 127.0.0.1:PORT\r\n","Level":"DEBUG","LogType":"HTTP_REQUEST","LoggerName":"ChainModule","Message":"GET /chain/ItemService/Get?Id=7 HTTP/1.1\r\nConnection: Close\r\nHost: 127.0.0.1:PORT\r\n\r\n","Method":"GET","Protocol":"HTTP/1.1","RemoteIp":"127.0.0.1","UriPath":"/chain/ItemService/Get","UriQuery":"?Id=7"})json",
        R"json({"Content":"{\"Id\":7,\"Nome\":\"Item sete\",\"Valor\":8.75}","ContentLength":40,"EmpresaSlug":"empresa1","Headers":"Content-Type: application/json; charset=utf-8\r\naccess-control-allow-origin: *\r\n","Level":"DEBUG","LogType":"HTTP_RESPONSE","LoggerName":"ChainModule","Message":"HTTP/1.1 200 OK\r\nContent-Type: application/json; charset=utf-8\r\naccess-control-allow-origin: *\r\n\r\n{\"Id\":7,\"Nome\":\"Item sete\",\"Valor\":8.75}\r\n","Protocol":"HTTP/1.1","StatusCode":200,"StatusReason":"OK"})json",
        R"json({"Content":"Unauthorized ","ContentLength":13,"EmpresaSlug":"empresa1","Headers":"Content-Type: text/plain\r\naccess-control-allow-origin: *\r\n","Level":"DEBUG","LogType":"HTTP_RESPONSE","LoggerName":"ChainModule","Message":"HTTP/1.1 401 Unauthorized\r\nContent-Type: text/plain\r\naccess-control-allow-origin: *\r\n\r\nUnauthorized \r\n","Protocol":"HTTP/1.1","StatusCode":401,"StatusReason":"Unauthorized"})json",
        R"json({"Command":"SELECT A.ID, A.NOME, A.VALOR FROM logchain.CHAIN_ITEM A WHERE A.ID = ?","EmpresaSlug":"empresa1","Level":"DEBUG","LogType":"SQL","LoggerName":"ChainModule","Message":"SELECT A.ID, A.NOME, A.VALOR FROM logchain.CHAIN_ITEM A WHERE A.ID = ?\r\n\r\n-- Params:\r\n-- ID = \"7\" (ftInteger)\r\n-- \r\n","Params":"ID = \"7\" (ftInteger)\r\n"})json",
    };
    const QList<QJsonObject> stored = StoredRecords(settings.HttpPort);
    // QJsonDocument writes just arrays and objects, so a single value is wrapped in an array. The
    // written form keeps the type apart: 200 gives [200], the text "200" gives ["200"], and a
    // missing field gives [null].
    auto text = [](const QJsonValue &value) {
        return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).toStdString();
    };
    // Stops the test on a mismatch, because the loop uses the index of a stored record on the
    // expected texts.
    ASSERT_EQ(stored.size(), qsizetype(std::size(expected)));
    for (int i = 0; i < stored.size(); ++i) {
        const QJsonObject wanted = QJsonDocument::fromJson(expected[i]).object();
        // A text that does not parse gives an empty object, and the field loop would then compare
        // nothing.
        ASSERT_FALSE(wanted.isEmpty()) << i;
        for (auto field = wanted.begin(); field != wanted.end(); ++field)
            EXPECT_EQ(text(stored[i].value(field.key())), text(field.value())) << "record " << i << ", " << field.key().toStdString();
        // The loop above looks at the wanted fields alone; comparing the key lists also finds a
        // stored field that nobody expects.
        EXPECT_EQ(stored[i].keys(), wanted.keys()) << "record " << i;
    }
}
