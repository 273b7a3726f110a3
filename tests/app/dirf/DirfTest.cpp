/*
 * Builds DIRF declarations in memory and compares the text lines they render for the layout years
 * 2015 to 2025. A root holds the responsible person and the declarant, the declarant holds revenue
 * codes, and those hold beneficiaries with tables of amounts by month; getLinhaRegistro() walks
 * this tree and returns its lines in file order. One template builds the same declaration for any
 * year, so the tests show where the layouts differ: accents, punctuation, indicator fields and
 * months with zeros. The last tests cover the conversion of amounts to centavos and the writing of
 * the file, without form or database.
 */
#include "TestHelpers.h"
#include "Tarvik.Utils.Format.h"
#include "UDirf2015.h"
#include "UDirf2016.h"
#include "UDirf2017.h"
#include "UDirf2018.h"
#include "UDirf2019.h"
#include "UDirf2020.h"
#include "UDirf2021.h"
#include "UDirf2022.h"
#include "UDirf2023.h"
#include "UDirf2024.h"
#include "UDirf2025.h"
#include "TestPaths.h"
#include "Tarvik.Exceptions.h"
#include "UDirfExportacao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>
#include <utility>

namespace {

QString U(const char *text) { return QString::fromUtf8(text); }

// Turns the UTF-8 literals of a test into the list type that the records return.
QStringList Lines(std::initializer_list<const char *> lines)
{
    QStringList result;
    for (const char *line : lines)
        result << U(line);
    return result;
}

// A root with a responsible person, a declarant, one revenue code and the given beneficiary.
template <int Ano>
QStringList RenderPf(std::unique_ptr<TDirfBeneficiarioPf<Ano>> beneficiario)
{
    // Renders from the revenue code down, without root or declarant. The IDREC line is therefore
    // at index 0, the beneficiary at 1, and the month lines follow.
    auto codigo = std::make_unique<TDirfCodigoReceita<Ano>>(QStringLiteral("0588"));
    codigo->BeneficiariosPf().push_back(std::move(beneficiario));
    return codigo->getLinhaRegistro();
}

// The declaration that every layout year renders into its golden file.
template <int Ano>
std::unique_ptr<TDirfPj<Ano>> GoldenTree()
{
    // Holds an individual and a company, with accents, a final dot, zeros between amounts and a
    // table of nothing but zeros, since these are the points where the years differ. A change here
    // requires new golden files for the eleven years.
    auto root = std::make_unique<TDirfPj<Ano>>();
    root->SetResponsavel(std::make_unique<TDirfResponsavel<Ano>>(
        QStringLiteral("12345678909"), U("JOSÉ DA SILVA"), QStringLiteral("11"), QStringLiteral("912345678")));
    root->SetDeclarantePj(std::make_unique<TDirfDeclarantePj<Ano>>(
        QStringLiteral("12345678000195"), U("FUNDAÇÃO MUNICIPAL DE SAÚDE"), QStringLiteral("12345678909")));

    auto pf = std::make_unique<TDirfBeneficiarioPf<Ano>>(QStringLiteral("11144477735"), U("MARIA DA CONCEIÇÃO"));
    // Pairs of month and centavos: 1.50 in January, zero in February, 9.99 in March.
    pf->RTRT() = {{1, 150}, {2, 0}, {3, 999}};
    pf->RTPO() = {{1, 17}, {2, 0}, {3, 110}};
    // All zeros on purpose: the 2015 layout writes this line and the 2025 layout leaves it out.
    pf->RTIRF() = {{1, 0}, {2, 0}, {3, 0}};
    auto codigoPf = std::make_unique<TDirfCodigoReceita<Ano>>(QStringLiteral("0588"));
    codigoPf->BeneficiariosPf().push_back(std::move(pf));

    auto pj = std::make_unique<TDirfBeneficiarioPj<Ano>>();
    pj->SetCnpj(QStringLiteral("11222333000181"));
    pj->SetNomeEmpresarial(U("OFICINA SÃO JORGE LTDA."));
    // Starts in March and jumps to October, so the empty positions between them are tested. RTPO
    // stays empty and gives no line.
    pj->RTRT() = {{3, 100000}, {10, 250055}};
    pj->RTIRF() = {{3, 1500}, {10, 3751}};
    auto codigoPj = std::make_unique<TDirfCodigoReceita<Ano>>(QStringLiteral("1708"));
    codigoPj->BeneficiariosPj().push_back(std::move(pj));

    // The codes are rendered in the order in which they are added; the pointers are moved and must
    // not be used afterwards.
    root->DeclarantePj()->Receitas().push_back(std::move(codigoPf));
    root->DeclarantePj()->Receitas().push_back(std::move(codigoPj));
    return root;
}

// Runs f<Ano>() for every layout year.
template <typename F, int... Anos>
void ForEachYear(F &&f, std::integer_sequence<int, Anos...>)
{
    (f.template operator()<Anos>(), ...);
}
// Supplies the list of years to the overload above. The callable needs a template parameter for
// the year, as in [&]<int Ano>(), and is called for one year after another in ascending order.
template <typename F>
void ForEachYear(F &&f)
{
    // A new layout year goes in here, and with it a row in the table of empty declarations, a
    // golden file and the count of 11 compared files.
    ForEachYear(std::forward<F>(f), std::integer_sequence<int, 2015, 2016, 2017, 2018, 2019, 2020,
                                                        2021, 2022, 2023, 2024, 2025>{});
}

// A year's records take children of that year only.
static_assert(std::is_invocable_v<decltype(&TDirfPj2025::SetResponsavel), TDirfPj2025 &,
                                  std::unique_ptr<TDirfResponsavel2025>>);
// The year is part of the type, so mixing records of two years fails at compile time instead of
// producing a file with lines of both layouts.
static_assert(!std::is_invocable_v<decltype(&TDirfPj2025::SetResponsavel), TDirfPj2025 &,
                                   std::unique_ptr<TDirfResponsavel2024>>);
// The list of revenue codes gets the same protection through its element type.
static_assert(!std::is_convertible_v<std::unique_ptr<TDirfCodigoReceita2018>,
                                     TDirfDeclarantePj2019::TReceitas::value_type>);

} // namespace

