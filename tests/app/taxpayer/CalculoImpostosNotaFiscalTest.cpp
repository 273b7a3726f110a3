/*
 * Tests the calculation of ISS, INSS, IR and the fee (TAXA) on a service invoice against a fake of
 * the dated tables and the month's INSS. The fixture builds one complete input, each test changes
 * a few fields of it, runs CalcularImpostos and compares the posted lines, the printed sheets, the
 * reasons for charges left out and the fields copied to the invoice. The fake, the parameters, the
 * revenues and the parties are shared with the calculator by pointer or through a lookup, so a
 * test can change them after setup and simply calculate again. Table tests call SetUp again for
 * each row where a leftover setting would spoil the next one. The last test goes the other way and
 * loads lines from a saved invoice.
 */
#include "TestHelpers.h"
#include "Tarvik.Utils.Format.h"
#include "UCalculoImpostosNotaFiscal.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Accented texts must be decoded as UTF-8 before they are compared or measured: decoded, "ç"
// counts as one character, which the 48-column padding of SheetLine relies on.
QString U(const char *text) { return QString::fromUtf8(text); }

// Same order as the lines are posted in. Loops over these keys read the detail and reason maps
// with at(), so each map has to hold all the keys, even those with nothing to tell.
const QStringList Chaves = {QStringLiteral("ISS"), QStringLiteral("INSS"), QStringLiteral("IR"), QStringLiteral("TAXA")};

// The dated tables and the month's INSS, as each test sets them.
class TConsultas : public ICalculoImpostosConsultas {
public:
    // The default rate and ceiling give a monthly cap of 11 % of 8.000,00, which is 880,00. The
    // tests on months with earlier withholding are built around that number.
    double AliquotaInss = 11;
    double TetoInss = 8000;
    QString MotivoInss = U("Alíquota igual a 0% na tabela de INSS");
    // At 0 the INSS withheld on the invoice is the larger of the two deductions, so it is what
    // leaves the IR base: 100,10 less 11,01 gives 89,09.
    double DeducaoSimplificada = 0;
    double AliquotaIrpj = 1.5;
    // A rate of 0 means that an invoice of a natural person gets no IR line by default, but the
    // reason in MotivoIrpf. Tests that want IR on such a provider must set a rate.
    double AliquotaIrpf = 0;
    double DeducaoIrpf = 0;
    QString MotivoIrpf = U("Valor da BC abaixo da 1a faixa da tabela de IR");
    QString MotivoIrpj = U("Alíquota igual a 0% na tabela de IR");
    double Ufir = 4.5;
    double TotalInssMes = 0;
    std::vector<std::pair<int32_t, QString>> NotasMes;
    // What the bracket readers were asked for.
    std::vector<double> BasesIrpf;
    QDate UltimaData;

    double getValorAliquotaINSS(const QDate &data) override { return UltimaData = data, AliquotaInss; }
    double getValorTetoINSS(const QDate &) override { return TetoInss; }
    QString getMotivoNaoCobrancaINSS(const QDate &) override { return MotivoInss; }
    double getValorDeducaoSimplificada(const QDate &) override { return DeducaoSimplificada; }
    double getValorAliquotaIRPJ(const QDate &) override { return AliquotaIrpj; }
    double getValorAliquotaIRPF(const QDate &, double valor) override
    {
        // The rate reader and the deduction reader both append here, so a calculation that reaches
        // the bracket deduction leaves two entries, in the order of the calls.
        BasesIrpf.push_back(valor);
        return AliquotaIrpf;
    }
    double getValorDeducaoIRPF(const QDate &, double valor) override
    {
        BasesIrpf.push_back(valor);
        return DeducaoIrpf;
    }
    QString getMotivoNaoCobrancaIRPF(const QDate &, double) override { return MotivoIrpf; }
    QString getMotivoNaoCobrancaIRPJ(const QDate &) override { return MotivoIrpj; }
    double getValorUFIR(const QDate &) override { return Ufir; }
    double GetTotalContribuicaoInss(int32_t AIdContribuinte, int32_t AAno, int32_t AMes) override
    {
        // Keeps provider, year and month of each question, so that a test can check both the month
        // asked for and how often it was asked.
        Perguntas.push_back({AIdContribuinte, AAno, AMes});
        return TotalInssMes;
    }
    std::vector<std::shared_ptr<TNotaFiscal>> GetNotasComInss(int32_t, int32_t, int32_t) override
    {
        std::vector<std::shared_ptr<TNotaFiscal>> notas;
        // Just the number and the series are filled in. They are what the complement's description
        // prints, as in "123/A1".
        for (const auto &[codigo, serie] : NotasMes) {
            notas.push_back(std::make_shared<TNotaFiscal>());
            notas.back()->CodigoAutomatico = codigo;
            notas.back()->NotaSerie = serie;
        }
        return notas;
    }
    std::vector<std::tuple<int32_t, int32_t, int32_t>> Perguntas;
};

// Builds a revenue without a ceiling. A test that wants one must set both PossuiTeto to "S" and
// ValorTeto, as FeeByValueType does.
std::shared_ptr<TReceita> Receita(int32_t id, const char *codigo, const char *descricao, const char *tipo, double valor)
{
    auto receita = std::make_shared<TReceita>();
    receita->IdReceita = id;
    receita->Codigo = QString::fromLatin1(codigo);
    receita->Descricao = U(descricao);
    receita->ValorTipo = QString::fromLatin1(tipo);
    receita->Valor = valor;
    receita->PossuiTeto = QStringLiteral("N");
    return receita;
}

} // namespace

