// Criteria run on Firebird and on PostgreSQL: the same code, the same answers.

#include "OrmTestSupport.h"

using namespace Tarvik;

namespace {

// Keeps the order of the list, so comparing names also checks the sorting.
QStringList namesOf(const std::vector<std::shared_ptr<TTestCidade>> &cidades)
{
    QStringList names;
    for (const auto &cidade : cidades)
        names << cidade->Descricao;
    return names;
}

} // namespace

class OrmCriteria : public OrmOnDatabase {
protected:
    void SetUp() override
    {
        OrmOnDatabase::SetUp();
        struct Row {
            const char *Nome, *Uf, *Cep;
        };
        // Saved in this order, the cities get the ids 1 to 5 that later tests rely on: Santos is
        // 1, Campinas 2, Belo Horizonte 4 and D'Ávila 5. Campinas and D'Ávila have no Cep, for the
        // null conditions.
        for (const Row &row : {Row{"Santos", "SP", "11000"}, Row{"Campinas", "SP", nullptr},
                               Row{"Sorocaba", "SP", "18000"}, Row{"Belo Horizonte", "MG", "30000"},
                               Row{"D'Ávila", "BA", nullptr}}) {
            auto cidade = NewCidade(QString::fromUtf8(row.Nome), QString::fromLatin1(row.Uf));
            if (row.Cep)
                cidade->Cep = QString::fromLatin1(row.Cep);
            Manager->Save(cidade);
        }
        Manager = NewManager(); // criteria read the rows, not the saved instances
    }

    // Starts a new criteria on the current Manager each time, so conditions from one query do not
    // leak into the next.
    TCriteria<TTestCidade> Cidades() { return Manager->CreateCriteria<TTestCidade>(); }
};

ON_BOTH_DATABASES(OrmCriteria);

TEST_P(OrmCriteria, ConditionsOrderAndLimit)
{
    struct Case {
        TCondition Condition;
        QStringList Names; // ordered by name
    };
    // "Cep" and "FCep" name the same member. An empty In list matches no row rather than failing,
    // and the apostrophe in D'Ávila must survive as data. In the Ge case the Cep test brings
    // Sorocaba (18000) and Belo Horizonte (30000); D'Ávila has a null Cep, which satisfies no
    // comparison, and comes in through its Uf.
    const Case cases[] = {
        {TExpression::Eq("Uf", "SP"), {"Campinas", "Santos", "Sorocaba"}},
        {TExpression::Ne("Uf", "SP"), {"Belo Horizonte", "D'Ávila"}},
        {TExpression::Like("Descricao", "S%"), {"Santos", "Sorocaba"}},
        {TExpression::IsNull("Cep"), {"Campinas", "D'Ávila"}},
        {TExpression::IsNotNull("FCep"), {"Belo Horizonte", "Santos", "Sorocaba"}},
        {TExpression::In("Uf", {"MG", "BA"}), {"Belo Horizonte", "D'Ávila"}},
        {TExpression::In("Uf", {}), {}},
        {TExpression::Eq("Descricao", "D'Ávila"), {"D'Ávila"}},
        {TExpression::Ge("Cep", "18000") || TExpression::Eq("Uf", "BA"), {"Belo Horizonte", "D'Ávila", "Sorocaba"}},
        {TExpression::Eq("Uf", "SP") && !TExpression::IsNull("Cep"), {"Santos", "Sorocaba"}},
        {TExpression::Le("IdCidade", 2), {"Campinas", "Santos"}},
    };
    // The order is part of each query because SQL promises none without it, and the expected lists
    // depend on it.
    for (const Case &c : cases)
        EXPECT_EQ(namesOf(Cidades().Add(c.Condition).AddOrder("Descricao").List()), c.Names)
            << c.Names.join(',').toStdString();

    // Descending, the SP cities are Sorocaba, Santos, Campinas; Take keeps the first two.
    EXPECT_EQ(namesOf(Cidades().Where(TExpression::Eq("Uf", "SP")).AddOrder("Descricao", TSortOrder::Descending).Take(2).List()),
              (QStringList{"Sorocaba", "Santos"}));
    // Pages: skipped rows come after the order, alone or with a limit.
    EXPECT_EQ(namesOf(Cidades().AddOrder("Descricao").Skip(1).Take(2).List()), (QStringList{"Campinas", "D'Ávila"}));
    // Skipping three of the five sorted names, with no limit, leaves the last two.
    EXPECT_EQ(namesOf(Cidades().AddOrder("Descricao").Skip(3).List()), (QStringList{"Santos", "Sorocaba"}));
    // The first order decides and the second settles ties: BA, MG, then the three SP cities from Z
    // to A.
    EXPECT_EQ(namesOf(Cidades().AddOrder("Uf").AddOrder("Descricao", TSortOrder::Descending).List()),
              (QStringList{"D'Ávila", "Belo Horizonte", "Sorocaba", "Santos", "Campinas"}));
    // Several conditions all apply.
    EXPECT_EQ(namesOf(Cidades().Add(TExpression::Eq("Uf", "SP")).Add(TExpression::Like("Descricao", "%o%")).AddOrder("Descricao").List()),
              (QStringList{"Santos", "Sorocaba"}));
}

