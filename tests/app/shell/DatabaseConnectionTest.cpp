/*
 * Exercises how the shell's database connection gets its parameters from the saved INI settings,
 * how it is handed out per thread and which checks guard its use. Most tests change the settings
 * through setHost, then look at the parameters of dmConnection().Connection() or at the answer of
 * a TDatabaseUtils function. A reload rebuilds the parameters, so a direct SetParam has to come
 * after CarregarConfiguracoes. Threads that fill a local by reference are waited for before the
 * local is read.
 */
#include "ShellTestSupport.h"
#include "TestFirebirdServer.h"
#include "TestHelpers.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Firebird.h"
#include "UArquivoINI.h"
#include "UExcecoes.h"
#include "uDMConnection.h"
#include "uDatabaseUtils.h"
#include "uGlobalConfig.h"

#include <QFile>
#include <gmock/gmock.h>
#include <QThread>
#include <QUuid>

using namespace Tarvik;

namespace {

// Saving the INI does not by itself touch the live connection; CarregarConfiguracoes makes the
// module take the new values over, so both steps are needed and in this order.
void setHost(const QString &host, int port = TArquivoINI::DefaultPort)
{
    TArquivoINI ini;
    ini.HostName = host;
    ini.Port = port;
    ini.salvar();
    dmConnection().CarregarConfiguracoes();
}

// Asks for the connection inside a fresh thread and carries the pointer out through a captured
// local. With second given, the same thread asks twice, so the caller can tell one connection per
// thread from one per call. The wait must come before the return, because the lambda writes to
// locals of this function.
IDBConnectionPtr connectionOnNewThread(IDBConnectionPtr *second = nullptr)
{
    IDBConnectionPtr first;
    QThread *thread = QThread::create([&] {
        first = GlobalConfig().DBConnection();
        if (second)
            *second = GlobalConfig().DBConnection();
    });
    thread->start();
    thread->wait();
    delete thread;
    return first;
}

} // namespace

class DatabaseConnectionTest : public ShellDatabaseTest {
protected:
    // The SQL written in these tests reads system tables or the table T, which one test creates
    // itself, so no desktop table is needed.
    bool DesktopSchema() const override { return false; }
};

TEST_F(DatabaseConnectionTest, ParametersComeFromConfigIniInOrder)
{
    TSqlConnection &connection = dmConnection().Connection();
    // Comparing the whole list fixes both the set of names and their order; an additional
    // parameter fails here even if its value is harmless.
    EXPECT_EQ(connection.ParamNames(),
              QStringList({"DriverID", "Server", "Port", "Database", "User_Name", "Password", "Protocol", "CharacterSet",
                           "ExtendedMetadata"}));
    EXPECT_EQ(connection.Param("DriverID"), QStringLiteral("FB"));
    EXPECT_EQ(connection.Param("Server"), QStringLiteral("localhost"));
    EXPECT_EQ(connection.Param("Port"), QStringLiteral("3055"));
    EXPECT_EQ(connection.Param("Database"), DatabasePath());
    EXPECT_EQ(connection.Param("User_Name"), QStringLiteral("SYSDBA"));
    EXPECT_EQ(connection.Param("Password"), QStringLiteral("quillfern"));
    EXPECT_EQ(connection.Param("Protocol"), QStringLiteral("TCPIP"));
    EXPECT_EQ(connection.Param("CharacterSet"), QStringLiteral("UTF8"));
    EXPECT_EQ(connection.Param("ExtendedMetadata"), QStringLiteral("False"));

    // The reference was taken before this reload, so the next two checks also show that the
    // existing connection object is updated in place.
    setHost(QStringLiteral("servidor"), 3050);
    EXPECT_EQ(connection.Param("Server"), QStringLiteral("servidor"));
    EXPECT_EQ(connection.Param("Port"), QStringLiteral("3050"));
}

