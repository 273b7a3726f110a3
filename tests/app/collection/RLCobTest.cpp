/*
 * Checks the bank-specific rules for banks 001 and 237: the check digit of the title number, the
 * 25-character free field of the bar code, the texts printed on the boleto, and the occurrence and
 * rejection texts looked up by code. A title is filled with one shared account, then given a
 * number and portfolio, and the same title goes through the check digit, GetCampoLivreCodigoBarra
 * and FormatarBoleto, so the three results must agree with each other. The text lookups are static
 * and need no title. Unusable input must end in ERLBoleto, while a code that merely has no row
 * gives an empty text.
 */
#include "TestHelpers.h"
#include "RLCob001.h"
#include "RLCob237.h"

#include <gtest/gtest.h>

namespace {

struct TTextosBoleto {
    QString AgenciaCodigoCedente;
    // Starts non-empty so that the tests expecting "" prove FormatarBoleto clears this output;
    // with an empty start, a function that left it untouched would pass too.
    QString EspecieDocumento = "não limpo";
    QString Carteira;
    QString NossoNumero;
};

// Collects the four outputs of FormatarBoleto in one value. All four are QString, so a swapped
// pair would still compile; the order must stay agency and payee, document kind, portfolio, title
// number.
TTextosBoleto Formatar(const TRLRegrasBanco &banco, const TRLBTitulo &titulo)
{
    TTextosBoleto textos;
    banco.FormatarBoleto(titulo, textos.AgenciaCodigoCedente, textos.EspecieDocumento,
                         textos.Carteira, textos.NossoNumero);
    return textos;
}

// Gives the account number (12345) and the payee code (98765) different values, so an expected
// string shows which of the two was used. The three-digit agency also shows zero-filling: 123 is
// expected as 0123.
void PreencherConta(TRLBTitulo &titulo, const QString &banco)
{
    titulo.Cedente.ContaBancaria.Banco.SetCodigo(banco);
    titulo.Cedente.ContaBancaria.CodigoAgencia = "123";
    titulo.Cedente.ContaBancaria.DigitoAgencia = "4";
    titulo.Cedente.ContaBancaria.NumeroConta = "12345";
    titulo.Cedente.CodigoCedente = "98765";
    titulo.Cedente.DigitoCodigoCedente = "1";
}

} // namespace

TEST(TRLBanco001, NossoNumeroCheckDigit)
{
    // Weights 9 down to 2, repeated from the right, reproduce these digits: "123" gives 3*9 + 2*8
    // + 1*7 = 50, and 50 mod 11 = 6. A remainder of 10 is written as X.
    const std::pair<QString, QString> casos[] = {
        {"12345678901", "X"},       // 252 mod 11 = 10
        {"00000000000", "0"},       // every DAM boleto
        {"123", "6"},               // zero-filled to 11 digits first
        {"1234567890123456", ""},   // more than 15 characters: no check digit
    };
    TRLBTitulo titulo;
    PreencherConta(titulo, "001");
    for (const auto &[nossoNumero, digito] : casos) {
        titulo.NossoNumero = nossoNumero;
        EXPECT_EQ(titulo.ObterDigitoNossoNumero(), digito) << nossoNumero.toStdString();
    }
    // A letter is refused with an exception, unlike an overlong number, which just yields an empty
    // digit.
    titulo.NossoNumero = "12A";
    EXPECT_THROW(titulo.ObterDigitoNossoNumero(), ERLBoleto);
}

TEST(TRLBanco001, FreeFieldAndBoletoTexts)
{
    TRLBanco001 banco;
    TRLBTitulo titulo;
    PreencherConta(titulo, "001");
    titulo.NossoNumero = "12345678901";
    titulo.Carteira = "18";
    // Number (11), agency (4), payee code (8) and portfolio (2) add up to 25. The payee code is
    // used here, not the account number.
    EXPECT_EQ(*banco.GetCampoLivreCodigoBarra(titulo), "12345678901" "0123" "00098765" "18");
    TTextosBoleto textos = Formatar(banco, titulo);
    EXPECT_EQ(textos.AgenciaCodigoCedente, "0123-4/98765-1");
    EXPECT_EQ(textos.NossoNumero, "12345678901-X");
    EXPECT_EQ(textos.Carteira, "18");
    EXPECT_EQ(textos.EspecieDocumento, "");

    // A 17-digit number changes the free field: six zeros, the number and the portfolio, again 25
    // characters, with no agency or payee code. Being longer than 15 characters it has no check
    // digit, so the printed text carries no "-X" suffix either.
    titulo.NossoNumero = "12345678901234567";
    titulo.Carteira = "7";
    const QString livre = *banco.GetCampoLivreCodigoBarra(titulo);
    EXPECT_EQ(livre, "000000" "12345678901234567" "7 ");
    EXPECT_EQ(livre.size(), 25);
    textos = Formatar(banco, titulo);
    EXPECT_EQ(textos.NossoNumero, "12345678901234567");
    EXPECT_EQ(textos.Carteira, "7 ");
    // A one-character portfolio leaves a blank in the free field: no bar code.
    titulo.DataVencimento = QDate(2025, 3, 10);
    EXPECT_THROW(titulo.MontarCodigoBarras(), ERLBoleto);
}

