// Descriptors, SQL texts, schema statements and criteria rendering: no database needed.

#include "OrmTestEntities.h"

#include "Tarvik.Persistence.Criteria.h"
#include "Tarvik.Persistence.Exceptions.h"
#include "Tarvik.Persistence.Explorer.h"
#include "Tarvik.Persistence.SchemaCreator.h"

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// Maps Id as a plain column. Neither the member's name nor the column name ID makes it a key; that
// takes a call to Key().
struct TNoKey : TEntity {
    int32_t Id = 0;
    static void Map(TEntityMap<TNoKey> &m) { m.Table("T_X").Column<&TNoKey::Id>("ID"); }
};

// Table and column names are written into the statements as text, unlike values, which go in as
// parameters. A name that is no plain identifier must therefore be refused at registration.
struct TBadColumn : TEntity {
    int32_t Id = 0;
    static void Map(TEntityMap<TBadColumn> &m) { m.Table("T_X").Key<&TBadColumn::Id>("ID; DROP TABLE X"); }
};

// Valid by itself, so registering it succeeds. The error comes when an explorer holds it without
// TTestCidade, the target of its association.
struct TOrphanTarget : TEntity {
    int32_t Id = 0;
    TLazy<TTestCidade> Cidade;
    static void Map(TEntityMap<TOrphanTarget> &m)
    {
        m.Table("T_Y").Key<&TOrphanTarget::Id>("ID").Sequence("T_Y_PK");
        m.Association<&TOrphanTarget::Cidade>("ID_CIDADE");
    }
};

// Members of a base class beside the class's own, several of one type.
struct TComBase : TEntity {
    // This base has no Map() and is not an entity of its own. TDerivada maps its members into a
    // single table, unlike the joined classes.
    int32_t Id = 0;
    QString Nome;
};

// Id and Ordem share one type, as do Nome and Apelido, so an accessor that reached the wrong
// member would show in the test.
struct TDerivada : TComBase {
    QString Apelido;
    int32_t Ordem = 0;
    std::optional<double> Valor;
    static void Map(TEntityMap<TDerivada> &m)
    {
        // In C++ &TDerivada::Id has the type of a pointer to a member of TComBase, because Id is
        // declared there. The mapping has to accept that for a key and, on the next line, for a
        // column.
        m.Table("T_DERIVADA").Key<&TDerivada::Id>("ID");
        m.Column<&TDerivada::Nome>("NOME");
        m.Column<&TDerivada::Apelido>("APELIDO");
        m.Column<&TDerivada::Ordem>("ORDEM");
        // The scale of 2 also applies to values set through the descriptor: 2.346 becomes 2.35.
        m.Column<&TDerivada::Valor>("VALOR").Precision(15, 2);
    }
};

} // namespace

TEST(OrmMapping, AccessorsReachEachMember)
{
    // Register() hands back the descriptor, so the accessors can be tried without an explorer.
    const TEntityDescriptor &derivada = TEntityCatalog::Register<TDerivada>();
    TDerivada d;
    derivada.SetMemberValue(d, "Id", 3);
    derivada.SetMemberValue(d, "Nome", QStringLiteral("Ana"));
    // The struct has no FApelido; the name with a leading F reaches Apelido.
    derivada.SetMemberValue(d, "FApelido", QStringLiteral("Bia"));
    // Text is converted to the type of the member, so "5" arrives as the number 5.
    derivada.SetMemberValue(d, "Ordem", QStringLiteral("5"));
    derivada.SetMemberValue(d, "Valor", 2.346);
    EXPECT_EQ(d.Id, 3);
    EXPECT_EQ(d.Nome, "Ana");
    EXPECT_EQ(d.Apelido, "Bia");
    EXPECT_EQ(d.Ordem, 5);
    ASSERT_TRUE(d.Valor.has_value());
    EXPECT_DOUBLE_EQ(*d.Valor, 2.35); // the decimal the column holds
    EXPECT_EQ(derivada.IdValue(d).toInt(), 3);
    EXPECT_EQ(derivada.MemberValue(d, "Nome").toString(), "Ana");
    EXPECT_EQ(derivada.MemberValue(d, "Apelido").toString(), "Bia");

    const TColumnInfo &valor = *derivada.FindColumn("Valor");
    // A null stays null and does not turn into zero.
    EXPECT_TRUE(valor.Normalize(QVariant()).isNull());
    EXPECT_DOUBLE_EQ(valor.Normalize(1.004).toDouble(), 1.0);
    // A key given as the text "7" becomes an int, so it has the same type as one given as a
    // number.
    EXPECT_EQ(derivada.Key().Normalize(QStringLiteral("7")).typeId(), QMetaType::Int);
    EXPECT_FALSE(valor.Blob);
}

