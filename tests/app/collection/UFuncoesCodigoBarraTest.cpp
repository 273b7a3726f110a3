/*
 * Checks how the 44-digit bar codes of a DAM and their typeable lines are built, read back and
 * refused. CodigoBarra chooses between FEBRABAN and BACEN by the agreement's type, and
 * LinhaDigitavel turns the result into blocks with check digits. Fixed codes pin down the layout,
 * while a wide sweep encodes and decodes values to show that nothing is lost. The remaining tests
 * cover input that must be refused, with the exact message, because a code that could not be read
 * back must not be issued.
 */
#include "CodigoBarraExemplo.h"
#include "TestHelpers.h"
#include "RLBoleto.h"
#include "UFuncoesCodigoBarra.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace CodigoBarraExemplo;

namespace {

// Runs the call and returns the message of its ECodigoBarra. The fallback text matches no expected
// message, so a call that does not throw fails the comparison; an exception of another type passes
// through and fails the test.
QString MensagemCodigoBarraDe(const std::function<void()> &chamada)
{
    try {
        chamada();
    } catch (const ECodigoBarra &e) {
        return e.Message();
    }
    return "(no ECodigoBarra)";
}

// The check digit the value type asks for.
QString Digito(const QString &digitos, const QString &tipoValor)
{
    // Value types 8 and 9 use modulo 11, the others modulo 10. The same choice applies to the
    // general digit and to the digit of each block.
    return tipoValor == "8" || tipoValor == "9" ? CalcularModulo11(digitos, 9, false)
                                                : CalcularModulo10(digitos);
}

} // namespace

// The code splits into 816, general digit 8, amount 00000015000 in cents, company 0123, due date
// 20250310, DAM 004567 and eleven zeros: 3 + 1 + 11 + 4 + 8 + 6 + 11 = 44.
TEST(CodigoBarraFEBRABAN, WorkedExampleAndItsTypeableLine)
{
    const TConvenioCodigoBarra convenio = ConvenioFebraban("1", "6");
    TDamCodigoBarra dam = Dam(4567, 150.00, QDate(2025, 3, 10));
    const QString codigo = TFuncoesCodigoBarra::CodigoBarra(dam, &convenio);
    EXPECT_EQ(codigo, "81680000001500001232025031000456700000000000");
    EXPECT_EQ(codigo.mid(0, 3), "816");
    EXPECT_EQ(codigo.mid(4, 11), "00000015000");
    EXPECT_EQ(codigo.mid(15, 4), "0123");
    EXPECT_EQ(codigo.mid(19), "20250310004567" + QString(11, '0'));
    // The general digit covers the other 43 digits, so it is left out of its own calculation.
    EXPECT_EQ(codigo.mid(3, 1), CalcularModulo10(codigo.left(3) + codigo.mid(4)));

    // The line is made from the bar code held in the DAM, so that has to be stored first.
    dam.CodigoBarras = codigo;
    const QString linha = TFuncoesCodigoBarra::LinhaDigitavel(dam, &convenio, "  ");
    EXPECT_EQ(linha, "81680000001-9  50000123202-3  50310004567-6  00000000000-0");
    // Four blocks of 13 characters and three separators of two spaces: 52 + 6.
    EXPECT_EQ(linha.size(), 58);
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavel(dam, &convenio, ""),
              "81680000001-950000123202-350310004567-600000000000-0");
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(codigo),
              "81680000001-9 50000123202-3 50310004567-6 00000000000-0");
}

TEST(CodigoBarraFEBRABAN, SegmentNineCarriesTheCnpjAndModulo11ValueTypes)
{
    const TConvenioCodigoBarra segmento9 = ConvenioFebraban("9", "8", "");
    // In segment 9 the eight CNPJ digits take the place of the four-digit company, which moves the
    // date to position 23 and leaves seven closing zeros instead of eleven.
    const QString codigo =
        TFuncoesCodigoBarra::CodigoBarraFEBRABAN(Dam(4567, 150.00, QDate(2025, 3, 10)), &segmento9);
    EXPECT_EQ(codigo, "89840000001500012345678202503100045670000000");
    EXPECT_EQ(codigo.mid(15, 8), "12345678");
    EXPECT_EQ(codigo.mid(23), "20250310" "004567" "0000000");
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(codigo),
              "89840000001-8 50001234567-0 82025031000-2 45670000000-4");

    const TConvenioCodigoBarra tipo9 = ConvenioFebraban("6", "9", "77");
    // The company 77 is padded to 0077, and 999999 is the largest DAM number that fits.
    const QString outro = TFuncoesCodigoBarra::CodigoBarraFEBRABAN(
        Dam(999999, 1234.56, QDate(2030, 12, 31)), &tipo9);
    EXPECT_EQ(outro, "86960000012345600772030123199999900000000000");
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(outro),
              "86960000012-3 34560077203-8 01231999999-1 00000000000-0");
}

