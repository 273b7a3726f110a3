// The remittance writers held field by field against the banks' manuals: for every record the
// manual's positions, type (N digits right-aligned zero-filled, A text left-aligned
// blank-filled) and the content this title must give there. The tables here are typed from the
// manuals, apart from the program's own tables, and the two are compared as well.

#include "TestHelpers.h"
#include "RLBLayout.h"
#include "RLCob001.h"
#include "RLCob237.h"

#include <gtest/gtest.h>

namespace {

// One real in the unit of TRLMoeda: amounts are kept in ten-thousandths, while the records carry
// cents. So 100 * ReaisLeiaute is 1000000 in memory and 10000 in a record.
constexpr TRLMoeda ReaisLeiaute = 10000;

// One field as the manual gives it. Positions start at 1 and include both ends. Conteudo is
// written without padding, so an empty string stands for all zeros in an 'N' field and all blanks
// in an 'A' field.
struct CampoManual {
    int Inicio;
    int Fim;
    char Tipo; // 'N' or 'A'
    QString Conteudo;
};
using RegistroManual = std::vector<CampoManual>;

// Compares a written line and the program's layout with the typed table, field by field. The table
// must not be empty, because its last entry gives the record length. The ASSERT checks leave only
// this function, so the calling test goes on with its next record.
void ConferirRegistro(const QString &linha, const TRLLayoutRegistro &layout, const RegistroManual &manual)
{
    SCOPED_TRACE(layout.Nome().toStdString());
    ASSERT_EQ(linha.size(), manual.back().Fim);
    // Equal counts are required before the loop, which uses the same index for both lists.
    ASSERT_EQ(layout.Campos().size(), manual.size());
    int proxima = 1;
    for (size_t i = 0; i < manual.size(); ++i) {
        const CampoManual &m = manual[i];
        const TRLCampoLayout &campo = layout.Campos()[i];
        // Names the field and its positions in each failure message, as the failing line is the
        // same for all fields.
        SCOPED_TRACE(QStringLiteral("%1 (%2 a %3)").arg(campo.Nome).arg(m.Inicio).arg(m.Fim).toStdString());
        // Checks the typed table itself: every field must start right after the previous one, so a
        // mistyped position is reported here and no column is left unchecked.
        EXPECT_EQ(m.Inicio, proxima);
        proxima = m.Fim + 1;
        EXPECT_EQ(campo.Inicio, m.Inicio);
        EXPECT_EQ(campo.Fim, m.Fim);
        EXPECT_EQ(campo.Tipo == TTipoCampoLayout::Numerico, m.Tipo == 'N');
        const int tamanho = m.Fim - m.Inicio + 1;
        const QString escrito = linha.mid(m.Inicio - 1, tamanho);
        // Neither call truncates, so content longer than its field stays longer and shows up as a
        // mismatch instead of being cut to fit.
        const QString esperado = m.Tipo == 'N' ? m.Conteudo.rightJustified(tamanho, QLatin1Char('0'))
                                               : m.Conteudo.leftJustified(tamanho, QLatin1Char(' '));
        EXPECT_EQ(escrito, esperado);
        if (m.Tipo == 'N') {
            // Also catches a typed content with a letter in a numeric field, which would otherwise
            // pass if the writer made the same mistake.
            bool digitos = true;
            for (const QChar c : escrito)
                digitos = digitos && c.isDigit();
            EXPECT_TRUE(digitos) << escrito.toStdString();
        }
    }
}

// Fills what the titles of both banks share. Names and addresses have accents and lower case,
// while the records expect plain capitals, so each text field also checks the conversion.
// SeuNumero (DAM-77) and NumeroDocumento (77) differ, which shows which one a field takes.
void PreencherTituloLeiaute(TRLBTitulo &t, const QString &banco)
{
    TrlCedente &c = t.Cedente;
    c.ContaBancaria.Banco.SetCodigo(banco);
    c.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    c.NumeroCPFCGC = "12345678000199";
    c.Nome = "Prefeitura Municipal de São João";
    c.CodigoCedente = "1234567";
    c.ContaBancaria.CodigoAgencia = "1234";
    c.ContaBancaria.DigitoAgencia = "5";
    c.ContaBancaria.NumeroConta = "98765";
    c.ContaBancaria.DigitoConta = "0";
    TrlPessoa &s = t.Sacado;
    s.TipoInscricao = TTipoInscricao::tiPessoaFisica;
    s.NumeroCPFCGC = "12345678909";
    s.Nome = "José da Conceição";
    s.Endereco.Rua = "Rua das Flores";
    s.Endereco.Numero = "10";
    s.Endereco.Bairro = "Centro";
    s.Endereco.Cidade = "São João";
    s.Endereco.Estado = "MG";
    s.Endereco.CEP = "36000000";
    t.SeuNumero = "DAM-77";
    t.NumeroDocumento = "77";
    t.DataDocumento = QDate(2024, 3, 1);
    t.DataVencimento = QDate(2024, 3, 10);
    t.ValorDocumento = 100 * ReaisLeiaute;
}

// The file date differs from the title's dates, so a record that took the wrong one would not
// match. The time has separate hour, minute and second values, expected as 143015 in the CNAB 240
// header.
TRLBRemessa NovaRemessa(TLayoutArquivo layout)
{
    TRLBRemessa remessa;
    remessa.LayoutArquivo = layout;
    remessa.NumeroArquivo = 42;
    remessa.DataArquivo = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15));
    return remessa;
}

