// The IPTU formula engine over stored data: the eight kinds, their lookups, the calculation
// context, the calculation memory and the formula texts stored years hold.

#include "PropertyDatabase.h"

#include "UFormulaIPTU.h"
#include "UFuncoesCalculoIPTU.h"
#include "uCollectionRegistrar.h"
#include "uPropertyRegistrar.h"

#include "Tarvik.Core.Container.h"

using namespace Tarvik;

namespace {

// Doubles as the effective date of the factor, subtype and rate rows the helpers insert, so a
// lookup for another year, such as 2026, does not match them.
const QDate AnoFormula(2025, 1, 1);

// Splits the input in two: factor values, rate bands and the UFM live in the database, while the
// year's parameters exist as an object in memory that a test can change between two calculations.
// Formulas are made through Formula or Padrao, with a shared context when results are to be reused
// and without one when stored data must be read afresh.
class FormulaIPTU : public PropertyDatabase {
protected:
    static void SetUpTestSuite()
    {
        PropertyDatabase::SetUpTestSuite();
        RegisterPropertyClasses();
        RegisterCollectionClasses();
        RegisterDataAccessClasses();
    }

    void SetUp() override
    {
        PropertyDatabase::SetUp();
        Parametros = std::make_shared<TParametroIptu>();
        Parametros->DataExercicio = AnoFormula;
        Parametros->DataVencimentoCotaUnica = QDate(2025, 3, 10);
        Parametros->ExercicioEncerrado = QStringLiteral("N");
        Parametros->ValorM2Terreno = 50;
        Parametros->ValorTcc = 15;
        Parametros->ValorTip = 12;
        Parametros->ValorTlp = 9;
        Parametros->TipoAliquotaIptu = QStringLiteral("V");
        // FormulaDe returns a reference to the matching field, so this assignment fills the eight
        // formula fields of the parameters.
        for (const char *tipo : {"VVT", "VVE", "VVI", "IPTU", "TCL", "TCC", "TIP", "TLP"})
            FormulaDe(*Parametros, QString::fromLatin1(tipo)) =
                TFuncoesCalculoIPTU::getFormulaPadrao(QString::fromLatin1(tipo));

        Executar(QStringLiteral("insert into tb_fator_localizacao (id_fator_localizacao, descricao) values (1, 'CENTRO')"));
        Executar(QStringLiteral("insert into tb_fator_localizacao_valores (id, valor_fator, id_fator_localizacao, data) "
                                "values (gen_id(tb_fator_localizacao_valores_pk, 1), 1.2, 1, :data)"),
                 {{QStringLiteral("data"), AnoFormula}});
        // Factor, item code and value. The seven values 23, 17, 8, 8, 3, 28 and 12 add up to the
        // 99 that DefaultFormulasOverStoredData divides by 100 for the category. The 1000, 500 and
        // 700 of FE_TIP, FE_POS and FE_FAC are large enough to show at once if they slipped into
        // that sum. FT_TOP item 3 gets no row, which the run-time error test relies on.
        const std::tuple<const char *, int, double> valores[] = {
            {"FT_TOP", 1, 1.0},  {"FT_TOP", 2, 0.9},  {"FT_SIT", 1, 1.1},  {"FT_PED", 4, 1.0}, {"FT_UTI", 2, 0.1},
            {"FE_CAR", 1, 26.96}, {"FE_REV", 2, 23}, {"FE_PIS", 3, 17},    {"FE_FOR", 4, 8},   {"FE_COB", 3, 8},
            {"FE_SAN", 3, 3},    {"FE_EST", 1, 28},   {"FE_ELE", 3, 12},   {"FE_CON", 2, 0.8}, {"FE_TIP", 1, 1000},
            {"FE_POS", 2, 500},  {"FE_FAC", 1, 700}};
        for (const auto &[fator, item, valor] : valores)
            ValorItem(QString::fromLatin1(fator), item, valor);
        // Position 2 with façade 1 is combination 3.
        SubtipoValor(3, 0.95);
        // A neighbour of combination 3 with a different value, so that picking the wrong façade
        // changes the result from 0.95 to 0.5.
        SubtipoValor(4, 0.5);
        // Dated a month before the fiscal year begins: the tests expect 3.5 for 2025 from this
        // earlier row, and 0 for 2020, which lies before it.
        Executar(QStringLiteral("insert into tb_ufir (id_ufir, data, valor) values (gen_id(tb_ufir_pk, 1), :data, 3.5)"),
                 {{QStringLiteral("data"), QDateTime(QDate(2024, 12, 1), QTime(0, 0))}});
    }

    // The hash stores pointers to fields of p, so the returned reference outlives the local hash
    // and lives as long as p. The kind may be in either case but must be one of the eight, since
    // value() gives a null pointer for an unknown key and the result is dereferenced.
    static QString &FormulaDe(TParametroIptu &p, const QString &tipo)
    {
        const QHash<QString, QString *> campos{
            {"VVT", &p.FormulaVvt},   {"VVE", &p.FormulaVve}, {"VVI", &p.FormulaVvi}, {"IPTU", &p.FormulaIptu},
            {"TCL", &p.FormulaTcl},   {"TCC", &p.FormulaTcc}, {"TIP", &p.FormulaTip}, {"TLP", &p.FormulaTlp}};
        return *campos.value(tipo.toUpper());
    }

