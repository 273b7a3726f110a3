/*
 * Checks how certificate numbers are handed out, what their codes look like and which unpaid DAM
 * rows count as a debt. The tests call static functions of TFuncoesCertidaoNegativa and compare
 * the results with rows they put in the database themselves. The numbering test depends on call
 * order, since each getProxNumero call moves the stored counter on. The debt test first loosens
 * TB_DAM, then fills it with a few rows whose type, document, status and due date decide the
 * answer.
 */
#include "ShellTestSupport.h"

#include "UFuncoes.h"
#include "uGlobalConfig.h"

#include <QRegularExpression>
#include <QThread>

#include <set>

using namespace Tarvik;

class CertidaoNegativaTest : public ShellDatabaseTest {};

TEST_F(CertidaoNegativaTest, NumbersAreTakenOnceEvenFromTwoThreads)
{
    InsertParametros();
    // The counter starts at 1. This call returns 1 and leaves 2, the increment skips 2, and the
    // next call returns 3 and leaves 4 for the threads.
    EXPECT_EQ(TFuncoesCertidaoNegativa::getProxNumero(), 1);
    TFuncoesCertidaoNegativa::IncrementarProximoNumero();
    EXPECT_EQ(TFuncoesCertidaoNegativa::getProxNumero(), 3);

    // One vector per thread, so the threads never push into the same container. They are read only
    // after both waits.
    std::vector<int> taken[2];
    QString failure;
    std::vector<QThread *> threads;
    for (auto &numbers : taken)
        threads.push_back(QThread::create([&numbers, &failure] {
            // An exception must not leave the thread function, so its text is carried out and
            // asserted on the main thread.
            try {
                const IDBConnectionPtr connection = GlobalConfig().DBConnection();
                for (int i = 0; i < 50; ++i) {
                    // Each number is taken inside its own transaction, so the two threads compete
                    // for the counter row 50 times each.
                    connection->StartTransaction();
                    numbers.push_back(TFuncoesCertidaoNegativa::getProxNumero());
                    connection->Commit();
                }
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        }));
    for (QThread *thread : threads)
        thread->start();
    for (QThread *thread : threads) {
        thread->wait();
        delete thread;
    }
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    // A number taken twice would collapse in the set and give fewer than 100. With 100 distinct
    // values, a lowest of 4 and a highest of 103 also rule out gaps.
    std::set<int> all(taken[0].begin(), taken[0].end());
    all.insert(taken[1].begin(), taken[1].end());
    EXPECT_EQ(all.size(), 100u);
    EXPECT_EQ(*all.begin(), 4);
    EXPECT_EQ(*all.rbegin(), 103);
    EXPECT_EQ(Value(QStringLiteral("SELECT CERTIDAO_PROX_NUMERO FROM TB_PARAMETROS")).toInt(), 104);
}

TEST_F(CertidaoNegativaTest, NextNumberTypedInTheParameters)
{
    EXPECT_FALSE(TFuncoesCertidaoNegativa::ProxNumeroValido(0));
    EXPECT_TRUE(TFuncoesCertidaoNegativa::ProxNumeroValido(1));
    const QRegularExpression code(QStringLiteral("^[0-9a-f]{16}$"));
    const QString first = TFuncoesCertidaoNegativa::getCodigoAutenticidade();
    EXPECT_TRUE(code.match(first).hasMatch()) << first.toStdString();
    EXPECT_NE(TFuncoesCertidaoNegativa::getCodigoAutenticidade(), first);
}

TEST_F(CertidaoNegativaTest, DebtsAreOverdueLaunchedDamsWithoutAPaidSibling)
{
    EXPECT_FALSE(TFuncoesCertidaoNegativa::ContribuintePossuiDebitos(1));
    // Only the columns the test reads: the DAM's links to other tables go.
    for (const QString &name : Strings(QStringLiteral("SELECT TRIM(RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS "
                                                       "WHERE RDB$RELATION_NAME = 'TB_DAM' AND RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'")))
        Exec(QStringLiteral("ALTER TABLE TB_DAM DROP CONSTRAINT ") + name);
    // Columns that refuse null are read from the catalogue, so insertDam can fill those the test
    // does not care about.
    const QStringList required = Strings(QStringLiteral(
        "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = 'TB_DAM' AND RDB$NULL_FLAG = 1"));
    // The due argument goes into the SQL unquoted, because it is an expression such as
    // CURRENT_DATE - 1 that the server evaluates.
    const auto insertDam = [&](int id, int contribuinte, int tipo, int documento, const char *status, const QString &due) {
        QStringList columns{QStringLiteral("ID_DAM"), QStringLiteral("ID_CONTRIBUINTE"), QStringLiteral("ID_TIPO_DAM"),
                            QStringLiteral("ID_DOCUMENTO"), QStringLiteral("STATUS"), QStringLiteral("DATA_VENCIMENTO")};
        QStringList values{QString::number(id), QString::number(contribuinte), QString::number(tipo),
                           QString::number(documento), QStringLiteral("'%1'").arg(QLatin1String(status)), due};
        for (const QString &column : required)
            if (!columns.contains(column)) {
                columns << column;
                values << (column == QLatin1String("PIX") ? QStringLiteral("'N'") : QStringLiteral("0"));
            }
        Exec(QStringLiteral("INSERT INTO TB_DAM (%1) VALUES (%2)").arg(columns.join(','), values.join(',')));
    };
    const QString yesterday = QStringLiteral("CURRENT_DATE - 1");
    insertDam(1, 1, 1, 10, "L", yesterday);
    insertDam(2, 1, 1, 10, "P", yesterday); // paid sibling: no debt
    insertDam(3, 1, 2, 11, "L", QStringLiteral("CURRENT_DATE")); // due today: not overdue
    // DAMs 4 and 5 share document 12 but differ in type, so both type and document must match
    // before a payment settles a DAM.
    insertDam(4, 2, 1, 12, "L", yesterday);
    insertDam(5, 2, 2, 12, "P", yesterday); // another kind: does not settle it
    EXPECT_FALSE(TFuncoesCertidaoNegativa::ContribuintePossuiDebitos(1));
    EXPECT_TRUE(TFuncoesCertidaoNegativa::ContribuintePossuiDebitos(2));
}
