/*
 * Checks against a PostgreSQL server that schemas, extensions, users and databases are created
 * under exactly the names given, and that each step is logged as expected. The fixture hands a
 * recording appender to the database object; tests act through that object, read the catalog with
 * their own queries, and then wait for a known number of log messages. Roles and databases outlive
 * a single test database, so their fixture notes the names and drops them at the end. The last two
 * tests need no server: one refuses a connection of another dialect, the other compares quoted
 * names and texts.
 */
#include "TestPostgres.h"

#include "Tarvik.Logging.Appenders.h"
#include "Tarvik.Persistence.Database.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"

#include <QCryptographicHash>
#include <QSemaphore>
#include <QUuid>

using namespace Tarvik;

namespace {

QString uniqueName(const QString &prefix)
{
    // Id128 gives the GUID as bare hexadecimal digits. Twelve of them keep the name short and
    // still make a clash between runs on one cluster very unlikely.
    return prefix + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Records the messages it receives. Delivery happens on another thread: Wait blocks until a
// number of messages came (the time-out only keeps a broken test from hanging).
class TProvisioningLogAppender : public TTkLogAppenderBase {
public:
    // The total counts from the start of the test, not from the last call: after Wait(2), Wait(4)
    // waits for 2 more. The answer is the whole list so far; on a time-out it is returned short,
    // and the caller's comparison fails.
    QStringList Wait(int total)
    {
        const int missing = total - FWaited;
        if (missing > 0 && FDelivered.tryAcquire(missing, 10'000))
            FWaited = total;
        std::lock_guard lock(FMutex);
        return FMessages;
    }

protected:
    void DoSend(const TLogEvent &event) override
    {
        {
            std::lock_guard lock(FMutex);
            FMessages << LogLevelLabel(event.Level) + QLatin1Char(' ') + event.Msg;
        }
        // Released only after the message is in the list and the lock is free, so a waiter woken
        // by it finds the message there.
        FDelivered.release();
    }

private:
    std::mutex FMutex;
    QStringList FMessages;
    QSemaphore FDelivered;
    // Not guarded by the mutex, so Wait may be called from one thread only.
    int FWaited = 0;
};

QString debug(const QString &message) { return LogLevelLabel(TLogLevel::Debug) + QLatin1Char(' ') + message; }

} // namespace

class ProvisioningOnPostgres : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        // Queued delivery keeps the messages in the order they were logged.
        Log = std::make_shared<TProvisioningLogAppender>();
        Database = TDatabaseFactory::GetDatabase(Connection(), "prefeitura", {Log}, true);
    }

    // Gives the first column of every row as text. Values are bound by name and never joined into
    // the statement, so names with quotes can be looked up as they are.
    QStringList column(const QString &sql, const QVariantMap &params = {})
    {
        IQueryPtr q = TFireDacQuery::New(Connection());
        q->SQL() << sql;
        for (auto it = params.begin(); it != params.end(); ++it)
            q->setParamValue(it.key(), it.value());
        q->Open();
        QStringList values;
        for (; !q->getDataset().Eof(); q->getDataset().Next())
            values << q->Fields()[0].AsString();
        return values;
    }

    QStringList schemas() { return column("SELECT schema_name FROM information_schema.schemata ORDER BY 1"); }

    IDatabasePtr Database;
    std::shared_ptr<TProvisioningLogAppender> Log;
};

TEST_F(ProvisioningOnPostgres, SchemaCreatedThenReportedAsExisting)
{
    EXPECT_FALSE(Database->SchemaExists("modulo_tributos")); // logs nothing
    Database->CreateSchema("modulo_tributos");
    EXPECT_TRUE(Database->SchemaExists("modulo_tributos"));
    Database->CreateSchema("modulo_tributos"); // exists already: still succeeds
    // Four calls follow the silent first one's place or include it, but only three log: a check
    // that finds nothing is silent, and creating an existing schema still reports it as created.
    EXPECT_EQ(Log->Wait(3), QStringList({debug("Schema modulo_tributos created."),
                                         debug("Schema modulo_tributos already exists."),
                                         debug("Schema modulo_tributos created.")}));
}

TEST_F(ProvisioningOnPostgres, AwkwardNamesAreCreatedExactly)
{
    // Each name breaks a different shortcut: an inner double quote, a quote that would end the
    // identifier and start a new statement, an apostrophe, and a %1 that a later text substitution
    // would replace.
    const QStringList names = {
        "aspas\"duplas",
        "x\"; DROP SCHEMA public CASCADE; --",
        "d'Ávila",
        "%1 Maiúsculas",
    };
    int logged = 0;
    for (const QString &name : names) {
        SCOPED_TRACE(name.toStdString());
        // The full list is compared before and after, so a schema created under a slightly
        // different name, or one dropped by accident, would show.
        const QStringList before = schemas();
        EXPECT_FALSE(Database->SchemaExists(name));
        Database->CreateSchema(name);
        QStringList expected = before;
        expected << name;
        expected.sort();
        QStringList after = schemas();
        // Both lists are sorted by Qt, because the server's ordering may follow other rules for
        // capitals and accents.
        after.sort();
        EXPECT_EQ(after, expected);
        EXPECT_TRUE(Database->SchemaExists(name));
        // Each name logs two messages, one from its creation and one from the check that finds it,
        // so the totals run 2, 4, 6, 8.
        logged += 2;
        EXPECT_EQ(Log->Wait(logged).last(), debug(QStringLiteral("Schema %1 already exists.").arg(name)));
    }
    EXPECT_TRUE(schemas().contains("public"));
}

TEST_F(ProvisioningOnPostgres, Extensions)
{
    // PostgreSQL installs plpgsql in a new database by default, so it is there without being
    // created.
    EXPECT_TRUE(Database->ExtensionExists("plpgsql"));
    EXPECT_FALSE(Database->ExtensionExists("citext"));
    Database->CreateExtension("citext");
    EXPECT_TRUE(Database->ExtensionExists("citext"));
    Database->CreateExtension("citext");
    EXPECT_THROW(Database->CreateExtension("nao_existe"), ESqlError);
    EXPECT_TRUE(Database->ExtensionExists("citext"));
    // The check that finds no citext and the failed creation of nao_existe log nothing, which
    // leaves five messages.
    EXPECT_EQ(Log->Wait(5), QStringList({debug("Extension plpgsql already exists."), debug("Extension citext created."),
                                         debug("Extension citext already exists."), debug("Extension citext created."),
                                         debug("Extension citext already exists.")}));
}

// Roles and databases belong to the whole cluster: each test uses names of its own and drops them.
class ProvisioningRoles : public ProvisioningOnPostgres {
protected:
    // Databases go first, because the server refuses to drop a role that still owns one. FORCE
    // ends sessions still connected, and IF EXISTS lets the clean-up run after a test that failed
    // halfway.
    void TearDown() override
    {
        for (const QString &db : Databases)
            Pg->Exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(TPostgresDatabase::QuotedIdentifier(db)));
        for (const QString &role : Roles)
            Pg->Exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(TPostgresDatabase::QuotedIdentifier(role)));
        ProvisioningOnPostgres::TearDown();
    }

    // Joins pg_roles twice, once for the group and once for the member. Only direct membership is
    // seen, not one inherited through another role.
    bool currentUserIsMemberOf(const QString &role)
    {
        return !column("SELECT m.member::text FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.roleid "
                       "JOIN pg_roles u ON u.oid = m.member WHERE r.rolname = :ROLE AND u.rolname = CURRENT_USER",
                       {{"ROLE", role}})
                    .isEmpty();
    }

    QStringList Roles;
    QStringList Databases;
};