TEST_F(DatabaseConnectionTest, EachThreadItsOwnConnectionAndTheMainThreadTheModules)
{
    const IDBConnectionPtr main = GlobalConfig().DBConnection();
    // Compares addresses, not parameters: on the main thread the adapter must wrap the module's
    // own connection object, and asking again must give the same pointer.
    EXPECT_EQ(&RequireFireDacAdapter(main).Connection(), &dmConnection().Connection());
    EXPECT_EQ(GlobalConfig().DBConnection(), main);

    IDBConnectionPtr again;
    // first and again come from one thread, other from a second one. Equal, then different, is
    // what proves that the thread decides which connection is returned.
    const IDBConnectionPtr first = connectionOnNewThread(&again);
    const IDBConnectionPtr other = connectionOnNewThread();
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_NE(first, main);
    EXPECT_NE(&RequireFireDacAdapter(first).Connection(), &dmConnection().Connection());
    // A worker's connection is a clone with the module's parameters.
    EXPECT_EQ(RequireFireDacAdapter(first).Connection().Param("Database"), DatabasePath());
}

TEST_F(DatabaseConnectionTest, LocalHostRuleAndTheMissingDatabaseFile)
{
    const struct {
        const char *host;
        bool local;
    } hosts[] = {{"localhost", true}, {"127.0.0.1", true},  {"", true},           {"LOCALHOST", false},
                 {" localhost", false}, {"servidor", false}, {"127.0.0.2", false}};
    for (const auto &h : hosts) {
        setHost(QString::fromLatin1(h.host));
        // BancoLocal takes the host from the settings just saved and IsLocalHost takes it as an
        // argument; both must give the same answer for a host, or the file check and the
        // connection would disagree.
        EXPECT_EQ(TDatabaseUtils::BancoLocal(), h.local) << h.host;
        EXPECT_EQ(TSqlConnection::IsLocalHost(QString::fromLatin1(h.host)), h.local) << h.host;
    }

    setHost(QStringLiteral("localhost"));
    EXPECT_NO_THROW(TDatabaseUtils::VerificarSeBancoLocalExiste());
    // An assertion that stops the test, because the expected message below makes sense only once
    // the file is really gone.
    ASSERT_TRUE(QFile::remove(DatabasePath()));
    EXPECT_EQ(messageOf<EDatabaseConfigFileNotExists>([] { TDatabaseUtils::VerificarSeBancoLocalExiste(); }),
              QStringLiteral("Arquivo de banco de dados não localizado!\rEntre em contato com o suporte técnico da "
                             "Tarvik Informática.\rDescrição do erro: Arquivo \"%1\" não localizado.")
                  .arg(DatabasePath()));

    // "LOCALHOST" is a server: no file check, and a closed loopback port refuses the connection.
    setHost(QStringLiteral("LOCALHOST"), 1);
    // The database file is still deleted at this point, so the lack of an exception comes from the
    // host rule alone.
    EXPECT_NO_THROW(TDatabaseUtils::VerificarSeBancoLocalExiste());
    EXPECT_THAT(messageOf<ETarvikPersistenceException>([] { dmConnection().Connection().Open(); }).toStdString(),
                ::testing::StartsWith("Falha ao conectar ao banco de dados"));
}