TEST(OrmMapping, DescriptorsReadTheDeclaration)
{
    const auto explorer = OrmTestExplorer();
    const TEntityDescriptor &cidade = explorer->Descriptor<TTestCidade>();
    EXPECT_EQ(cidade.ClassName, "TTestCidade");
    EXPECT_EQ(cidade.Table, "T_CIDADE");
    EXPECT_EQ(cidade.KeyKind, TKeyKind::Sequence);
    EXPECT_EQ(cidade.Generator, "T_CIDADE_PK");
    EXPECT_EQ(cidade.Key().Member, "IdCidade");
    // The key counts as a column and comes first, so index 1 is Codigo and index 4 is Cep. The
    // test stops here if the count is wrong, since the lines below use those indexes.
    ASSERT_EQ(cidade.Columns.size(), 5u);
    EXPECT_EQ(cidade.Columns[1].Member, "Codigo");
    EXPECT_EQ(cidade.Columns[1].Type, TFieldType::String);
    EXPECT_EQ(cidade.Columns[1].Length, 7);
    EXPECT_TRUE(cidade.Columns[1].Required);
    // Cep is an optional member, which can hold a null, hence nullable and not required.
    EXPECT_TRUE(cidade.Columns[4].Nullable);
    EXPECT_FALSE(cidade.Columns[4].Required);

    const TEntityDescriptor &alvara = explorer->Descriptor<TTestAlvara>();
    EXPECT_EQ(alvara.FindColumn("Observacao")->Type, TFieldType::Memo);
    EXPECT_EQ(alvara.FindColumn("BaseCalculo")->Type, TFieldType::Numeric);
    // Descriptors are compared by address: the association points to the same descriptor that the
    // explorer returns.
    EXPECT_EQ(alvara.FindAssociation("Tipo")->Target, &explorer->Descriptor<TTestTipo>());
    const TListInfo *linhas = alvara.FindList("Linhas");
    ASSERT_NE(linhas, nullptr);
    EXPECT_EQ(linhas->ForeignColumn, "ALVARA_ID");
    // The list and the child's association Alvara describe the same column from two sides, and
    // Back ties them together. Historico in TTestPessoa is a list without such a partner.
    EXPECT_EQ(linhas->Back, explorer->Descriptor<TTestAlvaraLinha>().FindAssociation("Alvara"));
    // With this cascade, a line taken out of the list is deleted and not just detached.
    EXPECT_TRUE(linhas->Cascade.testFlag(TCascadeType::RemoveOrphans));

    // The field name answers as well as the member name.
    EXPECT_EQ(cidade.ColumnOfMember("Descricao"), "DESCRICAO");
    EXPECT_EQ(cidade.ColumnOfMember("FDescricao"), "DESCRICAO");
    EXPECT_EQ(cidade.ColumnOfMember("descricao"), "DESCRICAO");
    EXPECT_EQ(explorer->Descriptor<TTestBairro>().ColumnOfMember("FCidade"), "ID_CIDADE");
    // An unknown name gives an empty text here, whereas MemberValue() raises an error for the same
    // name.
    EXPECT_EQ(cidade.ColumnOfMember("Nada"), "");
}