// A title of bank 001 with every amount and date the writers carry.
void Titulo001(TRLBTitulo &t)
{
    PreencherTituloLeiaute(t, "001");
    // Seven digits of agreement, 1234567, followed by the ten-digit sequence 0000000077. The
    // agreement fields in the records repeat those first seven digits.
    t.NossoNumero = "12345670000000077"; // agreement and sequence: seven-digit agreements
    t.Carteira = "17";
    t.EspecieDocumento = TEspecieDocumento::edDuplicataMercantil;
    t.EmissaoBoleto = TEmissaoBoleto::ebClienteEmite;
    // Half a real, expected as 50 cents. Interest, discount, IOF and rebate all have different
    // amounts (50, 200, 10 and 100 cents), so two exchanged fields cannot go unnoticed.
    t.ValorMoraJuros = ReaisLeiaute / 2;
    t.DataMoraJuros = QDate(2024, 3, 11);
    t.ValorDesconto = 2 * ReaisLeiaute;
    t.DataDesconto = QDate(2024, 3, 5);
    t.ValorIOF = ReaisLeiaute / 10;
    t.ValorAbatimento = ReaisLeiaute;
    // Five days after the due date of 10 March; segment P expects the difference, 05, and not the
    // date.
    t.DataProtesto = QDate(2024, 3, 15);
    t.SacadorAvalista.Nome = "Avalista Ltda";
}

// The payee's name after conversion, cut to the 30 characters of its field; the final "AO" of the
// city does not fit.
const QString NomeCedente = "PREFEITURA MUNICIPAL DE SAO JO";

} // namespace