class CalculoImpostos : public ::testing::Test {
public:
    // Also called again inside table tests: every input starts afresh.
    void SetUp() override
    {
        *Consultas = TConsultas();
        Parametros = std::make_shared<TParametro>();
        Prestador = std::make_shared<TContribuinte>();
        Servico = std::make_shared<TServico>();
        Tomador = std::make_shared<TTomador>();
        Receitas.clear();
        // Resets the input and not the calculator itself, so the results of an earlier run stay in
        // Calculo until the next CalcularImpostos.
        Calculo.Entrada = TCalculoImpostosEntrada();

        // The revenues are found in two steps, parameter to id and id to revenue, and tests break
        // either step. Income tax has separate ids for natural persons (30) and companies (31).
        Parametros->IdReceitaIss = 10;
        Parametros->IdReceitaInss = 20;
        Parametros->IdReceitaIrpf = 30;
        Parametros->IdReceitaIrpj = 31;
        Parametros->IdReceitaTaxa = 40;
        // The value 0 on these four does not matter, since their rates come from the service or
        // the dated tables. The fee below is different: its 25 is the amount charged.
        Receitas[10] = Receita(10, "11180200", "ISSQN", "I", 0);
        Receitas[20] = Receita(20, "19100100", "INSS RETIDO", "I", 0);
        Receitas[30] = Receita(30, "11130311", "IRRF PESSOA FISICA", "I", 0);
        Receitas[31] = Receita(31, "11130312", "IRRF PESSOA JURIDICA", "I", 0);
        Receitas[40] = Receita(40, "11210100", "TAXA DE EXPEDIENTE", "V", 25);

        // A natural person with NIT/PIS, a service that withholds INSS, a public-body taker.
        Prestador->IdContribuinte = 77;
        Prestador->Tipo = QStringLiteral("F");
        Prestador->NitPis = QStringLiteral("12345678901");
        // A rate of 5 % on the 1.000,00 set below gives the ISS of 50,00 that many tests expect.
        Servico->IssAliquota = 5;
        Servico->InssCobranca = QStringLiteral("S");
        Servico->TaxaCobranca = QStringLiteral("N");
        Tomador->OrgaoPublico = QStringLiteral("S");

        TCalculoImpostosEntrada &e = Calculo.Entrada;
        // With this status the invoice is calculated. SavedInvoicesKeepTheirLines shows that "E"
        // and "C" keep the lines they have.
        e.Status = QStringLiteral("L");
        e.TotalServicos = 1000;
        e.QtdServicos = 1;
        e.Prestador = Prestador;
        e.Servico = Servico;
        e.Tomador = Tomador;
        e.DataEmissao = QDate(2024, 5, 20);
        e.Parametros = Parametros;
        // Looks the id up at the moment of the call, so a test may replace or erase an entry of
        // Receitas after SetUp. An id without an entry yields null, which the calculation must
        // treat like a revenue that is not defined.
        e.Receita = [this](int32_t id) {
            const auto it = Receitas.find(id);
            return it == Receitas.end() ? nullptr : it->second;
        };
    }

    // Key -> value of the posted lines, in order.
    std::vector<std::pair<QString, double>> Linhas() const
    {
        // Pairs keep the posting order, so comparing the whole vector checks which charges were
        // added, their sequence and their exact values at once.
        std::vector<std::pair<QString, double>> linhas;
        for (const TLinhaImposto &linha : Calculo.Impostos())
            linhas.emplace_back(linha.tipo_imposto, linha.valor);
        return linhas;
    }
    const TLinhaImposto *Linha(const QString &chave) const
    {
        // Returns null when the charge was not posted. The pointer leads into the calculator's
        // current lines, so fetch it again after each calculation or load instead of keeping it.
        for (const TLinhaImposto &linha : Calculo.Impostos())
            if (linha.tipo_imposto == chave)
                return &linha;
        return nullptr;
    }
    QString Detalhe(const QString &chave) const
    {
        // at() throws for a key that is not in the map, so a missing key fails the test instead of
        // passing as an empty sheet.
        return TCalculoImpostosNotaFiscal::TextoDetalhe(Calculo.DetalheImposto().at(chave));
    }
    QStringList Motivos(const QString &chave) const { return Calculo.DetalheImpostoNaoCobrado().at(chave); }

    // Must stay declared before Calculo, which is constructed from it. For the same reason SetUp
    // assigns a new value to the object and leaves the pointer alone: a new pointer would leave
    // the calculator reading the old tables.
    std::shared_ptr<TConsultas> Consultas = std::make_shared<TConsultas>();
    TCalculoImpostosNotaFiscal Calculo{Consultas};
    std::shared_ptr<TParametro> Parametros;
    std::map<int32_t, std::shared_ptr<TReceita>> Receitas;
    std::shared_ptr<TContribuinte> Prestador;
    std::shared_ptr<TServico> Servico;
    std::shared_ptr<TTomador> Tomador;
};

// A sheet line as the text shows it.
static QString SheetLine(const char *simbolo, const char *descricao, const char *valor)
{
    // The description is filled with dots to 48 columns and the value is aligned right in 10, so
    // with the four of "(=) " a line has 62 characters. The max keeps the fill count from going
    // negative; a longer text is not cut and makes the line longer.
    QString descricaoText = U(descricao);
    descricaoText += QString(std::max<qsizetype>(0, 48 - descricaoText.size()), u'.');
    QString valorText = QString::fromLatin1(valor);
    return QStringLiteral("(%1) ").arg(QString::fromLatin1(simbolo)) + descricaoText +
           QString(std::max<qsizetype>(0, 10 - valorText.size()), u' ') + valorText;
}
// The line breaks stand between the lines only, so an expected sheet has none after its last line.
static QString Sheet(std::initializer_list<QString> lines) { return QStringList(lines).join(QStringLiteral("\r\n")); }

