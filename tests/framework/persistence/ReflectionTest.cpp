/*
 * Checks what the persistence reflection layer reports about mapped entity classes: identifiers,
 * columns, member types and values, copied fields, replication marks and tenant conditions.
 * Classes are passed as typeid or as a live entity, and members are named by strings, so the
 * answers come from the mapping and not from the compiler. The fixture sets up the test explorer
 * and clears the static tenant values before each test, which the tenant cases then fill in step
 * by step. Refusals are compared by their exact message text.
 */
#include "DaoTestSupport.h"
#include "TestHelpers.h"

#include "Tarvik.Persistence.Reflection.h"

using namespace Tarvik;

namespace {

class PersistenceReflection : public ::testing::Test {
protected:
    // Tenant values are static members shared by all tests in the program, so an Empresa left by
    // one test would otherwise show up in the SQL criteria of the next.
    void SetUp() override
    {
        DaoTestExplorer();
        TTestTenant::Clear();
    }
};

} // namespace

TEST_F(PersistenceReflection, IdsTablesAndColumns)
{
    EXPECT_EQ(TPersistenceReflection::GetIdColumn(typeid(TTestCidade)), "ID_CIDADE");
    EXPECT_FALSE(TPersistenceReflection::HasCompositeId(typeid(TTestCidade)));
    EXPECT_EQ(TPersistenceReflection::GetIdMember(typeid(TTestSituacao)), "Codigo");
    EXPECT_EQ(TPersistenceReflection::GetTable(typeid(TTestBairro)), "T_BAIRRO");
    // Cidade is an association, so its column is the one in T_BAIRRO that holds the city's key,
    // not a column named after the property.
    EXPECT_EQ(TPersistenceReflection::GetColumnByPropertyName(typeid(TTestBairro), "Cidade"), "ID_CIDADE");
    // A leading F in the name is accepted: FDescricao leads to DESCRICAO, as FBaseCalculo reaches
    // BaseCalculo in a later test.
    EXPECT_EQ(TPersistenceReflection::GetColumnByPropertyName(typeid(TTestCidade), "FDescricao"), "DESCRICAO");
    // An unknown property gives an empty column name here, while GetMemberTypeInfo throws
    // EMemberNotFound, so callers of this one must check the result themselves.
    EXPECT_EQ(TPersistenceReflection::GetColumnByPropertyName(typeid(TTestCidade), "Nada"), "");

    TTestCidade cidade;
    EXPECT_FALSE(TPersistenceReflection::HasIdValue(cidade));
    cidade.IdCidade = 42;
    EXPECT_TRUE(TPersistenceReflection::HasIdValue(cidade));
    EXPECT_EQ(TPersistenceReflection::GetIdValue(cidade), QVariant(42));
    EXPECT_EQ(TPersistenceReflection::GetIdValueAsString(cidade), "42");
}