// FEBRABAN CNAB 240 v030 and the bank's "Particularidades BB" for collection.
TEST(RemessaLeiautes, Banco001Cnab240FieldByField)
{
    // One title makes six lines: file header, batch header, segments P and Q, batch trailer and
    // file trailer. The later checks take the lines by index, so the count is asserted first.
    TRLBRemessa remessa = NovaRemessa(TLayoutArquivo::laCNAB240);
    TRLBTitulo titulo;
    Titulo001(titulo);
    remessa.Titulos.Add(titulo);
    QStringList l;
    TRLBanco001::MontarRemessaCNAB240(remessa, l);
    ASSERT_EQ(l.size(), 6);
    using L = TLeiautesBanco001;

    ConferirRegistro(l[0], L::Cnab240HeaderArquivo(),
                     {{1, 3, 'N', "001"}, {4, 7, 'N', "0000"}, {8, 8, 'N', "0"}, {9, 17, 'A', ""},
                      {18, 18, 'N', "2"}, {19, 32, 'N', "12345678000199"},
                      // agreement (9), "0014", portfolio (2), variation (3), two reserved
                      {33, 41, 'N', "1234567"}, {42, 45, 'N', "0014"}, {46, 47, 'N', "17"},
                      {48, 50, 'N', "019"}, {51, 52, 'A', ""},
                      {53, 57, 'N', "1234"}, {58, 58, 'A', "5"}, {59, 70, 'N', "98765"},
                      {71, 71, 'A', "0"}, {72, 72, 'A', ""}, {73, 102, 'A', NomeCedente},
                      {103, 132, 'A', "BANCO DO BRASIL"}, {133, 142, 'A', ""}, {143, 143, 'N', "1"},
                      {144, 151, 'N', "05032024"}, {152, 157, 'N', "143015"}, {158, 163, 'N', "42"},
                      {164, 166, 'N', "030"}, {167, 171, 'N', ""}, {172, 191, 'A', ""},
                      {192, 211, 'A', ""}, {212, 222, 'A', ""}, {223, 225, 'A', "CSP"},
                      {226, 228, 'N', ""}, {229, 230, 'A', ""}, {231, 240, 'A', ""}});

    // The registration number has 15 digits here and 14 in the file header, which shifts the
    // following fields by one position. The file's number and date come again near the end of the
    // record.
    ConferirRegistro(l[1], L::Cnab240HeaderLote(),
                     {{1, 3, 'N', "001"}, {4, 7, 'N', "0001"}, {8, 8, 'N', "1"}, {9, 9, 'A', "R"},
                      {10, 11, 'N', "01"}, {12, 13, 'N', "00"}, {14, 16, 'N', "020"}, {17, 17, 'A', ""},
                      {18, 18, 'N', "2"}, {19, 33, 'N', "12345678000199"}, {34, 42, 'N', "1234567"},
                      {43, 46, 'N', "0014"}, {47, 48, 'N', "17"}, {49, 51, 'N', "019"},
                      {52, 53, 'A', ""}, {54, 58, 'N', "1234"}, {59, 59, 'A', "5"},
                      {60, 71, 'N', "98765"}, {72, 72, 'A', "0"}, {73, 73, 'A', ""},
                      {74, 103, 'A', NomeCedente}, {104, 143, 'A', ""}, {144, 183, 'A', ""},
                      {184, 191, 'N', "42"}, {192, 199, 'N', "05032024"}, {200, 207, 'N', ""},
                      {208, 240, 'A', ""}});

    // Dates have a four-digit year and amounts are in cents, so 100.00 is 10000. The title number
    // is a text field here: it is left-aligned with blanks, whereas the CNAB 400 record holds it
    // as 17 digits. Positions 9 to 13 number the segments within the batch, 1 for P and 2 for Q.
    ConferirRegistro(l[2], L::Cnab240SegmentoP(),
                     {{1, 3, 'N', "001"}, {4, 7, 'N', "0001"}, {8, 8, 'N', "3"}, {9, 13, 'N', "1"},
                      {14, 14, 'A', "P"}, {15, 15, 'A', ""}, {16, 17, 'N', "01"},
                      {18, 22, 'N', "1234"}, {23, 23, 'A', "5"}, {24, 35, 'N', "98765"},
                      {36, 36, 'A', "0"}, {37, 37, 'A', ""},
                      {38, 57, 'A', "12345670000000077"}, // left-aligned, blanks after
                      {58, 58, 'N', "7"}, {59, 59, 'N', "1"}, {60, 60, 'A', "1"}, {61, 61, 'N', "2"},
                      {62, 62, 'A', "2"}, {63, 77, 'A', "DAM-77"}, {78, 85, 'N', "10032024"},
                      {86, 100, 'N', "10000"}, {101, 105, 'N', ""}, {106, 106, 'A', ""},
                      {107, 108, 'N', "02"}, {109, 109, 'A', "N"}, {110, 117, 'N', "01032024"},
                      {118, 118, 'N', "1"}, {119, 126, 'N', "11032024"}, {127, 141, 'N', "50"},
                      {142, 142, 'N', "1"}, {143, 150, 'N', "05032024"}, {151, 165, 'N', "200"},
                      {166, 180, 'N', "10"}, {181, 195, 'N', "100"}, {196, 220, 'A', "DAM-77"},
                      {221, 221, 'N', "1"}, {222, 223, 'N', "05"}, {224, 224, 'N', "2"},
                      {225, 227, 'A', "000"}, {228, 229, 'N', "09"}, {230, 239, 'N', ""},
                      {240, 240, 'A', ""}});

    // Street and house number share one field, and the postal code 36000000 is split into 36000
    // and 000. The guarantor set by Titulo001 appears from position 170.
    ConferirRegistro(l[3], L::Cnab240SegmentoQ(),
                     {{1, 3, 'N', "001"}, {4, 7, 'N', "0001"}, {8, 8, 'N', "3"}, {9, 13, 'N', "2"},
                      {14, 14, 'A', "Q"}, {15, 15, 'A', ""}, {16, 17, 'N', "01"}, {18, 18, 'N', "1"},
                      {19, 33, 'N', "12345678909"}, {34, 73, 'A', "JOSE DA CONCEICAO"},
                      {74, 113, 'A', "RUA DAS FLORES 10"}, {114, 128, 'A', "CENTRO"},
                      {129, 133, 'N', "36000"}, {134, 136, 'N', "000"}, {137, 151, 'A', "SAO JOAO"},
                      {152, 153, 'A', "MG"}, {154, 154, 'N', ""}, {155, 169, 'N', ""},
                      {170, 209, 'A', "AVALISTA LTDA"}, {210, 212, 'N', ""}, {213, 232, 'A', ""},
                      {233, 240, 'A', ""}});

    // The count of 4 covers the batch header, P, Q and this trailer itself. The totals further on
    // stay zero.
    ConferirRegistro(l[4], L::Cnab240TrailerLote(),
                     {{1, 3, 'N', "001"}, {4, 7, 'N', "0001"}, {8, 8, 'N', "5"}, {9, 17, 'A', ""},
                      {18, 23, 'N', "4"}, {24, 29, 'N', ""}, {30, 46, 'N', ""}, {47, 52, 'N', ""},
                      {53, 69, 'N', ""}, {70, 75, 'N', ""}, {76, 92, 'N', ""}, {93, 98, 'N', ""},
                      {99, 115, 'N', ""}, {116, 123, 'A', ""}, {124, 240, 'A', ""}});

    // One batch and six records, where the six include both file records. The batch number is 9999
    // instead of a running number.
    ConferirRegistro(l[5], L::Cnab240TrailerArquivo(),
                     {{1, 3, 'N', "001"}, {4, 7, 'N', "9999"}, {8, 8, 'N', "9"}, {9, 17, 'A', ""},
                      {18, 23, 'N', "1"}, {24, 29, 'N', "6"}, {30, 35, 'N', ""}, {36, 240, 'A', ""}});
}

