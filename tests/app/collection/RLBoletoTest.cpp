/*
 * Checks how a bank title (boleto) becomes a 44-digit bar code, a typeable line and a bar image,
 * along with the helpers those steps rest on. The early tests pin field formatting, check digits,
 * the due date factor and bank codes one by one. The later ones build complete titles from one
 * shared fixture and compare whole strings, so a slip in a helper shows up in both places. Failure
 * cases compare the full message text, which makes the wording of the errors part of the contract.
 * The last tests cover masks, title defaults and copying, and the ownership rules of the title
 * list.
 */
#include "TestHelpers.h"
#include "RLBoleto.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Expects the call to raise ERLBoleto with exactly this message.
template <class F>
void EsperaErro(F &&chamada, const QString &mensagem)
{
    // Only ERLBoleto is caught, so an exception of another type leaves this helper and fails the
    // running test through googletest. Both outcomes here are non-fatal: the caller goes on to its
    // next check.
    try {
        chamada();
        ADD_FAILURE() << "no exception, expected: " << mensagem.toStdString();
    } catch (const ERLBoleto &e) {
        // The comparison is exact, so accents and the final full stop count; some of the expected
        // messages end with one and others do not.
        EXPECT_EQ(e.Message(), mensagem);
    }
}

// A title of bank 001 with the usual fields of a collection agreement.
void PreencherTitulo001(TRLBTitulo &titulo)
{
    titulo.Cedente.ContaBancaria.Banco.SetCodigo("001");
    titulo.Cedente.ContaBancaria.CodigoAgencia = "1234";
    titulo.Cedente.CodigoCedente = "12345678";
    titulo.Carteira = "18";
    titulo.NossoNumero = "00000000000";
    titulo.DataVencimento = QDate(2025, 3, 10);
    // Amounts are integers with four implied decimals: 150 * 10000 stands for 150.00 and comes out
    // as 0000015000 cents in the bar code.
    titulo.ValorDocumento = 150 * 10000;
}

// Back from a typeable line to the bar code it came from.
QString CodigoDaLinha(const QString &linha)
{
    // Works on a copy because remove() edits the string in place. Without dots and blanks the line
    // has 47 digits: fields at 0, 10 and 21, the general digit at 32, factor and value from 33.
    // Leaving out the three field check digits, at 9, 20 and 31, gives 4 + 15 + 5 + 10 + 10 = 44
    // digits.
    QString digitos = linha;
    digitos.remove('.').remove(' ');
    // field 1 (9 + dv), field 2 (10 + dv), field 3 (10 + dv), general digit, factor and value
    return digitos.mid(0, 4) + digitos.mid(32, 15) + digitos.mid(4, 5) + digitos.mid(10, 10) +
           digitos.mid(21, 10);
}

} // namespace

TEST(FormatarCampo, CutsFillsUpperCasesAndTakesAccentsOff)
{
    struct Caso {
        QString texto;
        int tamanho;
        bool esquerda;
        QChar preenchimento;
        QString esperado;
    };
    // Each row fixes one rule. Trimming comes before cutting and filling, or the blanks around the
    // name would use up the width. A character with no plain equivalent turns into a blank instead
    // of vanishing, so "?" and "€" keep their columns and the result still has 18 characters.
    const Caso casos[] = {
        {"ação", 6, true, '0', "ACAO00"},
        {"12", 5, false, '*', "   12"},      // no valid fill character: blanks
        {"123456", 4, false, '0', "3456"},     // right-aligned keeps the last characters
        {"123456", 4, true, '0', "1234"},      // left-aligned keeps the first ones
        {"1", 3, false, '0', "001"},
        {"ab", 4, true, 'x', "ABXX"},          // a letter fill is upper-cased too
        {"\t João  \n", 6, true, ' ', "JOAO  "}, // trimmed of blanks and control characters
        {"ÀÉÎÕÜÇÑ", 7, true, ' ', "AEIOUCN"},
        {"São Paulo/SP-1 ?é€", 18, true, ' ', "SAO PAULO/SP-1  E "},
        {"", 3, false, '0', "000"},
    };
    for (const Caso &caso : casos)
        EXPECT_EQ(FormatarCampo(caso.texto, caso.tamanho, caso.esquerda, caso.preenchimento),
                  caso.esperado)
            << caso.texto.toStdString();
}