TEST(CodigoBarraFEBRABAN, EveryCodeReadsBackToItsAgreementIdAmountAndDueDate)
{
    const QString segmentos[] = {"1", "2", "6", "9"};
    const QString tipos[] = {"6", "7", "8", "9"};
    // Values that binary fractions hold inexactly: 1.15 x 100 comes out just below 115 and 1.005 x
    // 100 just below 100.5, so cutting or plainly rounding the product would lose a cent. The last
    // one fills all eleven digits of the amount.
    const std::pair<double, int64_t> valores[] = {
        {0.0, 0},        {0.01, 1},           {1.15, 115},        {1.005, 101},
        {2.675, 268},    {0.1 + 0.2, 30},     {19.99, 1999},      {4.35 * 100 / 100, 435},
        {1234567.89, 123456789}, {999999999.99, 99999999999LL},
    };
    const int64_t ids[] = {0, 1, 4567, 999999};
    // The two consecutive days lie on either side of the point where the due factor of bank
    // boletos restarts at 1000. FEBRABAN codes carry the whole date, so both must read back
    // unchanged.
    const QDate datas[] = {QDate(1997, 10, 7), QDate(2025, 2, 21), QDate(2025, 2, 22),
                           QDate(2099, 12, 31)};

    int lidos = 0;
    for (const QString &segmento : segmentos)
        for (const QString &tipo : tipos) {
            const TConvenioCodigoBarra convenio = ConvenioFebraban(segmento, tipo, "42");
            for (const auto &[valor, centavos] : valores)
                for (const int64_t id : ids)
                    for (const QDate &data : datas) {
                        const QString codigo =
                            TFuncoesCodigoBarra::CodigoBarra(Dam(id, valor, data), &convenio);
                        // Stops the test here, since the fields below are cut by position and mean
                        // nothing in a code of another length.
                        ASSERT_EQ(codigo.size(), 44) << codigo.toStdString();
                        const auto campos = TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(codigo);
                        EXPECT_EQ(campos.Produto, "8");
                        EXPECT_EQ(campos.Segmento, segmento);
                        EXPECT_EQ(campos.TipoValor, tipo);
                        EXPECT_EQ(campos.Empresa, segmento == "9" ? "12345678" : "0042");
                        EXPECT_EQ(campos.ValorCentavos, centavos) << valor;
                        EXPECT_EQ(campos.IdDam, id);
                        EXPECT_EQ(campos.DataVencimento, data);
                        EXPECT_TRUE(campos.GeradoPeloSistema);
                        EXPECT_EQ(campos.DigitoGeral,
                                  Digito(codigo.left(3) + codigo.mid(4), tipo));

                        // This form of the line puts one space between blocks, so the split gives
                        // exactly four.
                        const QStringList blocos =
                            TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(codigo).split(' ');
                        ASSERT_EQ(blocos.size(), 4);
                        for (int b = 0; b < 4; ++b)
                            EXPECT_EQ(blocos[b], codigo.mid(b * 11, 11) + "-" +
                                                     Digito(codigo.mid(b * 11, 11), tipo));
                        ++lidos;
                    }
        }
    // 2560 combinations; the count shows that no loop was skipped.
    EXPECT_EQ(lidos, 4 * 4 * 10 * 4 * 4);
}

TEST(LerCodigoBarraFEBRABAN, ForeignCodesAndBadText)
{
    // Trailing digits other than zeros: not a bar code this system built.
    const auto campos =
        TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN("81680000001500001232025031000456700000000001");
    EXPECT_FALSE(campos.GeradoPeloSistema);
    EXPECT_EQ(campos.IdDam, 4567);

    // The date reads 30 February. The code has 44 digits, so it is read without an exception and
    // the date comes back invalid for the caller to check.
    const auto dataInvalida =
        TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN("81680000001500001232025023000456700000000000");
    EXPECT_FALSE(dataInvalida.DataVencimento.isValid());

    // Wrong length, here 19 digits, and a letter among 44 characters are both refused.
    EXPECT_THROW(TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN("8168000000150000123"), ECodigoBarra);
    EXPECT_THROW(
        TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN("8168000000150000123202503100045670000000000A"),
        ECodigoBarra);
}