TEST_P(OrmCriteria, CountingACopyLeavesTheOriginalListing)
{
    auto criteria = Cidades().Add(TExpression::Eq("Uf", "SP")).AddOrder("Descricao");
    // A criteria is copied by value, so the projection set on the copy stays there. The copy also
    // carries the order by Descricao, which must not get in the way of the count.
    auto count = criteria;
    count.Select(TProjection::Count());
    EXPECT_EQ(count.UniqueValue().toInt(), 3);
    EXPECT_EQ(criteria.List().size(), 3u);
    EXPECT_FALSE(criteria.HasProjection());

    EXPECT_EQ(Cidades().Select(TProjection::Max("Descricao")).UniqueValue().toString(), "Sorocaba");
    EXPECT_EQ(Cidades().Select(TProjection::Min("IdCidade")).UniqueValue().toInt(), 1);
    // Over no rows a count is 0, but a maximum has no value and comes back null.
    EXPECT_EQ(Cidades().Add(TExpression::Eq("Uf", "XX")).Select(TProjection::Count()).UniqueValue().toInt(), 0);
    EXPECT_TRUE(Cidades().Add(TExpression::Eq("Uf", "XX")).Select(TProjection::Max("IdCidade")).UniqueValue().isNull());
    EXPECT_EQ(ErrorOf([&] { count.List(); }), "Uma consulta com projeção devolve um valor (UniqueValue), não objetos.");
}

TEST_P(OrmCriteria, UniqueResultIdentityAndCursor)
{
    // UniqueResult tells three cases apart: no row gives a null pointer, one row gives its object,
    // and more than one is an error and not an arbitrary pick.
    EXPECT_EQ(Cidades().Add(TExpression::Eq("Uf", "XX")).UniqueResult(), nullptr);
    auto santos = Cidades().Add(TExpression::Eq("Descricao", "Santos")).UniqueResult();
    ASSERT_NE(santos, nullptr);
    EXPECT_EQ(*santos->Cep, "11000");
    EXPECT_EQ(ErrorOf([&] { Cidades().Add(TExpression::Eq("Uf", "SP")).UniqueResult(); }),
              "A consulta de TTestCidade devolveu mais de um resultado.");
    // Rows already managed come back as the managed instances, and the id condition finds one.
    EXPECT_EQ(Cidades().Add(TExpression::IdEq(santos->IdCidade)).UniqueResult(), santos);
    // Compares pointers: within one manager a row has a single instance, whichever way it is
    // reached.
    EXPECT_EQ(Manager->Find<TTestCidade>(santos->IdCidade), santos);

    auto cursor = Cidades().Add(TExpression::Eq("Uf", "SP")).AddOrder("Descricao").Open();
    QStringList names;
    // The cursor starts before the first row, so Next has to succeed before each Fetch.
    while (cursor.Next())
        names << cursor.Fetch()->Descricao;
    EXPECT_EQ(names, (QStringList{"Campinas", "Santos", "Sorocaba"}));
}