TEST(CheckDigits, Modulo10AndModulo11OfEachBase)
{
    EXPECT_EQ(CalcularModulo10(""), "0");
    EXPECT_EQ(CalcularModulo10("0"), "0");
    // Weights alternate 2, 1 from the right and the digit is what is missing to the next ten: 1 *
    // 2 = 2 gives 8. In the next case 9 * 1 + 1 * 2 = 11, and 20 - 11 = 9.
    EXPECT_EQ(CalcularModulo10("1"), "8");
    EXPECT_EQ(CalcularModulo10("001900000"), "9"); // products above 9 add their digits
    EXPECT_EQ(CalcularModulo10("8"), "3");         // 16 -> 1 + 6 = 7

    struct Caso {
        QString digitos;
        int base;
        bool resto;
        QString esperado;
    };
    // With bases 9 and 7 the weights climb from 2 at the rightmost digit up to the base, then
    // restart: "237" gives 7*2 + 3*3 + 2*4 = 31, remainder 9, digit 11 - 9 = 2. The base 2 rows
    // fit weights falling from 9 to 2: "00000000123" gives 27 + 16 + 7 = 50, remainder 6. Base 7
    // hands back "10" and "11" unchanged, so its callers must deal with two-character results.
    const Caso casos[] = {
        {"", 9, false, "0"},
        {"001", 9, false, "9"},
        {"237", 9, false, "2"},
        {"0000000000", 9, false, "0"},       // 11 becomes 0 with base 9
        {"12345678901", 2, true, "10"},      // 252 mod 11, base 2 gives "10" as it is
        {"00000000123", 2, true, "6"},
        {"0900000000001", 7, false, "1"},    // 11 - (65 mod 11)
        {"0900000000002", 7, false, "10"},
        {"0900000000007", 7, false, "11"},
        {"0900000000001", 7, true, "10"},
    };
    for (const Caso &caso : casos)
        EXPECT_EQ(CalcularModulo11(caso.digitos, caso.base, caso.resto), caso.esperado)
            << caso.digitos.toStdString() << " base " << caso.base;

    EsperaErro([] { CalcularModulo10("12a"); }, "'a' não é um valor inteiro válido");
    EsperaErro([] { CalcularModulo11("1 2"); }, "' ' não é um valor inteiro válido");
}

TEST(CalcularFatorVencimento, CountsDaysAndRestartsAt1000After21February2025)
{
    // The factor is the number of days since 07/10/1997 until it reaches 9999; from then on it
    // cycles through 1000 to 9999, a span of 9000 days. 10/03/2025 is 16 days after the restart,
    // hence 1016. Two dates 9000 days apart can therefore share a factor, as both rows with 9999
    // show.
    const std::pair<QDate, QString> casos[] = {
        {QDate(1997, 10, 7), "0"},     {QDate(1997, 10, 8), "1"},
        {QDate(2000, 7, 3), "1000"},   {QDate(2025, 2, 21), "9999"},
        {QDate(2025, 2, 22), "1000"},  {QDate(2025, 2, 23), "1001"},
        {QDate(2025, 3, 10), "1016"},  {QDate(2049, 10, 13), "9999"},
        {QDate(2049, 10, 14), "1000"},
    };
    for (const auto &[data, fator] : casos)
        EXPECT_EQ(CalcularFatorVencimento(data), fator) << data.toString().toStdString();

    // A null date and a date before the base day are refused with different messages. The day
    // before the base is the closest date that would give a negative factor.
    EsperaErro([] { CalcularFatorVencimento(QDate()); }, "O título não tem data de vencimento.");
    EsperaErro([] { CalcularFatorVencimento(QDate(1997, 10, 6)); },
               "A data de vencimento 06/10/1997 é anterior a 07/10/1997 e não tem fator de "
               "vencimento.");
}

