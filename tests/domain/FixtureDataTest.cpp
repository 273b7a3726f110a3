// The entities read the shared fixture's data set through their mappings, and a test that writes
// changes its own copy only.

#include "KlvFixture.h"
#include "TestDesktopDatabase.h"

#include "Entidades.Klv.h"
#include "Entidades.Security.h"

#include "Tarvik.Persistence.ObjectManager.h"

using namespace Tarvik;

namespace {

class FixtureData : public KlvFixtureTest {
protected:
    std::unique_ptr<TObjectManager> NewManager() { return std::make_unique<TObjectManager>(Connection(), DesktopMapping()); }
};

} // namespace

TEST_F(FixtureData, TaxpayersDamsAndUsersReadThroughTheirMappings)
{
    const auto manager = NewManager();
    const auto padaria = manager->Find<TContribuinte>(2);
    ASSERT_TRUE(padaria);
    EXPECT_EQ(padaria->Nome, QStringLiteral("PADARIA BOM PÃO LTDA"));
    EXPECT_EQ(padaria->Servico->Descricao, QStringLiteral("PANIFICAÇÃO"));
    EXPECT_EQ(padaria->Status->Descricao, QStringLiteral("ATIVA"));

    const struct {
        int Id;
        const char *Status;
        std::optional<double> Pago;
    } dams[] = {{1, "L", std::nullopt}, {2, "P", 150.0}, {3, "C", std::nullopt}};
    for (const auto &d : dams) {
        const auto dam = manager->Find<TDam>(d.Id);
        ASSERT_TRUE(dam) << d.Id;
        EXPECT_EQ(dam->Status, std::optional<QString>(QString::fromLatin1(d.Status))) << d.Id;
        EXPECT_EQ(dam->ValorPago, d.Pago) << d.Id;
    }

    const auto admin = manager->Find<TUsuario>(QStringLiteral("admin"));
    ASSERT_TRUE(admin);
    EXPECT_EQ(admin->Senha, QStringLiteral("0192023a7bbd73250516f069df18b500")); // MD5 of "admin123"
}

// The two tests below run in this order: the first removes a DAM from its copy, the second
// still finds it in its own.
TEST_F(FixtureData, AWritingTestRemovesADamFromItsCopy)
{
    const auto manager = NewManager();
    const auto dam = manager->Find<TDam>(3);
    ASSERT_TRUE(dam);
    manager->Remove(*dam);
    EXPECT_FALSE(Value(QStringLiteral("SELECT 1 FROM TB_DAM WHERE ID_DAM = 3")).isValid());
}

TEST_F(FixtureData, TheNextTestFindsTheFixtureAsItWasBuilt)
{
    EXPECT_TRUE(Value(QStringLiteral("SELECT 1 FROM TB_DAM WHERE ID_DAM = 3")).isValid());
    EXPECT_EQ(Value(QStringLiteral("SELECT COUNT(*) FROM TB_DAM")).toInt(), 3);
}
