/*
 * Tests how a filter turns the user's conditions into SQL with bound parameters and into a
 * readable caption. Items describe the fields that can be filtered, and AdicionarValor attaches an
 * operator and a value to one of them. FiltroSQL then gives the text and the parameters together,
 * and the last test runs the result against a real table.
 */
#include "GridTestSupport.h"
#include "UFiltroSQL.h"

#include <gtest/gtest.h>

using namespace Tarvik;

namespace {

// The tests address these items by position, from Nome at 0 to Tipo at 5, and FirstItemCriteria
// follows the same order. Insert new items at the end, or the indices and counts below stop
// matching.
TFiltroSQL Sample()
{
    TFiltroSQL filtro(bdFirebird);
    filtro.AdicionarItemLike(QStringLiteral("Nome"), QStringLiteral("NOME"));
    filtro.AdicionarItem(QStringLiteral("Bairro"), QStringLiteral("BAIRRO"));
    filtro.AdicionarItemData(QStringLiteral("Data de Cadastro"), QStringLiteral("DATA"));
    filtro.AdicionarItemInteiro(QStringLiteral("Código"), QStringLiteral("ID"));
    filtro.AdicionarItemCurrency(QStringLiteral("Valor"), QStringLiteral("VALOR"));
    filtro.AdicionarItemCombobox(QStringLiteral("Tipo"), QStringLiteral("TIPO"), {QStringLiteral("F"), QStringLiteral("J")},
                                 {QStringLiteral("F - Pessoa Física"), QStringLiteral("J - Pessoa Jurídica")});
    return filtro;
}

} // namespace

TEST(FiltroSQL, ItemsKeepTheirEditorSettings)
{
    TFiltroSQL filtro = Sample();
    filtro.AdicionarItemCombobox(QStringLiteral("Situação"), QStringLiteral("SITUACAO"), {QStringLiteral("A B"), QStringLiteral("C")},
                                 {QStringLiteral("Ativo"), QStringLiteral("Cancelado")});
    filtro.AdicionarItemCombobox(QStringLiteral("Lista"), QStringLiteral("LISTA"), QStringList{QStringLiteral("A B")},
                                 QStringList{QStringLiteral("Ativo")});
    const QList<TFiltroItem> &items = filtro.Items();
    ASSERT_EQ(items.size(), 8);
    EXPECT_TRUE(items[0].UpperCase);
    EXPECT_FALSE(items[1].UpperCase);
    EXPECT_EQ(items[3].DisplayFormat, ",0");
    EXPECT_EQ(items[4].DisplayFormat, ",0.00");
    EXPECT_EQ(items[4].DecimalPlaces, 2);
    // The permitted values are joined with "|" into one expression. In a list of several, a blank
    // becomes "\s", so "A B" and "C" give "A\sB|C"; a single value is kept as it stands, as
    // items[7] shows.
    EXPECT_EQ(items[5].Mascara, "F|J");
    EXPECT_EQ(items[5].Descricoes, (QStringList{"F - Pessoa Física", "J - Pessoa Jurídica"}));
    EXPECT_EQ(items[6].Mascara, "A\\sB|C");
    EXPECT_EQ(items[7].Mascara, "A B");
    filtro.LimparItens();
    EXPECT_TRUE(filtro.Items().isEmpty());
}

TEST(FiltroSQL, LikeValuesGetTheirPercentBeforeBinding)
{
    TFiltroSQL filtro = Sample();
    filtro.AdicionarValor(QStringLiteral("Nome"), QStringLiteral("ANA"), toContem);
    // An item is found by its field name as well as by its caption, so "BAIRRO" here and "Nome"
    // above both work.
    filtro.AdicionarValor(QStringLiteral("BAIRRO"), QStringLiteral("D'ÁVILA ''X"), toNaoContem);
    filtro.AdicionarValor(QStringLiteral("Data de Cadastro"), QStringLiteral("01/02/2024"), toIgual);
    filtro.AdicionarValor(QStringLiteral("Tipo"), QStringLiteral("J"), toIgual);
    const TSqlCondition sql = filtro.FiltroSQL();
    EXPECT_EQ(sql.Text, "(NOME LIKE :FS_1) AND (BAIRRO NOT LIKE :FS_2) AND (DATA = :FS_3) AND (TIPO = :FS_4)");
    ASSERT_EQ(sql.Params.size(), 4);
    EXPECT_EQ(sql.Params[0].second, QVariant("%ANA%"));
    EXPECT_EQ(sql.Params[1].second, QVariant("%D'ÁVILA ''X%")); // quotes untouched, the pattern kept
    // The text is read with the day first and bound as a date, so "01/02/2024" is 1 February and
    // not 2 January.
    EXPECT_EQ(sql.Params[2].second, QVariant(QDate(2024, 2, 1)));
    EXPECT_EQ(sql.Params[3].second, QVariant("J"));
    // The criteria keep the value as given; only the SQL wraps it.
    EXPECT_EQ(filtro.FirstItemCriteria()->Value, QVariant("ANA"));
    EXPECT_EQ(filtro.FiltroCaption(),
              "Nome Contém ANA e Bairro Não Contém D'ÁVILA ''X e Data de Cadastro = 01/02/2024 e Tipo = J");
}