// The bank's CNAB 400 remittance of seven-digit agreements (CBR641).
TEST(RemessaLeiautes, Banco001Cnab400FieldByField)
{
    TRLBRemessa remessa = NovaRemessa(TLayoutArquivo::laCNAB400);
    TRLBTitulo titulo;
    Titulo001(titulo);
    titulo.DataProcessamento = QDate(2024, 2, 1); // the header takes the file's date, not this
    remessa.Titulos.Add(titulo);
    QStringList l;
    // One title gives three lines, and positions 395 to 400 of each carry its number in the file:
    // 1, 2 and 3.
    TRLBanco001::MontarRemessaCNAB400(remessa, l);
    ASSERT_EQ(l.size(), 3);
    using L = TLeiautesBanco001;

    ConferirRegistro(l[0], L::Cnab400Header(),
                     {{1, 1, 'N', "0"}, {2, 2, 'N', "1"}, {3, 9, 'A', "REMESSA"}, {10, 11, 'N', "01"},
                      {12, 19, 'A', "COBRANCA"}, {20, 26, 'A', ""}, {27, 30, 'N', "1234"},
                      {31, 31, 'A', "5"}, {32, 39, 'N', "98765"}, {40, 40, 'A', "0"},
                      {41, 46, 'N', ""}, {47, 76, 'A', NomeCedente}, {77, 79, 'N', "001"},
                      {80, 94, 'A', "BANCODOBRASIL"}, {95, 100, 'N', "050324"}, {101, 107, 'N', "42"},
                      {108, 129, 'A', ""}, {130, 136, 'N', "1234567"}, {137, 394, 'A', ""},
                      {395, 400, 'N', "1"}});

    // Dates have a two-digit year here, so 10 March 2024 is 100324. DAM-77 goes to the field from
    // position 39 and the document number 77 to the one from 111. The same edDuplicataMercantil is
    // 01 in this record and 02 in segment P, so the codes cannot be shared between the layouts.
    ConferirRegistro(l[1], L::Cnab400Detalhe(),
                     {{1, 1, 'N', "7"}, {2, 3, 'N', "02"}, {4, 17, 'N', "12345678000199"},
                      {18, 21, 'N', "1234"}, {22, 22, 'A', "5"}, {23, 30, 'N', "98765"},
                      {31, 31, 'A', "0"}, {32, 38, 'N', "1234567"}, {39, 63, 'A', "DAM-77"},
                      {64, 80, 'N', "12345670000000077"}, {81, 82, 'N', ""}, {83, 84, 'N', ""},
                      {85, 87, 'A', ""}, {88, 88, 'A', ""}, {89, 91, 'A', ""}, {92, 94, 'N', "019"},
                      {95, 95, 'N', ""}, {96, 101, 'N', ""}, {102, 106, 'A', ""},
                      {107, 108, 'N', "17"}, {109, 110, 'N', "01"}, {111, 120, 'A', "77"},
                      {121, 126, 'N', "100324"}, {127, 139, 'N', "10000"}, {140, 142, 'N', "001"},
                      {143, 146, 'N', ""}, {147, 147, 'A', ""}, {148, 149, 'N', "01"},
                      {150, 150, 'A', "N"}, {151, 156, 'N', "010324"}, {157, 158, 'N', ""},
                      {159, 160, 'N', ""}, {161, 173, 'N', "50"}, {174, 179, 'N', "050324"},
                      {180, 192, 'N', "200"}, {193, 205, 'N', "10"}, {206, 218, 'N', "100"},
                      {219, 220, 'N', "01"}, {221, 234, 'N', "12345678909"},
                      {235, 271, 'A', "JOSE DA CONCEICAO"}, {272, 274, 'A', ""},
                      {275, 314, 'A', "RUA DAS FLORES 10"}, {315, 326, 'A', "CENTRO"},
                      {327, 334, 'N', "36000000"}, {335, 349, 'A', "SAO JOAO"}, {350, 351, 'A', "MG"},
                      {352, 391, 'A', ""}, {392, 393, 'A', ""}, {394, 394, 'A', ""},
                      {395, 400, 'N', "2"}});

    ConferirRegistro(l[2], L::Cnab400Trailer(), {{1, 1, 'N', "9"}, {2, 394, 'A', ""}, {395, 400, 'N', "3"}});
}