TEST(Dirf, EmptyDeclarationOfEveryYear)
{
    // The header carries the layout year, the declared year, which is one less, and a code that
    // changes with the layout. A root without children still gives the header and the closing
    // line.
    const std::pair<int, const char *> expected[] = {
        {2015, "Dirf|2015|2014|N||M1LB5V2|"}, {2016, "Dirf|2016|2015|N||L35QJS2|"},
        {2017, "Dirf|2017|2016|N||P49VS72|"}, {2018, "Dirf|2018|2017|N||Q84FV63|"},
        {2019, "Dirf|2019|2018|N||T17BS45|"}, {2020, "Dirf|2020|2019|N||AT65HD8|"},
        {2021, "Dirf|2021|2020|N||VR4QLM8|"}, {2022, "Dirf|2022|2021|N||XJFSFHB|"},
        {2023, "Dirf|2023|2022|N||ARNZRXP|"}, {2024, "Dirf|2024|2023|N||B3VH8RQ|"},
        {2025, "Dirf|2025|2024|N||R6GP3ZA|"},
    };
    std::map<int, QStringList> rendered;
    ForEachYear([&]<int Ano>() { rendered[Ano] = TDirfPj<Ano>().getLinhaRegistro(); });
    // Fails when a year is rendered but has no row in the table, which the loop over the table
    // alone would not notice.
    ASSERT_EQ(rendered.size(), std::size(expected));
    for (const auto &[ano, first] : expected)
        EXPECT_EQ(rendered[ano], QStringList({QString::fromLatin1(first), QStringLiteral("FIMDirf|")})) << ano;
}