TEST_F(PersistenceReflection, IdAsSqlLiteral)
{
    // Dates, booleans and nulls, typed or not, are refused with this one message. Numbers stand
    // bare, and text is quoted with inner quotes doubled, so it's becomes 'it''s' and empty text
    // becomes ''.
    const QString unsupported = "VarType not supported in \"TPersistenceReflection.GetIdValueAsString\"";
    const struct {
        QVariant Id;
        QString Expected;
    } cases[] = {
        {42, "42"},
        {qlonglong(9'000'000'000), "9000000000"},
        {1.5, "1.5"},
        {QStringLiteral("abc"), "'abc'"},
        {QStringLiteral("it's"), "'it''s'"},
        {QStringLiteral(""), "''"},
        {QDate(2024, 3, 5), unsupported},
        {QVariant(), unsupported},
        {QVariant(QMetaType::fromType<int>()), unsupported},
        {true, unsupported},
    };
    // Turns a refusal into its message, so literals and refused types can share one table with a
    // single expected string.
    const auto literal = [](const QVariant &id) {
        try {
            return TPersistenceReflection::GetIdValueAsString(id);
        } catch (const Exception &e) {
            return e.Message();
        }
    };
    for (const auto &c : cases)
        EXPECT_EQ(literal(c.Id), c.Expected) << c.Id.toString().toStdString();
}

TEST_F(PersistenceReflection, MemberTypesAndValues)
{
    TTestAlvara alvara;
    EXPECT_EQ(TPersistenceReflection::GetMemberTypeInfo(alvara, "BaseCalculo").FieldType, TFieldType::Numeric);
    EXPECT_TRUE(TPersistenceReflection::GetMemberTypeInfo(alvara, "BaseCalculo").Nullable);
    const TMemberTypeInfo tipo = TPersistenceReflection::GetMemberTypeInfo(alvara, "Tipo");
    // ClassType is checked for an association, where it names the class at the other end; a list
    // has its own kind.
    EXPECT_EQ(tipo.Kind, TMemberTypeInfo::TKind::Association);
    EXPECT_EQ(tipo.ClassType, std::type_index(typeid(TTestTipo)));
    EXPECT_EQ(TPersistenceReflection::GetMemberTypeInfo(alvara, "Linhas").Kind, TMemberTypeInfo::TKind::List);
    EXPECT_EQ(messageOf<EMemberNotFound>([&] { TPersistenceReflection::GetMemberTypeInfo(alvara, "Nada"); }),
              "Member name \"Nada\" not found in class \"TTestAlvara\"");
    // The list is a known member, as the check above shows, yet reading it as a value reports it
    // as not found. That exception therefore does not prove that the class lacks the member.
    EXPECT_EQ(messageOf<EMemberNotFound>([&] { TPersistenceReflection::GetValueMember2(alvara, "Linhas"); }),
              "Member name \"Linhas\" not found in class \"TTestAlvara\"");

    EXPECT_TRUE(TPersistenceReflection::IsNullable(alvara, "Observacao"));
    EXPECT_FALSE(TPersistenceReflection::IsNullable(alvara, "Status"));
    EXPECT_TRUE(TPersistenceReflection::GetValueProperty(alvara, "Observacao").isNull());
    TPersistenceReflection::SetValueProperty(alvara, "Observacao", QStringLiteral("Provisório"));
    EXPECT_EQ(TPersistenceReflection::GetValueProperty(alvara, "Observacao"), QVariant("Provisório"));
    // A null QVariant must empty the optional itself; has_value below tells that apart from an
    // optional holding empty text.
    TPersistenceReflection::SetValueProperty(alvara, "Observacao", QVariant());
    EXPECT_TRUE(TPersistenceReflection::GetValueProperty(alvara, "Observacao").isNull());
    EXPECT_FALSE(alvara.Observacao.has_value());
    // The mapping converts to the member's type.
    TPersistenceReflection::SetValueMember(alvara, "FBaseCalculo", QStringLiteral("12.5"));
    EXPECT_EQ(alvara.BaseCalculo, 12.5);
    EXPECT_EQ(TPersistenceReflection::GetValueMember2(alvara, "BaseCalculo"), QVariant(12.5));

    // Only associations of exactly the asked class.
    EXPECT_EQ(TPersistenceReflection::GetPropertysByClass(alvara, typeid(TTestCidade)), QStringList{"Cidade"});
    EXPECT_TRUE(TPersistenceReflection::GetPropertysByClass(alvara, typeid(TEntity)).isEmpty());

    // The third argument names the explorer to look in: a class mapped in one explorer is refused
    // under another name.
    EXPECT_EQ(messageOf<Exception>([&] { TPersistenceReflection::GetValueMember(alvara, "Status", "Outro"); }),
              "Classe TTestAlvara não mapeada no explorer Outro");
}

TEST_F(PersistenceReflection, CopyFieldsKeepsTheTargetIdUnlessAsked)
{
    // Two classes on one table: the logo class maps Id and Cnpj, not Nome.
    TTestParametro source;
    source.Id = QStringLiteral("origem");
    source.Cnpj = QStringLiteral("12345678000199");
    source.Nome = QStringLiteral("Prefeitura");
    TTestParametroLogo target;
    target.Id = QStringLiteral("destino");
    // With false the key stays "destino" while Cnpj is copied; the call with true then overwrites
    // the key as well. Nome has no counterpart in the target and is passed over without an error.
    TPersistenceReflection::CopyFields(source, target, false);
    EXPECT_EQ(target.Id, "destino");
    EXPECT_EQ(target.Cnpj, "12345678000199");
    TPersistenceReflection::CopyFields(source, target, true);
    EXPECT_EQ(target.Id, "origem");

    // Associations come along as they are.
    auto cidade = std::make_shared<TTestCidade>();
    TTestBairro bairro;
    bairro.IdBairro = 7;
    bairro.Descricao = QStringLiteral("Centro");
    bairro.Cidade = cidade;
    TTestBairro copia;
    copia.IdBairro = 8;
    // The target already refers to key 3, so the copy has to replace an existing reference and not
    // just fill an empty one.
    copia.Cidade.SetKey(3);
    TPersistenceReflection::CopyFields(bairro, copia, false);
    EXPECT_EQ(copia.IdBairro, 8);
    EXPECT_EQ(copia.Descricao, "Centro");
    // Comparing raw pointers shows that both entities share the same city object; no clone is
    // made.
    EXPECT_EQ(copia.Cidade.Get(), cidade.get());
}

TEST_F(PersistenceReflection, ReplicationMarks)
{
    ASSERT_TRUE(TPersistenceReflection::GetReplicationAttribute(typeid(TTestLancamento)).has_value());
    EXPECT_FALSE(TPersistenceReflection::GetReplicationAttribute(typeid(TTestCidade)).has_value());
    // Keeps the order of the result, so the comparisons below also fix the order in which the
    // classes are returned.
    const auto names = [](const std::vector<const TEntityDescriptor *> &classes) {
        QStringList list;
        for (const TEntityDescriptor *descriptor : classes)
            list << descriptor->ClassName;
        return list;
    };
    EXPECT_EQ(names(TPersistenceReflection::GetReplicationClasses("TesteDao", TReplicationProp::Truncate)),
              QStringList({"TTestLancamento", "TTestNota"}));
    EXPECT_EQ(names(TPersistenceReflection::GetReplicationClasses("TesteDao", TReplicationProp::CargaInicial)),
              QStringList({"TTestLancamento"}));
    // The explorer name narrows the search too: with no match the answer is an empty list, not an
    // exception.
    EXPECT_TRUE(TPersistenceReflection::GetReplicationClasses("Teste", TReplicationProp::Truncate).empty());
}

TEST_F(PersistenceReflection, TenantConditionsAsSql)
{
    EXPECT_TRUE(TPersistenceReflection::IsMultitenantClass(typeid(TTestLancamento)));
    EXPECT_FALSE(TPersistenceReflection::IsMultitenantClass(typeid(TTestCidade)));

    TTestTenant::Empresa = 7;
    // Filial has no value yet, so only the first discriminator gives a condition; once it is set
    // below, the two are joined with AND.
    EXPECT_EQ(TPersistenceReflection::MultitenantGetSqlCriteria(typeid(TTestLancamento)), "(EMPRESA_ID = 7)");
    EXPECT_EQ(TTestTenant::Made, 2); // the disabled branch generator too
    // Each generator made during the call must also be released by it; the counts are exact, so
    // they are read before the next call makes more.
    EXPECT_EQ(TTestTenant::Released, 2);
    // The apostrophe has to be doubled in the SQL text, or it would end the literal after the d.
    TTestTenant::Filial = QStringLiteral("d'Oeste");
    EXPECT_EQ(TPersistenceReflection::MultitenantGetSqlCriteria(typeid(TTestLancamento)),
              "(EMPRESA_ID = 7) AND (FILIAL = 'd''Oeste')");
    EXPECT_EQ(TPersistenceReflection::MultitenantGetCriteria(typeid(TTestLancamento)).size(), 2u);

    // Queries of a class marked without criteria are not restricted.
    EXPECT_EQ(TPersistenceReflection::MultitenantGetSqlCriteria(typeid(TTestNota)), "");
    EXPECT_TRUE(TPersistenceReflection::MultitenantGetCriteria(typeid(TTestNota)).empty());

    const QString notTextOrInteger = "Multitenant error: GeneratorValue deve ser uma string ou integer.";
    // A floating value is refused as a condition, although saving accepts one for a member of the
    // same type.
    TTestTenant::Fator = 1.5;
    EXPECT_EQ(messageOf<ETarvikCoreException>(
                  [] { TPersistenceReflection::MultitenantGetSqlCriteria(typeid(TTestCota)); }),
              notTextOrInteger);

    const QString noDiscriminator = "A classe %1, definida como Multitenant, não possui TenantDiscriminator";
    EXPECT_EQ(messageOf<ETarvikCoreException>(
                  [] { TPersistenceReflection::MultitenantGetSqlCriteria(typeid(TTestSemDiscriminador)); }),
              noDiscriminator.arg("TTestSemDiscriminador"));
    EXPECT_EQ(messageOf<ETarvikCoreException>(
                  [] { TPersistenceReflection::MultitenantGetCriteria(typeid(TTestSemDiscriminador)); }),
              noDiscriminator.arg("TTestSemDiscriminador"));
    // The class has no discriminator either, but its queries are not restricted, so the answer is
    // empty text and not the exception above.
    EXPECT_EQ(TPersistenceReflection::MultitenantGetSqlCriteria(typeid(TTestSemFiltro)), "");
}