TEST(FiltroSQL, SetsAddsAndFindsConditions)
{
    TFiltroSQL filtro = Sample();
    EXPECT_FALSE(filtro.ExisteCriterios());
    EXPECT_FALSE(filtro.FirstItemCriteria());
    EXPECT_EQ(messageOf<Exception>([&] { filtro.AdicionarValor(QStringLiteral("Nome do Pai"), QStringLiteral("X"), toIgual); }),
              "Item \"Nome do Pai\" não encontrado na lista de itens do FFiltro.");

    filtro.AdicionarValor(QStringLiteral("Valor"), 10.5, toMaior);
    // The dot is a thousands separator, so the text becomes the integer 1234 and not a fraction.
    // It is bound as a 64-bit integer, as the check further down shows.
    filtro.AdicionarValor(QStringLiteral("Código"), QStringLiteral("1.234"), toIgual);
    filtro.AdicionarValor(QStringLiteral("VALOR"), QStringLiteral("20,00"), toMaior); // same item and operator: replaced
    filtro.AdicionarValor(QStringLiteral("Valor"), 99, toMenor);                      // another operator: added
    EXPECT_TRUE(filtro.ExisteCriterios());
    const TSqlCondition sql = filtro.FiltroSQL(QStringLiteral("Q"));
    // Conditions appear in the order they were added, and a replaced one keeps its place: 20,00
    // takes over from 10.5 as the first parameter, ahead of ID. Parameter names are the given
    // prefix and a number counted from 1.
    EXPECT_EQ(sql.Text, "(VALOR > :Q1) AND (ID = :Q2) AND (VALOR < :Q3)");
    EXPECT_EQ(sql.Params[0].second, QVariant(20.0));
    EXPECT_EQ(sql.Params[1].second, QVariant::fromValue<qlonglong>(1234));
    // The first item in item order with a condition: Código comes before Valor.
    EXPECT_EQ(filtro.FirstItemCriteria()->FieldName, "ID");
    EXPECT_THROW(filtro.AdicionarValor(QStringLiteral("Código"), QStringLiteral("abc"), toIgual), EConvertError);

    // Clears the conditions but keeps the six items, so the filter can be used again; LimparItens
    // is the call that removes the items.
    filtro.LimparCriterios();
    EXPECT_FALSE(filtro.ExisteCriterios());
    EXPECT_TRUE(filtro.FiltroSQL().IsEmpty());
    EXPECT_EQ(filtro.Items().size(), 6);
}

class FiltroSQLDbTest : public GridDbTest {};

TEST_F(FiltroSQLDbTest, ConditionRunsOnTheDatabase)
{
    // MARIANA holds ANA in the middle and the second name starts with it, while JOÃO lacks it. A
    // search for "contains" must therefore find exactly two rows, and one for "starts with" would
    // find one.
    Insert(1, QStringLiteral("MARIANA"), 1);
    Insert(2, QStringLiteral("ANA D'ÁVILA"), 2);
    Insert(3, QStringLiteral("JOÃO"), 3);
    TFiltroSQL filtro;
    filtro.AdicionarItemLike(QStringLiteral("Nome"), QStringLiteral("NOME"));
    filtro.AdicionarValor(QStringLiteral("Nome"), QStringLiteral("ANA"), toContem);
    const TSqlCondition where = filtro.FiltroSQL();
    // The condition's text and its parameters have to travel together, since the text names
    // placeholders such as :FS_1 that need a value when the query opens.
    TListingSql sql{QStringLiteral("select * from tc_banco"), where.Text, QStringLiteral("ID"), where.Params};
    auto query = TFireDacQuery::New(Connection());
    sql.AssignTo(*query);
    query->Open();
    // All rows are fetched before counting, so that the count does not depend on how many the
    // first fetch brought in.
    query->getDataset().FetchAll();
    EXPECT_EQ(query->getDataset().RecordCount(), 2);
}