namespace {

// The title of the bank-237 cases: interest per day, a discount until a date, IOF and rebate.
void Titulo237(TRLBTitulo &t)
{
    PreencherTituloLeiaute(t, "237");
    // Goes to the company code of the file header, filled to 20 digits. The writer refuses a title
    // without it.
    t.Cedente.ContaBancaria.Convenio = "4567890"; // the company code of the agreement
    t.Carteira = "9";
    // With portfolio 9 the check digit is 1, since 11 - (65 mod 11) = 1; the detail record expects
    // it in position 82, right after the number.
    t.NossoNumero = "1";
    // Percentages use the same ten-thousandths as money, so 25000 becomes 250 in a field with two
    // implied decimals.
    t.PercentualMulta = 25000; // 2.5 %
    t.EmissaoBoleto = TEmissaoBoleto::ebBancoEmite;
    t.ValorMoraJuros = 33300;  // 3.33 a day
    t.ValorDesconto = 105000;  // 10.50
    t.DataDesconto = QDate(2024, 3, 5);
    t.ValorIOF = 9900;         // 0.99
    t.ValorAbatimento = 52500; // 5.25
    // Two separate lines that the record joins with a blank into one text, in capitals and without
    // accents.
    t.Instrucoes = QStringList{"Não receber após", "o vencimento"};
}

} // namespace

// The bank's CNAB 400 collection remittance.
TEST(RemessaLeiautes, Banco237Cnab400FieldByField)
{
    TRLBRemessa remessa = NovaRemessa(TLayoutArquivo::laCNAB400);
    TRLBTitulo titulo;
    Titulo237(titulo);
    remessa.Titulos.Add(titulo);
    QStringList l;
    TRLBanco237::MontarRemessaCNAB400(remessa, l);
    ASSERT_EQ(l.size(), 3);
    using L = TLeiautesBanco237;

    // The company code comes from Convenio, not from CodigoCedente, which holds 1234567 in this
    // title. The file number has seven digits at positions 111 to 117.
    ConferirRegistro(l[0], L::RemessaHeader(),
                     {{1, 1, 'N', "0"}, {2, 2, 'N', "1"}, {3, 9, 'A', "REMESSA"}, {10, 11, 'N', "01"},
                      {12, 26, 'A', "COBRANCA"}, {27, 46, 'N', "4567890"}, {47, 76, 'A', NomeCedente},
                      {77, 79, 'N', "237"}, {80, 94, 'A', "BRADESCO"}, {95, 100, 'N', "050324"},
                      {101, 108, 'A', ""}, {109, 110, 'A', "MX"}, {111, 117, 'N', "42"},
                      {118, 394, 'A', ""}, {395, 400, 'N', "1"}});

    // District, city and state follow the street in one 40-character field, as this record has no
    // field of their own for them. DAM-77 stands both at position 38 and at 111, where the record
    // of bank 001 has the document number. The four amounts 333, 1050, 99 and 525 are the title's
    // values divided by 100.
    ConferirRegistro(l[1], L::RemessaDetalhe(),
                     {{1, 1, 'N', "1"}, {2, 20, 'N', ""}, {21, 21, 'N', ""}, {22, 24, 'N', "9"},
                      {25, 29, 'N', "1234"}, {30, 36, 'N', "98765"}, {37, 37, 'A', "0"},
                      {38, 62, 'A', "DAM-77"}, {63, 65, 'N', ""}, {66, 66, 'N', "2"},
                      {67, 70, 'N', "250"}, {71, 81, 'N', "1"}, {82, 82, 'A', "1"},
                      {83, 92, 'N', ""}, {93, 93, 'N', "1"}, {94, 94, 'A', "N"}, {95, 104, 'A', ""},
                      {105, 105, 'A', ""}, {106, 106, 'N', "2"}, {107, 108, 'A', ""},
                      {109, 110, 'N', "01"}, {111, 120, 'A', "DAM-77"}, {121, 126, 'N', "100324"},
                      {127, 139, 'N', "10000"}, {140, 142, 'N', ""}, {143, 147, 'N', ""},
                      {148, 149, 'N', "05"}, {150, 150, 'A', "N"}, {151, 156, 'N', "010324"},
                      {157, 158, 'N', ""}, {159, 160, 'N', ""}, {161, 173, 'N', "333"},
                      {174, 179, 'N', "050324"}, {180, 192, 'N', "1050"}, {193, 205, 'N', "99"},
                      {206, 218, 'N', "525"}, {219, 220, 'N', "01"}, {221, 234, 'N', "12345678909"},
                      {235, 274, 'A', "JOSE DA CONCEICAO"},
                      {275, 314, 'A', "RUA DAS FLORES 10  CENTRO SAO JOAO MG"},
                      {315, 326, 'A', ""}, {327, 331, 'N', "36000"}, {332, 334, 'N', "000"},
                      {335, 394, 'A', "NAO RECEBER APOS O VENCIMENTO"}, {395, 400, 'N', "2"}});

    ConferirRegistro(l[2], L::RemessaTrailer(), {{1, 1, 'N', "9"}, {2, 394, 'A', ""}, {395, 400, 'N', "3"}});
}

