/*
 * Checks two ways of making primary keys: a 36-character text key that starts with a timestamp,
 * and a 32-bit integer built from a replica number and a sequence value. The arithmetic of both is
 * tested without a database. For the integer key, the generator is then run on Firebird through a
 * callback that executes the SQL it hands over, so the test can count statements and see what
 * happens when the replica number cannot be read.
 */
#include "TestDatabase.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Id.HiLo32Sequence.h"
#include "Tarvik.Persistence.Id.SmartGuid36.h"

#include <QRegularExpression>

using namespace Tarvik;

TEST(SmartGuid36, TimestampPrefixVersionDigitAndOrder)
{
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QDateTime at(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
    // 5 March 2024 is day 738,950, and 14:07:09.123 is millisecond 50,829,123 of it. 738,950 *
    // 86,400,000 + 50,829,123 = 63,845,330,829,123, which is 3a112643bf43 in hexadecimal: the
    // first twelve digits of the key.
    const QString key = TSmartGuid36Generator::NewKey(at);
    const QString later = TSmartGuid36Generator::NewKey(at.addMSecs(1));
    EXPECT_TRUE(shape.match(key).hasMatch()) << key.toStdString();
    // (days since 1 January of year 1, plus one) * 86,400,000 + milliseconds of the day.
    EXPECT_TRUE(key.startsWith("3a112643-bf43-")) << key.toStdString();
    EXPECT_TRUE(later.startsWith("3a112643-bf44-"));
    EXPECT_GT(later, key);
    // At midnight the milliseconds fall back to zero but the day number grows by one, so text
    // order still follows time.
    EXPECT_GT(TSmartGuid36Generator::NewKey(QDateTime(QDate(2024, 3, 6), QTime(0, 0))), later);
    EXPECT_NE(TSmartGuid36Generator::NewKey(at), key); // same millisecond, random part differs

    const QVariant generated = TSmartGuid36Generator().GenerateId();
    EXPECT_EQ(generated.typeId(), QMetaType::QString);
    EXPECT_TRUE(shape.match(generated.toString()).hasMatch());
}

TEST(HiLo32Sequence, KeyFromReplicaAndSequence)
{
    // The key is replica * 16,777,216 + sequence, cut to 32 signed bits. Replica 1 with sequence 5
    // gives 16,777,221; replica 128 reaches 2^31 and wraps to the smallest integer.
    struct Case {
        int64_t replica, sequence;
        int32_t key;
    } cases[] = {
        {1, 5, 16'777'221},
        {0, 0, 0},
        {0, 16'777'215, 16'777'215},
        {1, 16'777'216, 33'554'432},   // the sequence carries into the replica bits
        {127, 0, 2'130'706'432},
        {128, 0, INT32_MIN},           // replicas from 128 on give negative keys
        {255, 16'777'215, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(THiLo32SequenceGenerator::ComposeKey(c.replica, c.sequence), c.key) << c.replica << "/" << c.sequence;
}

class HiLo32SequenceOnFirebird : public FirebirdTest {
protected:
    // Runs one statement and returns the first column of its first row, or an invalid QVariant
    // when there is no row. The lambda captures this, so it must not outlive the fixture.
    TIdPerformer Performer()
    {
        return [this](const QString &sql) -> QVariant {
            ++Statements;
            IQueryPtr query = TFireDacQuery::New(Connection());
            query->SQL() << sql;
            query->Open();
            return query->getDataset().Eof() ? QVariant() : query->Fields()[0].Value();
        };
    }
    static constexpr const char *NextValueSql = "SELECT GEN_ID(TB_EXEMPLO_PK, 1) FROM RDB$DATABASE";
    int Statements = 0;
};

TEST_F(HiLo32SequenceOnFirebird, ReadsSequenceAndReplica)
{
    Db->Exec("CREATE TABLE \"_REPLICA\" (NRO_REPLICA INTEGER);"
             "INSERT INTO \"_REPLICA\" (NRO_REPLICA) VALUES (1);"
             "INSERT INTO \"_REPLICA\" (NRO_REPLICA) VALUES (7);"
             "CREATE SEQUENCE TB_EXEMPLO_PK;"
             "ALTER SEQUENCE TB_EXEMPLO_PK RESTART WITH 4");
    // The sequence steps from 4 to 5 and the first replica row holds 1, hence 16,777,216 + 5.
    // Using the second row, 7, would give a far larger key.
    THiLo32SequenceGenerator generator;
    const QVariant first = generator.GenerateId(NextValueSql, Performer());
    EXPECT_EQ(first.typeId(), QMetaType::Int);
    EXPECT_EQ(first.toInt(), 16'777'221);
    EXPECT_EQ(generator.GenerateId(NextValueSql, Performer()).toInt(), 16'777'222);
    // Two keys cost four statements: the sequence and the replica number are both read again for
    // each key.
    EXPECT_EQ(Statements, 4);

    // No sequence declared (or a dialect without sequences): no key, no statement.
    EXPECT_FALSE(generator.GenerateId(QString(), Performer()).isValid());
    EXPECT_EQ(Statements, 4);
}

TEST_F(HiLo32SequenceOnFirebird, MissingOrEmptyReplicaTableFailsTheSave)
{
    Db->Exec("CREATE SEQUENCE TB_EXEMPLO_PK");
    THiLo32SequenceGenerator generator;
    // Without the table the database error passes through unchanged. With an empty table the SQL
    // succeeds but yields no value, and the generator has to raise its own error instead of
    // composing a key with replica 0.
    EXPECT_THROW(generator.GenerateId(NextValueSql, Performer()), ESqlError);
    Db->Exec("CREATE TABLE \"_REPLICA\" (NRO_REPLICA INTEGER)");
    try {
        generator.GenerateId(NextValueSql, Performer());
        ADD_FAILURE() << "no exception";
    } catch (const ETarvikPersistenceException &e) {
        EXPECT_EQ(e.Message(), "Não foi possível gerar a chave: o número da réplica não foi encontrado.");
    }
}