    // The tests speak in item codes, which repeat from factor to factor, while properties and
    // value rows refer to id_item; this turns one into the other.
    static int32_t IdItem(const QString &fator, int cod)
    {
        return Valor(QStringLiteral("select id_item from ti_fator_itens where fator = :fator and cod_item = :cod"),
                     {{QStringLiteral("fator"), fator}, {QStringLiteral("cod"), cod}})
            .toInt();
    }
    // Adds a row and never replaces one. A null QVariant stores an item that has a row but no
    // value, which is a different case from an item without a row.
    static void ValorItem(const QString &fator, int cod, const QVariant &valor, const QDate &ano = AnoFormula)
    {
        Executar(QStringLiteral("insert into tb_fator_valores (id, valor_fator, id_item, data) "
                                "values (gen_id(tb_fator_valores_pk, 1), :valor, :item, :data)"),
                 {{QStringLiteral("valor"), valor}, {QStringLiteral("item"), IdItem(fator, cod)}, {QStringLiteral("data"), ano}});
    }
    // Calling it twice for one combination leaves two rows for the same year, which the subtype
    // test uses to set a null row beside a valued one.
    static void SubtipoValor(int combinacao, const QVariant &valor)
    {
        Executar(QStringLiteral("insert into tb_subtipos_valores (id, cod_combinacao, valor, fator, data) "
                                "values (gen_id(tb_subtipos_valores_pk, 1), :cod, :valor, 'POS_FAC', :data)"),
                 {{QStringLiteral("cod"), combinacao}, {QStringLiteral("valor"), valor}, {QStringLiteral("data"), AnoFormula}});
    }
    // The value range includes both bounds. Bands for the modes U and V carry -1 as the item,
    // while those for mode F carry the id of the factor item they apply to.
    static void FaixaAliquota(int32_t item, double aliquota, double minimo, double maximo)
    {
        Executar(QStringLiteral("insert into tb_iptu_regra_aliquota (id, id_item, aliquota, valor_venal_minimo, "
                                "valor_venal_maximo, data) values (gen_id(tb_iptu_regra_aliquota_pk, 1), :item, "
                                ":aliquota, :minimo, :maximo, :data)"),
                 {{QStringLiteral("item"), item}, {QStringLiteral("aliquota"), aliquota},
                  {QStringLiteral("minimo"), minimo}, {QStringLiteral("maximo"), maximo}, {QStringLiteral("data"), AnoFormula}});
    }

    // A built property with every factor of the default formulas.
    std::shared_ptr<TImovel> ImovelCompleto(int lote = 1)
    {
        auto imovel = Imovel(1, 1, 1, lote, 0);
        // Unit area over total built area gives an ideal fraction of 120 / 240 = 0.5, so a formula
        // that ignores the fraction ends up with twice the expected value.
        imovel->AreaUnidade = 120;
        imovel->AreaTotalEdificacao = 240;
        imovel->TestadaImovel = 12.5;
        // The three frontages differ from one another and from the 12.5 of TestadaImovel, so a fee
        // that reads the wrong one gives a different amount: TCC expects 10, TIP 11 and TLP 12.
        imovel->SuCalcamentoTestada = 10;
        imovel->SuIluminacaoTestada = 11;
        imovel->SuLimpezaTestada = 12;
        imovel->FatorTopografia = IdItem("FT_TOP", 2);
        imovel->FatorSituacaoTerreno = IdItem("FT_SIT", 1);
        imovel->FatorPedologia = IdItem("FT_PED", 4);
        imovel->FatorUtilizacao = IdItem("FT_UTI", 2);
        imovel->FatorCaracterizacao = IdItem("FE_CAR", 1);
        imovel->FatorRevestimentoExterno = IdItem("FE_REV", 2);
        imovel->FatorPiso = IdItem("FE_PIS", 3);
        imovel->FatorForro = IdItem("FE_FOR", 4);
        imovel->FatorCobertura = IdItem("FE_COB", 3);
        imovel->FatorInstalacaoSanitaria = IdItem("FE_SAN", 3);
        imovel->FatorEstrutura = IdItem("FE_EST", 1);
        imovel->FatorInstalacaoEletrica = IdItem("FE_ELE", 3);
        imovel->FatorEstadoConservacao = IdItem("FE_CON", 2);
        imovel->FatorTipoConstrucao = IdItem("FE_TIP", 1); // not part of the category
        imovel->FatorPosicao = IdItem("FE_POS", 2);
        imovel->FatorFachada = IdItem("FE_FAC", 1);
        // Sends the assigned fields to the database, so a lookup that goes there instead of to
        // this object finds them too.
        Dados->Manager().Flush();
        return imovel;
    }

    // Left at null, contexto gives a formula that shares no results with others, so two such
    // formulas in a row both see the current data.
    std::unique_ptr<TFormulaIPTU> Formula(const QString &tipo, const QString &texto,
                                          std::shared_ptr<TContextoCalculoIPTU> contexto = nullptr)
    {
        auto formula = TFormulaIPTU::FormulaFactory(tipo, NovoDAO<TImovel>(), std::move(contexto));
        formula->setParametros(Parametros);
        formula->setFormula(texto);
        return formula;
    }
    // Takes the text the parameters hold at the time of the call. After a test has overwritten a
    // field through FormulaDe, this is the test's text and no longer the one from
    // getFormulaPadrao.
    std::unique_ptr<TFormulaIPTU> Padrao(const QString &tipo, std::shared_ptr<TContextoCalculoIPTU> contexto = nullptr)
    {
        return Formula(tipo, FormulaDe(*Parametros, tipo), std::move(contexto));
    }