// The amounts of the 237 title are where the bank reads them: read back through the return
// machinery from the same table the writer used.
TEST(RemessaLeiautes, Banco237AmountsReadBackFromTheSameLayout)
{
    TRLBRemessa remessa = NovaRemessa(TLayoutArquivo::laCNAB400);
    TRLBTitulo titulo;
    Titulo237(titulo);
    remessa.Titulos.Add(titulo);
    QStringList l;
    TRLBanco237::MontarRemessaCNAB400(remessa, l);

    // The last argument is the number of the line in the file, one more than its index in the
    // list.
    const TRLRegistroRetorno d(TLeiautesBanco237::RemessaDetalhe(), l[1], 2);
    // Centavos turns cents back into ten-thousandths: 333 in the record is 33300 here. The round
    // trip is exact because the title's amounts are whole cents; smaller fractions have no place
    // in the record.
    EXPECT_EQ(d.Centavos("Valor por dia de atraso"), 33300);
    EXPECT_EQ(d.Data("Data limite do desconto"), QDate(2024, 3, 5));
    EXPECT_EQ(d.Centavos("Valor do desconto"), 105000);
    EXPECT_EQ(d.Centavos("Valor do IOF"), 9900);
    EXPECT_EQ(d.Centavos("Valor do abatimento"), 52500);
    EXPECT_EQ(d.Centavos("Valor do título"), 100 * ReaisLeiaute);
    EXPECT_EQ(d.Texto("Emissão do boleto"), "1");
    EXPECT_EQ(TRLRegistroRetorno(TLeiautesBanco237::RemessaHeader(), l[0], 1).Inteiro("Código da empresa"),
              4567890);

    // The bank's return of those amounts, laid out by the return table, reads them back whole
    // through the 237 reader.
    TRLRegistroRemessa h(TLeiautesBanco237::RetornoHeader());
    // Builds a return header by field name. Fields that are not set keep the zeros or blanks of a
    // new record, so only what matters to the reader is named.
    h.Numero("Identificação do registro", "0").Numero("Identificação do arquivo retorno", "2")
        .Texto("Literal retorno", "RETORNO").Numero("Código do serviço", "01")
        .Texto("Literal serviço", "COBRANCA").Numero("Número do banco", "237")
        .Data("Data da gravação", QDate(2024, 3, 15)).Numero("Número do aviso bancário", 7);
    TRLRegistroRemessa r(TLeiautesBanco237::RetornoDetalhe());
    // Takes the amounts from the title itself, so the checks after reading compare what went out
    // with what comes back. Each has its own value, which shows up a swap between fields.
    r.Numero("Identificação do registro", "1").Texto("Controle do participante", "DAM-77")
        .Numero("Ocorrência", "06").Data("Data da ocorrência", QDate(2024, 3, 14))
        .Data("Data de vencimento", QDate(2024, 3, 10)).Centavos("Valor do título", 100 * ReaisLeiaute)
        .Centavos("IOF devido", titulo.ValorIOF).Centavos("Abatimento concedido", titulo.ValorAbatimento)
        .Centavos("Desconto concedido", titulo.ValorDesconto).Centavos("Juros de mora", titulo.ValorMoraJuros)
        .Centavos("Valor pago", 100 * ReaisLeiaute).Data("Data do crédito", QDate(2024, 3, 15));
    TRLBRemessa retorno;
    // The trailer is written by hand: "9" and 399 blanks make the 400 characters of a record.
    TRLBanco237::LerArquivoCNAB400(retorno, {h.Linha(), r.Linha(), "9" + QString(399, ' ')});
    // Header and trailer must not be counted as titles. The assertion also protects the GetItem(0)
    // that follows.
    ASSERT_EQ(retorno.Titulos.Count(), 1);
    const TRLBTitulo &lido = retorno.Titulos.GetItem(0);
    EXPECT_EQ(lido.ValorIOF, 9900);
    EXPECT_EQ(lido.ValorAbatimento, 52500);
    EXPECT_EQ(lido.ValorDesconto, 105000);
    EXPECT_EQ(lido.ValorMoraJuros, 33300);
    // Trimmed because a text field is filled with blanks up to its width, and this check is about
    // the content alone.
    EXPECT_EQ(lido.SeuNumero.trimmed(), "DAM-77");
    EXPECT_EQ(lido.DataCredito, QDate(2024, 3, 15));
    // The number of the return file is read from "Número do aviso bancário" of its header.
    EXPECT_EQ(retorno.NumeroArquivo, 7);

    // The payee issues the boleto: "2".
    remessa.Titulos.GetItem(0).EmissaoBoleto = TEmissaoBoleto::ebClienteEmite;
    // The list still holds the three lines of the first remittance. Finding the new value in l[1]
    // shows that the writer replaces the contents; if it appended, l[1] would still say "1".
    TRLBanco237::MontarRemessaCNAB400(remessa, l);
    EXPECT_EQ(TRLRegistroRetorno(TLeiautesBanco237::RemessaDetalhe(), l[1], 2).Texto("Emissão do boleto"), "2");
}