TEST(OrmMapping, LookupsByClassTableModelAndMarks)
{
    const auto explorer = OrmTestExplorer();
    EXPECT_EQ(explorer->FindByClassName("TTestBairro"), &explorer->Descriptor<TTestBairro>());
    // The catalog ignores upper and lower case and returns the very descriptor that the explorer
    // uses.
    EXPECT_EQ(TEntityCatalog::FindByClassName("ttestbairro"), &explorer->Descriptor<TTestBairro>());
    // Two classes on one table.
    const auto parametros = explorer->FindByTable("T_PARAMETROS");
    ASSERT_EQ(parametros.size(), 2u);
    const TEntityDescriptor &logo = explorer->Descriptor<TTestParametroLogo>();
    EXPECT_FALSE(logo.Audited);
    EXPECT_TRUE(explorer->Descriptor<TTestParametro>().Audited);
    EXPECT_TRUE(logo.Models.isEmpty());
    EXPECT_EQ(logo.KeyKind, TKeyKind::Guid);
    // A GUID written as text has 32 hexadecimal digits and 4 hyphens, 36 characters without
    // braces.
    EXPECT_EQ(logo.Key().Length, 36);
    EXPECT_TRUE(logo.FindColumn("Logo")->Lazy);
    // One class in two models; a class of no model only where added by hand.
    const auto outro = TMappingExplorer::ForModel("Outro");
    ASSERT_EQ(outro->Descriptors().size(), 1u);
    // The descriptor is shared between explorers: the class found under "Outro" is the same object
    // that the test explorer returns.
    EXPECT_EQ(outro->Descriptors().front(), &explorer->Descriptor<TTestTipos>());
    // Descriptor() raises for a class the explorer does not hold, and the message names that
    // explorer. A lookup by class name returns a null pointer instead, as the next check shows.
    EXPECT_EQ(ErrorOf([&] { outro->Descriptor<TTestCidade>(); }), "Classe TTestCidade não mapeada no explorer Outro");
    // TTestParametroLogo belongs to no model, so an explorer built from model names leaves it out,
    // although the test explorer above has it.
    EXPECT_EQ(TMappingExplorer(QStringList{"Teste"}).FindByClassName("TTestParametroLogo"), nullptr);
}

TEST(OrmMapping, MemberValuesByName)
{
    const auto explorer = OrmTestExplorer();
    const TEntityDescriptor &cidade = explorer->Descriptor<TTestCidade>();
    TTestCidade c;
    cidade.SetMemberValue(c, "FDescricao", QStringLiteral("Osasco"));
    cidade.SetMemberValue(c, "Cep", QStringLiteral("06000"));
    EXPECT_EQ(c.Descricao, "Osasco");
    EXPECT_EQ(cidade.MemberValue(c, "Cep").toString(), "06000");
    // A null empties the optional member, and reading it back gives a null again.
    cidade.SetMemberValue(c, "Cep", QVariant());
    EXPECT_FALSE(c.Cep.has_value());
    EXPECT_TRUE(cidade.MemberValue(c, "Cep").isNull());
    // A plain text member is never NULL.
    EXPECT_FALSE(cidade.MemberValue(c, "Uf").isNull());
    EXPECT_EQ(ErrorOf([&] { cidade.MemberValue(c, "Nada"); }),
              "Membro \"Nada\" não mapeado na classe \"TTestCidade\".");

    // An association answers the key of its target and can be set to one.
    const TEntityDescriptor &bairro = explorer->Descriptor<TTestBairro>();
    TTestBairro b;
    EXPECT_TRUE(bairro.MemberValue(b, "Cidade").isNull());
    // Sets just the key. No manager is at hand to fetch the city, so the association reports 7
    // while its target stays unloaded.
    bairro.SetMemberValue(b, "Cidade", 7);
    EXPECT_EQ(bairro.MemberValue(b, "Cidade").toInt(), 7);
    EXPECT_FALSE(b.Cidade.Loaded());
}