TEST_F(CalculoImpostos, IssOfAPlainInvoice)
{
    Prestador->Tipo = QStringLiteral("J"); // no INSS
    Tomador->OrgaoPublico = QStringLiteral("N"); // no IR
    Calculo.CalcularImpostos();

    // Stops the test if the ISS line is missing, because the next statement dereferences the
    // pointer without checking it.
    ASSERT_EQ(Linhas(), (std::vector<std::pair<QString, double>>{{"ISS", 50.0}}));
    const TLinhaImposto &iss = *Linha("ISS");
    EXPECT_EQ(iss.ordem, 1);
    EXPECT_EQ(iss.id_receita, 10);
    EXPECT_EQ(iss.codigo_receita, "11180200");
    EXPECT_EQ(iss.descricao, "ISSQN");
    EXPECT_EQ(iss.tipo_valor, "I");
    EXPECT_EQ(iss.referencia, 5.0);
    EXPECT_EQ(iss.base_calculo, 1000.0);
    EXPECT_EQ(iss.base_calculo_descricao, "1.000,00");
    EXPECT_EQ(iss.referencia_descricao, "5,00 %");

    const QString sheet = Detalhe("ISS");
    EXPECT_EQ(sheet, Sheet({SheetLine("=", "Total dos serviços", "1.000,00"),
                            SheetLine("=", "Base de calculo", "1.000,00"),
                            SheetLine("*", "Alíquota de 5,00% do serviço", "50,00"),
                            SheetLine("=", "VALOR DO IMPOSTO", "50,00")}));
    // Spells one line out by hand, so the layout is not checked by SheetLine alone: 18 characters
    // of text and 30 dots make 48, and two spaces bring "1.000,00" to 10.
    EXPECT_EQ(sheet.split(QStringLiteral("\r\n")).first(),
              U("(=) Total dos serviços") + QString(30, u'.') + QStringLiteral("  1.000,00"));
    for (const QString &line : sheet.split(QStringLiteral("\r\n")))
        EXPECT_EQ(line.size(), 62) << line.toStdString();

    EXPECT_EQ(Calculo.TotalImpostos(), 50.0);
    EXPECT_EQ(Calculo.TotalServicosTexto(), "R$ 1.000,00");
    EXPECT_EQ(Calculo.TotalImpostosTexto(), "R$ 50,00");
    // The invoice total stays at the value of the services; the 50,00 of taxes is not taken off
    // it.
    EXPECT_EQ(Calculo.TotalNotaTexto(), "R$ 1.000,00");
    EXPECT_TRUE(Calculo.Mensagens().empty());
    EXPECT_FALSE(Calculo.FocarDataEmissao());

    // The reasons of the charges not added are behind the link.
    EXPECT_TRUE(Calculo.LinkImpostosNaoAdicionadosVisivel());
    // The text has one block for each charge with reasons, underlined to the length of its title
    // with the colon: five dashes for "INSS:", three for "IR:". Blocks are parted by an empty
    // line, and ISS has no block here because it was charged.
    Calculo.MostrarImpostosNaoAdicionados();
    EXPECT_EQ(Calculo.TituloDetalhamento(), U("Detalhamento do Cálculo do Imposto"));
    EXPECT_EQ(Calculo.TextoDetalhamento(),
              U("INSS:\r\n-----\r\n  - O prestador não é pessoa física\r\n\r\n"
                "IR:\r\n---\r\n  - O tomador de serviço não é um órgão público\r\n\r\n"
                "TAXA:\r\n-----\r\n  - Serviço configurado para não cobrar Tx. Exp.\r\n"));

    Calculo.MostrarDetalheImposto(QStringLiteral("ISS"));
    EXPECT_EQ(Calculo.TituloDetalhamento(), U("Detalhamento do Cálculo do Imposto (ISS)"));
    EXPECT_EQ(Calculo.TextoDetalhamento(), sheet);
    // A charge that was not posted still gets its own title, with the label "Tx. Exp." in place of
    // the key, over an empty text.
    Calculo.MostrarDetalheImposto(QStringLiteral("TAXA"));
    EXPECT_EQ(Calculo.TituloDetalhamento(), U("Detalhamento do Cálculo do Imposto (Tx. Exp.)"));
    EXPECT_EQ(Calculo.TextoDetalhamento(), "");
    Calculo.MostrarDetalheImposto(QString());
    EXPECT_EQ(Calculo.TituloDetalhamento(), U("Detalhamento do Cálculo do Imposto"));
}

// Every base and charge is cut to the cent where it is born, so that what the grid shows is what
// the invoice stores, and the taxes total is the sum of the lines as they are.
TEST_F(CalculoImpostos, BasesAndChargesAreCutToTheCentAndTheTotalIsTheSumOfTheLines)
{
    // The first row of fields is the input, with the reductions and the rate in percent; the
    // second row is what must come out.
    struct TCaso {
        double servicos, reducao, inssDeducao, aliquotaIr, deducaoFaixa, simplificada;
        double base, iss, inss, ir, taxa, total;
    };
    // Cut means truncated and not rounded: 499,9875 becomes 499,98, where rounding would give
    // 499,99. Each step starts from amounts already cut, so the IR of the first row is taken on
    // 100,10 less 11,01 and not on 100,10 less 11,011.
    const TCaso casos[] = {
        // ISS 5 % of 100,10 is 5,005; INSS 11 % is 11,011; IR 1,5 % of 89,09 is 1,33635; fee 1 %: 1,001.
        {100.10, 0, 0, 1.5, 0, 0, 100.10, 5.00, 11.01, 1.33, 1.00, 18.34},
        // 200,29: 10,0145, 22,0319, 2,6739 (of 178,26) and 2,0029.
        {200.29, 0, 0, 1.5, 0, 0, 200.29, 10.01, 22.03, 2.67, 2.00, 36.71},
        // A reduction of 33,333 % leaves 100,0071667: the base is 100,00.
        {150.01, 33.333, 0, 1.5, 0, 0, 100.00, 5.00, 11.00, 1.33, 1.00, 18.33},
        // The INSS base 9.949,75125 (less 0,5 %) above the ceiling of 8.000,00; 499,9875, 136,79625, 99,9975.
        {9999.75, 0, 0.5, 1.5, 0, 0, 9999.75, 499.98, 880.00, 136.79, 99.99, 1616.76},
        // IRPF of 2.435,30 at 7,5 % (182,6475) less the bracket's 169,44: 13,20, as the sheet subtracts it.
        {3000.10, 0, 0, 7.5, 169.44, 564.80, 3000.10, 150.00, 330.01, 13.20, 30.00, 523.21},
        // 0,005 of ISS, 0,001 of fee: lines of 0,00; the IR of 0,00135 is not added.
        {0.10, 0, 0, 1.5, 0, 0, 0.10, 0.00, 0.01, 0.00, 0.00, 0.01},
    };
    for (const TCaso &c : casos) {
        // Without a fresh fixture the reductions of one row would still be on the service in the
        // next.
        SetUp();
        SCOPED_TRACE(c.servicos);
        Servico->ReducaoBaseCalculo = c.reducao;
        Servico->InssDeducao = c.inssDeducao;
        Servico->TaxaCobranca = QStringLiteral("S");
        // Replaces the fixed fee of 25,00 by one of 1 % of the base, so that the fee too produces
        // fractions of a cent.
        Receitas[40] = Receita(40, "11210100", "TAXA DE EXPEDIENTE", "I", 1);
        Consultas->AliquotaIrpf = c.aliquotaIr;
        Consultas->DeducaoIrpf = c.deducaoFaixa;
        Consultas->DeducaoSimplificada = c.simplificada;
        Calculo.Entrada.TotalServicos = c.servicos;
        Calculo.CalcularImpostos();
        EXPECT_EQ(Calculo.BaseCalculo(), c.base);
        std::vector<std::pair<QString, double>> esperadas{{QStringLiteral("ISS"), c.iss}, {QStringLiteral("INSS"), c.inss}};
        // The IR goes between INSS and the fee, and just when it comes to something. The other
        // charges keep their line even at 0,00, as in the row of 0,10.
        if (c.ir > 0)
            esperadas.emplace_back(QStringLiteral("IR"), c.ir);
        esperadas.emplace_back(QStringLiteral("TAXA"), c.taxa);
        EXPECT_EQ(Linhas(), esperadas);
        // Compared exactly, without a tolerance: the sum must be the very double of the decimal
        // written in the table, with no residue from adding the lines.
        EXPECT_EQ(Calculo.TotalImpostos(), c.total);
        EXPECT_EQ(Calculo.TotalImpostosTexto(), Tarvik::FormatFloat(QStringLiteral("R$ ###,###,##0.00"), c.total));
        // The invoice keeps the very values shown.
        TNotaFiscal nota;
        // Copies the results of the last calculation into the invoice, so it has to run after
        // CalcularImpostos.
        Calculo.PreencherNotaFiscal(nota);
        EXPECT_EQ(nota.ValorBaseCalculo, c.base);
        EXPECT_EQ(nota.IssValor, c.iss);
        EXPECT_EQ(nota.InssValor, c.inss);
        EXPECT_EQ(nota.TaxaValor, c.taxa);
        // Each sheet ends on its line's value.
        for (const TLinhaImposto &linha : Calculo.Impostos())
            EXPECT_TRUE(Detalhe(linha.tipo_imposto).endsWith(Tarvik::FormatFloat(QStringLiteral("#,0.00"), linha.valor)))
                << qPrintable(Detalhe(linha.tipo_imposto));
    }
    // The sheets' steps add up to the amounts kept: the reduction is what the base lost, and the IR's
    // product is the one its bracket deduction is taken from.
    SetUp();
    // 33,333 % of 150,01 is 50,0028, but the sheet must show 150,01 less the cut base of 100,00,
    // that is 50,01. With 50,00 the printed steps would not add up.
    Servico->ReducaoBaseCalculo = 33.333;
    Calculo.Entrada.TotalServicos = 150.01;
    Calculo.CalcularImpostos();
    EXPECT_TRUE(Detalhe(QStringLiteral("ISS")).contains(SheetLine("-", "Redução de 33,33% da BC pelo serviço", "50,01")))
        << qPrintable(Detalhe(QStringLiteral("ISS")));
    SetUp();
    // 7,5 % of 2.435,30 is 182,6475. It is cut to 182,64 before the 169,44 is subtracted, so the
    // printed steps lead exactly to 13,20.
    Consultas->AliquotaIrpf = 7.5;
    Consultas->DeducaoIrpf = 169.44;
    Consultas->DeducaoSimplificada = 564.80;
    Calculo.Entrada.TotalServicos = 3000.10;
    Calculo.CalcularImpostos();
    EXPECT_TRUE(Detalhe(QStringLiteral("IR")).contains(SheetLine("*", "Alíquota de 7,50% da tabela de IR", "182,64")))
        << qPrintable(Detalhe(QStringLiteral("IR")));
}