TEST_F(DatabaseConnectionTest, DatabaseThroughTheFirebirdServerByHostAndPort)
{
    // A fresh identifier as the file name keeps databases of repeated or parallel runs apart in
    // the server's data folder. The file is removed at the end by this process, not by the server,
    // so the folder must be reachable from here.
    const QString file = TTestFirebirdServer::DataFolder() + QUuid::createUuid().toString(QUuid::Id128) + ".fdb";
    TFirebirdDatabaseSpec spec;
    spec.Host = TTestFirebirdServer::Host();
    spec.Port = TTestFirebirdServer::Port();
    spec.Database = file;
    spec.User = TTestFirebirdServer::User();
    spec.Password = TTestFirebirdServer::Password();
    // Created with the right password before the shell connects, so the first failure below is
    // about the login and not about a missing database.
    TFirebirdApi::CreateDatabase(spec);

    TArquivoINI ini;
    ini.HostName = TTestFirebirdServer::Host();
    ini.Port = TTestFirebirdServer::Port();
    ini.Folder = TTestFirebirdServer::DataFolder();
    ini.User = TTestFirebirdServer::User();
    // A wrong password on purpose. The exception must keep the fixed Portuguese opening and also
    // carry the server's own text, which is where the word "password" comes from.
    ini.Password = QStringLiteral("errada");
    ini.salvar();
    dmConnection().CarregarConfiguracoes();
    // The settings hold a folder but not this generated file name, so the Database parameter is
    // set by hand. The reload further down builds the parameters again, which is why the call is
    // repeated there.
    dmConnection().Connection().SetParam("Database", file);
    EXPECT_THAT(messageOf<ETarvikPersistenceException>([] { dmConnection().Connection().Open(); }).toStdString(),
                ::testing::AllOf(::testing::StartsWith("Falha ao conectar ao banco de dados"),
                                 ::testing::HasSubstr("password")));

    // The same ini object still holds host, port, folder and user, so the password is the single
    // difference between the refused and the accepted login.
    ini.Password = TTestFirebirdServer::Password();
    ini.salvar();
    dmConnection().CarregarConfiguracoes();
    dmConnection().Connection().SetParam("Database", file);
    Exec(QStringLiteral("CREATE TABLE T (ID INTEGER NOT NULL PRIMARY KEY, NOME VARCHAR(20))"));
    // The accented name travels as a bound parameter and is read back unchanged, which covers the
    // character set in both directions.
    Exec(QStringLiteral("INSERT INTO T VALUES (1, :NOME)"), {{"NOME", QStringLiteral("Conceição")}});
    EXPECT_EQ(Value(QStringLiteral("SELECT NOME FROM T WHERE ID = 1")).toString(), QStringLiteral("Conceição"));
    // Firebird reports the protocol of each attachment here, and an embedded attachment has none.
    // TCPv4 therefore proves that the connection went through the server and did not open the file
    // directly.
    EXPECT_EQ(Value(QStringLiteral("SELECT MON$REMOTE_PROTOCOL FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION"))
                  .toString()
                  .trimmed(),
              QStringLiteral("TCPv4"));
    // A worker's clone reaches the same server.
    QString fromWorker;
    QThread *thread = QThread::create([&] {
        // The query is created inside the worker so that DBConnection() answers with that thread's
        // connection. Only the text crosses back, and it is read after the wait.
        IQueryPtr query = TFireDacQuery::New(GlobalConfig().DBConnection());
        query->SQL() << "SELECT NOME FROM T";
        query->Open();
        fromWorker = query->Fields()[0].AsString();
    });
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_EQ(fromWorker, QStringLiteral("Conceição"));
    // The module's attachment is closed first, so that it no longer holds the file that the next
    // line deletes.
    dmConnection().Connection().Close();
    EXPECT_TRUE(QFile::remove(file));
}

TEST_F(DatabaseConnectionTest, BusyMarksRefuseConnecting)
{
    EXPECT_TRUE(TDatabaseUtils::PodeConectar());
    // Never started: the mark alone makes PodeConectar answer false, whether or not the thread
    // runs.
    QThread backup;
    GlobalConfig().SetBackupThread(&backup);
    EXPECT_FALSE(TDatabaseUtils::PodeConectar());
    GlobalConfig().SetBackupThread(nullptr);
    {
        auto restore = std::make_unique<QThread>();
        // The mark is not cleared by hand. The thread object dies at the end of this block, and
        // the check after it shows that the mark follows the object's lifetime.
        GlobalConfig().SetRestoreThread(restore.get());
        EXPECT_FALSE(TDatabaseUtils::PodeConectar());
    }
    // A mark whose thread is gone is no mark.
    EXPECT_TRUE(TDatabaseUtils::PodeConectar());

    // The marks may be read from the main thread only; a worker gets an exception. It is caught
    // inside the worker because one leaving the thread function would end the whole program.
    bool refused = false;
    QThread *worker = QThread::create([&] {
        try {
            GlobalConfig().BackupThread();
        } catch (const ETarvikCoreException &) {
            refused = true;
        }
    });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_TRUE(refused);
}