TEST(OrmMapping, DeclarationErrorsAreClear)
{
    EXPECT_EQ(ErrorOf([] { TEntityCatalog::Register<TNoKey>(); }), "Mapeamento de TNoKey: chave não declarada.");
    EXPECT_EQ(ErrorOf([] { TEntityCatalog::Register<TBadColumn>(); }),
              "Mapeamento de TBadColumn: Identificador SQL inválido: \"ID; DROP TABLE X\".");
    OrmTestExplorer();
    // This registration passes, because the descriptor alone cannot tell which classes an explorer
    // will hold.
    const TEntityDescriptor &orphan = TEntityCatalog::Register<TOrphanTarget>();
    EXPECT_EQ(ErrorOf([&] { TMappingExplorer({&orphan}, "Parcial"); }),
              "Mapeamento de TOrphanTarget: a classe TTestCidade, referida por \"Cidade\", não está no explorer Parcial.");
}

TEST(OrmMapping, StatementTextsPerDialect)
{
    const auto explorer = OrmTestExplorer();
    const TEntityDescriptor &bairro = explorer->Descriptor<TTestBairro>();
    const TEntitySql &fb = bairro.Sql(TSqlDialect::Firebird);
    const TEntitySql &pg = bairro.Sql(TSqlDialect::PostgreSQL);
    EXPECT_EQ(fb.FindById, "SELECT A.ID_BAIRRO, A.DESCRICAO, A.ID_CIDADE FROM T_BAIRRO A WHERE A.ID_BAIRRO = ?");
    // The key comes from the sequence inside the statement, which leaves two parameters for three
    // columns. RETURNING hands the new key back. The PostgreSQL text differs just in how it asks
    // the sequence.
    EXPECT_EQ(fb.Insert, "INSERT INTO T_BAIRRO (ID_BAIRRO, DESCRICAO, ID_CIDADE) VALUES (GEN_ID(T_BAIRRO_PK, 1), ?, ?) "
                         "RETURNING ID_BAIRRO");
    EXPECT_EQ(pg.Insert, "INSERT INTO T_BAIRRO (ID_BAIRRO, DESCRICAO, ID_CIDADE) VALUES (nextval('T_BAIRRO_PK'), ?, ?) "
                         "RETURNING ID_BAIRRO");
    EXPECT_EQ(fb.Delete, "DELETE FROM T_BAIRRO WHERE ID_BAIRRO = ?");
    // The lazy large object stays out of the SELECT.
    EXPECT_EQ(explorer->Descriptor<TTestParametroLogo>().Sql(TSqlDialect::Firebird).SelectList, "A.ID, A.CNPJ");
    // A list without a back reference writes its foreign column with the child.
    const TListInfo *historico = explorer->Descriptor<TTestPessoa>().FindList("Historico");
    // The index is the dialect: 0 is Firebird and 1 is PostgreSQL, as the nextval in the insert
    // below shows.
    EXPECT_EQ(historico->LoadSql[0], "SELECT A.ID, A.SITUACAO, A.DATA_HORA FROM T_HISTORICO A WHERE A.PESSOA_ID = ? "
                                     "ORDER BY A.ID DESC");
    // PESSOA_ID is no member of the child, so the list's own insert adds it as the last parameter,
    // after the child's columns.
    EXPECT_EQ(historico->InsertSql[1], "INSERT INTO T_HISTORICO (ID, SITUACAO, DATA_HORA, PESSOA_ID) VALUES "
                                       "(nextval('T_HISTORICO_PK'), ?, ?, ?) RETURNING ID");
}