TEST_P(OrmCriteria, AssociationsDatesAndTheUntypedForm)
{
    auto centro = Make<TTestBairro>();
    centro->Descricao = QStringLiteral("Centro");
    centro->Cidade = Manager->Find<TTestCidade>(1);
    Manager->Save(centro);
    auto praia = Make<TTestBairro>();
    praia->Descricao = QStringLiteral("Praia");
    praia->Cidade = Manager->Find<TTestCidade>(2);
    Manager->Save(praia);
    // A condition on an association takes the key of the associated object: 2 is Campinas, the
    // city given to Praia.
    auto bairros = Manager->CreateCriteria<TTestBairro>().Add(TExpression::Eq("Cidade", 2)).List();
    ASSERT_EQ(bairros.size(), 1u);
    EXPECT_EQ(bairros[0]->Descricao, "Praia");

    for (int year : {2022, 2023, 2024}) {
        auto row = Make<TTestTipos>();
        row->Exercicio = QDate(year, 1, 1);
        row->Texto = QString::number(year);
        Manager->Save(row);
    }
    const TEntityDescriptor &tipos = Explorer->Descriptor<TTestTipos>();
    // The form for a type known just at run time takes a descriptor instead of a template
    // argument. Ge includes its bound, so 1 January 2023 is in and 2022 is out.
    auto recent = Manager->CreateCriteria(tipos).Add(TExpression::Ge("Exercicio", QDate(2023, 1, 1))).AddOrder("Exercicio").List();
    ASSERT_EQ(recent.size(), 2u);
    // The untyped list holds base objects; a member is reached by casting to the real type or by
    // name through the descriptor.
    EXPECT_EQ(static_cast<TTestTipos &>(*recent[0]).Texto, "2023");
    EXPECT_EQ(tipos.MemberValue(*recent[1], "Texto").toString(), "2024");
}

TEST_P(OrmCriteria, LikeTreatsABackslashAsAnOrdinaryCharacter)
{
    auto cidade = NewCidade(QStringLiteral("Vila\\Nova"), QStringLiteral("PR"));
    Manager->Save(cidade);
    // In C++ the doubled backslash is one character. Were it an escape, this pattern would look
    // for "VilaN" and the next one for names ending in a percent sign, and neither would find the
    // city.
    EXPECT_EQ(namesOf(Cidades().Add(TExpression::Like("Descricao", "Vila\\N%")).List()), QStringList{"Vila\\Nova"});
    EXPECT_EQ(namesOf(Cidades().Add(TExpression::Like("Descricao", "%\\%")).List()), QStringList{"Vila\\Nova"});
}

TEST_P(OrmCriteria, MembersNamedByMemberPointers)
{
    struct Case {
        TCondition Condition;
        QStringList Names; // ordered by name
    };
    // The same questions as the text form, with the member given as a pointer, so a misspelt name
    // does not compile. Gt and Lt leave out their bounds, so between 11000 and 30000 just Sorocaba
    // (18000) remains; Ge and Le keep theirs, so ids 4 and 5 both match.
    const Case cases[] = {
        {TExpression::Eq<&TTestCidade::Uf>("SP"), {"Campinas", "Santos", "Sorocaba"}},
        {TExpression::Ne<&TTestCidade::Uf>("SP"), {"Belo Horizonte", "D'Ávila"}},
        {TExpression::Like<&TTestCidade::Descricao>("S%"), {"Santos", "Sorocaba"}},
        {TExpression::IsNull<&TTestCidade::Cep>(), {"Campinas", "D'Ávila"}},
        {TExpression::IsNotNull<&TTestCidade::Cep>(), {"Belo Horizonte", "Santos", "Sorocaba"}},
        {TExpression::In<&TTestCidade::Uf>({"MG", "BA"}), {"Belo Horizonte", "D'Ávila"}},
        {TExpression::Gt<&TTestCidade::Cep>("11000") && TExpression::Lt<&TTestCidade::Cep>("30000"), {"Sorocaba"}},
        {TExpression::Ge<&TTestCidade::IdCidade>(4) && TExpression::Le<&TTestCidade::IdCidade>(5),
         {"Belo Horizonte", "D'Ávila"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(namesOf(Cidades().Add(c.Condition).AddOrder<&TTestCidade::Descricao>().List()), c.Names)
            << c.Names.join(',').toStdString();
    EXPECT_EQ(namesOf(Cidades().AddOrder<&TTestCidade::Uf>().AddOrder<&TTestCidade::Descricao>(TSortOrder::Descending).List()),
              (QStringList{"D'Ávila", "Belo Horizonte", "Sorocaba", "Santos", "Campinas"}));
    // Two cities have no Cep; SQL's MAX passes over nulls, so the highest of the other three is
    // returned.
    EXPECT_EQ(Cidades().Select(TProjection::Max<&TTestCidade::Cep>()).UniqueValue().toString(), "30000");
}