TEST_F(CalculoImpostos, ReductionOfTheCalculationBase)
{
    Prestador->Tipo = QStringLiteral("J");
    Tomador->OrgaoPublico = QStringLiteral("N");
    Servico->ReducaoBaseCalculo = 40;
    Calculo.CalcularImpostos();

    EXPECT_EQ(Calculo.BaseCalculo(), 600.0);
    EXPECT_EQ(Detalhe("ISS"), Sheet({SheetLine("=", "Total dos serviços", "1.000,00"),
                                     SheetLine("-", "Redução de 40,00% da BC pelo serviço", "400,00"),
                                     SheetLine("=", "Base de calculo", "600,00"),
                                     SheetLine("*", "Alíquota de 5,00% do serviço", "30,00"),
                                     SheetLine("=", "VALOR DO IMPOSTO", "30,00")}));
    TNotaFiscal nota;
    Calculo.PreencherNotaFiscal(nota);
    EXPECT_EQ(nota.ValorTotal, 1000.0);
    EXPECT_EQ(nota.ValorBaseCalculo, 600.0);
    // The invoice stores the share of the total that is left, 600 of 1.000, and not the 40 % taken
    // off.
    EXPECT_EQ(nota.AliquotaBaseCalculo, 60.0);

    // Lines of value 0: no proportion to take, the share the reduction leaves.
    Calculo.Entrada.TotalServicos = 0;
    Calculo.CalcularImpostos();
    Calculo.PreencherNotaFiscal(nota);
    // With a total of 0 the share cannot come from dividing base by total, so it is 100 less the
    // reduction of 40.
    EXPECT_EQ(nota.AliquotaBaseCalculo, 60.0);
    EXPECT_EQ(nota.ValorBaseCalculo, 0.0);
    EXPECT_EQ(Linha("ISS")->valor, 0.0); // still posted
}