TEST(OrmMapping, SchemaStatements)
{
    const auto explorer = OrmTestExplorer();
    const QStringList fb = TSchemaCreator(*explorer).Statements(TSqlDialect::Firebird);
    const QStringList pg = TSchemaCreator(*explorer).Statements(TSqlDialect::PostgreSQL);
    // Returns the first statement with the given start, or an empty text, on which the checks
    // below fail. The space after a table name matters: without it "CREATE TABLE T_ALVARA" would
    // also match T_ALVARA_LINHA.
    auto find = [](const QStringList &list, const QString &start) {
        for (const QString &s : list)
            if (s.startsWith(start))
                return s;
        return QString();
    };
    // CEP is the one column without NOT NULL, which follows from its optional member.
    EXPECT_EQ(find(fb, "CREATE TABLE T_CIDADE "),
              "CREATE TABLE T_CIDADE (ID_CIDADE INTEGER NOT NULL, CODIGO VARCHAR(7) NOT NULL, DESCRICAO VARCHAR(100) "
              "NOT NULL, UF VARCHAR(2) NOT NULL, CEP VARCHAR(5), PRIMARY KEY (ID_CIDADE))");
    // Two classes merged into one table; text and bytes per dialect.
    EXPECT_EQ(find(fb, "CREATE TABLE T_PARAMETROS "),
              "CREATE TABLE T_PARAMETROS (ID VARCHAR(36) NOT NULL, CNPJ VARCHAR(14) NOT NULL, NOME VARCHAR(100), "
              "LOGO BLOB, PRIMARY KEY (ID))");
    EXPECT_TRUE(find(pg, "CREATE TABLE T_PARAMETROS ").contains("LOGO BYTEA"));
    EXPECT_TRUE(find(fb, "CREATE TABLE T_ALVARA ").contains("OBSERVACAO BLOB SUB_TYPE TEXT"));
    EXPECT_TRUE(find(pg, "CREATE TABLE T_ALVARA ").contains("OBSERVACAO TEXT, BASE_CALCULO NUMERIC(15,2)"));
    // The unique constraint follows the primary key at the end of the statement, after the
    // columns.
    EXPECT_TRUE(find(fb, "CREATE TABLE T_BANCO ").endsWith("PRIMARY KEY (ID_BANCO), UNIQUE (CODIGO))"));
    EXPECT_TRUE(find(fb, "CREATE TABLE T_TIPOS ").contains("EXERCICIO DATE NOT NULL, INTEIRO INTEGER NOT NULL, "
                                                           "GRANDE BIGINT NOT NULL, REAL_ DOUBLE PRECISION NOT NULL"));
    EXPECT_TRUE(find(fb, "CREATE TABLE T_TIPOS ").contains("ATIVO BOOLEAN NOT NULL"));
    EXPECT_TRUE(find(fb, "CREATE TABLE T_TIPOS ").contains("MOMENTO TIMESTAMP, HORA TIME"));
    // The foreign column of a list without back reference lives in the child's table.
    EXPECT_TRUE(find(fb, "CREATE TABLE T_HISTORICO ").contains("PESSOA_ID INTEGER NOT NULL"));
    EXPECT_TRUE(find(fb, "CREATE TABLE T_PESSOA ").contains("STATUS VARCHAR(2) NOT NULL"));
    // On a string list contains() looks for an equal entry, so these checks compare the whole
    // statement, while those above search inside one text.
    EXPECT_TRUE(fb.contains("CREATE SEQUENCE T_ALVARA_PK"));
    EXPECT_TRUE(fb.contains("ALTER TABLE T_BAIRRO ADD FOREIGN KEY (ID_CIDADE) REFERENCES T_CIDADE (ID_CIDADE)"));
    EXPECT_TRUE(fb.contains("ALTER TABLE T_HISTORICO ADD FOREIGN KEY (PESSOA_ID) REFERENCES T_PESSOA (ID_PESSOA)"));
    EXPECT_TRUE(fb.contains("ALTER TABLE T_ALVARA_LINHA ADD FOREIGN KEY (ALVARA_ID) REFERENCES T_ALVARA (ID_ALVARA)"));
    // Tables first, then sequences, then foreign keys.
    EXPECT_LT(fb.indexOf(find(fb, "CREATE TABLE T_TIPOS")), fb.indexOf("CREATE SEQUENCE T_ALVARA_PK"));
    // A foreign key can only refer to a table that exists. Adding the keys last spares sorting the
    // tables and also works for two tables that refer to each other.
    EXPECT_LT(fb.indexOf("CREATE SEQUENCE T_ALVARA_PK"), fb.indexOf(find(fb, "ALTER TABLE")));
}