TEST(TRLBanco, CodeIsKeptAsThreeDigitsWithItsCheckDigitAndName)
{
    // Short codes are filled with zeros on the left and long ones keep their last three digits. A
    // code of zeros is stored as empty, the same state as a bank that was never set.
    const std::pair<QString, QString> codigos[] = {
        {"1", "001"}, {"0", ""}, {"000", ""}, {"12345", "345"}, {"237", "237"}, {"", ""}};
    for (const auto &[informado, guardado] : codigos) {
        TRLBanco banco;
        banco.SetCodigo(informado);
        EXPECT_EQ(banco.Codigo(), guardado) << informado.toStdString();
    }

    TRLBanco bb;
    bb.SetCodigo("001");
    EXPECT_EQ(bb.Codigo() + "-" + bb.Digito(), "001-9");
    EXPECT_EQ(bb.Nome(), "BANCO DO BRASIL");
    EXPECT_EQ(bb.ImagemBanco(), 0);

    TRLBanco bradesco;
    bradesco.SetCodigo("237");
    EXPECT_EQ(bradesco.Codigo() + "-" + bradesco.Digito(), "237-2");
    EXPECT_EQ(bradesco.Nome(), "BRADESCO");
    EXPECT_EQ(bradesco.ImagemBanco(), 6);

    TRLBanco semCodigo;
    // An empty code has to be handled before the modulo 11 step, which would return "0" for an
    // empty string.
    EXPECT_EQ(semCodigo.Digito(), "");
    TRLBanco caixa;
    caixa.SetCodigo("104");
    EsperaErro([&] { caixa.Nome(); }, "O banco 104 não está disponível");
}

TEST(TRLBTitulo, BarCodeAndTypeableLineOfBank001)
{
    TRLBTitulo titulo;
    PreencherTitulo001(titulo);
    const auto codigo = titulo.MontarCodigoBarras();
    // The last 25 digits are the free field: nosso número (11), agency (4), assignor code (8) and
    // carteira (2), that is 00000000000 1234 12345678 18.
    EXPECT_EQ(codigo->Codigo(), "00193101600000150000000000000012341234567818");
    // bank, currency, check digit, factor, value, free field
    EXPECT_EQ(codigo->Codigo().mid(0, 4), "0019");
    EXPECT_EQ(codigo->Codigo().mid(5, 4), "1016");
    EXPECT_EQ(codigo->Codigo().mid(9, 10), "0000015000");
    const QString linha = codigo->MontarLinhaDigitavel();
    EXPECT_EQ(linha, "00190.00009 00000.012344 12345.678184 3 10160000015000");
    EXPECT_EQ(linha.size(), 54);
    // The round trip proves that the line carries every digit of the code, whatever its three
    // field check digits are.
    EXPECT_EQ(CodigoDaLinha(linha), codigo->Codigo());

    // A 17-digit nosso número: the free field takes it whole and field 3 loses its dot.
    TRLBTitulo longo;
    PreencherTitulo001(longo);
    longo.NossoNumero = "12345678901234567";
    longo.Carteira = "17";
    longo.DataVencimento = QDate(2024, 1, 15);
    longo.ValorDocumento = 123456 * 100; // 1,234.56
    auto codigoLongo = longo.MontarCodigoBarras();
    // Here the free field is six zeros, the 17-digit number and the carteira, 6 + 17 + 2 = 25;
    // agency and assignor code do not appear. The factor 9596 lies 403 days before the 9999 of
    // 21/02/2025, so this date still belongs to the first count.
    EXPECT_EQ(codigoLongo->Codigo(), "00192959600001234560000001234567890123456717");
    EXPECT_EQ(codigoLongo->Codigo().mid(9, 10), "0000123456");
    // The length must be set before the line is built, since it decides how field 3 is written:
    // 01234567178 here, against 12345.678184 above.
    codigoLongo->SetTamanhoNossoNumero(17);
    EXPECT_EQ(codigoLongo->MontarLinhaDigitavel(),
              "00190.00009 01234.567897 01234567178 2 95960000123456");
}

TEST(TRLBTitulo, GeneralCheckDigitIsNeverZero)
{
    // Remainders 0, 1 and 10 all give the digit 1.
    int digitosUm = 0;
    for (int numero = 0; numero < 300; ++numero) {
        TRLBTitulo titulo;
        PreencherTitulo001(titulo);
        // The number goes in without leading zeros, so the size check below also shows that short
        // numbers are filled up. It is an ASSERT because the slices after it rely on fixed
        // positions.
        titulo.NossoNumero = QString::number(numero);
        const QString codigo = titulo.MontarCodigoBarras()->Codigo();
        ASSERT_EQ(codigo.size(), 44);
        // The general digit sits at index 4 and is computed over the other 43 digits, so it is cut
        // out before the recalculation.
        const QString semDigito = codigo.left(4) + codigo.mid(5);
        const QString modulo = CalcularModulo11(semDigito, 9, false);
        EXPECT_EQ(codigo.mid(4, 1), modulo == "0" ? "1" : modulo) << codigo.toStdString();
        if (modulo == "0")
            ++digitosUm;
    }
    // Guards the test itself: if no number in the range produced a modulo of "0", the replacement
    // by 1 would never have been exercised.
    EXPECT_GT(digitosUm, 0);
}