TEST_F(ProvisioningRoles, UserWithQuotesInNameAndPassword)
{
    const QString user = uniqueName("dono'\"");
    const QString password = "se'nh\\a \"forte\"";
    // Noted before the role exists, so that TearDown drops it even if a later step fails.
    Roles << user;
    EXPECT_FALSE(Database->UserExists(user));
    // An md5 verifier lets the test see the exact password the server stored.
    Pg->Exec("SET password_encryption = 'md5'");
    Database->CreateUser(user, password);
    EXPECT_TRUE(Database->UserExists(user));
    EXPECT_EQ(Log->Wait(2), QStringList({debug(QStringLiteral("User %1 created.").arg(user)),
                                         debug(QStringLiteral("User %1 already exists.").arg(user))}));

    // PostgreSQL stores md5 followed by the hash of the password joined with the user name. One
    // character lost or doubled in either would give a different verifier.
    const QString verifier = "md5" + QCryptographicHash::hash((password + user).toUtf8(), QCryptographicHash::Md5).toHex();
    EXPECT_EQ(column("SELECT rolpassword FROM pg_authid WHERE rolname = :NAME", {{"NAME", user}}),
              QStringList({verifier}));

    try {
        Database->CreateUser(user, password);
        FAIL() << "created twice";
    } catch (const ESqlError &e) {
        // The statement that creates a user contains its password, so neither the SQL nor the
        // message carried by the error may show it.
        EXPECT_FALSE(e.Sql.contains("forte"));
        EXPECT_FALSE(e.Message().contains("forte"));
    }
}