TEST_F(CalculoImpostos, InssUpToTheMonthlyCapAndIrpfWithTheSimplifiedDeduction)
{
    Calculo.Entrada.TotalServicos = 3000;
    // The cap is 880,00 and 850,00 is already withheld in the month, so 30,00 is left. The 330,00
    // that 11 % of 3.000,00 would give is limited to that.
    Consultas->TotalInssMes = 850;
    Consultas->NotasMes = {{123, QStringLiteral("A1")}, {130, QStringLiteral("A1")}};
    Consultas->DeducaoSimplificada = 564.80;
    Consultas->AliquotaIrpf = 7.5;
    Consultas->DeducaoIrpf = 169.44;
    Calculo.CalcularImpostos();

    // The month's total is asked for once, for the provider's id and the year and month of the
    // issue date.
    EXPECT_EQ(Consultas->Perguntas, (std::vector<std::tuple<int32_t, int32_t, int32_t>>{{77, 2024, 5}}));
    ASSERT_EQ(Calculo.Impostos().size(), 3u);
    const TLinhaImposto &inss = *Linha("INSS");
    EXPECT_EQ(inss.ordem, 2);
    EXPECT_EQ(inss.valor, 30.0);
    EXPECT_EQ(inss.base_calculo, 3000.0);
    EXPECT_EQ(inss.referencia_descricao, "11,00 %");
    EXPECT_EQ(Calculo.ValorInss(), 30.0);
    EXPECT_TRUE(Calculo.InssComplemento());
    EXPECT_EQ(Calculo.InssComplementoDescricao(),
              U("Total de R$ 850,00 de INSS retido no mês nas Notas Fiscais: 123/A1, 130/A1"));
    EXPECT_EQ(Detalhe("INSS"), Sheet({SheetLine("=", "Total dos serviços", "3.000,00"),
                                      SheetLine("=", "Base de calculo", "3.000,00"),
                                      SheetLine("*", "Alíquota de 11,00% da tabela de INSS", "30,00"),
                                      SheetLine("=", "VALOR DO IMPOSTO", "30,00")}));

    // The simplified deduction (564,80) is larger than this invoice's INSS (30,00).
    const TLinhaImposto &ir = *Linha("IR");
    EXPECT_EQ(ir.ordem, 3);
    EXPECT_EQ(ir.id_receita, 30);
    // 3.000,00 less 564,80 is 2.435,20; 7,5 % of that is 182,64, and less the bracket's 169,44 it
    // leaves 13,20.
    EXPECT_NEAR(ir.base_calculo, 2435.20, 1e-9);
    EXPECT_EQ(ir.base_calculo_descricao, "2.435,20");
    EXPECT_EQ(ir.referencia_descricao, "7,50 %");
    EXPECT_NEAR(ir.valor, 13.20, 1e-9);
    // One entry from reading the rate and one from reading the bracket's deduction. The base
    // passed is the one left after the simplified deduction, which decides the bracket.
    ASSERT_EQ(Consultas->BasesIrpf.size(), 2u);
    EXPECT_NEAR(Consultas->BasesIrpf[0], 2435.20, 1e-9);
    EXPECT_EQ(Detalhe("IR"), Sheet({SheetLine("=", "Total dos serviços", "3.000,00"),
                                    SheetLine("=", "Base de calculo", "3.000,00"),
                                    SheetLine("-", "Dedução simplificada da BC", "564,80"),
                                    SheetLine("=", "Base de calculo", "2.435,20"),
                                    SheetLine("*", "Alíquota de 7,50% da tabela de IR", "182,64"),
                                    SheetLine("-", "Valor a deduzir do IRPF de acordo com a faixa", "169,44"),
                                    SheetLine("=", "VALOR DO IMPOSTO", "13,20")}));
    EXPECT_NEAR(Calculo.TotalImpostos(), 150 + 30 + 13.20, 1e-9);
    EXPECT_EQ(Calculo.TotalImpostosTexto(), "R$ 193,20");

    TNotaFiscal nota;
    // A leftover value, put there to see that filling the invoice also clears fields that have no
    // line behind them.
    nota.Rec1Id = 99;
    Calculo.PreencherNotaFiscal(nota);
    EXPECT_EQ(nota.InssComplemento, QStringLiteral("S"));
    EXPECT_EQ(nota.InssComplementoDescricao, Calculo.InssComplementoDescricao());
    EXPECT_EQ(nota.InssId, 20);
    EXPECT_EQ(nota.InssTipoValor, QStringLiteral("I"));
    EXPECT_EQ(nota.InssReferencia, 11.0);
    EXPECT_EQ(nota.InssBaseCalculo, 3000.0);
    EXPECT_EQ(nota.InssValor, 30.0);
    EXPECT_EQ(nota.IrId, 30);
    EXPECT_EQ(nota.IssValor, 150.0);
    EXPECT_EQ(nota.DetalheCalculoIr, Detalhe("IR"));
    EXPECT_FALSE(nota.Rec1Id.has_value());
    // A charge that was not added leaves its fields without a value, which is not the same as a
    // charge of 0.
    EXPECT_FALSE(nota.TaxaId.has_value());
    EXPECT_FALSE(nota.TaxaValor.has_value());
    EXPECT_FALSE(nota.DetalheCalculoTaxa.has_value());

    // Changing to a Simples Nacional company drops everything of the INSS.
    Prestador->Tipo = QStringLiteral("J");
    Prestador->SimplesNacional = QStringLiteral("S");
    Calculo.CalcularImpostos();
    EXPECT_FALSE(Calculo.InssComplemento());
    EXPECT_EQ(Calculo.InssComplementoDescricao(), "");
    // The same invoice is filled again on purpose: the INSS fields written by the first fill must
    // go, not just stay unwritten.
    Calculo.PreencherNotaFiscal(nota);
    EXPECT_FALSE(nota.InssComplemento.has_value());
    EXPECT_FALSE(nota.InssComplementoDescricao.has_value());
    EXPECT_FALSE(nota.InssId.has_value());
    EXPECT_FALSE(nota.DetalheCalculoInss.has_value());
}

TEST_F(CalculoImpostos, InssAlreadyAtTheCapOrAboveTheCeiling)
{
    // Exactly the cap of 880,00, so nothing is left to withhold. The INSS line is dropped and a
    // reason takes its place.
    Consultas->TotalInssMes = 880;
    Calculo.CalcularImpostos();
    EXPECT_EQ(Linha("INSS"), nullptr);
    EXPECT_EQ(Calculo.ValorInss(), 0.0);
    EXPECT_EQ(Motivos("INSS"), QStringList{U("Contribuinte já contribuiu R$ 880,00 em outras notas emitidas nesse mesmo mêss.")});
    EXPECT_EQ(Calculo.TotalImpostos(), 50.0);
    TNotaFiscal nota;
    Calculo.PreencherNotaFiscal(nota);
    EXPECT_EQ(nota.InssComplemento, QStringLiteral("S")); // the complement stands without a line
    EXPECT_FALSE(nota.InssValor.has_value());

    // A base above the ceiling is cut to it, after the service's INSS reduction.
    Consultas->TotalInssMes = 0;
    Calculo.Entrada.TotalServicos = 10000;
    // The reduction comes first and the ceiling after it: 10.000,00 less 10 % is 9.000,00, still
    // above 8.000,00, so the tax is 11 % of the ceiling. In the other order the base would be
    // 7.200,00.
    Servico->InssDeducao = 10;
    Calculo.CalcularImpostos();
    EXPECT_EQ(Linha("INSS")->base_calculo, 8000.0);
    EXPECT_NEAR(Linha("INSS")->valor, 880.0, 1e-9);
    // The "!" line is a notice and carries 0,00; the lowered base follows on a line of its own.
    EXPECT_EQ(Detalhe("INSS"), Sheet({SheetLine("=", "Total dos serviços", "10.000,00"),
                                      SheetLine("=", "Base de calculo", "10.000,00"),
                                      SheetLine("-", "Redução de 10,00% da BC do INSS pelo serviço", "1.000,00"),
                                      SheetLine("=", "Base de calculo", "9.000,00"),
                                      SheetLine("!", "Base de calculo superior ao teto do INSS", "0,00"),
                                      SheetLine("=", "Base de calculo", "8.000,00"),
                                      SheetLine("*", "Alíquota de 11,00% da tabela de INSS", "880,00"),
                                      SheetLine("=", "VALOR DO IMPOSTO", "880,00")}));
    Calculo.PreencherNotaFiscal(nota);
    // INSS was charged with nothing withheld before, so the flag is "N" with an empty description.
    // When INSS does not apply at all, as for the Simples Nacional company above, both fields have
    // no value.
    EXPECT_EQ(nota.InssComplemento, QStringLiteral("N"));
    EXPECT_EQ(nota.InssComplementoDescricao, QString());

    // The cap is rounded to cents: 11 % of 8.000,00 less 879,994 withheld.
    Consultas->TotalInssMes = 879.994;
    // What is left is 0,006, which becomes 0,01. Truncating it, as is done with the charges, would
    // give 0,00.
    Calculo.CalcularImpostos();
    EXPECT_EQ(Linha("INSS")->valor, 0.01);

    // The INSS withheld on this invoice is subtracted from the IR base when larger than the
    // simplified deduction.
    Consultas->TotalInssMes = 0;
    Calculo.Entrada.TotalServicos = 3000;
    // Takes off the INSS reduction of the step above, so that the INSS is 11 % of the full
    // 3.000,00. Its 330,00 is then larger than the simplified 100,00.
    Servico->InssDeducao.reset();
    Servico->IrDeducao = 20;
    Consultas->DeducaoSimplificada = 100;
    Consultas->AliquotaIrpf = 15;
    Calculo.CalcularImpostos();
    // The service's own IR reduction is applied before the INSS is subtracted: 3.000,00 less 20 %
    // is 2.400,00, less 330,00 is 2.070,00. At 15 % that gives 310,50, and the bracket deduction
    // of 0 adds no line to the sheet.
    EXPECT_NEAR(Linha("IR")->base_calculo, 2400 - 330, 1e-9);
    EXPECT_EQ(Detalhe("IR"), Sheet({SheetLine("=", "Total dos serviços", "3.000,00"),
                                    SheetLine("=", "Base de calculo", "3.000,00"),
                                    SheetLine("-", "Redução de 20,00% da BC do IR pelo serviço", "600,00"),
                                    SheetLine("=", "Base de calculo", "2.400,00"),
                                    SheetLine("-", "Redução da BC de acordo com o INSS retido", "330,00"),
                                    SheetLine("=", "Base de calculo", "2.070,00"),
                                    SheetLine("*", "Alíquota de 15,00% da tabela de IR", "310,50"),
                                    SheetLine("=", "VALOR DO IMPOSTO", "310,50")}));
}