TEST_F(DatabaseConnectionTest, OtherAttachmentsAreListedAndEndedByDisconnectingAll)
{
    // A second attachment to the same database that GlobalConfig() knows nothing about. It stands
    // for another user's program.
    TSqlConnection other;
    other.SetParam("DriverID", "FB");
    other.SetParam("Database", DatabasePath());
    other.SetParam("User_Name", "SYSDBA");
    other.Open();
    // Opens the module's own connection, so two attachments exist when the list is taken and the
    // expected size of 1 shows that the own one is left out.
    Value(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));

    const std::vector<TConexaoBanco> attachments = TDatabaseUtils::OutrasConexoes();
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments.front().Usuario, QStringLiteral("SYSDBA"));

    // With true the other attachments are ended as well as the module's own being closed. The
    // object other still exists on this side, but its next statement fails.
    TDatabaseUtils::Desconectar(true);
    EXPECT_FALSE(dmConnection().Connection().Connected());
    EXPECT_ANY_THROW(TFireDacQuery::ExecuteRaw(other, QStringLiteral("SELECT 1 FROM RDB$DATABASE")));
    other.Close();

    // After reconnecting the list is empty, so the other attachment was really ended on the
    // database side.
    TDatabaseUtils::Reconectar();
    EXPECT_TRUE(dmConnection().Connection().Connected());
    EXPECT_TRUE(TDatabaseUtils::OutrasConexoes().empty());
}

TEST_F(DatabaseConnectionTest, FirebirdServiceNameAndMessages)
{
    // Port 3055 belongs to the program's own Firebird service; 3050 and an unset port of 0 both
    // lead to the default instance.
    const struct {
        int port;
        const char *service;
    } ports[] = {{3055, "FirebirdServerTarvik252"}, {3050, "FirebirdServerDefaultInstance"}, {0, "FirebirdServerDefaultInstance"}};
    for (const auto &p : ports) {
        setHost(QStringLiteral("localhost"), p.port);
        EXPECT_EQ(TDatabaseUtils::ServicoFirebird(), QString::fromLatin1(p.service)) << p.port;
    }

    setHost(QStringLiteral("localhost"));
    QString asked;
    const auto answer = [&](TFuncoesServico::TStatusServico status) {
        return [&asked, status](const QString &service) {
            asked = service;
            return status;
        };
    };
    EXPECT_NO_THROW(TDatabaseUtils::VerificarFirebird(answer(TFuncoesServico::ssIniciado)));
    EXPECT_EQ(asked, QStringLiteral("FirebirdServerTarvik252"));
    EXPECT_EQ(messageOf<EFirebirdServerNotStarted>([&] { TDatabaseUtils::VerificarFirebird(answer(TFuncoesServico::ssParado)); }),
              QStringLiteral("O servidor de banco de dados não está iniciado!\rReinicie o windows. Caso o problema "
                             "persista, entre em contato com o suporte técnico da Tarvik Informática.\rDescrição do "
                             "erro: Serviço \"FirebirdServerTarvik252\" parado."));
    EXPECT_EQ(messageOf<EFirebirdServerNotFound>([&] { TDatabaseUtils::VerificarFirebird(answer(TFuncoesServico::ssNaoExistente)); }),
              QStringLiteral("O servidor de banco de dados não foi localizado!\rEntre em contato com o suporte técnico "
                             "da Tarvik Informática.\rDescrição do erro: Serviço \"FirebirdServerTarvik252\" não localizado."));
    // Emptied because the earlier calls left a name in it. For a host that is not local, even a
    // missing service is no error, and the name staying empty shows that the lookup was not called
    // at all.
    asked.clear();
    setHost(QStringLiteral("servidor"));
    EXPECT_NO_THROW(TDatabaseUtils::VerificarFirebird(answer(TFuncoesServico::ssNaoExistente)));
    EXPECT_TRUE(asked.isEmpty());
}