TEST(TRLBanco237, NossoNumeroCheckDigitFreeFieldAndTexts)
{
    struct Caso {
        QString carteira;
        QString nossoNumero;
        QString digito;
    };
    // The expected digits follow from portfolio (2 digits) plus number (11 digits), weighted 2 to
    // 7 from the right. For 9 and 1 the sum is 1*2 + 9*7 = 65, 65 mod 11 = 10 and 11 - 10 = 1.
    // With number 2 the sum is 67 and the result 10 becomes P; with 7 it is 77 and the result 11
    // becomes 0.
    const Caso casos[] = {
        {"9", "1", "1"},             // 11 - (65 mod 11)
        {"9", "2", "P"},             // 10
        {"9", "7", "0"},             // 11
        {"09", "00000000000", "3"},  // a DAM boleto: the digit depends on the portfolio alone
        {"19", "00000000000", "1"},
    };
    TRLBTitulo titulo;
    PreencherConta(titulo, "237");
    for (const Caso &caso : casos) {
        titulo.Carteira = caso.carteira;
        titulo.NossoNumero = caso.nossoNumero;
        EXPECT_EQ(titulo.ObterDigitoNossoNumero(), caso.digito)
            << caso.carteira.toStdString() << "/" << caso.nossoNumero.toStdString();
    }

    TRLBanco237 banco;
    titulo.Carteira = "9";
    titulo.NossoNumero = "2";
    const QString livre = *banco.GetCampoLivreCodigoBarra(titulo);
    // Here the free field takes the account number, filled to seven digits, while the printed text
    // below shows the payee code 98765 in the same width.
    EXPECT_EQ(livre, "0123" "09" "00000000002" "0012345" "0");
    const TTextosBoleto textos = Formatar(banco, titulo);
    EXPECT_EQ(textos.AgenciaCodigoCedente, "0123-4/0098765-1");
    EXPECT_EQ(textos.NossoNumero, "09/00000000002-P");
    EXPECT_EQ(textos.Carteira, "09");
    EXPECT_EQ(textos.EspecieDocumento, "");
}

TEST(TRLBanco001, OccurrenceAndRejectionTexts)
{
    // The layout is part of the key: "02" confirms an entry in laCNAB400 but reports a failed
    // debit in laCNAB150, and "06" exists in laCNAB240 and not in laCNAB150. The laCNAB150 texts
    // come without the code in front.
    const std::tuple<QString, QString, QString> ocorrencias[] = {
        {"laCNAB400", "02", "02-Confirmação de Entrada de Título"},
        {"laCNAB240", "06", "06-Liquidação Normal"},
        {"laCNAB400", "17", "17-Liquidação apos baixa ou liquidação titulo nao registrado."},
        {"laCNAB400", "98", "98-Débito de Custas Antecipadas"},
        {"laCNAB400", "01", ""},          // no row
        {"laCNAB400", "  ", ""},
        {"laCNAB150", "00", "Débito efetuado."},
        {"laCNAB150", "18", "Débito não efetuado - Data do débito anterior à do processamento."},
        {"laCNAB150", "99", "Cancelamento - cancelado conforme solicitação."},
        {"laCNAB150", "02", "Débito não efetuado - Conta corrente não cadastrada."},
        {"laCNAB150", "06", ""},
    };
    for (const auto &[layout, codigo, texto] : ocorrencias)
        EXPECT_EQ(TRLBanco001::TextoOcorrencia(layout, codigo), texto)
            << layout.toStdString() << " " << codigo.toStdString();

    const std::pair<QString, QString> motivos[] = {
        {"01", "01-Identificação inválida"},
        {"22", "22Quantidade de valor variável inválida"},
        {"65", "65-Título com ordem de não protestar-não pode ser encaminhado a cartorio"},
        {"66", ""},
        {"67", "67-Título/carne rejeitado"},
        {"84", "84-Título não localizado na existencia"},
        {"99", "99-Outros motivos"},
        {"70", ""},
        {"  ", ""},
    };
    for (const auto &[codigo, texto] : motivos)
        EXPECT_EQ(TRLBanco001::TextoMotivoRejeicao(codigo), texto) << codigo.toStdString();

    // Two blanks count as "no code" and give an empty text, but a letter or a wholly empty string
    // is an error.
    EXPECT_THROW(TRLBanco001::TextoOcorrencia("laCNAB400", "X1"), ERLBoleto);
    EXPECT_THROW(TRLBanco001::TextoMotivoRejeicao(""), ERLBoleto);
}

TEST(TRLBanco237, OccurrenceTexts)
{
    const std::pair<QString, QString> casos[] = {
        {"02", "02-Entrada Confirmada"},
        {"06", "06-Liquidação  normal"},
        {"24", "24-Entrada rejeitada por CEP Irregular"},
        {"69", "69-Cancelamento dos dados do rateio"},
        {"04", ""},
        {"  ", ""},
    };
    for (const auto &[codigo, texto] : casos)
        EXPECT_EQ(TRLBanco237::TextoOcorrencia(codigo), texto) << codigo.toStdString();
    EXPECT_THROW(TRLBanco237::TextoOcorrencia("0A"), ERLBoleto);
}
