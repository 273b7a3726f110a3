#include "DaoTestSupport.h"
#include "TestHelpers.h"

using namespace Tarvik;

namespace {

std::shared_ptr<TTestLancamento> lancamento(const QString &historico)
{
    auto item = std::make_shared<TTestLancamento>();
    item->Historico = historico;
    item->Filial = QStringLiteral("matriz");
    return item;
}

QStringList historicos(const std::vector<std::shared_ptr<TTestLancamento>> &items)
{
    QStringList list;
    for (const auto &item : items)
        list << item->Historico;
    list.sort();
    return list;
}

// The same checks on either database.
void tenantRowsStayApart()
{
    TGenericDAO<TTestLancamento> dao;
    TTestTenant::Empresa = 1;
    auto a = lancamento("A");
    dao.Save(a);
    EXPECT_EQ(a->Empresa, 1);
    EXPECT_EQ(a->Filial, "matriz"); // the branch generator is disabled
    TTestTenant::Empresa = 2;
    auto b = lancamento("B");
    dao.Save(b);
    dao.Save(lancamento("C"));
    EXPECT_EQ(b->Empresa, 2);

    TTestTenant::Empresa = 1;
    EXPECT_EQ(historicos(dao.FindAll()), QStringList{"A"});
    EXPECT_EQ(dao.CountAll(), 1);
    EXPECT_TRUE(dao.Exists(a->Id));
    EXPECT_FALSE(dao.Exists(b->Id));
    // Another tenant's row is not found by its key either.
    EXPECT_EQ(dao.Find(b->Id), nullptr);
    EXPECT_EQ(dao.Find(a->Id), a);
    EXPECT_EQ(TGenericDAO<TTestLancamento>().Find(b->Id), nullptr);

    TTestTenant::Empresa = 2;
    EXPECT_EQ(historicos(dao.FindAll()), QStringList({"B", "C"}));
    TTestTenant::Filial = QStringLiteral("matriz");
    EXPECT_EQ(dao.CountAll(), 2);
    TTestTenant::Filial = QStringLiteral("filial");
    EXPECT_EQ(dao.CountAll(), 0);
}

} // namespace

ON_BOTH_DATABASES(DaoOnBothDatabases);

TEST_P(DaoOnBothDatabases, TenantRowsStayApart)
{
    tenantRowsStayApart();
}

TEST_F(DaoOnFirebird, TenantValuesAreWrittenOnSave)
{
    TGenericDAO<TTestEmpresa> empresas;
    for (int id : {1, 2}) {
        auto empresa = std::make_shared<TTestEmpresa>();
        empresa->IdEmpresa = id;
        empresa->Nome = QStringLiteral("Empresa %1").arg(id);
        empresas.Save(empresa);
    }

    // An association takes the row whose key is the tenant value, or none.
    TGenericDAO<TTestNota> notas;
    TTestTenant::Empresa = 2;
    auto nota = std::make_shared<TTestNota>();
    notas.Save(nota);
    ASSERT_TRUE(nota->Empresa);
    EXPECT_EQ(nota->Empresa->IdEmpresa, 2);
    TTestTenant::Empresa = 99;
    auto orfa = std::make_shared<TTestNota>();
    orfa->Empresa = std::static_pointer_cast<TTestEmpresa>(nota->Empresa.TargetEntity());
    notas.Save(orfa);
    EXPECT_FALSE(orfa->Empresa);
    // Queries of this class are not restricted.
    EXPECT_EQ(notas.CountAll(), 2);

    const QString notTextOrInteger = "Multitenant error: GeneratorValue deve ser uma string ou integer.";
    TTestTenant::Empresa = 1.5;
    EXPECT_EQ(messageOf<ETarvikCoreException>([&] { notas.Save(std::make_shared<TTestNota>()); }), notTextOrInteger);
    EXPECT_EQ(notas.CountAll(), 2);

    // A value of the member's own type is written as it is, a floating one too.
    TTestTenant::Fator = 1.5;
    TGenericDAO<TTestCota> cotas;
    auto cota = std::make_shared<TTestCota>();
    cotas.Save(cota);
    EXPECT_EQ(cota->Fator, 1.5);

    // A plain member of another type cannot take it.
    TTestTenant::Empresa = QStringLiteral("1");
    EXPECT_EQ(messageOf<ETarvikCoreException>([] { TGenericDAO<TTestLancamento>().Save(lancamento("X")); }),
              "Multitenant error: Field Empresa da classe TTestLancamento não é um objeto válido.");

    // Marked multitenant without a discriminator: saving fails; listing fails too unless the
    // class's queries are not restricted.
    const QString noDiscriminator = "A classe %1, definida como Multitenant, não possui TenantDiscriminator";
    EXPECT_EQ(messageOf<ETarvikCoreException>(
                  [] { TGenericDAO<TTestSemFiltro>().Save(std::make_shared<TTestSemFiltro>()); }),
              noDiscriminator.arg("TTestSemFiltro"));
    EXPECT_EQ(TGenericDAO<TTestSemFiltro>().CountAll(), 0);
    EXPECT_EQ(messageOf<ETarvikCoreException>([] { TGenericDAO<TTestSemDiscriminador>().FindAll(); }),
              noDiscriminator.arg("TTestSemDiscriminador"));
    EXPECT_EQ(TTestTenant::Made, TTestTenant::Released);
}