// What a title carries and the layout cannot hold stops the writer with a message.
TEST(RemessaLeiautes, Banco237RefusesWhatTheLayoutCannotHold)
{
    // Mudar spoils one thing in an otherwise acceptable title, and Erro is the complete message
    // expected, so changing a message, a field name or a position in the layout means changing
    // this table as well.
    struct Caso {
        const char *Nome;
        std::function<void(TRLBTitulo &)> Mudar;
        QString Erro;
    };
    // The widths decide the last three cases. The IOF of 10^12 reais is 10^14 cents, 15 digits for
    // a field of 13, and at 10^16 units it still fits in 64 bits. A fine of 100 % is 10000 in
    // hundredths, five digits for four, so 99.99 % is the largest that fits. The account has eight
    // digits for seven.
    const Caso casos[] = {
        {"no company code", [](TRLBTitulo &t) { t.Cedente.ContaBancaria.Convenio.clear(); },
         "O código da empresa no BRADESCO (o número do convênio) não foi informado; sem ele o banco "
         "recusa a remessa"},
        {"discount without a date", [](TRLBTitulo &t) { t.DataDesconto = QDate(); },
         "O título (Nosso Número: 1) tem desconto sem data limite; a remessa do BRADESCO só leva "
         "desconto até uma data"},
        {"interest from a later day", [](TRLBTitulo &t) { t.DataMoraJuros = QDate(2024, 3, 20); },
         "O título (Nosso Número: 1) cobra juros a partir de 20/03/2024; a remessa do BRADESCO só "
         "leva juros desde o dia seguinte ao vencimento"},
        {"IOF wider than its field", [](TRLBTitulo &t) { t.ValorIOF = int64_t(1000000000000) * ReaisLeiaute; },
         "Remessa, detalhe da remessa, campo Valor do IOF (posições 193 a 205): o valor "
         "1000000000000.00 não cabe em 13 dígitos"},
        {"a fine of 100 %", [](TRLBTitulo &t) { t.PercentualMulta = 100 * ReaisLeiaute; },
         "Remessa, detalhe da remessa, campo Percentual de multa (posições 67 a 70): '10000' não "
         "cabe em 4 dígitos"},
        {"an account too long", [](TRLBTitulo &t) { t.Cedente.ContaBancaria.NumeroConta = "12345678"; },
         "Remessa, detalhe da remessa, campo Conta (posições 30 a 36): '12345678' não cabe em 7 "
         "dígitos"},
    };
    for (const Caso &caso : casos) {
        TRLBRemessa remessa = NovaRemessa(TLayoutArquivo::laCNAB400);
        // A fresh title for each case keeps one change from causing the refusal of the next.
        TRLBTitulo titulo;
        Titulo237(titulo);
        caso.Mudar(titulo);
        remessa.Titulos.Add(titulo);
        QStringList l;
        EXPECT_EQ(messageOf<ERLBoleto>([&] { TRLBanco237::MontarRemessaCNAB400(remessa, l); }), caso.Erro)
            << caso.Nome;
    }

    // Interest from the day after the due date is what the bank does anyway.
    TRLBRemessa remessa = NovaRemessa(TLayoutArquivo::laCNAB400);
    TRLBTitulo titulo;
    Titulo237(titulo);
    // The due date is 10 March, so 11 March is the one explicit start of interest shown to be
    // accepted; the case above with 20 March is refused.
    titulo.DataMoraJuros = QDate(2024, 3, 11);
    remessa.Titulos.Add(titulo);
    QStringList l;
    EXPECT_NO_THROW(TRLBanco237::MontarRemessaCNAB400(remessa, l));
}