TEST_F(CalculoImpostos, SimplesNacionalCompanyPaysOnlyTheFee)
{
    Prestador->Tipo = QStringLiteral("J");
    Prestador->SimplesNacional = QStringLiteral("S");
    Servico->TaxaCobranca = QStringLiteral("S");
    Calculo.CalcularImpostos();

    ASSERT_EQ(Linhas(), (std::vector<std::pair<QString, double>>{{"TAXA", 25.0}}));
    // The order number counts the lines actually posted and is not fixed for each charge: the fee
    // is 1 here and 2 when it follows the ISS.
    EXPECT_EQ(Linha("TAXA")->ordem, 1);
    const QString motivo = U("Prestador do serviço é optante do Simples Nacional");
    EXPECT_EQ(Motivos("ISS"), QStringList{motivo});
    EXPECT_EQ(Motivos("INSS"), QStringList{motivo});
    EXPECT_EQ(Motivos("IR"), QStringList{motivo});
    EXPECT_TRUE(Motivos("TAXA").isEmpty());
    EXPECT_TRUE(Calculo.Mensagens().empty());
    EXPECT_TRUE(Calculo.LinkImpostosNaoAdicionadosVisivel());
    Calculo.MostrarImpostosNaoAdicionados();
    // The ISS has a reason too, checked above, but this text starts with the INSS.
    EXPECT_EQ(Calculo.TextoDetalhamento(), QStringLiteral("INSS:\r\n-----\r\n  - ") + motivo +
                                               QStringLiteral("\r\n\r\nIR:\r\n---\r\n  - ") + motivo +
                                               QStringLiteral("\r\n"));
    EXPECT_EQ(Calculo.TotalImpostosTexto(), "R$ 25,00");
    EXPECT_EQ(Calculo.TotalNotaTexto(), "R$ 1.000,00");
}

TEST_F(CalculoImpostos, FeeByValueType)
{
    Prestador->Tipo = QStringLiteral("J");
    Tomador->OrgaoPublico = QStringLiteral("N");
    Servico->TaxaCobranca = QStringLiteral("S");
    // Leaves a base of 900,00, so the ISS is 45,00 in each case. The total checked at the end of
    // the loop is that plus the fee.
    Servico->ReducaoBaseCalculo = 10;

    struct Case {
        const char *tipo;
        double valor;
        // No value means the revenue has no ceiling. This is kept apart from a ceiling of 0, which
        // is set on the revenue and still limits nothing.
        std::optional<double> teto;
        double base, referencia, esperado;
        const char *baseTexto, *referenciaTexto;
        // An empty list means the sheet is not compared, except for type "X", where an empty sheet
        // is the expected result.
        QStringList detalhe;
    };
    // "U" multiplies the unit value, 3 times 4,50 is 13,50; "V" charges the amount as it stands;
    // "I" is a percentage of the base, 2 % of 900,00 or, with the ceiling, 2 % of 500,00. The
    // first two use no base and show dashes for it.
    const Case cases[] = {
        {"U", 3, {}, 0, 3, 13.5, "------", "3,00",
         {SheetLine("=", "Valor da UFM", "4,50"), SheetLine("*", "Alíquota igual a 3,00 UFM", "13,50"),
          SheetLine("=", "VALOR DO IMPOSTO", "13,50")}},
        {"V", 25, {}, 0, 25, 25, "------", "------", {SheetLine("=", "VALOR FIXO DO IMPOSTO", "25,00")}},
        {"I", 2, {}, 900, 2, 18, "900,00", "2,00 %",
         {SheetLine("=", "Total dos serviços", "1.000,00"),
          SheetLine("-", "Redução de 10,00% da BC pelo serviço", "100,00"), SheetLine("=", "Base de calculo", "900,00"),
          SheetLine("*", "Alíquota de 2,00% do serviço", "18,00"), SheetLine("=", "VALOR DO IMPOSTO", "18,00")}},
        {"I", 2, 500, 500, 2, 10, "500,00", "2,00 %",
         {SheetLine("=", "Total dos serviços", "1.000,00"),
          SheetLine("-", "Redução de 10,00% da BC pelo serviço", "100,00"), SheetLine("=", "Base de calculo", "900,00"),
          SheetLine("!", "Base de calculo superior ao teto da receita", "0,00"),
          SheetLine("=", "Base de calculo", "500,00"), SheetLine("*", "Alíquota de 2,00% do serviço", "10,00"),
          SheetLine("=", "VALOR DO IMPOSTO", "10,00")}},
        {"I", 2, 0, 900, 2, 18, "900,00", "2,00 %", {}}, // a ceiling of 0 caps nothing
        {"X", 7, {}, 0, 0, 0, "", "", {}},               // an unknown type: an empty line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tipo) + (c.teto ? " teto" : ""));
        // A new revenue in each pass also drops the ceiling of the pass before, so SetUp is not
        // needed between the cases.
        Receitas[40] = Receita(40, "11210100", "TAXA DE EXPEDIENTE", c.tipo, c.valor);
        if (c.teto) {
            Receitas[40]->PossuiTeto = QStringLiteral("S");
            Receitas[40]->ValorTeto = c.teto;
        }
        Calculo.CalcularImpostos();
        const TLinhaImposto *taxa = Linha("TAXA");
        ASSERT_NE(taxa, nullptr);
        EXPECT_EQ(taxa->ordem, 2);
        EXPECT_EQ(taxa->tipo_valor, QString::fromLatin1(c.tipo));
        EXPECT_EQ(taxa->base_calculo, c.base);
        EXPECT_EQ(taxa->referencia, c.referencia);
        EXPECT_NEAR(taxa->valor, c.esperado, 1e-9);
        EXPECT_EQ(taxa->base_calculo_descricao, QString::fromLatin1(c.baseTexto));
        EXPECT_EQ(taxa->referencia_descricao, QString::fromLatin1(c.referenciaTexto));
        if (!c.detalhe.isEmpty() || QString::fromLatin1(c.tipo) == u"X") {
            EXPECT_EQ(Detalhe("TAXA"), c.detalhe.join(QStringLiteral("\r\n")));
        }
        EXPECT_NEAR(Calculo.TotalImpostos(), 45 + c.esperado, 1e-9);
    }
}