TEST(Dirf, GoldenTreeAs2025)
{
    const auto root = GoldenTree<2025>();
    // The declarant and the beneficiaries lose their accents, while the responsible person's name
    // keeps them. "LTDA." loses its dot. The zero in February stays because January and March have
    // amounts, but the individual's RTIRF, with zeros alone, has no line.
    const QStringList expected = Lines({
        "Dirf|2025|2024|N||R6GP3ZA|",
        "RESPO|12345678909|JOSÉ DA SILVA|11|912345678||||",
        "DECPJ|12345678000195|FUNDACAO MUNICIPAL DE SAUDE|2|12345678909|N|N|N|N|N|N|N|N||",
        "IDREC|0588|",
        "BPFDEC|11144477735|MARIA DA CONCEICAO||N|N|",
        "RTRT|150|0|999|||||||||||",
        "RTPO|17|0|110|||||||||||",
        "IDREC|1708|",
        "BPJDEC|11222333000181|OFICINA SAO JORGE LTDA|",
        "RTRT|||100000|||||||250055||||",
        "RTIRF|||1500|||||||3751||||",
        "FIMDirf|",
    });
    EXPECT_EQ(root->getLinhaRegistro(), expected);
    // Rendering changes nothing: a second call gives the same lines.
    EXPECT_EQ(root->getLinhaRegistro(), expected);
}

TEST(Dirf, GoldenTreeAs2015)
{
    const QStringList lines = GoldenTree<2015>()->getLinhaRegistro();
    // Against 2025: names keep accents and the final dot, the declarant has seven indicators
    // instead of eight, the individual has no "N|N" at the end, and the RTIRF line of zeros is
    // written.
    EXPECT_EQ(lines, Lines({
        "Dirf|2015|2014|N||M1LB5V2|",
        "RESPO|12345678909|JOSÉ DA SILVA|11|912345678||||",
        "DECPJ|12345678000195|FUNDAÇÃO MUNICIPAL DE SAÚDE|2|12345678909|N|N|N|N|N|N|N||",
        "IDREC|0588|",
        "BPFDEC|11144477735|MARIA DA CONCEIÇÃO||",
        "RTRT|150|0|999|||||||||||",
        "RTPO|17|0|110|||||||||||",
        "RTIRF|0|0|0|||||||||||",
        "IDREC|1708|",
        "BPJDEC|11222333000181|OFICINA SÃO JORGE LTDA.|",
        "RTRT|||100000|||||||250055||||",
        "RTIRF|||1500|||||||3751||||",
        "FIMDirf|",
    }));
}

// Compares the full text of every year, so a slip in a year without a test of its own shows up
// here.
TEST(Dirf, GoldenFilesOfEveryYear)
{
    int compared = 0;
    ForEachYear([&]<int Ano>() {
        QFile file(TestPath("source") + QStringLiteral("/data/dirf%1.txt").arg(Ano));
        // Inside the lambda a failed ASSERT leaves that year only. The remaining years are still
        // compared, and the final count falls below 11.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        // The golden files are UTF-8 with a plain '\n'. They fix the rendered lines, not the
        // encoding or line breaks of the exported file.
        const QByteArray rendered = (GoldenTree<Ano>()->getLinhaRegistro().join(u'\n') + u'\n').toUtf8();
        EXPECT_EQ(rendered, file.readAll()) << Ano;
        ++compared;
    });
    EXPECT_EQ(compared, 11);
}

TEST(Dirf, DeclarantIndicatorsAndIndividualTailByYear)
{
    // Fields after the declarant's CPF and after the individual's name.
    std::map<int, std::pair<QString, QString>> rendered;
    ForEachYear([&]<int Ano>() {
        // The short arguments stand for CNPJ, name and CPF. In the result the first 2 after the
        // name is a fixed field and the second one is the CPF.
        const QString decpj = TDirfDeclarantePj<Ano>("1", "D", "2").getLinhaRegistro().constFirst();
        const QString bpfdec = RenderPf<Ano>(std::make_unique<TDirfBeneficiarioPf<Ano>>("3", "B")).at(1);
        rendered[Ano] = {decpj, bpfdec};
    });
    // The number of N indicators is 7 in 2015, 8 in 2016, 7 again in 2017 and 8 from 2018 in the
    // years listed, so it cannot be derived by a simple "from year X" rule. The two N after the
    // individual's name first appear in 2018.
    const std::tuple<int, const char *, const char *> expected[] = {
        {2015, "DECPJ|1|D|2|2|N|N|N|N|N|N|N||", "BPFDEC|3|B||"},
        {2016, "DECPJ|1|D|2|2|N|N|N|N|N|N|N|N||", "BPFDEC|3|B||"},
        {2017, "DECPJ|1|D|2|2|N|N|N|N|N|N|N||", "BPFDEC|3|B||"},
        {2018, "DECPJ|1|D|2|2|N|N|N|N|N|N|N|N||", "BPFDEC|3|B||N|N|"},
        {2019, "DECPJ|1|D|2|2|N|N|N|N|N|N|N|N||", "BPFDEC|3|B||N|N|"},
        {2022, "DECPJ|1|D|2|2|N|N|N|N|N|N|N|N||", "BPFDEC|3|B||N|N|"},
    };
    for (const auto &[ano, decpj, bpfdec] : expected) {
        EXPECT_EQ(rendered[ano].first, QString::fromLatin1(decpj)) << ano;
        EXPECT_EQ(rendered[ano].second, QString::fromLatin1(bpfdec)) << ano;
    }
}