TEST(RemessaLeiautes, Banco001RefusesWhatTheLayoutCannotHold)
{
    TRLBRemessa remessa = NovaRemessa(TLayoutArquivo::laCNAB240);
    TRLBTitulo titulo;
    Titulo001(titulo);
    // With 21 characters the number exceeds both layouts: the 20 text positions of segment P and
    // the 17 digits of the CNAB 400 detail. The two messages differ because one field counts
    // characters and the other digits.
    titulo.NossoNumero = "123456789012345678901";
    remessa.Titulos.Add(titulo);
    QStringList l;
    EXPECT_EQ(messageOf<ERLBoleto>([&] { TRLBanco001::MontarRemessaCNAB240(remessa, l); }),
              "Remessa, segmento P CNAB240, campo Nosso número (posições 38 a 57): "
              "'123456789012345678901' tem mais de 20 caracteres");
    // The remittance still says laCNAB240; it is the method called that decides which records are
    // written.
    EXPECT_EQ(messageOf<ERLBoleto>([&] { TRLBanco001::MontarRemessaCNAB400(remessa, l); }),
              "Remessa, detalhe CNAB400, campo Nosso número (posições 64 a 80): "
              "'123456789012345678901' não cabe em 17 dígitos");
    // A valid number has to be restored first, or its refusal could come before the one about the
    // protest period.
    remessa.Titulos.GetItem(0).NossoNumero = "12345670000000077";
    remessa.Titulos.GetItem(0).DataProtesto = QDate(2024, 9, 1); // 175 days: two digits hold 99
    EXPECT_EQ(messageOf<ERLBoleto>([&] { TRLBanco001::MontarRemessaCNAB240(remessa, l); }),
              "Remessa, segmento P CNAB240, campo Prazo de protesto (posições 222 a 223): '175' não "
              "cabe em 2 dígitos");
}

TEST(RemessaLeiautes, TablesCoverTheirRecords)
{
    // Expects a ten-character record with these fields to be refused when the layout is built, so
    // a faulty table fails at once and not when a file is written. The list is taken by value and
    // can be moved on.
    const auto invalida = [](std::vector<TRLCampoLayout> campos) {
        EXPECT_THROW(TRLLayoutRegistro("x", 10, std::move(campos)), std::logic_error);
    };
    invalida({CampoN("a", 1, 4), CampoA("b", 6, 10)});  // gap
    invalida({CampoN("a", 1, 5), CampoA("b", 5, 10)});  // overlap
    invalida({CampoN("a", 1, 5), CampoA("b", 6, 9)});   // short
    invalida({CampoN("a", 1, 5), CampoA("a", 6, 10)});  // same name twice
    const TRLLayoutRegistro ok("x", 10, {CampoN("a", 1, 5), CampoA("b", 6, 10)});
    // Mistakes in the program, such as an unknown field name or a wrong field type, raise
    // std::logic_error. Data that does not fit raises ERLBoleto, which is the one the title tests
    // above expect.
    EXPECT_THROW(ok.Campo("c"), std::logic_error);
    TRLRegistroRemessa r(ok);
    // A new record is already complete: numeric fields hold zeros and text fields blanks, so a
    // field nobody sets still has valid content.
    EXPECT_EQ(r.Linha(), "00000     ");
    // Seven digits go into a field of five because the extra ones are leading zeros: 0000012
    // becomes 00012. Only significant digits count against the width, unlike 12345678 in the
    // account case above. The text loses its accents, turns to capitals and gets a blank at the
    // end.
    EXPECT_EQ(r.Numero("a", "0000012").Texto("b", "ação").Linha(), "00012ACAO ");
    EXPECT_THROW(r.Numero("a", "12a"), ERLBoleto);
    EXPECT_THROW(r.Texto("a", "x"), std::logic_error); // a text in a numeric field
}