TEST(TRLBTitulo, ValueFieldTakesWholeCentsUpTo99999999_99)
{
    TRLBTitulo titulo;
    PreencherTitulo001(titulo);
    // Four decimals shrink to two: 12345650 is 1234.5650, or 123456.5 cents, which rounds to
    // 123457. The last row is the largest amount that fits the ten digits, and zero is accepted.
    const std::pair<TRLMoeda, QString> casos[] = {
        {0, "0000000000"},
        {12345600, "0000123456"},
        {12345650, "0000123457"},    // half a cent rounds away from zero
        {999999999900LL, "9999999999"},
    };
    for (const auto &[valor, campo] : casos) {
        titulo.ValorDocumento = valor;
        EXPECT_EQ(titulo.MontarCodigoBarras()->Codigo().mid(9, 10), campo);
    }
    titulo.ValorDocumento = 1000000000000LL; // 100,000,000.00
    EsperaErro([&] { titulo.MontarCodigoBarras(); },
               "O valor do documento 100.000.000,00 não cabe no código de barras (de 0,00 a "
               "99.999.999,99).");
    titulo.ValorDocumento = -10000;
    EsperaErro([&] { titulo.MontarCodigoBarras(); },
               "O valor do documento -1,00 não cabe no código de barras (de 0,00 a "
               "99.999.999,99).");
}

namespace {

// A bank that provides nothing but its logo.
class TRLBancoSemOperacoes : public TRLRegrasBanco {};

} // namespace

TEST(TRLBTitulo, BankWithoutClassOrOperationIsRefused)
{
    TRLBTitulo titulo;
    PreencherTitulo001(titulo);
    titulo.Cedente.ContaBancaria.Banco.SetCodigo("999");
    EsperaErro([&] { titulo.MontarCodigoBarras(); },
               "Os boletos para o banco 999 não estão disponíveis");
    EsperaErro([&] { titulo.ObterDigitoNossoNumero(); },
               "Os boletos para o banco 999 não estão disponíveis");
    // An empty code is shown as 000 in the message, although Codigo() itself returns an empty
    // string for it.
    titulo.Cedente.ContaBancaria.Banco.SetCodigo("");
    EsperaErro([&] { titulo.MontarCodigoBarras(); },
               "Os boletos para o banco 000 não estão disponíveis");

    // The rules class is looked up by a name made of "TRLBanco" and the three-digit code. Nothing
    // here takes the registration back, so a test that needs a bank without a class should use
    // another number. Once the class exists, the error changes from an unavailable bank to one
    // message per operation.
    RegistrarClasseBanco("TRLBanco998", [] { return std::make_unique<TRLBancoSemOperacoes>(); });
    titulo.Cedente.ContaBancaria.Banco.SetCodigo("998");
    EsperaErro([&] { titulo.MontarCodigoBarras(); },
               "A geração de código de barras para títulos do banco 998 não está disponível");
    EsperaErro([&] { titulo.ObterDigitoNossoNumero(); },
               "O cálculo do dígito do nosso número para o banco 998 não está disponível");
    EsperaErro([&] { titulo.Cedente.ContaBancaria.Banco.Nome(); },
               "O nome do banco 998 não está disponível");
}