// Shows when a table of months earns a line at all, which depends on the year and on the sign of
// its amounts.
TEST(Dirf, MonthLinesByYear)
{
    // Income in two months, INSS and IR of 0 in the same months.
    auto make = []<int Ano>() {
        auto pf = std::make_unique<TDirfBeneficiarioPf<Ano>>(QStringLiteral("1"), QStringLiteral("A"));
        pf->RTRT() = {{4, 5000}, {5, 7000}};
        pf->RTPO() = {{4, 0}, {5, 0}};
        pf->RTIRF() = {{4, 0}, {5, 0}};
        return RenderPf<Ano>(std::move(pf));
    };
    // In 2015 the tables of zeros are written, with the zeros in April and May and the other
    // positions empty.
    EXPECT_EQ(make.operator()<2015>(), Lines({"IDREC|0588|", "BPFDEC|1|A||", "RTRT||||5000|7000|||||||||",
                                              "RTPO||||0|0|||||||||", "RTIRF||||0|0|||||||||"}));
    // In 2017 the same tables bring no line, and only the income remains.
    EXPECT_EQ(make.operator()<2017>(), Lines({"IDREC|0588|", "BPFDEC|1|A||", "RTRT||||5000|7000|||||||||"}));

    // Empty tables give no month line in any year; negative-only ones only where any entry counts.
    auto onlyNegative = []<int Ano>() {
        auto pj = std::make_unique<TDirfBeneficiarioPj<Ano>>(QStringLiteral("9"), QStringLiteral("X"));
        pj->RTIRF() = {{1, -5}};
        auto codigo = std::make_unique<TDirfCodigoReceita<Ano>>(QStringLiteral("1708"));
        codigo->BeneficiariosPj().push_back(std::move(pj));
        return codigo->getLinhaRegistro();
    };
    // The older rule asks just for an entry, so -5 is enough for a line.
    EXPECT_EQ(onlyNegative.operator()<2016>(), Lines({"IDREC|1708|", "BPJDEC|9|X|", "RTIRF|-5|||||||||||||"}));
    // Here an amount above zero is needed; a table with nothing but negatives is treated like one
    // of zeros.
    EXPECT_EQ(onlyNegative.operator()<2021>(), Lines({"IDREC|1708|", "BPJDEC|9|X|"}));
}

TEST(Dirf, MonthPositionsAndAmounts)
{
    auto pf = std::make_unique<TDirfBeneficiarioPf2021>(QStringLiteral("1"), QStringLiteral("A"));
    // Positions outside 1..13 are never written, though a positive one still brings its line.
    pf->RTRT() = {{0, 1}, {13, 42}, {14, 7}};
    // The amount is positive, so the line appears, but position -1 does not exist and its 13
    // fields stay empty.
    pf->RTPO() = {{-1, 9}};
    // 14 digits are cut to the first 13; a negative amount keeps its minus until 2022.
    pf->RTIRF() = {{1, 10000000000000}, {2, -12345}, {12, 1}};
    // 42 lands in the last of the 13 fields, while the entries for 0 and 14 vanish. The 14 digits
    // of 10000000000000 come out as 13, one zero fewer.
    EXPECT_EQ(RenderPf<2021>(std::move(pf)),
              Lines({"IDREC|0588|", "BPFDEC|1|A||N|N|", "RTRT|||||||||||||42|", "RTPO||||||||||||||",
                     "RTIRF|1000000000000|-12345||||||||||1||"}));

    auto pf2022 = std::make_unique<TDirfBeneficiarioPf2022>(QStringLiteral("1"), QStringLiteral("A"));
    pf2022->RTIRF() = {{2, -12345}, {3, 1}};
    // From 2022 the hyphen is removed from values, and the minus goes with it: -12345 is written
    // as 12345. The line exists because March has a positive amount.
    EXPECT_EQ(RenderPf<2022>(std::move(pf2022)).last(), QStringLiteral("RTIRF||12345|1|||||||||||"));
}

