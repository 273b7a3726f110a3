// The modules' connection pool keeps each connection's prepared statements for the units of work
// that follow, on the test PostgreSQL cluster.

#include "ServerTestSupport.h"

#include "Tarvik.Persistence.ObjectManager.h"
#include "Tarvik.Persistence.Postgres.Driver.h"
#include "Tarvik.Persistence.PreparedStatements.h"
#include "Tarvik.XData.ConnectionPool.h"

#include <QSqlQuery>

#include <gtest/gtest.h>

#include <mutex>

using namespace Tarvik;

namespace {

struct TPoolItem : TEntity {
    int32_t Id = 0;
    QString Nome;
    static void Map(TEntityMap<TPoolItem> &m)
    {
        m.Table(QStringLiteral("POOL_ITEM")).Schema(QStringLiteral("pooltest")).Model(QStringLiteral("PoolTest")).NotAudited();
        m.Key<&TPoolItem::Id>(QStringLiteral("ID"));
        m.Column<&TPoolItem::Nome>(QStringLiteral("NOME")).Length(40);
    }
};

class PooledStatementsTest : public PostgresTest {
protected:
    void SetUp() override
    {
        PostgresTest::SetUp();
        static std::once_flag registered;
        std::call_once(registered, [] { TEntityCatalog::Register<TPoolItem>(); });
        Pg->Exec(QStringLiteral("CREATE SCHEMA pooltest;"
                                "CREATE TABLE pooltest.pool_item (id INTEGER PRIMARY KEY, nome VARCHAR(40));"
                                "INSERT INTO pooltest.pool_item VALUES (1, 'um'), (2, 'dois'), (3, 'três');"));
        Pool = TDBConnectionPool::Create(Pg->SqlConnection(), 1, 2000);
        Explorer = std::make_shared<TMappingExplorer>(QStringList{QStringLiteral("PoolTest")},
                                                      std::vector<const TEntityDescriptor *>{}, QStringLiteral("PoolTest"));
    }

    // One unit of work, as a request has: a new manager over a connection taken from the pool.
    QString NomeOf(int id)
    {
        TObjectManager manager(Pool->GetConnection(), Explorer);
        const auto item = manager.Find<TPoolItem>(id);
        return item ? item->Nome : QStringLiteral("-");
    }

    // Statements the server holds prepared for this thread's pooled connection.
    int PreparedOnServer()
    {
        const IDBConnectionPtr connection = Pool->GetConnection();
        QSqlQuery query(RequireFireDacAdapter(connection).Connection().Database());
        query.exec(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE statement ILIKE '%pool_item%'"));
        return query.next() ? query.value(0).toInt() : -1;
    }

    TDBConnectionPoolPtr Pool;
    std::shared_ptr<TMappingExplorer> Explorer;
};

} // namespace

TEST_F(PooledStatementsTest, EachRequestReusesTheStatementsItsConnectionPrepared)
{
    EXPECT_EQ(NomeOf(1), QStringLiteral("um"));
    EXPECT_EQ(NomeOf(2), QStringLiteral("dois"));
    EXPECT_EQ(NomeOf(3), QStringLiteral("três"));
    EXPECT_EQ(NomeOf(4), QStringLiteral("-"));
    EXPECT_EQ(PreparedOnServer(), 1);

    // A transaction keeps them: the requests after it prepare nothing again.
    {
        const IDBConnectionPtr connection = Pool->GetConnection();
        TObjectManager manager(connection, Explorer);
        connection->StartTransaction();
        auto item = std::make_shared<TPoolItem>();
        item->Id = 5;
        item->Nome = QStringLiteral("cinco");
        manager.Save(item);
        connection->Commit();
    }
    TPostgresDriver::ResetPrepareCounts();
    EXPECT_EQ(NomeOf(5), QStringLiteral("cinco"));
    EXPECT_EQ(NomeOf(1), QStringLiteral("um"));
    EXPECT_TRUE(TPostgresDriver::PrepareCounts().isEmpty());

    // Closed through the pool's handle, the connection lets its statements go and opens again.
    Pool->GetConnection()->Disconnect();
    EXPECT_EQ(NomeOf(2), QStringLiteral("dois"));
    EXPECT_EQ(PreparedOnServer(), 1);
}

TEST(PreparedStatements, AStatementInUseIsNotHandedOutAgainAndAStateChangeDropsThemAll)
{
    TPreparedStatements kept;
    const QString sql = QStringLiteral("SELECT 1");
    EXPECT_EQ(kept.Find(sql, 1), nullptr);
    kept.Keep(sql, std::make_shared<QSqlQuery>());
    {
        const std::shared_ptr<QSqlQuery> first = kept.Find(sql, 1);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(kept.Find(sql, 1), nullptr); // still held by the first user
    }
    EXPECT_NE(kept.Find(sql, 1), nullptr);
    EXPECT_EQ(kept.Find(sql, 2), nullptr);
    EXPECT_EQ(kept.Count(), 0);
}