TEST_F(ProvisioningRoles, DatabaseOwnedByTheOwnerAndMembershipUndone)
{
    const QString owner = uniqueName("Dono \"");
    const QString name = uniqueName("banco_'");
    Roles << owner;
    Databases << name;
    Database->CreateUser(owner, "x");
    EXPECT_FALSE(Database->DatabaseExists(name));

    Database->CreateDatabase(name, owner);
    EXPECT_TRUE(Database->DatabaseExists(name));
    EXPECT_EQ(column("SELECT pg_get_userbyid(datdba)::text FROM pg_database WHERE datname = :NAME", {{"NAME", name}}),
              QStringList({owner}));
    // The connected user may be made a member of the owner's role for the creation, but must not
    // remain one afterwards.
    EXPECT_FALSE(currentUserIsMemberOf(owner));

    // Creating it again fails in the server; the membership granted for it is taken back.
    EXPECT_THROW(Database->CreateDatabase(name, owner), ESqlError);
    EXPECT_FALSE(currentUserIsMemberOf(owner));
    EXPECT_TRUE(Database->DatabaseExists(name));
    // The first message, about the user, is skipped by mid(1). The failed second creation logs
    // nothing, so the other two come from the checks that found the database.
    EXPECT_EQ(Log->Wait(4).mid(1), QStringList({debug(QStringLiteral("Database %1 created.").arg(name)),
                                                debug(QStringLiteral("Database %1 already exists.").arg(name)),
                                                debug(QStringLiteral("Database %1 already exists.").arg(name))}));
}

TEST(Provisioning, OnlyPostgreSQLConnections)
{
    // Only the driver is named and the connection is not opened here, so the refusal rests on the
    // dialect alone.
    TSqlConnection firebird;
    firebird.SetParam("DriverID", "FB");
    try {
        TDatabaseFactory::GetDatabase(std::make_shared<TFireDacConnectionAdapter>(&firebird), "", {}, false);
        FAIL() << "no exception";
    } catch (const ESqlDialectNotSupported &e) {
        EXPECT_EQ(e.Message(), "Sql Dialect \"Firebird\" not supported");
    }
}

TEST(Provisioning, QuotedNamesAndTexts)
{
    // Identifiers double their double quotes, and literals double their apostrophes. A backslash
    // also turns the literal into the E'' form with the backslash doubled, as in the fourth case;
    // identifiers leave it alone.
    const struct {
        QString Text, Identifier, Literal;
    } cases[] = {
        {"simples", "\"simples\"", "'simples'"},
        {"a\"b", "\"a\"\"b\"", "'a\"b'"},
        {"o'neil", "\"o'neil\"", "'o''neil'"},
        {"c:\\x'", "\"c:\\x'\"", "E'c:\\\\x'''"},
        {"", "\"\"", "''"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TPostgresDatabase::QuotedIdentifier(c.Text), c.Identifier);
        EXPECT_EQ(TPostgresDatabase::QuotedLiteral(c.Text), c.Literal);
    }
}