TEST(CodigoBarraFEBRABAN, RefusesWhatWouldNotReadBack)
{
    const TConvenioCodigoBarra convenio = ConvenioFebraban("1", "6");
    const QDate data(2025, 3, 10);
    // Returns a call to be run later, holding copies of its arguments. An agreement left out
    // arrives with an empty Tipo, which selects the valid one above; one passed in must therefore
    // have its Tipo filled.
    const auto gerar = [&](const TDamCodigoBarra &dam, const TConvenioCodigoBarra &c = {}) {
        return [=] {
            TFuncoesCodigoBarra::CodigoBarra(dam, c.Tipo.isEmpty() ? &convenio : &c);
        };
    };

    EXPECT_EQ(MensagemCodigoBarraDe(gerar(Dam(1000000, 10.0, data))),
              "O DAM 1000000 não pode ter código de barras: o número do DAM deve ter no máximo "
              "6 dígitos.");
    EXPECT_EQ(MensagemCodigoBarraDe(gerar(Dam(-1, 10.0, data))),
              "O DAM -1 não pode ter código de barras: o número do DAM deve ter no máximo 6 "
              "dígitos.");
    // One cent more than the maximum: 100000000000 cents needs twelve digits and the field has
    // eleven.
    EXPECT_EQ(MensagemCodigoBarraDe(gerar(Dam(1, 1000000000.00, data))),
              "O valor 1.000.000.000,00 do DAM não cabe no código de barras (de 0,00 a "
              "999.999.999,99).");
    EXPECT_EQ(MensagemCodigoBarraDe(gerar(Dam(1, -0.01, data))),
              "O valor -0,01 do DAM não cabe no código de barras (de 0,00 a 999.999.999,99).");
    // NaN compares false with any limit, so it has its own message instead of the range one.
    EXPECT_EQ(MensagemCodigoBarraDe(gerar(Dam(1, NAN, data))),
              "O valor total do DAM não é um número válido: o código de barras não pode ser "
              "gerado.");

    TDamCodigoBarra semValor = Dam(1, 0, data);
    // A missing amount is refused, while an amount of zero is valid and gives a code.
    semValor.ValorTotal.reset();
    EXPECT_EQ(MensagemCodigoBarraDe(gerar(semValor)),
              "O DAM não tem valor total: o código de barras não pode ser gerado.");
    TDamCodigoBarra semVencimento = Dam(1, 1, data);
    semVencimento.DataVencimento.reset();
    EXPECT_EQ(MensagemCodigoBarraDe(gerar(semVencimento)),
              "O DAM não tem data de vencimento: o código de barras não pode ser gerado.");

    TConvenioCodigoBarra semProduto = convenio;
    semProduto.FebrabanProduto.reset();
    EXPECT_EQ(MensagemCodigoBarraDe(gerar(Dam(1, 1, data), semProduto)),
              "O convênio do DAM não tem produto FEBRABAN: o código de barras não pode ser "
              "gerado.");
    TConvenioCodigoBarra semEmpresa = convenio;
    semEmpresa.FebrabanEmpresa.reset();
    EXPECT_EQ(MensagemCodigoBarraDe(gerar(Dam(1, 1, data), semEmpresa)),
              "O convênio do DAM não tem código da empresa FEBRABAN: o código de barras não "
              "pode ser gerado.");
    // The company code is not needed with segment 9.
    TConvenioCodigoBarra segmento9 = ConvenioFebraban("9", "6");
    segmento9.FebrabanEmpresa.reset();
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarra(Dam(1, 1, data), &segmento9).size(), 44);

    // Fields that would lengthen, shorten or spoil the 44 digits.
    TConvenioCodigoBarra empresaLonga = ConvenioFebraban("1", "6", "12345");
    // The CNPJ matters in segment 9, so the short one is tested there. The letter in the next case
    // keeps the length at 44 and fails for not being a digit.
    TConvenioCodigoBarra cnpjCurto = ConvenioFebraban("9", "6");
    cnpjCurto.CnpjMunicipio = "1234";
    TConvenioCodigoBarra segmentoLetra = ConvenioFebraban("A", "6");
    for (const TConvenioCodigoBarra &ruim : {empresaLonga, cnpjCurto, segmentoLetra})
        EXPECT_TRUE(MensagemCodigoBarraDe(gerar(Dam(1, 1, data), ruim))
                        .startsWith("Os dados FEBRABAN do convênio (produto, segmento, tipo de "
                                    "valor, empresa ou CNPJ do município) não formam um código "
                                    "de barras de 44 dígitos: "));
}