// Feeds the same punctuated and overlong values to three years and compares the results, which
// shows both the limits and the order of cutting and cleaning.
TEST(Dirf, CutsAccentsAndPunctuation)
{
    // The Z stands just past the limit, so it would turn up in the line if the cut were missing or
    // one character too late. Individuals have 60 characters, companies 150.
    const QString longPf = QString(60, u'A') + u'Z';
    const QString longPj = QString(150, u'B') + u'Z';
    // The names of the responsible person and the declarant have no such limit here: 200 letters
    // and what follows them must all come through.
    const QString longResp = QString(200, u'R');
    const QString longDecl = QString(200, u'D');

    auto build = [&]<int Ano>() {
        TDirfPj<Ano> root;
        root.SetResponsavel(std::make_unique<TDirfResponsavel<Ano>>(
            QStringLiteral("123.456.789-09"), longResp + U(" ÇÃO"), QStringLiteral("(11)"), QStringLiteral("9123-4567")));
        root.SetDeclarantePj(std::make_unique<TDirfDeclarantePj<Ano>>(
            QStringLiteral("12.345.678/0001-95"), longDecl + U(" Nª Sº S/A"), QStringLiteral("123.456.789-09")));
        auto codigo = std::make_unique<TDirfCodigoReceita<Ano>>(QStringLiteral("05-88"));
        codigo->BeneficiariosPf().push_back(
            std::make_unique<TDirfBeneficiarioPf<Ano>>(QStringLiteral("111.444.777-35"), longPf));
        codigo->BeneficiariosPj().push_back(
            std::make_unique<TDirfBeneficiarioPj<Ano>>(QStringLiteral("11.222.333/0001-81"), longPj));
        // Short enough not to be cut, so any change in this name comes from the rules on accents
        // and punctuation.
        codigo->BeneficiariosPj().push_back(
            std::make_unique<TDirfBeneficiarioPj<Ano>>(QStringLiteral("1"), U("AÇO-ÉLITE ME.")));
        root.DeclarantePj()->Receitas().push_back(std::move(codigo));
        return root.getLinhaRegistro();
    };

    const QStringList as2021 = build.operator()<2021>();
    EXPECT_EQ(as2021.at(1), QStringLiteral("RESPO|123.456.789-09|") + longResp + U(" ÇÃO|(11)|9123-4567||||"));
    // The ordinal signs become plain letters along with the accents: "Nª Sº" turns into "Na So".
    EXPECT_EQ(as2021.at(2), QStringLiteral("DECPJ|12.345.678/0001-95|") + longDecl +
                                U(" Na So S/A|2|123.456.789-09|N|N|N|N|N|N|N|N||"));
    EXPECT_EQ(as2021.at(3), QStringLiteral("IDREC|05-88|"));
    // The CPF is cut to 11 characters with its dots counted, so "111.444.777-35" ends after 777.
    // Bare digits, such as 11144477735, fit whole. The CNPJ on the next line is cut to 14 in the
    // same way.
    EXPECT_EQ(as2021.at(4), QStringLiteral("BPFDEC|111.444.777|") + QString(60, u'A') + QStringLiteral("||N|N|"));
    EXPECT_EQ(as2021.at(5), QStringLiteral("BPJDEC|11.222.333/000|") + QString(150, u'B') + u'|');
    EXPECT_EQ(as2021.at(6), QStringLiteral("BPJDEC|1|ACO-ELITE ME.|"));

    // 2022 differs only by the declaration line and the removed ".", "/" and "-".
    const QStringList as2022 = build.operator()<2022>();
    // Stops before the loop below uses the same index in both lists.
    ASSERT_EQ(as2022.size(), as2021.size());
    EXPECT_EQ(as2022.constFirst(), QStringLiteral("Dirf|2022|2021|N||XJFSFHB|"));
    // Starts at 1 because the header has its own year and code.
    for (qsizetype i = 1; i < as2021.size(); ++i) {
        QString stripped = as2021.at(i);
        // Removing the signs from the lines already cut for 2021 gives the 2022 lines, so in 2022
        // too the cut comes first and the removal after it.
        EXPECT_EQ(as2022.at(i), stripped.remove(u'.').remove(u'/').remove(u'-')) << i;
    }
    EXPECT_EQ(as2022.at(4), QStringLiteral("BPFDEC|111444777|") + QString(60, u'A') + QStringLiteral("||N|N|"));

    // Before 2017 the names keep their accents, still cut.
    const QStringList as2016 = build.operator()<2016>();
    EXPECT_EQ(as2016.at(6), U("BPJDEC|1|AÇO-ÉLITE ME.|"));
    EXPECT_EQ(as2016.at(4), QStringLiteral("BPFDEC|111.444.777|") + QString(60, u'A') + QStringLiteral("||"));
}