TEST(TRLCobCodBar, Interleaved2Of5PatternAndImage)
{
    // 1 = 10001 (bars), 2 = 01001 (spaces), interleaved
    EXPECT_EQ(TRLCobCodBar("12").MontarPadraoBarras(), "0000" "1001000011" "100");
    EXPECT_EQ(TRLCobCodBar("123").MontarPadraoBarras(),
              TRLCobCodBar("0123").MontarPadraoBarras()); // odd length: a leading 0
    // No digits still yield the start and stop patterns. Text with a non-digit gives the word
    // "Erro" instead of raising an exception, so callers have to compare the result.
    EXPECT_EQ(TRLCobCodBar("").MontarPadraoBarras(), "0000100");
    EXPECT_EQ(TRLCobCodBar("12a4").MontarPadraoBarras(), "Erro");
    EXPECT_EQ(TRLCobCodBar("1 34").MontarPadraoBarras(), "Erro");

    const TRLCobCodBar codigo("00193101600000150000000000000012341234567818");
    const QString padrao = codigo.MontarPadraoBarras();
    // Start pattern of 4 elements, 5 for each digit and a stop pattern of 3: 227 in total. The
    // count is odd, so the symbol both starts and ends with a black bar.
    EXPECT_EQ(padrao.size(), 4 + 44 * 5 + 3);
    const QImage imagem = codigo.MontarImagem();
    ASSERT_EQ(imagem.height(), 50);
    // Walks the elements from left to right: even positions are black bars, odd ones white spaces,
    // and a 1 is three pixels wide against one for a 0. Checking the top and bottom rows shows
    // that bars run the full height.
    int x = 0;
    for (int i = 0; i < padrao.size(); ++i) {
        const int largura = padrao[i] == '1' ? 3 : 1;
        const QRgb cor = i % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        for (int k = 0; k < largura; ++k) {
            ASSERT_EQ(imagem.pixel(x + k, 0), cor) << "element " << i;
            ASSERT_EQ(imagem.pixel(x + k, 49), cor) << "element " << i;
        }
        x += largura;
    }
    // The image ends exactly with the last bar, with no margin on either side. Each digit takes 2
    // * 3 + 3 * 1 = 9 pixels, so the width is 4 + 44 * 9 + 5 = 405; whoever places the image must
    // leave the blank space around it.
    EXPECT_EQ(imagem.width(), x);

    const QImage erro = TRLCobCodBar("12X").MontarImagem();
    ASSERT_FALSE(erro.isNull());
    EXPECT_EQ(erro.height(), 50);
    // Counts dark pixels in the upper half instead of comparing exact ones, because drawn text
    // varies with the font in use.
    int escuros = 0;
    for (int y = 0; y < erro.height() / 2; ++y)
        for (int col = 0; col < erro.width(); ++col)
            escuros += qGray(erro.pixel(col, y)) < 128 ? 1 : 0;
    EXPECT_GT(escuros, 0); // the text "Erro" at the top left
}

TEST(AplicarMascara, CpfCnpjAndCepMasks)
{
    EXPECT_EQ(AplicarMascara("!000\\.000\\.000\\-00;0; ", "12345678901"), "123.456.789-01");
    EXPECT_EQ(AplicarMascara("!00\\.000\\.000\\/0000\\-00;0; ", "12345678000195"),
              "12.345.678/0001-95");
    EXPECT_EQ(AplicarMascara("00000-000;0; ", "12345678"), "12345-678");
    // Missing characters: at the start with "!", at the end without it.
    EXPECT_EQ(AplicarMascara("!000\\.000\\.000\\-00;0; ", "12345"), "   .   .123-45");
    EXPECT_EQ(AplicarMascara("00000-000;0; ", "123"), "123  -   ");
    // Masks that keep their literals take a text that already holds them.
    EXPECT_EQ(AplicarMascara("00000-000;1; ", "12345-678"), "12345-678");
    // A mask without the parts after ";" also takes bare digits and puts the hyphen in by itself.
    EXPECT_EQ(AplicarMascara("00000-000", "12345678"), "12345-678");
}