    // Created anew in SetUp, so changes a test makes to formulas, rate mode or year do not reach
    // the next test.
    std::shared_ptr<TParametroIptu> Parametros;
};

TEST_F(FormulaIPTU, FactoryKindsVariablesAndHelpTexts)
{
    // The kind is accepted in lower case, and the text includes its closing line break. An unknown
    // kind gives an empty text here, whereas the factory below throws for one.
    EXPECT_EQ(TFuncoesCalculoIPTU::getFormulaPadrao("vvi"), "VVI := VVT + VVE;\r\n");
    EXPECT_EQ(TFuncoesCalculoIPTU::getFormulaPadrao("X"), "");
    try {
        TFormulaIPTU::FormulaFactory("iss", nullptr);
        FAIL() << "no exception";
    } catch (const Tarvik::Exception &erro) {
        EXPECT_EQ(erro.Message(), "[TFormulaIPTU.FormulaFactory] O tipo especificado não é reconhecido!");
    }

    // Kind, result variable and the names the kind has beyond the common ones. The kinds are
    // written in mixed case on purpose of the check: "Tcl" must lead to tcl_valor just as "TIP"
    // leads to tip_valor.
    const std::tuple<const char *, const char *, QStringList> tipos[] = {
        {"vvt", "vvt", {"VALOR_M2_TERRENO", "FATOR_LOCALIZACAO", "TOPOGRAFIA", "SITUACAO", "PEDOLOGIA", "FRACAO_IDEAL",
                        "FATOR_GLEBA"}},
        {"VVE", "vve", {"VALOR_M2_EDIFICADO", "CATEGORIA", "SUBTIPO", "CONSERVACAO"}},
        {"vvi", "vvi", {"VVT", "VVE"}},
        {"IPTU", "iptu_valor", {"VVI", "IPTU_ALIQUOTA", "FATOR_GLEBA"}},
        {"Tcl", "tcl_valor", {"FRACAO_IDEAL", "AREA_TOTAL_EDIFICACAO", "TCL_ALIQUOTA"}},
        {"tcc", "tcc_valor", {"TCC_TESTADA", "FRACAO_IDEAL", "TCC_ALIQUOTA"}},
        {"TIP", "tip_valor", {"TIP_TESTADA", "FRACAO_IDEAL", "TIP_ALIQUOTA"}},
        {"tlp", "tlp_valor", {"TLP_TESTADA", "FRACAO_IDEAL", "TLP_ALIQUOTA"}},
    };
    for (const auto &[tipo, variavel, proprias] : tipos) {
        const auto formula = TFormulaIPTU::FormulaFactory(tipo, nullptr);
        EXPECT_EQ(formula->Variavel(), variavel);
        // Four inputs are common to the eight kinds. The result variable also has a help text and
        // so joins the expected keys, which are sorted because the dictionary lists its keys in
        // that order.
        QStringList chaves = QStringList{"AREA_TERRENO", "AREA_UNIDADE", "TESTADA_IMOVEL", "UFM_VALOR"} + proprias;
        chaves.append(QString::fromLatin1(variavel).toUpper());
        chaves.sort();
        EXPECT_EQ(formula->getDicionario().keys(), chaves) << tipo;
        // Every input function of the kind answers in a formula (and nothing else is declared).
        QStringList usos;
        // Builds one statement per input, such as "x := x + AREA_TERRENO;", and leaves out the
        // result variable because it is an output. The formula was made with a null DAO, so
        // Validar has to succeed by compiling alone, without a property.
        for (const QString &chave : chaves)
            if (chave != formula->Variavel().toUpper())
                usos.append(QStringLiteral("x := x + %1;").arg(chave));
        formula->setFormula(QStringLiteral("var x: real; begin %1 end.").arg(usos.join(QLatin1Char(' '))));
        EXPECT_TRUE(formula->Validar()) << tipo << " " << formula->ErrorMsg().toStdString();
    }

    const auto vve = TFormulaIPTU::FormulaFactory("vve", nullptr);
    // Compared character by character, including the two spaces after "conforme"; tidying the text
    // in the engine would fail here.
    EXPECT_EQ(vve->getDicionario().value("VALOR_M2_EDIFICADO"),
              "Valor do metro quadrado da área edificada conforme  a caracterização da edificação. Esse valor pode ser "
              "expresso em reais ou UFM, de acordo com legislação municipal.");
    const auto tcl = TFormulaIPTU::FormulaFactory("tcl", nullptr);
    EXPECT_TRUE(tcl->getDicionario().value("FRACAO_IDEAL").contains("coeficiente do direito ao \rrespectivo condômino"));
    EXPECT_EQ(tcl->getDicionario().value("TCL_VALOR"),
              "Variável obrigatória para retornar ao sistema o valor da Taxa de Coleta de Lixo.");
    EXPECT_EQ(TFormulaIPTU::FormulaFactory("iptu", nullptr)->getDicionario().value("FATOR_GLEBA"),
              "Fator gleba do imóvel, presente no cadastro imobiliário (BCI).");
}

TEST_F(FormulaIPTU, DefaultFormulasOverStoredData)
{
    const auto imovel = ImovelCompleto();
    const auto contexto = std::make_shared<TContextoCalculoIPTU>();
    // Ideal fraction 0.5 of 360.5 is 180.25; times 50 per square metre is 9012.5; times location
    // 1.2, topography 0.9, situation 1.1 and pedology 1.0 is 10706.85.
    const double vvt = (360.5 * 0.5) * 50 * 1.2 * 0.9 * 1.1 * 1.0;
    // Unit area 120 times 26.96 is 3235.2; times category 0.99, subtype 0.95 and conservation 0.8
    // is 2434.16448.
    const double vve = 120 * 26.96 * (99.0 / 100) * 0.95 * 0.8;
    // The two bands meet at 5000. VVI is 10706.85 + 2434.16448 = 13141.01448, which falls in the
    // second one, hence the 1.5 percent in the IPTU expectation.
    FaixaAliquota(-1, 1.0, 0, 5000);
    FaixaAliquota(-1, 1.5, 5000.01, 99999999);
    // The fees take a percentage of the UFM value 3.5 times a quantity. TCC, for example, is 0.15
    // * 3.5 * 10 = 5.25, with 15 from ValorTcc. The 0.1 of TCL is the stored value of the
    // property's FT_UTI item.
    const std::pair<const char *, double> esperados[] = {
        {"vvt", vvt},
        {"vve", vve},
        {"vvi", vvt + vve},
        {"iptu", (vvt + vve) * (1.5 / 100)},
        {"tcl", (0.1 / 100) * 3.5 * 120},
        {"tcc", (15.0 / 100) * 3.5 * 10},
        {"tip", (12.0 / 100) * 3.5 * 11},
        {"tlp", (9.0 / 100) * 3.5 * 12},
    };
    for (const auto &[tipo, valor] : esperados) {
        const auto formula = Padrao(tipo, contexto);
        ASSERT_TRUE(formula->Validar()) << tipo << " " << formula->ErrorMsg().toStdString();
        // Passes the id instead of the entity, so the formula has to fetch the property itself.
        EXPECT_DOUBLE_EQ(formula->Calcular(imovel->Id), valor) << tipo;
        EXPECT_EQ(formula->ErrorMsg(), "") << tipo;
    }
    // An id without a property gives 0 and no exception.
    EXPECT_EQ(Padrao("vvt")->Calcular(999999), 0.0);
}

TEST_F(FormulaIPTU, MemoryOfTheDefaultVVI)
{
    const auto imovel = ImovelCompleto();
    const auto vvi = Padrao("vvi");
    EXPECT_EQ(vvi->VariaveisEValores(), ""); // nothing calculated yet
    vvi->Calcular(imovel);
    // Each entry is a name, " = ", the value with a decimal comma, and a carriage return. The
    // common inputs are listed although the default VVI text uses just VVT and VVE, and the two
    // inner results appear beside the outer one.
    EXPECT_EQ(vvi->VariaveisEValores(), "Area_Terreno = 360,5\rArea_Unidade = 120\rTestada_Imovel = 12,5\r"
                                        "UFM_Valor = 3,5\rvve = 2434,16448\rvvi = 13141,01448\rvvt = 10706,85\r");

    // A variable the formula declares itself joins the list in its alphabetical place. 360.5 / 3
    // is shown with 15 significant digits, as 120,166666666667.
    const auto propria = Formula("vvt", "var base: real; begin base := AREA_TERRENO / 3; VVT := base; end.");
    propria->Calcular(imovel);
    EXPECT_TRUE(propria->VariaveisEValores().startsWith("Area_Terreno = 360,5\rArea_Unidade = 120\rbase = 120,166666666667\r"))
        << propria->VariaveisEValores().toStdString();
}

// Texts that stored years hold: each compiles and calculates.
TEST_F(FormulaIPTU, StoredFormulaFormsCalculate)
{
    const auto imovel = ImovelCompleto();
    // The texts come with and without begin and end, with the three comment styles, and empty,
    // which gives 0. In the last one names ignore case and Round takes a half to the even
    // neighbour: 360.5 becomes 360, and with Trunc(1.2) = 1 the result is 361, where rounding the
    // half up would give 362. The condition with "and" holds because topography is 0.9 and
    // situation exactly 1.1.
    const std::pair<const char *, double> casos[] = {
        {"VVT := 1;", 1},
        {"begin VVT := 2; end.", 2},
        {"", 0},
        {"{ Cálculo do valor venal do terreno }\r\nVVT := AREA_TERRENO * 2;\r\n(* área em m² *)\r\n", 721},
        {"begin\r\n  // observação: fração ideal não se aplica\r\n  VVT := AREA_TERRENO;\r\nend.\r\n", 360.5},
        {"if AREA_UNIDADE > 0 then\r\n  VVT := AREA_TERRENO * 2\r\nelse\r\n  VVT := AREA_TERRENO;", 721},
        {"if (TOPOGRAFIA < 1) and (SITUACAO >= 1.1) then VVT := 5 else VVT := 6;", 5},
        {"var base: real;\r\nbegin\r\n  base := AREA_TERRENO / 2;\r\n  VVT := base + 10;\r\nend.", 190.25},
        {"VVT := AREA_TERRENO * 3 / 2 + 1;", 541.75},
        {"vvt := Round(area_terreno) + Trunc(Fator_Localizacao);", 361},
    };
    for (const auto &[texto, valor] : casos) {
        const auto formula = Formula("vvt", QString::fromUtf8(texto));
        EXPECT_TRUE(formula->Validar()) << texto << " " << formula->ErrorMsg().toStdString();
        EXPECT_DOUBLE_EQ(formula->Calcular(imovel), valor) << texto;
        EXPECT_EQ(formula->ErrorMsg(), "") << texto;
    }
}

// What the strict typing refuses: a Portuguese message with line and column.
TEST_F(FormulaIPTU, RefusedFormulasTellLineAndColumn)
{
    // The position is that of the offending token: the operator for div, mod, + and :=, the name
    // for an undeclared identifier. Columns start at 1 and count characters, not bytes: in "VVT :=
    // 'área' + AREA_TERRENO;" the plus is at 15 although the accented letter takes two bytes.
    // Names belong to their kind, so VVE is unknown in a vvt formula and TOPOGRAFIA in a vve one.
    const std::tuple<const char *, const char *, const char *> casos[] = {
        {"vvt", "VVT := 7.5 div 2;", "Linha 1, coluna 12: o operador 'div' exige operandos inteiros"},
        {"vvt", "VVT := AREA_TERRENO mod 2;", "Linha 1, coluna 21: o operador 'mod' exige operandos inteiros"},
        {"vvt", "var n: integer;\r\nbegin\r\n  n := AREA_TERRENO;\r\n  VVT := n;\r\nend.",
         "Linha 3, coluna 5: tipos incompatíveis: 'n' é Integer e a expressão é Real"},
        {"vvt", "VVT := 'área' + AREA_TERRENO;", "Linha 1, coluna 15: tipos incompatíveis no operador '+'"},
        {"vvt", "VVT := FATOR_LOCAL;", "Linha 1, coluna 8: identificador não declarado: 'FATOR_LOCAL'"},
        {"vvt", "VVE := AREA_UNIDADE;", "Linha 1, coluna 1: identificador não declarado: 'VVE'"},
        {"vve", "VVE := TOPOGRAFIA;", "Linha 1, coluna 8: identificador não declarado: 'TOPOGRAFIA'"},
        {"iptu", "if AREA_UNIDADE then IPTU_VALOR := 1;", "Linha 1, coluna 4: a condição do 'if' deve ser Boolean"},
        {"tcl", "TCL_VALOR := 1;\r\nTCL_VALOR := TCL_VALOR +;", "Linha 2, coluna 25: esperado uma expressão"},
        {"vvi", "VVI := VVT VVE;", "Linha 1, coluna 12: esperado ';' ou 'end', encontrado 'VVE'"},
    };
    for (const auto &[tipo, texto, mensagem] : casos) {
        const auto formula = Formula(tipo, QString::fromUtf8(texto));
        EXPECT_FALSE(formula->Validar()) << texto;
        // Compares just the beginning, so a message may carry more text after the expected part.
        EXPECT_TRUE(formula->ErrorMsg().startsWith(QString::fromUtf8(mensagem)))
            << texto << "\n  got: " << formula->ErrorMsg().toStdString();
    }
}

TEST_F(FormulaIPTU, RunTimeErrorsGiveZeroAndKeepTheirText)
{
    const auto imovel = ImovelCompleto();
    auto semArea = Imovel(1, 1, 2, 1, 0);
    // The first statement assigns 5 before the second one fails, which shows that a failed
    // calculation gives 0 and not the last value assigned.
    const auto divisao = Formula("vvt", "VVT := 5;\r\nVVT := VVT / AREA_UNIDADE;");
    EXPECT_EQ(divisao->Calcular(semArea), 0.0);
    EXPECT_EQ(divisao->ErrorMsg(), "Divisão por zero (linha 2, coluna 12).");
    // The same formula object works again after a failure, and the successful calculation clears
    // the old message.
    EXPECT_EQ(divisao->Calcular(imovel), 5.0 / 120);
    EXPECT_EQ(divisao->ErrorMsg(), "");

    // An item without value for the year names factor and item.
    Executar(QStringLiteral("update tb_fator_valores set valor_fator = null where id_item = :item"),
             {{QStringLiteral("item"), IdItem("FT_TOP", 2)}});
    const auto vvt = Padrao("vvt");
    EXPECT_EQ(vvt->Calcular(imovel), 0.0);
    // A row with a null value counts as an error, because the year was set up incompletely, and
    // the whole VVT becomes 0 instead of being calculated with a gap.
    EXPECT_EQ(vvt->ErrorMsg(), "O item \"ACLIVE\" do fator FT_TOP está sem valor no exercício 01/01/2025.");
    // An item the year has no row for, and no item at all, read as 0.
    imovel->FatorTopografia = IdItem("FT_TOP", 3);
    // Also 0, but for another reason: topography reads as 0 and makes the product 0. The empty
    // message is what tells this case from the failure above.
    EXPECT_EQ(vvt->Calcular(imovel), 0.0);
    EXPECT_EQ(vvt->ErrorMsg(), "");
    imovel->FatorTopografia.reset();
    // Adding 1 separates the two outcomes: a factor read as 0 gives 1, while a failed calculation
    // would give 0.
    EXPECT_EQ(Formula("vvt", "VVT := TOPOGRAFIA + 1;")->Calcular(imovel), 1.0);

    Executar(QStringLiteral("update tb_fator_localizacao_valores set valor_fator = null"));
    const auto localizacao = Formula("vvt", "VVT := FATOR_LOCALIZACAO;");
    EXPECT_EQ(localizacao->Calcular(imovel), 0.0);
    EXPECT_EQ(localizacao->ErrorMsg(), "O fator de localização \"CENTRO\" está sem valor no exercício 01/01/2025.");

    // Made directly through the factory, because Formula would set the parameters. The missing
    // parameters surface when TCC_ALIQUOTA is asked for, as a message and a 0, not as an
    // exception.
    const auto semParametros = TFormulaIPTU::FormulaFactory("tcc", NovoDAO<TImovel>());
    semParametros->setFormula("TCC_VALOR := 1 + TCC_ALIQUOTA;");
    EXPECT_EQ(semParametros->Calcular(imovel), 0.0);
    EXPECT_EQ(semParametros->ErrorMsg(), "Os parâmetros do exercício não foram informados à fórmula.");
}

// The result variable starts at 0 on every calculation: a value of one property never reaches the next.
TEST_F(FormulaIPTU, AFormulaThatAssignsOnSomePathsStartsFromZero)
{
    auto construido = Imovel(1, 1, 1, 1, 0);
    construido->AreaUnidade = 80;
    auto terreno = Imovel(1, 1, 1, 2, 0);
    // With 80 the condition holds and VVE is 10. The second property has no unit area, so nothing
    // is assigned, and a leftover 10 from the property before would show. Going back to the first
    // one shows that the reset does no lasting harm.
    const auto vve = Formula("vve", "if AREA_UNIDADE > 0 then VVE := 10;");
    EXPECT_EQ(vve->Calcular(construido), 10.0);
    EXPECT_EQ(vve->Calcular(terreno), 0.0);
    EXPECT_EQ(vve->Calcular(construido), 10.0);
    EXPECT_EQ(Formula("vve", "")->Calcular(construido), 0.0);
}

TEST_F(FormulaIPTU, TheContextCachesPerPropertyVersionAndBuildsInnerFormulas)
{
    const auto imovel = ImovelCompleto(1);
    const auto outro = ImovelCompleto(2);
    // Constants replace the real formulas, so each sum tells where its parts came from: 1 + 2 = 3
    // means both were calculated from the parameters' texts.
    FormulaDe(*Parametros, "VVT") = "VVT := 1;";
    FormulaDe(*Parametros, "VVE") = "VVE := 2;";

    // VVI first: the inner VVT and VVE come from the parameters' texts and are cached.
    const auto contexto = std::make_shared<TContextoCalculoIPTU>();
    const auto vvi = Padrao("vvi", contexto);
    EXPECT_EQ(vvi->Calcular(imovel), 3.0);
    // The kind is looked up without regard to case. A property not yet calculated has no result at
    // all, which is distinct from a stored 0.
    EXPECT_EQ(contexto->Resultado("vvt", imovel->Id), 1.0);
    EXPECT_EQ(contexto->Resultado("VVE", imovel->Id), 2.0);
    EXPECT_EQ(contexto->Resultado("vvi", imovel->Id), 3.0);
    EXPECT_FALSE(contexto->Resultado("vvt", outro->Id));

    // A VVT of the run calculated first is what the VVI then uses.
    EXPECT_EQ(Formula("vvt", "VVT := 100;", contexto)->Calcular(outro), 100.0);
    // 100 comes from the context and 2 from the parameters' VVE, which had not been calculated for
    // this property. A sum of 3 would mean that the cached VVT was ignored.
    EXPECT_EQ(vvi->Calcular(outro), 102.0);
    // The IPTU's VVI comes from the cache too.
    const auto iptu = Formula("iptu", "IPTU_VALOR := VVI;", contexto);
    EXPECT_EQ(iptu->Calcular(outro), 102.0);

    // A formula made without a context (the editor's) sees none of the run's values.
    EXPECT_EQ(Formula("iptu", "IPTU_VALOR := VVI;")->Calcular(outro), 3.0);

    // A failing inner calculation caches 0.
    FormulaDe(*Parametros, "VVT") = "VVT := 1 / (AREA_TERRENO - AREA_TERRENO);";
    const auto novo = std::make_shared<TContextoCalculoIPTU>();
    // The inner VVT divides by zero and counts as 0, so the outer VVI still succeeds with 0 + 2.
    EXPECT_EQ(Padrao("vvi", novo)->Calcular(imovel), 2.0);
    EXPECT_EQ(novo->Resultado("vvt", imovel->Id), 0.0);

    // Released, the context calculates again with the texts of then.
    FormulaDe(*Parametros, "VVT") = "VVT := 7;";
    // Changing the parameters' text does not touch results already cached. Without this call the
    // stored 0 for VVT would stay in use and the VVI would not become 7 + 2 = 9.
    novo->LiberarMemoria();
    EXPECT_FALSE(novo->Resultado("vvt", imovel->Id));
    EXPECT_EQ(Padrao("vvi", novo)->Calcular(imovel), 9.0);
}

TEST_F(FormulaIPTU, RateModes)
{
    const int32_t topo1 = IdItem("FT_TOP", 1), topo2 = IdItem("FT_TOP", 2);
    struct TFaixa {
        int32_t Item;
        double Aliquota, Minimo, Maximo;
    };
    // One rate rule with the bands it finds. Aliquota is the percentage expected from
    // IPTU_ALIQUOTA, and an empty Erro means that the calculation must end without a message.
    struct TCaso {
        const char *Nome;
        const char *Modo;
        const char *Fator; // FatorAliquotaIptu; null for none
        std::vector<TFaixa> Faixas;
        bool SemTopografia;
        double Aliquota;
        const char *Erro;
    };
    // VVI is 1000 throughout. The band 0 to 1000 still contains it, the one up to 999.99 does not.
    // In the overlap both bands match, and the one starting at 500 wins over the one starting at
    // 900, although it was inserted second. A missing band, a missing factor name or an unknown
    // mode gives 0 without a message; a factor whose item the property lacks is an error.
    const TCaso casos[] = {
        {"U without bands", "U", nullptr, {}, false, 0, ""},
        {"U", "U", nullptr, {{-1, 1.2, 0, 9999999999999.99}}, false, 1.2, ""},
        {"V upper bound", "V", nullptr, {{-1, 1.0, 0, 1000}, {-1, 2.0, 1000.01, 5000}}, false, 1.0, ""},
        {"V overlap: lower minimum", "V", nullptr, {{-1, 4.0, 900, 1500}, {-1, 3.0, 500, 2000}}, false, 3.0, ""},
        {"V outside every band", "V", nullptr, {{-1, 1.0, 0, 999.99}}, false, 0, ""},
        {"F by topography", "F", "FT_TOP", {{topo1, 1.5, 0, 2000}, {topo2, 2.5, 0, 2000}}, false, 2.5, ""},
        {"F band out of range", "F", "FT_TOP", {{topo2, 2.5, 0, 999}}, false, 0, ""},
        {"F without factor", "F", nullptr, {{topo2, 2.5, 0, 2000}}, false, 0, ""},
        {"F empty factor", "F", "", {{topo2, 2.5, 0, 2000}}, false, 0, ""},
        {"F property without the item", "F", "FT_TOP", {{topo2, 2.5, 0, 2000}}, true, 0,
         "O imóvel não tem item do fator FT_TOP, que define a alíquota do IPTU."},
        {"unknown mode", "X", nullptr, {{-1, 1.2, 0, 5000}}, false, 0, ""},
    };
    // Fixes VVI at 1000 + 0, so the bands can be written around a round number.
    FormulaDe(*Parametros, "VVT") = "VVT := 1000;";
    FormulaDe(*Parametros, "VVE") = "VVE := 0;";
    auto imovel = ImovelCompleto();
    for (const TCaso &caso : casos) {
        // Bands of the previous case would otherwise match as well, since the cases share one
        // database.
        Executar(QStringLiteral("delete from tb_iptu_regra_aliquota"));
        for (const TFaixa &faixa : caso.Faixas)
            FaixaAliquota(faixa.Item, faixa.Aliquota, faixa.Minimo, faixa.Maximo);
        Parametros->TipoAliquotaIptu = QString::fromLatin1(caso.Modo);
        // Keeps a null factor name apart from an empty one; both have a case in the table.
        Parametros->FatorAliquotaIptu =
            caso.Fator ? std::optional<QString>(QString::fromLatin1(caso.Fator)) : std::nullopt;
        imovel->FatorTopografia = caso.SemTopografia ? std::nullopt : std::optional<int32_t>(topo2);

        // Returns the rate itself, which tests the choice of band apart from the tax calculation.
        // The default formula then applies it: a rate of 2.5 on 1000 gives 25, and a failed rate
        // lookup gives 0.
        const auto iptu = Formula("iptu", "IPTU_VALOR := IPTU_ALIQUOTA;");
        EXPECT_DOUBLE_EQ(iptu->Calcular(imovel), caso.Aliquota) << caso.Nome;
        EXPECT_EQ(iptu->ErrorMsg(), QString::fromUtf8(caso.Erro)) << caso.Nome;
        EXPECT_EQ(Padrao("iptu")->Calcular(imovel), caso.Erro[0] ? 0.0 : 1000 * caso.Aliquota / 100) << caso.Nome;
    }

    // The bands are read once per context.
    Executar(QStringLiteral("delete from tb_iptu_regra_aliquota"));
    Parametros->TipoAliquotaIptu = "V";
    const auto contexto = std::make_shared<TContextoCalculoIPTU>();
    const auto iptu = Formula("iptu", "IPTU_VALOR := IPTU_ALIQUOTA;", contexto);
    EXPECT_DOUBLE_EQ(iptu->Calcular(imovel), 0);
    FaixaAliquota(-1, 1.2, 0, 5000);
    // The context keeps even an empty set of bands, so the band inserted after the first
    // calculation goes unseen until LiberarAliquotas drops what was read.
    EXPECT_DOUBLE_EQ(iptu->Calcular(imovel), 0);
    contexto->LiberarAliquotas();
    EXPECT_DOUBLE_EQ(iptu->Calcular(imovel), 1.2);
}

TEST_F(FormulaIPTU, GlebeFactorIdealFractionSubtypeAndUFM)
{
    auto imovel = ImovelCompleto();
    // Makes a new formula without a context at each call, so changes to the property and to the
    // bands take effect at once.
    const auto gleba = [&] { return Formula("vvt", "VVT := FATOR_GLEBA;")->Calcular(imovel); };
    EXPECT_EQ(gleba(), 1.0); // not a glebe
    imovel->Gleba = "S";
    EXPECT_EQ(gleba(), 1.0); // no band
    // The first band covers exactly 0, the second ends at the property's 360.5, and the third
    // starts just above it, so each value tells which band was chosen.
    for (const auto &[minimo, maximo, valor] : {std::tuple{0.0, 0.0, 0.3}, std::tuple{0.01, 360.5, 0.7},
                                                 std::tuple{360.51, 1000.0, 0.5}})
        Executar(QStringLiteral("insert into tb_fator_gleba (id, data, area_terreno_minimo, area_terreno_maximo, "
                                "valor_fator) values (gen_id(tb_fator_gleba_pk, 1), :data, :minimo, :maximo, :valor)"),
                 {{"data", AnoFormula}, {"minimo", minimo}, {"maximo", maximo}, {"valor", valor}});
    EXPECT_EQ(gleba(), 0.7); // the area at a band's upper bound
    imovel->AreaTerreno.reset();
    EXPECT_EQ(gleba(), 0.3); // no area reads as 0
    imovel->AreaTerreno = 5000;
    // An area of 5000 lies above the last band's 1000 and falls back to the neutral factor 1.
    EXPECT_EQ(gleba(), 1.0);
    imovel->Gleba = "s";
    EXPECT_EQ(gleba(), 1.0);

    // The quotient applies when both areas are present and the total is above zero. A missing unit
    // area, or a total that is missing, 0 or negative, gives 1, so the land counts in full and no
    // division by zero arises.
    const std::tuple<std::optional<double>, std::optional<double>, double> fracoes[] = {
        {120.0, 240.0, 0.5}, {120.0, 0.0, 1}, {std::nullopt, 240.0, 1}, {120.0, std::nullopt, 1}, {80.0, -5.0, 1}};
    for (const auto &[unidade, total, fracao] : fracoes) {
        TImovel i;
        i.AreaUnidade = unidade;
        i.AreaTotalEdificacao = total;
        EXPECT_EQ(TFuncoesCalculoIPTU::getFracaoIdeal(i), fracao);
    }

    // Position 2 with façade 1: combination 3, not the façade-2 combination 4.
    EXPECT_EQ(TFuncoesCalculoIPTU::getValorSubtipo(*imovel, "POS_FAC", AnoFormula), 0.95);
    // The subtype rows are dated 2025, so the next year finds none and gets 0.
    EXPECT_EQ(TFuncoesCalculoIPTU::getValorSubtipo(*imovel, "POS_FAC", QDate(2026, 1, 1)), 0.0);
    imovel->FatorFachada.reset();
    // The static lookup gets its data apart from the formula's context, so the changed façade is
    // written out before asking. Without a façade no combination matches and the value is 0.
    Dados->Manager().Flush();
    EXPECT_EQ(TFuncoesCalculoIPTU::getValorSubtipo(*imovel, "POS_FAC", AnoFormula), 0.0);
    imovel->FatorFachada = IdItem("FE_FAC", 2);
    Dados->Manager().Flush();
    EXPECT_EQ(TFuncoesCalculoIPTU::getValorSubtipo(*imovel, "POS_FAC", AnoFormula), 0.5);
    // A legacy year with a second, empty row for the combination: the valued one.
    SubtipoValor(4, QVariant());
    EXPECT_EQ(TFuncoesCalculoIPTU::getValorSubtipo(*imovel, "POS_FAC", AnoFormula), 0.5);

    // The engine asks once per property within a context.
    const auto contexto = std::make_shared<TContextoCalculoIPTU>();
    const auto subtipo = Formula("vve", "VVE := SUBTIPO;", contexto);
    EXPECT_EQ(subtipo->Calcular(imovel), 0.5);
    // The filter leaves the null row as it is and changes just the valued one. The formula with
    // the context then still answers 0.5, while a new one without it reads 0.6.
    Executar(QStringLiteral("update tb_subtipos_valores set valor = 0.6 where cod_combinacao = 4 and valor is not null"));
    EXPECT_EQ(subtipo->Calcular(imovel), 0.5);
    EXPECT_EQ(Formula("vve", "VVE := SUBTIPO;")->Calcular(imovel), 0.6);

    // The UFM value of the year, through the revenue service; a year without one gives 0.
    EXPECT_EQ(Formula("tcc", "TCC_VALOR := UFM_VALOR;")->Calcular(imovel), 3.5);
    Parametros->DataExercicio = QDate(2020, 1, 1);
    EXPECT_EQ(Formula("tcc", "TCC_VALOR := UFM_VALOR;")->Calcular(imovel), 0.0);
}

} // namespace