// A "|" inside a value would open an extra field, and a line break an extra record, which would
// shift what follows it.
TEST(Dirf, SeparatorsInsideValuesBecomeBlanks)
{
    TDirfPj2025 root;
    // Each character is replaced on its own, so "\r\n" leaves two blanks between ANA and LUZ.
    root.SetResponsavel(std::make_unique<TDirfResponsavel2025>("1|2", "ANA\r\nLUZ", "1\n", "|"));
    root.SetDeclarantePj(std::make_unique<TDirfDeclarantePj2025>("C|", "NOME|X", "\r"));
    auto codigo = std::make_unique<TDirfCodigoReceita2025>("0|588");
    codigo->BeneficiariosPf().push_back(std::make_unique<TDirfBeneficiarioPf2025>("111|", "ANA|MARIA"));
    // The blank is counted before the cut: 59 letters, "|", "X" keep the 59 letters and a blank.
    codigo->BeneficiariosPf().push_back(
        std::make_unique<TDirfBeneficiarioPf2025>("2", QString(59, u'A') + QStringLiteral("|X")));
    codigo->BeneficiariosPj().push_back(std::make_unique<TDirfBeneficiarioPj2025>("\n3", "S\rA"));
    root.DeclarantePj()->Receitas().push_back(std::move(codigo));

    QStringList expected = Lines({"Dirf|2025|2024|N||R6GP3ZA|", "RESPO|1 2|ANA  LUZ|1 | ||||",
                                  "DECPJ|C |NOME X|2| |N|N|N|N|N|N|N|N||", "IDREC|0 588|",
                                  "BPFDEC|111 |ANA MARIA||N|N|", "BPJDEC| 3|S A|", "FIMDirf|"});
    // Inserted apart because the 59 letters are built at run time. Index 5 is the place after the
    // first individual and before the company.
    expected.insert(5, QStringLiteral("BPFDEC|2|") + QString(59, u'A') + QStringLiteral(" ||N|N|"));
    EXPECT_EQ(root.getLinhaRegistro(), expected);
}

TEST(Dirf, EmptyBranches)
{
    TDirfPj2019 root;
    root.SetDeclarantePj(std::make_unique<TDirfDeclarantePj2019>("1", "D", "2"));
    // Without a responsible person the RESPO line is missing, and a declarant without revenue
    // codes is still written.
    EXPECT_EQ(root.getLinhaRegistro(),
              Lines({"Dirf|2019|2018|N||T17BS45|", "DECPJ|1|D|2|2|N|N|N|N|N|N|N|N||", "FIMDirf|"}));

    // DeclarantePj() is used directly here, so a declarant must have been set before.
    root.DeclarantePj()->Receitas().push_back(std::make_unique<TDirfCodigoReceita2019>("0588"));
    auto pj = std::make_unique<TDirfBeneficiarioPj2019>("9", "X");
    pj->RTRT() = {{1, 0}, {2, 0}}; // only zeros: no month line
    root.DeclarantePj()->Receitas().back()->BeneficiariosPj().push_back(std::move(pj));
    root.SetResponsavel(std::make_unique<TDirfResponsavel2019>("", "", "", ""));
    // The responsible person was set last and still comes before the declarant, since the layout
    // fixes the position. A record with empty fields keeps its line; only an absent record has
    // none.
    EXPECT_EQ(root.getLinhaRegistro(),
              Lines({"Dirf|2019|2018|N||T17BS45|", "RESPO||||||||", "DECPJ|1|D|2|2|N|N|N|N|N|N|N|N||",
                     "IDREC|0588|", "BPJDEC|9|X|", "FIMDirf|"}));

    // Taking the responsible record away again leaves it out.
    root.SetResponsavel(nullptr);
    // One line fewer than the six above.
    EXPECT_EQ(root.getLinhaRegistro().size(), 5);
}