TEST_F(CalculoImpostos, ReasonsWhenAChargeIsNotAdded)
{
    using Motivos_ = std::map<QString, QStringList>;
    struct Case {
        const char *nome;
        // Receives the fixture as an argument and changes it just before the calculation. The
        // lambdas reach its fields because the fixture declares them public.
        std::function<void(CalculoImpostos &)> preparar;
        QStringList linhas;
        std::map<QString, QStringList> motivos; // only the keys that have reasons
    };
    const QString naoPublico = U("O tomador de serviço não é um órgão público");
    // The fake's IRPF rate is 0, so cases with a natural person whose IR gets as far as the rate
    // also expect the reason of the first bracket. Companies pay the IRPJ rate of 1,5 % instead
    // and get an IR line.
    const Case cases[] = {
        {"service, provider and NIT/PIS",
         [](CalculoImpostos &t) {
             // Three conditions fail at once and each gives its reason, in this order, so the
             // check does not stop at the first. A NIT/PIS made of spaces counts as missing.
             t.Servico->InssCobranca = QStringLiteral("N");
             t.Prestador->Tipo = QStringLiteral("J");
             t.Prestador->NitPis = QStringLiteral("   ");
         },
         {"ISS", "IR"},
         {{"INSS", {U("O serviço está configurada para não reter o INSS"), U("O prestador não é pessoa física"),
                    U("O prestador não possui NIT/PIS")}}}},
        {"no INSS revenue in the parameters", [](CalculoImpostos &t) { t.Parametros->IdReceitaInss.reset(); },
         {"ISS"},
         {{"INSS", {U("Receita do INSS não definida na tabela de parâmetros")}},
          {"IR", {U("Valor da BC abaixo da 1a faixa da tabela de IR")}}}},
        {"an INSS revenue id that names no revenue", [](CalculoImpostos &t) { t.Receitas.erase(20); },
         {"ISS"},
         {{"INSS", {U("Receita do INSS não definida na tabela de parâmetros")}},
          {"IR", {U("Valor da BC abaixo da 1a faixa da tabela de IR")}}}},
        {"a taker that is not a public body", [](CalculoImpostos &t) { t.Tomador->OrgaoPublico = QStringLiteral("N"); },
         {"ISS"}, {{"INSS", {naoPublico}}, {"IR", {naoPublico}}}},
        {"INSS rate 0", [](CalculoImpostos &t) { t.Consultas->AliquotaInss = 0; }, {"ISS"},
         {{"INSS", {U("Alíquota igual a 0% na tabela de INSS")}},
          {"IR", {U("Valor da BC abaixo da 1a faixa da tabela de IR")}}}},
        {"no IRPJ revenue",
         [](CalculoImpostos &t) {
             t.Prestador->Tipo = QStringLiteral("J");
             t.Parametros->IdReceitaIrpj.reset();
         },
         {"ISS"},
         {{"INSS", {U("O prestador não é pessoa física")}},
          {"IR", {U("Receita do IRPJ não definida na tabela de parâmetros")}}}},
        {"IRPJ rate 0",
         [](CalculoImpostos &t) {
             t.Prestador->Tipo = QStringLiteral("J");
             t.Consultas->AliquotaIrpj = 0;
         },
         {"ISS"},
         {{"INSS", {U("O prestador não é pessoa física")}}, {"IR", {U("Alíquota igual a 0% na tabela de IR")}}}},
        {"no IRPF revenue", [](CalculoImpostos &t) { t.Parametros->IdReceitaIrpf.reset(); }, {"ISS", "INSS"},
         {{"IR", {U("Receita do IRPF não definida na tabela de parâmetros")}}}},
        {"no fee revenue",
         [](CalculoImpostos &t) {
             // Without switching the fee on, the calculation would give the reason that the
             // service does not charge it and the missing revenue would not show.
             t.Servico->TaxaCobranca = QStringLiteral("S");
             t.Parametros->IdReceitaTaxa.reset();
         },
         {"ISS", "INSS"},
         {{"IR", {U("Valor da BC abaixo da 1a faixa da tabela de IR")}},
          {"TAXA", {U("Receita da Tx. Exp. não definida na tabela de parâmetros")}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nome);
        SetUp();
        Receitas[40]->ValorTipo = QStringLiteral("V");
        Servico->TaxaCobranca = QStringLiteral("N");
        // Has to come after the defaults above, so that a case can override them, as the last one
        // does with the fee.
        c.preparar(*this);
        Calculo.CalcularImpostos();
        QStringList linhas;
        for (const auto &[chave, valor] : Linhas())
            linhas << chave;
        EXPECT_EQ(linhas, c.linhas);
        Motivos_ esperados = c.motivos;
        // Each case that leaves the fee off has this reason as well, so it is added here and not
        // repeated in the table.
        if (Servico->TaxaCobranca == u"N")
            esperados[QStringLiteral("TAXA")] = {U("Serviço configurado para não cobrar Tx. Exp.")};
        // Indexing the copy creates an empty list for a key that the case does not name, so a
        // reason that nobody expected fails the test too.
        for (const QString &chave : Chaves)
            EXPECT_EQ(Motivos(chave), esperados[chave]) << chave.toStdString();
        EXPECT_TRUE(Calculo.Mensagens().empty());
    }
}

TEST_F(CalculoImpostos, BoxesAndFocusForMissingIssAndIssueDate)
{
    // The two missing inputs are reported differently: no ISS revenue is an error box, no issue
    // date is an information box that also asks for the focus. The ISS box comes first.
    Parametros->IdReceitaIss.reset();
    Calculo.Entrada.DataEmissao = QDate();
    Calculo.CalcularImpostos();

    ASSERT_EQ(Calculo.Mensagens().size(), 2u);
    EXPECT_EQ(Calculo.Mensagens()[0].Tipo, TTipoMensagem::Erro);
    EXPECT_EQ(Calculo.Mensagens()[0].Texto, U("ISS não definido na tabela de parametros!"));
    EXPECT_EQ(Calculo.Mensagens()[1].Tipo, TTipoMensagem::Informacao);
    EXPECT_EQ(Calculo.Mensagens()[1].Texto, U("Informe a data de emissão da nota fiscal!"));
    EXPECT_TRUE(Calculo.FocarDataEmissao());
    EXPECT_TRUE(Calculo.Impostos().empty());
    EXPECT_TRUE(Motivos("ISS").isEmpty()); // the box only
    const QString semData = U("Data de emissão da nota fiscal não foi informada");
    // INSS and IR depend on tables by date and on the month, so without a date they give this one
    // reason.
    EXPECT_EQ(Motivos("INSS"), QStringList{semData});
    EXPECT_EQ(Motivos("IR"), QStringList{semData});

    // The next run starts afresh.
    Parametros->IdReceitaIss = 10;
    Calculo.Entrada.DataEmissao = QDate(2024, 5, 20);
    Calculo.CalcularImpostos();
    EXPECT_TRUE(Calculo.Mensagens().empty());
    EXPECT_FALSE(Calculo.FocarDataEmissao());
}

TEST_F(CalculoImpostos, NothingIsComputedWithoutItsInputs)
{
    // Each of these alone is enough to stop the calculation: no provider, no service, no taker or
    // no service lines.
    const std::function<void(TCalculoImpostosEntrada &)> faltas[] = {
        [](TCalculoImpostosEntrada &e) { e.Prestador.reset(); },
        [](TCalculoImpostosEntrada &e) { e.Servico.reset(); },
        [](TCalculoImpostosEntrada &e) { e.Tomador.reset(); },
        [](TCalculoImpostosEntrada &e) { e.QtdServicos = 0; },
    };
    for (const auto &falta : faltas) {
        SetUp();
        Calculo.CalcularImpostos();
        // There must be results first. Otherwise the empty list checked after the second run would
        // not prove that the old lines were removed.
        ASSERT_FALSE(Calculo.Impostos().empty());
        falta(Calculo.Entrada);
        Calculo.CalcularImpostos();
        EXPECT_TRUE(Calculo.Impostos().empty());
        EXPECT_EQ(Calculo.TotalImpostos(), 0.0);
        // The reasons are cleared along with the lines, so there is nothing for the link to show.
        EXPECT_FALSE(Calculo.LinkImpostosNaoAdicionadosVisivel());
        EXPECT_EQ(Calculo.TotalImpostosTexto(), "R$ 0,00");
    }
}

TEST_F(CalculoImpostos, SavedInvoicesKeepTheirLines)
{
    TNotaFiscal nota{};
    nota.IssId = 10;
    nota.IssTipoValor = QStringLiteral("I");
    nota.IssReferencia = 5;
    nota.IssBaseCalculo = 1234.5;
    // Deliberately not what a calculation would give: 5 % of 1.234,50 is 61,725, cut to 61,72.
    // Finding 61,73 later shows that the stored value was used, and the IR of 10 on a base of
    // 2.000 does the same.
    nota.IssValor = 61.73;
    nota.IrId = 30;
    nota.IrTipoValor = QStringLiteral("I");
    nota.IrReferencia = 7.5;
    nota.IrBaseCalculo = 2000;
    nota.IrValor = 10;
    nota.TaxaId = 40;
    nota.TaxaTipoValor = QStringLiteral("U");
    nota.TaxaReferencia = 2;
    nota.TaxaBaseCalculo = 0;
    nota.TaxaValor = 9;

    Calculo.Entrada.Status = QStringLiteral("E");
    Calculo.CarregarImpostos(nota);
    ASSERT_EQ(Linhas(), (std::vector<std::pair<QString, double>>{{"ISS", 61.73}, {"IR", 10.0}, {"TAXA", 9.0}}));
    // The invoice has no INSS, so the IR moves up to the second place.
    EXPECT_EQ(Linha("IR")->ordem, 2);
    EXPECT_EQ(Linha("ISS")->base_calculo_descricao, "1.234,50");
    EXPECT_EQ(Linha("ISS")->referencia_descricao, "5,00 %");
    // The invoice was given just the revenue's id, so the code has to come from the lookup in
    // Entrada.
    EXPECT_EQ(Linha("ISS")->codigo_receita, "11180200");
    EXPECT_EQ(Linha("TAXA")->base_calculo_descricao, "------");
    EXPECT_EQ(Linha("TAXA")->referencia_descricao, "2,00");
    EXPECT_NEAR(Calculo.TotalImpostos(), 80.73, 1e-9);
    // This invoice holds no sheets, so loading leaves details and reasons empty, yet with each key
    // present for at().
    for (const QString &chave : Chaves) {
        EXPECT_TRUE(Calculo.DetalheImposto().at(chave).isEmpty());
        EXPECT_TRUE(Motivos(chave).isEmpty());
    }

    // An emitted invoice is never recalculated.
    Calculo.CalcularImpostos();
    // Clearing is refused as well as recalculating: the loaded lines survive both calls.
    Calculo.LimparImpostos();
    EXPECT_EQ(Calculo.Impostos().size(), 3u);
    Calculo.Entrada.Status = QStringLiteral("C");
    Calculo.CalcularImpostos();
    EXPECT_EQ(Calculo.Impostos().size(), 3u);

    // A fixed fee shows no base and no reference.
    nota.TaxaTipoValor = QStringLiteral("V");
    // Loading replaces the earlier lines. Linha returns the first match, so a fee line left from
    // the first load would still show "2,00" below.
    Calculo.CarregarImpostos(nota);
    EXPECT_EQ(Linha("TAXA")->base_calculo_descricao, "------");
    EXPECT_EQ(Linha("TAXA")->referencia_descricao, "------");

    // A new invoice (being inserted) is calculated whatever status it holds yet.
    Calculo.Entrada.Status.clear();
    // This flag goes before the status: the loaded 61,73 gives way to the 50,00 calculated from
    // the fixture's 1.000,00.
    Calculo.Entrada.Inserindo = true;
    Calculo.CalcularImpostos();
    EXPECT_EQ(Linhas().front(), (std::pair<QString, double>{"ISS", 50.0}));
}