TEST(TRLBTitulo, DefaultsAndAssign)
{
    TRLBTitulo titulo;
    EXPECT_EQ(titulo.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(titulo.TipoOcorrencia, TTipoOcorrencia::toRemessaRegistrar);
    EXPECT_EQ(titulo.EspecieDocumento, TEspecieDocumento::edRecibo);
    EXPECT_EQ(titulo.AceiteDocumento, TAceiteDocumento::adNao);
    EXPECT_EQ(titulo.EmissaoBoleto, TEmissaoBoleto::ebClienteEmite);
    EXPECT_TRUE(titulo.PrintDialog);
    EXPECT_EQ(titulo.Versao, "1.1.1");
    EXPECT_FALSE(titulo.ImpCompEntrega);
    EXPECT_FALSE(titulo.SemDigitoNossoNumero);
    EXPECT_EQ(titulo.ModeloLayoutBoleto, TModeloBoleto::tpNormal);
    EXPECT_FALSE(titulo.DataVencimento.isValid());
    // These numbers pin the positions of enumerators: inserting or reordering values ahead of them
    // would shift them and fail here.
    EXPECT_EQ(static_cast<int>(TTipoOcorrencia::toRetornoRegistroConfirmado), 14);
    EXPECT_EQ(static_cast<int>(TTipoOcorrencia::toRetornoEntradaRejeitada), 189);
    EXPECT_EQ(static_cast<int>(TEspecieDocumento::edBancoNaoEmitira), 34);

    TRLBTitulo origem;
    PreencherTitulo001(origem);
    origem.Versao = "9.9";
    origem.Instrucoes = QStringList{"Não receber após o vencimento"};
    origem.Sacado.Nome = "Maria";
    origem.Sacado.SacadorAvalista = "José";
    origem.Sacado.Endereco.Cidade = "Cidade";
    origem.Cedente.CodigoCedente = "7654321";
    origem.Cedente.ContaBancaria.Banco.Nome(); // fills the logo index of the source only
    // Given a value different from the source's, so that the check after Assign can tell a field
    // left alone from one that was copied or cleared.
    titulo.Sacado.SacadorAvalista = "mantido";
    titulo.Assign(origem);

    // Versao and SacadorAvalista are the two fields seen here to keep the target's values; a new
    // field in the title needs a decision on which side it falls.
    EXPECT_EQ(titulo.Versao, "1.1.1");
    EXPECT_EQ(titulo.NossoNumero, origem.NossoNumero);
    EXPECT_EQ(titulo.ValorDocumento, origem.ValorDocumento);
    EXPECT_EQ(titulo.DataVencimento, origem.DataVencimento);
    EXPECT_EQ(titulo.Instrucoes, origem.Instrucoes);
    EXPECT_EQ(titulo.Sacado.Nome, "Maria");
    EXPECT_EQ(titulo.Sacado.Endereco.Cidade, "Cidade");
    EXPECT_EQ(titulo.Sacado.SacadorAvalista, "mantido");
    EXPECT_EQ(titulo.Cedente.CodigoCedente, "7654321");
    EXPECT_EQ(titulo.Cedente.ContaBancaria.Banco.Codigo(), "001");
    EXPECT_EQ(titulo.MontarCodigoBarras()->Codigo(), origem.MontarCodigoBarras()->Codigo());
}

namespace {
class TRLBTituloCarne : public TRLBTitulo {};
} // namespace

TEST(TRLTituloList, OwnsCopiesAndFindsByClass)
{
    TRLTituloList lista;
    TRLBTitulo titulo;
    titulo.NossoNumero = "1";
    // Add returns the index of the new item. IndexOf compares addresses, not contents, which is
    // why the caller's own title is not found below.
    EXPECT_EQ(lista.Add(titulo), 0);
    titulo.NossoNumero = "2";
    EXPECT_EQ(lista.Add(titulo), 1);
    EXPECT_EQ(lista.GetItem(0).NossoNumero, "1"); // a copy, not the caller's title
    EXPECT_EQ(lista.IndexOf(&titulo), -1);

    auto carne = std::make_unique<TRLBTituloCarne>();
    // The raw pointer is taken before the move empties the unique_ptr. It serves only as an
    // identity for IndexOf and Remove and must not be dereferenced once the item has left the
    // list.
    const TRLBTitulo *ponteiroCarne = carne.get();
    lista.Insert(1, std::move(carne));
    EXPECT_EQ(lista.Count(), 3);
    EXPECT_EQ(lista.IndexOf(ponteiroCarne), 1);
    EXPECT_EQ(lista.FindInstanceOf<TRLBTituloCarne>(), 1);
    // The first argument asks for the exact class and the second is the starting index. With the
    // list holding title, carnê, title, an exact search for the base class from 1 skips the
    // derived item and finds 2, while the loose search stops at 1.
    EXPECT_EQ(lista.FindInstanceOf<TRLBTitulo>(true), 0);
    EXPECT_EQ(lista.FindInstanceOf<TRLBTitulo>(true, 1), 2);
    EXPECT_EQ(lista.FindInstanceOf<TRLBTitulo>(false, 1), 1);
    EXPECT_EQ(lista.FindInstanceOf<TRLBTituloCarne>(true, 2), -1);

    // Remove returns the index the item had, and the items after it move down, so title "2" goes
    // from 2 to 1.
    EXPECT_EQ(lista.Remove(ponteiroCarne), 1);
    EXPECT_EQ(lista.Count(), 2);
    EXPECT_EQ(lista.GetItem(1).NossoNumero, "2");
    lista.SetItem(0, std::make_unique<TRLBTitulo>());
    EXPECT_EQ(lista.GetItem(0).NossoNumero, "");
    // With two items left, index 5 lies past the end and raises ERLBoleto instead of being clamped
    // to the end.
    EXPECT_THROW(lista.Insert(5, std::make_unique<TRLBTitulo>()), ERLBoleto);
}