TEST(Dirf, AmountsInCentavos)
{
    // Halves are rounded away from zero: 0.005 gives 1 and -0.005 gives -1. 2.675 has no exact
    // binary form and lies slightly below the half, yet must give 268, so plain truncation or
    // naive rounding of the stored value would not do.
    const std::pair<double, int64_t> fromDouble[] = {
        {1.5, 150},   {0.0, 0},     {0.004, 0},      {0.005, 1},          {-0.005, -1},
        {2.675, 268}, {1.15, 115},  {9.99, 999},     {2500.55, 250055},   {-12.344, -1234},
        {99999999999.99, 9999999999999}, {100000000000.0, 10000000000000},
    };
    for (const auto &[reais, centavos] : fromDouble)
        EXPECT_EQ(TDirfValor::EmCentavos(reais), centavos) << reais;

    // Text uses the point as decimal mark and may have blanks around it. Further decimals are
    // rounded, so "0.125" gives 13.
    const std::pair<const char *, int64_t> fromText[] = {
        {"1234.56", 123456}, {" -0.10 ", -10}, {"0", 0}, {"7", 700}, {"0.125", 13}, {"3.000", 300},
    };
    for (const auto &[reais, centavos] : fromText)
        EXPECT_EQ(TDirfValor::EmCentavos(QString::fromLatin1(reais)), centavos) << reais;

    // A decimal comma or a trailing letter is refused as a whole; the part that could be read is
    // not used.
    for (const char *bad : {"", "abc", "1,50", "1.5x"})
        EXPECT_THROW(TDirfValor::EmCentavos(QString::fromLatin1(bad)), Tarvik::EConvertError) << bad;
    // NaN and infinity have no amount, and 1e20 reais would be 1e22 centavos, beyond the int64_t
    // limit of about 9.2e18.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e20})
        EXPECT_THROW(TDirfValor::EmCentavos(bad), Tarvik::EConvertError) << bad;

    // The text has at most 13 characters and a minus takes one of them: -1234567890123 keeps
    // twelve digits and becomes -123456789012.
    const std::pair<int64_t, const char *> written[] = {
        {0, "0"}, {150, "150"}, {-7, "-7"}, {9999999999999, "9999999999999"},
        {10000000000000, "1000000000000"}, {-1234567890123, "-123456789012"},
    };
    for (const auto &[centavos, text] : written)
        EXPECT_EQ(TDirfValor::Texto(centavos), QString::fromLatin1(text)) << centavos;
}

// A file that cannot be written says why in Portuguese, naming the folder, never the platform's
// English text; a folder that exists takes the file.
TEST(Dirf, AFileThatCannotBeWrittenSaysWhyInPortuguese)
{
    QTemporaryDir pasta;
    // Lies inside an existing temporary folder, so the missing folder is the one cause of the
    // failure.
    const QString faltando = QDir(pasta.path()).filePath(QStringLiteral("nao-existe"));
    const QString caminho = faltando + QStringLiteral("/DIRF.txt");
    try {
        TDirfExportacao::GravarArquivo(caminho, {QStringLiteral("DIRF|")});
        // Without this the test would pass if no exception came at all.
        ADD_FAILURE() << "gravou";
    } catch (const Tarvik::Exception &e) {
        // The whole message is compared, with the path of the file first and the folder second.
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Não foi possível gravar o arquivo \"%1\": a pasta \"%2\" não existe.").arg(caminho, faltando));
    }
    const QString certo = QDir(pasta.path()).filePath(QStringLiteral("DIRF.txt"));
    // The same call with an existing folder, which shows that the refusal came from the folder and
    // not from the content.
    TDirfExportacao::GravarArquivo(certo, {QStringLiteral("DIRF|")});
    EXPECT_TRUE(QFile::exists(certo));
}