TEST(OrmMapping, CriteriaRendering)
{
    const auto explorer = OrmTestExplorer();
    const TEntityDescriptor &cidade = explorer->Descriptor<TTestCidade>();
    // Pairs a condition with the text it should render to and the values in the order of their
    // question marks.
    struct Case {
        TCondition Condition;
        const char *Sql;
        QVariantList Params;
    };
    // Two cases change form: comparing with a null becomes IS NULL, since = NULL is not true for
    // any row in SQL, and an empty In becomes 1 = 0, which matches nothing, because IN () is not
    // valid SQL. In the last case AND and OR each put parentheses around their operands, so the
    // nesting survives, and "SP" comes before 9 as in the text.
    const Case cases[] = {
        {TExpression::Eq("Uf", "SP"), "A.UF = ?", {"SP"}},
        {TExpression::Ne("FUf", "SP"), "A.UF <> ?", {"SP"}},
        {TExpression::Gt("IdCidade", 3), "A.ID_CIDADE > ?", {3}},
        {TExpression::Le("IdCidade", 3), "A.ID_CIDADE <= ?", {3}},
        {TExpression::Like("Descricao", "S%"), "A.DESCRICAO LIKE ?", {"S%"}},
        {TExpression::IsNull("Cep"), "A.CEP IS NULL", {}},
        {TExpression::Eq("Cep", QVariant()), "A.CEP IS NULL", {}},
        {TExpression::IsNotNull("Cep"), "A.CEP IS NOT NULL", {}},
        {TExpression::In("IdCidade", {1, 2}), "A.ID_CIDADE IN (?, ?)", {1, 2}},
        {TExpression::In("IdCidade", {}), "1 = 0", {}},
        {TExpression::IdEq(5), "A.ID_CIDADE = ?", {5}},
        {TExpression::Eq("Uf", "SP") || (!TExpression::IsNull("Cep") && TExpression::Lt("IdCidade", 9)),
         "(A.UF = ? OR (NOT (A.CEP IS NULL) AND A.ID_CIDADE < ?))",
         {"SP", 9}},
    };
    for (const Case &c : cases) {
        // A new list for each case, so that it holds just the values of that condition.
        QVariantList params;
        // Has to come before the check of params, because Render() is what fills the list.
        EXPECT_EQ(c.Condition.Render(cidade, params, TSqlDialect::Firebird), c.Sql);
        EXPECT_EQ(params, c.Params) << c.Sql;
    }
    // PostgreSQL would otherwise take a backslash in the pattern as an escape.
    QVariantList likeParams;
    EXPECT_EQ(TExpression::Like("Descricao", "S%").Render(cidade, likeParams, TSqlDialect::PostgreSQL),
              "A.DESCRICAO LIKE ? ESCAPE ''");
    // Values are never spliced into the text: a quote stays a parameter.
    QVariantList params;
    EXPECT_EQ(TExpression::Eq("Descricao", "x' OR '1'='1").Render(cidade, params, TSqlDialect::Firebird), "A.DESCRICAO = ?");
    // Eq() is not told a class, so the unknown name comes to light in Render(), which receives the
    // descriptor.
    EXPECT_EQ(ErrorOf([&] { TExpression::Eq("Nada", 1).Render(cidade, params, TSqlDialect::Firebird); }),
              "Membro \"Nada\" não mapeado na classe \"TTestCidade\".");
}