// With no agreement the result is empty text and no exception; with an agreement of an unknown
// type it is a refusal that names the agreement.
TEST(CodigoBarra, NoAgreementGivesEmptyTextAndAnUnknownKindIsRefused)
{
    const TDamCodigoBarra dam = Dam(1, 10, QDate(2025, 3, 10));
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarra(dam, nullptr), "");
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavel(dam, nullptr, "  "), "");
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarraFEBRABAN(dam, nullptr), "");
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarraBACEN(dam, nullptr), "");
    // A DAM never gets an empty bar code in silence: the agreement of another kind is named.
    TConvenioCodigoBarra minusculo = ConvenioFebraban("1", "6");
    minusculo.IdConvenio = 7;
    minusculo.NumeroConvenio = "1234";
    minusculo.Tipo = "febraban"; // compared exactly
    const QString recusa = "O convênio 7 (número 1234) tem o tipo \"febraban\", que não é \"FEBRABAN\" nem "
                           "\"BACEN\": o código de barras do DAM não pode ser gerado.";
    EXPECT_EQ(MensagemCodigoBarraDe([&] { TFuncoesCodigoBarra::CodigoBarra(dam, &minusculo); }), recusa);
    // This DAM has no bar code either, so the type is checked before that. The missing code is
    // reported at the end, with a valid type.
    EXPECT_EQ(MensagemCodigoBarraDe([&] { TFuncoesCodigoBarra::LinhaDigitavel(dam, &minusculo, "  "); }), recusa);
    // Without a number the message leaves out the parenthesis instead of showing it empty.
    TConvenioCodigoBarra semNumero = minusculo;
    semNumero.NumeroConvenio.clear();
    semNumero.Tipo = "F";
    EXPECT_EQ(MensagemCodigoBarraDe([&] { TFuncoesCodigoBarra::CodigoBarra(dam, &semNumero); }),
              "O convênio 7 tem o tipo \"F\", que não é \"FEBRABAN\" nem \"BACEN\": o código de "
              "barras do DAM não pode ser gerado.");

    const TConvenioCodigoBarra convenio = ConvenioFebraban("1", "6");
    EXPECT_EQ(MensagemCodigoBarraDe([&] { TFuncoesCodigoBarra::LinhaDigitavel(dam, &convenio, "  "); }),
              "O DAM não tem código de barras: a linha digitável não pode ser gerada.");
}

TEST(LinhaDigitavelFEBRABAN, ShortTextsGiveShortBlocks)
{
    // An empty block has check digit 0. Below, the outer spaces are trimmed and the twelfth digit
    // forms a block of its own: 5 doubled is 10, its digits add up to 1, and 10 - 1 gives 9.
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(""), "-0 -0 -0 -0");
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN("  816800000015  "),
              "81680000001-9 5-9 -0 -0");
    EXPECT_THROW(TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN("8168X"), ERLBoleto);
}

TEST(CodigoBarraBACEN, BoletoOfBanks001And237)
{
    // The nosso número is the DAM's number: 00000004567.
    TDamCodigoBarra dam = Dam(4567, 150.00, QDate(2025, 3, 10));
    const TConvenioCodigoBarra bb = ConvenioBacen("001");
    // After bank 001, currency 9 and general digit 3 come the due factor 1016, sixteen days past
    // its restart at 1000, the amount in ten digits, and 25 digits that start with the nosso
    // número.
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarra(dam, &bb),
              "00193101600000150000000000456712341234567818");
    // Works with no bar code stored in the DAM, unlike the FEBRABAN line. It ends with the due
    // factor and the amount.
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavel(dam, &bb, "  "),
              "00190.00009  00456.712348  12345.678184  3  10160000015000");

    const TConvenioCodigoBarra bradesco = ConvenioBacen("237");
    // Same due factor and amount as for bank 001, but here the nosso número comes after the first
    // six of the last 25 digits.
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarra(dam, &bradesco),
              "23794101600000150001234090000000456700123450");
    EXPECT_EQ(TFuncoesCodigoBarra::LinhaDigitavel(dam, &bradesco, " "),
              "23791.23405 90000.000456 67001.234508 4 10160000015000");

    // The amount reaches the title with four decimals and the bar code in whole cents.
    dam.ValorTotal = 1.15;
    EXPECT_EQ(TFuncoesCodigoBarra::CodigoBarra(dam, &bb).mid(9, 10), "0000000115");

    const TConvenioCodigoBarra caixa = ConvenioBacen("104");
    // A bank the boleto code does not handle raises ERLBoleto, not ECodigoBarra, so callers have
    // to expect both.
    EXPECT_THROW(TFuncoesCodigoBarra::CodigoBarra(dam, &caixa), ERLBoleto);
    dam.ValorTotal.reset();
    EXPECT_EQ(MensagemCodigoBarraDe([&] { TFuncoesCodigoBarra::CodigoBarra(dam, &bb); }),
              "O DAM não tem valor total: o código de barras não pode ser gerado.");
}
