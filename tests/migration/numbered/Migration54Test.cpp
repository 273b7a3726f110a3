// Migration 54: the permission rows that the key renames of migration 32 left twice in a group.

#include "KlvDatabase.h"
#include "TestDatabaseCache.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Firebird.h"
#include "UMigrationNewDatabase.h"
#include "UMigrationRegistrar.h"
#include "UMigrationSupport.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>

namespace {

const QString kAdminItems = QStringLiteral("SELECT ITEM FROM TB_ACESSO_PERMISSOES WHERE GRUPO = 'ADMIN' ORDER BY ITEM");
const QString kRepeated = QStringLiteral("SELECT GRUPO, ITEM, COUNT(*) FROM TB_ACESSO_PERMISSOES GROUP BY GRUPO, ITEM "
                                         "HAVING COUNT(*) > 1 ORDER BY GRUPO, ITEM");

class Migration54Test : public KlvDatabaseTest {};

// The catalogue of the time of migration 4, which held both the old and the new service keys, and
// today's, which holds only the new ones.
const QStringList kRenamedKeys{"TAB_ATIV", "TAB_ATIV_MENU", "TAB_ATIV_INS", "TAB_ATIV_EDI", "TAB_ATIV_DEL", "REL_NF_EMI_A"};
const QStringList kCurrentKeys{"ACE_USU", "REL_NF_EMI_S", "TAB_SERV", "TAB_SERV_MENU", "TAB_SERV_INS", "TAB_SERV_EDI",
                               "TAB_SERV_DEL"};

// The administrative group's keys of a database made new, the one way the program makes it.
QStringList NewDatabaseAdminItems()
{
    QTemporaryDir dir;
    Tarvik::TFirebirdDatabaseSpec spec;
    spec.Database = QDir(dir.path()).filePath(QStringLiteral("novo.fdb"));
    CreateKlvDatabase(spec, {}, TReflection::Global(), TNewKlvDatabase::WithAdminGroup);
    const std::unique_ptr<Tarvik::TSqlConnection> connection = OpenFirebirdFile(spec.Database);
    QStringList items;
    {
        const auto adapter = std::make_shared<Tarvik::TFireDacConnectionAdapter>(connection.get());
        for (const QVariantList &row : QueryRows(adapter, kAdminItems))
            items << row[0].toString();
    }
    connection->Close();
    return items;
}

} // namespace

TEST_F(Migration54Test, AGroupOfVersionThreeEndsWithEachKeyOnceAsOnANewDatabase)
{
    RegisterFixtureTree(kCurrentKeys + kRenamedKeys);
    OpenAt(3);
    Exec("INSERT INTO TB_ACESSO_GRUPOS (GRUPO, NOME, HASH) VALUES ('ADMIN', 'ADMINISTRADORES', '-')");
    MigrateTo(31);
    EXPECT_EQ(Count("TB_ACESSO_PERMISSOES", "GRUPO = 'ADMIN' AND ITEM STARTING WITH 'TAB_ATIV'"), 5);
    MigrateTo(53);
    // What the renames left: the old keys' rows became second rows of the new keys.
    EXPECT_EQ(Rows(kRepeated), (QStringList{"ADMIN|REL_NF_EMI_S|2", "ADMIN|TAB_SERV|2", "ADMIN|TAB_SERV_DEL|2",
                                            "ADMIN|TAB_SERV_EDI|2", "ADMIN|TAB_SERV_INS|2", "ADMIN|TAB_SERV_MENU|2"}));
    const QStringList firstIds = Rows("SELECT MIN(ID) FROM TB_ACESSO_PERMISSOES GROUP BY GRUPO, ITEM ORDER BY 1");

    MigrateTo(54);
    EXPECT_EQ(Rows(kRepeated), QStringList());
    // The oldest row of each key stays.
    EXPECT_EQ(Rows("SELECT ID FROM TB_ACESSO_PERMISSOES ORDER BY ID"), firstIds);
    // A database made today, under today's catalogue, holds the same rows.
    RegisterFixtureTree(kCurrentKeys);
    const QStringList adminItems = Rows(kAdminItems);
    EXPECT_EQ(adminItems, NewDatabaseAdminItems());
    EXPECT_EQ(QSet<QString>(adminItems.begin(), adminItems.end()).size(), adminItems.size());
    for (const QString &key : kCurrentKeys)
        EXPECT_TRUE(adminItems.contains(key)) << key.toStdString();
    EXPECT_EQ(Count("TB_ACESSO_PERMISSOES", "ITEM STARTING WITH 'TAB_ATIV' OR ITEM = 'REL_NF_EMI_A'"), 0);

    // Run again (a run stopped halfway): nothing more goes.
    Exec("UPDATE VERSION SET CURRENT_VERSION = 53");
    MigrateTo(54);
    EXPECT_EQ(Rows("SELECT ID FROM TB_ACESSO_PERMISSOES ORDER BY ID"), firstIds);
}
