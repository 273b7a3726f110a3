/*
 * These tests check the bank files that TRLBRemessa writes and reads for banks 001 and 237, along
 * with its text report and its dataset loading. Remittance tests fill titles, call GerarRemessa
 * and compare character positions of the file read back from a temporary folder. Return tests go
 * the other way: helpers build fixed-width records, the fixture saves them, LerRetorno parses them
 * and the resulting titles are compared. Some cases call the bank classes directly with a list of
 * lines, which leaves out the file and the component's own checks. The last tests damage valid
 * files to show that a refusal arrives as an ERLBoleto, then check the report and the table model.
 */
#include "TestHelpers.h"
#include "RLBRemessa.h"
#include "RLCob001.h"
#include "RLCob237.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Amounts are integers with four decimal places, while the files carry centavos, so a file amount
// times 100 gives the value in memory: 10150 in a record is 101,50 and is compared with 1015000.
constexpr TRLMoeda Reais = 10000; // TRLMoeda of one real

// A fixed-width record: blanks, with the given texts at their 1-based positions.
QString Registro(int tamanho, std::initializer_list<std::pair<int, QString>> campos)
{
    // Starting from blanks means that any position a test doesn't name reads as an empty field, so
    // a fixture only has to list the fields that matter to it.
    QString linha(tamanho, QLatin1Char(' '));
    // Fields are written in list order, so a later one overwrites an earlier one where they
    // overlap. Each text replaces as many characters as it has itself, which keeps the fields
    // after it in their places.
    for (const auto &[posicao, texto] : campos)
        linha.replace(posicao - 1, texto.size(), texto);
    // A text that runs past the end makes the line longer, so the cut brings the record back to
    // its exact width.
    return linha.left(tamanho);
}

// Positions a to b (1-based, inclusive) of a line.
QString Pos(const QString &linha, int a, int b) { return linha.mid(a - 1, b - a + 1); }

// Fills a title with the values that the expected strings in the tests are derived from. Changing
// one here changes several expected records at once, as well as the dataset rows. The accents and
// the long payee name are needed by the checks on accent removal, upper case and truncation.
void PreencherTitulo(TRLBTitulo &titulo, const QString &banco)
{
    titulo.Cedente.ContaBancaria.Banco.SetCodigo(banco);
    titulo.Cedente.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    titulo.Cedente.NumeroCPFCGC = "12345678000199";
    titulo.Cedente.Nome = "Prefeitura Municipal de São João";
    titulo.Cedente.CodigoCedente = "1234567";
    titulo.Cedente.DigitoCodigoCedente = "8";
    titulo.Cedente.ContaBancaria.CodigoAgencia = "1234";
    titulo.Cedente.ContaBancaria.DigitoAgencia = "5";
    titulo.Cedente.ContaBancaria.NumeroConta = "98765";
    titulo.Cedente.ContaBancaria.DigitoConta = "0";
    titulo.Sacado.TipoInscricao = TTipoInscricao::tiPessoaFisica;
    titulo.Sacado.NumeroCPFCGC = "12345678909";
    titulo.Sacado.Nome = "José da Conceição";
    titulo.Sacado.Endereco.Rua = "Rua das Flores";
    titulo.Sacado.Endereco.Numero = "10";
    titulo.Sacado.Endereco.Bairro = "Centro";
    titulo.Sacado.Endereco.Cidade = "São João";
    titulo.Sacado.Endereco.Estado = "MG";
    titulo.Sacado.Endereco.CEP = "36000000";
    titulo.NossoNumero = "12345678901";
    titulo.SeuNumero = "DAM-77";
    titulo.NumeroDocumento = "77";
    titulo.Carteira = "18";
    titulo.DataDocumento = QDate(2024, 3, 1);
    titulo.DataProcessamento = QDate(2024, 3, 1);
    // The due date is the base for the day counts of protest and write-off, so moving it changes
    // the expected codes in the CNAB240 tests.
    titulo.DataVencimento = QDate(2024, 3, 10);
    titulo.ValorDocumento = 100 * Reais;
}

class RemessaFixture : public ::testing::Test {
protected:
    // The folder and everything in it are deleted when the fixture is destroyed, so each test
    // starts without files from another one. The checks that a refused remittance leaves no file
    // depend on that.
    QTemporaryDir Pasta;
    TRLBRemessa Remessa;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test goes on
        // without a usable folder.
        ASSERT_TRUE(Pasta.isValid());
        Remessa.NomeArquivo = Pasta.filePath("remessa.txt");
        Remessa.NumeroArquivo = 42;
        // The date and time have different, recognisable digits so that a swapped part would show:
        // the CNAB240 header must contain 05032024 followed by 143015.
        Remessa.DataArquivo = QDateTime(QDate(2024, 3, 5), QTime(14, 30, 15));
    }

    // Returns a reference to the title held by the collection, not to the local one, which is gone
    // on return. Tests change the title through this reference after adding it and expect
    // GerarRemessa to see the change.
    TRLBTitulo &NovoTitulo(const QString &banco)
    {
        TRLBTitulo titulo;
        PreencherTitulo(titulo, banco);
        return Remessa.Titulos.GetItem(Remessa.Titulos.Add(titulo));
    }

    // The lines of the written file, checking Latin-1 and CR LF on every line.
    QStringList LinhasGravadas() const
    {
        QFile arquivo(Remessa.NomeArquivo);
        EXPECT_TRUE(arquivo.open(QIODevice::ReadOnly));
        // Reading raw bytes, with no text mode, keeps the CR LF pairs visible. Latin-1 maps one
        // byte to one character, so the size of a decoded line is also its record length in bytes.
        const QByteArray bytes = arquivo.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringList linhas = QString::fromLatin1(bytes).split("\r\n");
        // The final CR LF makes split return one empty element at the end, which is not a record
        // and would spoil the line counts in the tests.
        linhas.removeLast();
        // After splitting on the pair, a CR or LF still inside a line can only be a lone one,
        // which would mean inconsistent line ends.
        for (const QString &linha : linhas)
            EXPECT_FALSE(linha.contains('\n') || linha.contains('\r'));
        return linhas;
    }

    // Writes a return file and points Remessa at it, so the next LerRetorno reads this file and
    // error texts can be compared using Remessa.NomeArquivo. Opening for writing truncates the
    // file, so a test can call this repeatedly. The prefix goes in as raw bytes, untouched by the
    // Latin-1 conversion.
    void GravarRetorno(const QStringList &linhas, const QByteArray &prefixo = {})
    {
        Remessa.NomeArquivo = Pasta.filePath("retorno.ret");
        QFile arquivo(Remessa.NomeArquivo);
        ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
        arquivo.write(prefixo + linhas.join("\r\n").toLatin1() + "\r\n");
    }
};

// ---- Remittances ----

TEST_F(RemessaFixture, Banco001Cnab240OneTitle)
{
    // One title gives six records: file header, batch header, segments P and Q, batch trailer and
    // file trailer. The indexes l[0] to l[5] below follow that order.
    Remessa.LayoutArquivo = TLayoutArquivo::laCNAB240;
    TRLBTitulo &t = NovoTitulo("001");
    // Half a real is 5000 in memory and must come out as 50 centavos at the end of positions 118
    // to 141.
    t.ValorMoraJuros = Reais / 2;
    t.DataProtesto = QDate(2024, 3, 15);
    ASSERT_TRUE(Remessa.GerarRemessa());
    const QStringList l = LinhasGravadas();
    ASSERT_EQ(l.size(), 6);
    for (const QString &linha : l)
        EXPECT_EQ(linha.size(), 240) << linha.toStdString();

    EXPECT_EQ(Pos(l[0], 1, 8), "00100000");
    EXPECT_EQ(Pos(l[0], 18, 32), "212345678000199");
    // The name loses its accents, becomes upper case and is cut to the 30 positions of the field,
    // which is why it stops at SAO JO.
    EXPECT_EQ(Pos(l[0], 73, 102), "PREFEITURA MUNICIPAL DE SAO JO");
    // The run joins the remittance mark 1, the date 05032024, the time 143015, the file number
    // 000042 and the text 030. In a return, position 143 holds 2 instead, and the reader relies on
    // it.
    EXPECT_EQ(Pos(l[0], 143, 166), "105032024143015000042030");
    EXPECT_EQ(Pos(l[1], 1, 17), "00100011R0100020 ");
    EXPECT_EQ(Pos(l[1], 184, 199), "0000004205032024");

    EXPECT_EQ(Pos(l[2], 8, 17), "300001P 01");
    EXPECT_EQ(Pos(l[2], 38, 62), "12345678901         11122"); // nosso número left-aligned
    // The due date 10032024 is followed by the value in 15 digits: 100 reais are 10000 centavos.
    EXPECT_EQ(Pos(l[2], 78, 100), "10032024000000000010000");
    EXPECT_EQ(Pos(l[2], 107, 117), "17N01032024");
    EXPECT_EQ(Pos(l[2], 118, 141), "100000000000000000000050");
    // Protest on 15 March is five days after the due date, giving 1 and 05. No write-off date is
    // set, giving 2 and 000, and the field closes with 09.
    EXPECT_EQ(Pos(l[2], 221, 229), "105200009");
    EXPECT_EQ(Pos(l[3], 8, 18), "300002Q 011");
    EXPECT_EQ(Pos(l[3], 34, 73), "JOSE DA CONCEICAO                       ");
    EXPECT_EQ(Pos(l[3], 129, 153), "36000000SAO JOAO       MG");

    EXPECT_EQ(Pos(l[4], 1, 8), "00100015");
    // The batch trailer counts the records of its batch including both ends: header, P, Q and
    // trailer make 4. The file trailer then gives 1 batch and 6 records, which adds the two file
    // records.
    EXPECT_EQ(Pos(l[4], 18, 23), "000004");
    EXPECT_EQ(Pos(l[5], 1, 8), "00199999");
    EXPECT_EQ(Pos(l[5], 18, 29), "000001000006");
    EXPECT_EQ(Remessa.TipoMovimento, TTipoMovimento::tmRemessa);
}

// Protest and write-off are sent as day counts from the due date, and a date that isn't after it
// counts as absent. In the last case 13 March is 3 days after 10 March, giving 103, and 18 June is
// 100 days after it, giving 1100. Without usable dates the codes are 300 and 2000.
TEST_F(RemessaFixture, Banco001Cnab240ProtestAndWriteOffCodes)
{
    struct Caso {
        QDate Protesto, Baixa;
        QString Esperado; // positions 221-227
    };
    const Caso casos[] = {
        {QDate(), QDate(), "3002000"},
        {QDate(2024, 3, 10), QDate(2024, 3, 1), "3002000"}, // same day / before the due date
        {QDate(2024, 3, 13), QDate(2024, 6, 18), "1031100"},
    };
    Remessa.LayoutArquivo = TLayoutArquivo::laCNAB240;
    TRLBTitulo &t = NovoTitulo("001");
    // The same stored title is changed for each case and the records are rebuilt in memory, so no
    // file is needed. Index 2 is segment P, after the two headers.
    for (const Caso &caso : casos) {
        t.DataProtesto = caso.Protesto;
        t.DataBaixa = caso.Baixa;
        QStringList linhas;
        TRLBanco001::MontarRemessaCNAB240(Remessa, linhas);
        EXPECT_EQ(Pos(linhas[2], 221, 227), caso.Esperado);
    }
}

// Both layouts refuse a foreign title, each with its own wording, and both refuse an occurrence
// that they can't send. The steps share one Remessa, so their order matters: the title of bank 237
// must be removed before the occurrence checks, or its error would come first.
TEST_F(RemessaFixture, Banco001RefusesTitlesOfAnotherBankAndUnknownOccurrences)
{
    Remessa.LayoutArquivo = TLayoutArquivo::laCNAB240;
    NovoTitulo("001");
    NovoTitulo("237").NossoNumero = "555";
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.GerarRemessa(); }),
              "O título (Nosso Número: 555) não pertence ao banco 001 (BANCO DO BRASIL)");
    // The refusal must come before the file is created, even though the first title of the
    // collection is valid.
    EXPECT_FALSE(QFile::exists(Remessa.NomeArquivo));

    Remessa.LayoutArquivo = TLayoutArquivo::laCNAB400;
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.GerarRemessa(); }),
              "Titulo não pertence ao banco 001 - BANCO DO BRASIL");

    // Remove takes the address of the stored title, so the item is looked up in the collection
    // itself. Afterwards the title of bank 001 is the only one, at index 0.
    Remessa.Titulos.Remove(&Remessa.Titulos.GetItem(1));
    Remessa.Titulos.GetItem(0).TipoOcorrencia = TTipoOcorrencia::toRemessaConcederDesconto;
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.GerarRemessa(); }),
              "Ocorrência inválida em remessa - Nosso número: 12345678901 / Seu número: DAM-77");
    Remessa.Titulos.GetItem(0).TipoOcorrencia = TTipoOcorrencia::toRemessaDebitarEmConta;
    Remessa.LayoutArquivo = TLayoutArquivo::laCNAB240;
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.GerarRemessa(); }),
              "Ocorrência inválida em remessa - Nosso número: 12345678901 / Seu número: DAM-77");

    // Another layout: the bank answers false and nothing is written.
    Remessa.LayoutArquivo = TLayoutArquivo::laCNAB150;
    EXPECT_FALSE(Remessa.GerarRemessa());
    EXPECT_FALSE(QFile::exists(Remessa.NomeArquivo));
}

// One title gives three records: header, detail and trailer. Each ends with its sequence number in
// positions 395 to 400, so the trailer of a one-title file is number 3.
TEST_F(RemessaFixture, Banco001Cnab400OneTitle)
{
    Remessa.LayoutArquivo = TLayoutArquivo::laCNAB400;
    TRLBTitulo &t = NovoTitulo("001");
    t.EspecieDocumento = TEspecieDocumento::edFatura; // no CNAB400 code
    t.AceiteDocumento = TAceiteDocumento::adSim;
    ASSERT_TRUE(Remessa.GerarRemessa());
    const QStringList l = LinhasGravadas();
    ASSERT_EQ(l.size(), 3);
    for (const QString &linha : l)
        EXPECT_EQ(linha.size(), 400);
    // After the blanks come agency and digit (12345), account and digit filled to nine places
    // (000987650) and six zeros.
    EXPECT_EQ(Pos(l[0], 1, 46), "01REMESSA01COBRANCA       12345000987650000000");
    EXPECT_EQ(Pos(l[0], 77, 107), "001BANCODOBRASIL  0503240000042"); // the file's date
    EXPECT_EQ(Pos(l[0], 130, 136), "1234567");
    EXPECT_EQ(Pos(l[0], 395, 400), "000001");
    // Adjacent string literals are joined by the compiler, and the splits mark field borders. Here
    // type 7, inscription code 02 and the 14-digit number are followed by agency and digit.
    EXPECT_EQ(Pos(l[1], 1, 22), "70212345678000199" "12345");
    EXPECT_EQ(Pos(l[1], 23, 38), "000987650" "1234567");
    EXPECT_EQ(Pos(l[1], 39, 80), CampoTexto("DAM-77", 25) + "00000012345678901");
    EXPECT_EQ(Pos(l[1], 315, 326), "CENTRO      ");
    // Portfolio 18 and occurrence 01 come first, then the document number filled with blanks to
    // 10, the due date as ddMMyy and the value, 10000 centavos in 13 digits.
    EXPECT_EQ(Pos(l[1], 107, 139), "1801" "77        " "100324" "0000000010000");
    // A document kind with no code in this layout falls back to 99. The A comes from the
    // acceptance set above, and 010324 is the document date.
    EXPECT_EQ(Pos(l[1], 148, 156), "99A010324");
    // Code 01 marks a person's number, whose 11 digits are filled with zeros to the 14 places that
    // a company number needs.
    EXPECT_EQ(Pos(l[1], 219, 234), "0100012345678909");
    EXPECT_EQ(Pos(l[1], 395, 400), "000002");
    EXPECT_EQ(l[2], "9" + QString(393, ' ') + "000003");
}

// Bank 237 writes only the CNAB400 layout, and three title settings have no effect on the record,
// as the remarks beside them say. The values chosen for them differ from the fixed output, so a
// writer that began to use them would fail here.
TEST_F(RemessaFixture, Banco237Cnab400OneTitle)
{
    Remessa.LayoutArquivo = TLayoutArquivo::laCNAB400;
    TRLBTitulo &t = NovoTitulo("237");
    t.Carteira = "9";
    t.NossoNumero = "1";
    t.PercentualMulta = 2 * Reais;
    t.EspecieDocumento = TEspecieDocumento::edCheque;       // always written "05"
    t.AceiteDocumento = TAceiteDocumento::adSim;            // always written "N"
    t.TipoOcorrencia = TTipoOcorrencia::toRemessaProtestar; // always written "01"
    t.Instrucoes = QStringList{"Não receber após", "o vencimento"};
    t.Cedente.ContaBancaria.Convenio = "4567890"; // the company code the bank assigned
    ASSERT_TRUE(Remessa.GerarRemessa());
    const QStringList l = LinhasGravadas();
    ASSERT_EQ(l.size(), 3);
    for (const QString &linha : l)
        EXPECT_EQ(linha.size(), 400);
    // The 20 positions after the service name hold the agreement code filled with zeros, where
    // bank 001 puts agency and account.
    EXPECT_EQ(Pos(l[0], 1, 46), "01REMESSA01COBRANCA       00000000000004567890");
    EXPECT_EQ(Pos(l[0], 77, 117), "237BRADESCO       050324        MX0000042");
    EXPECT_EQ(Pos(l[0], 395, 400), "000001");
    // The fine is a flag and a rate with two decimals: 2 percent is 20000 in memory and gives 2
    // and 0200. In the loop further down, 25000 gives 2 and 0250, and a zero rate also clears the
    // flag, giving 00000.
    EXPECT_EQ(Pos(l[1], 66, 70), "20200");
    // The number 1 is filled with zeros to 11 digits, and a twelfth digit follows it. That last 1
    // does not come from the title's own number.
    EXPECT_EQ(Pos(l[1], 71, 82), "000000000011");
    EXPECT_EQ(Pos(l[1], 109, 110), "01");
    EXPECT_EQ(Pos(l[1], 148, 150), "05N");
    // The two instruction lines are joined with a blank, stripped of accents, put in upper case
    // and filled to 60 positions.
    EXPECT_EQ(Pos(l[1], 335, 394), CampoTexto("NAO RECEBER APOS O VENCIMENTO", 60));
    EXPECT_EQ(Pos(l[1], 395, 400), "000002");
    EXPECT_EQ(Pos(l[2], 395, 400), "000003");

    const std::pair<TRLMoeda, QString> multas[] = {{0, "00000"}, {25000, "20250"}};
    for (const auto &[percentual, campo] : multas) {
        t.PercentualMulta = percentual;
        QStringList linhas;
        TRLBanco237::MontarRemessaCNAB400(Remessa, linhas);
        EXPECT_EQ(Pos(linhas[1], 66, 70), campo);
    }

    // Both layouts below are refused with an exception, but the texts differ, since CNAB240 has a
    // message of its own. Bank 001 behaves differently with CNAB150: it answers false without
    // throwing.
    Remessa.LayoutArquivo = TLayoutArquivo::laCNAB240;
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.GerarRemessa(); }),
              "A geração de arquivo de remessa para o BRADESCO não está está disponível para o "
              "layout laCNAB240");
    Remessa.LayoutArquivo = TLayoutArquivo::laCNAB150;
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.GerarRemessa(); }),
              "Layout de arquivo inválido. Diferente de laCNAB400");
}

// A bank class that writes and reads no files.
class TRLBancoSemArquivos : public TRLRegrasBanco {
public:
    // Only the name is overridden, so writing and reading fall through to TRLRegrasBanco. That is
    // how the test reaches the component's messages for a bank that exists but offers no files.
    std::optional<QString> GetNomeBanco() const override { return QString("SEM ARQUIVOS"); }
};

// The refusals are reached one after another: an empty collection, a bank with no registered
// class, then a registered class that neither writes nor reads. Each step removes the cause of the
// error before it.
TEST_F(RemessaFixture, ComponentRefusesWhatNoBankProvides)
{
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.GerarRemessa(); }),
              "Não há títulos para gerar arquivo remessa. A coleção de títulos está vazia");
    NovoTitulo("999");
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.GerarRemessa(); }),
              "Processamento de arquivos remessa / retorno para o banco 999 não está disponível");
    // The class is found by a name that ends in the three-digit bank code, so this registration is
    // what makes bank 998 known. The second argument is a factory that builds a new object at each
    // call.
    RegistrarClasseBanco("TRLBanco998", [] { return std::make_unique<TRLBancoSemArquivos>(); });
    Remessa.Titulos.GetItem(0).Cedente.ContaBancaria.Banco.SetCodigo("998");
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.GerarRemessa(); }),
              "A geração de arquivo remessa para o banco 998 não está disponível");

    // Records of blanks would be skipped as blank lines: each filler record names its bank.
    GravarRetorno({Registro(240, {{1, "998"}, {143, "2"}}), Registro(240, {{1, "998"}}), Registro(240, {{1, "998"}})});
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.LerRetorno(); }),
              "O processamento de arquivo retorno do banco 998 não está disponível");
}

// Generating a remittance keeps the test mark if it was set and turns each of the other two
// starting values into tmRemessa. The layout is left at its default, so the test also relies on
// bank 001 being able to write that one.
TEST_F(RemessaFixture, MovementTypeOfARemittance)
{
    const std::pair<TTipoMovimento, TTipoMovimento> casos[] = {
        {TTipoMovimento::tmRemessaTeste, TTipoMovimento::tmRemessaTeste},
        {TTipoMovimento::tmRetorno, TTipoMovimento::tmRemessa},
        {TTipoMovimento::tmOutro, TTipoMovimento::tmRemessa},
    };
    NovoTitulo("001");
    for (const auto &[antes, depois] : casos) {
        Remessa.TipoMovimento = antes;
        EXPECT_TRUE(Remessa.GerarRemessa());
        EXPECT_EQ(Remessa.TipoMovimento, depois);
    }
}

// ---- Returns through the component ----

TEST_F(RemessaFixture, ReturnFileShapes)
{
    // The kind of return is decided from the first line, by its length and a marker at a fixed
    // position. This test goes through a missing file, a recognised file of a bank without a
    // class, a wrong marker for each known length and an unknown length.
    Remessa.NomeArquivo = Pasta.filePath("nao-existe.ret");
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.LerRetorno(); }),
              "O arquivo " + Remessa.NomeArquivo + " não foi localizado");

    // A first line of 200 characters with 2 in position 2 is enough to select laCNAB250 and bank
    // 800, although the line contains no bank code.
    GravarRetorno({Registro(200, {{2, "2"}}), Registro(200, {{1, "1"}}), Registro(200, {{1, "9"}})});
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.LerRetorno(); }),
              "Processamento de arquivos remessa / retorno para o banco 800 não está disponível");
    // The layout is set before the bank class is looked up, so it keeps its value when the lookup
    // fails.
    EXPECT_EQ(Remessa.LayoutArquivo, TLayoutArquivo::laCNAB250);

    struct Caso {
        QString Primeira;
        QString Erro;
    };
    const Caso casos[] = {
        {Registro(150, {{1, "B2"}}), " não é um arquivo de retorno de débito automático com layout CNAB150"},
        {Registro(200, {{2, "1"}}), " não é um arquivo de retorno de cobrança com layout CNAB250"},
        {Registro(240, {{143, "1"}}), " não é um arquivo de retorno de cobrança com layout CNAB240"},
        {Registro(400, {{3, "REMESSA"}}), " não é um arquivo de retorno de cobrança com layout CNAB400"},
        {Registro(300, {{1, "0"}}), " não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"},
    };
    for (const Caso &caso : casos) {
        GravarRetorno({caso.Primeira, "x", "y"});
        EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.LerRetorno(); }), Remessa.NomeArquivo + caso.Erro);
    }

    // Blank lines are dropped; two lines are not a return.
    GravarRetorno({Registro(400, {{1, "02RETORNO01COBRANCA"}, {77, "001"}}), "", "", "9"});
    EXPECT_FALSE(Remessa.LerRetorno());
    EXPECT_EQ(Remessa.Titulos.Count(), 0);
}

// Puts the given detail lines between two headers and two trailers. With an empty list the result
// still has four lines, which lets a test damage a header without any title being involved.
QStringList RetornoCnab240(const QStringList &detalhes)
{
    // The 2 in position 143 marks a return and 000123 is the file number. The date sits in the
    // second record at position 192, the same place where the remittance writes the file's date.
    QStringList linhas{
        Registro(240, {{1, "00100000"}, {18, "2"}, {19, "12345678000199"}, {33, "0000000001234567"},
                       {53, "012345"}, {59, "000000098765"}, {71, "0"}, {73, "PREFEITURA"},
                       {143, "2"}, {158, "000123"}}),
        Registro(240, {{1, "00100011"}, {9, "T01"}, {192, "15032024"}}),
    };
    linhas << detalhes;
    linhas << Registro(240, {{1, "00100015"}}) << Registro(240, {{1, "00199999"}});
    return linhas;
}

// Builds a T record, which identifies the title. Amounts are centavos in 15 digits, so position 82
// gives 100,00 and position 199 a fee of 2,50. The number at 38 may have from 11 to 17 digits in
// these tests, and the blanks after it must not end up in the title.
QString SegmentoT(const QString &ocorrencia, const QString &nossoNumero)
{
    return Registro(240, {{1, "0010001300001T "}, {16, ocorrencia}, {38, nossoNumero}, {58, "1"},
                          {74, "10032024"}, {82, "000000000010000"}, {106, "DAM-77"}, {133, "1"},
                          {134, "000012345678909"}, {149, "JOSE DA SILVA"},
                          {199, "000000000000250"}, {214, "0000000000"}});
}

// Builds the U record that completes the T record before it with amounts and dates: 1,00 of
// interest at position 18, 101,00 paid at 78 and 0,50 of other credits at 123, then the occurrence
// date and the credit date.
QString SegmentoU()
{
    return Registro(240, {{1, "0010001300002U "}, {18, "000000000000100"}, {33, "000000000000000"},
                          {48, "000000000000000"}, {63, "000000000000000"}, {78, "000000000010100"},
                          {108, "000000000000000"}, {123, "000000000000050"}, {138, "14032024"},
                          {146, "15032024"}});
}

// A T record and the U record after it become one title, so these three detail lines must give two
// titles. The second T record has no U, which checks that nothing is carried over from the first
// pair.
TEST_F(RemessaFixture, Banco001Cnab240ReturnReadsTAndU)
{
    GravarRetorno(RetornoCnab240({SegmentoT("06", "12345678901"), SegmentoU(),
                                  SegmentoT("02", "12345678901234567")}),
                  "\xEF\xBB\xBF"); // a byte-order mark is honoured
    ASSERT_TRUE(Remessa.LerRetorno());
    EXPECT_EQ(Remessa.LayoutArquivo, TLayoutArquivo::laCNAB240);
    EXPECT_EQ(Remessa.TipoMovimento, TTipoMovimento::tmRetorno);
    EXPECT_EQ(Remessa.NumeroArquivo, 123);
    EXPECT_EQ(Remessa.DataArquivo.date(), QDate(2024, 3, 15));
    ASSERT_EQ(Remessa.Titulos.Count(), 2);

    const TRLBTitulo &t = Remessa.Titulos.GetItem(0);
    EXPECT_EQ(t.Cedente.Nome, "PREFEITURA");
    EXPECT_EQ(t.Cedente.TipoInscricao, TTipoInscricao::tiPessoaJuridica);
    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Codigo(), "001");
    EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "000000098765");
    EXPECT_EQ(t.TipoOcorrencia, TTipoOcorrencia::toRetornoLiquidado);
    EXPECT_EQ(t.DescricaoOcorrenciaOriginal, "06-Liquidação Normal");
    EXPECT_EQ(t.NossoNumero, "12345678901");
    EXPECT_EQ(t.SeuNumero.trimmed(), "DAM-77");
    EXPECT_EQ(t.DataVencimento, QDate(2024, 3, 10));
    EXPECT_EQ(t.ValorDocumento, 100 * Reais);
    EXPECT_EQ(t.ValorDespesaCobranca, 25000);
    EXPECT_EQ(t.Sacado.TipoInscricao, TTipoInscricao::tiPessoaFisica);
    // The record has 15 digits, 000012345678909. The inscription type 1 makes it a person's
    // number, so the title keeps the last 11.
    EXPECT_EQ(t.Sacado.NumeroCPFCGC, "12345678909");
    EXPECT_EQ(t.Sacado.Nome, "JOSE DA SILVA");
    EXPECT_EQ(t.ValorMoraJuros, Reais);
    EXPECT_EQ(t.ValorPago, 101 * Reais);
    EXPECT_EQ(t.ValorOutrosCreditos, Reais / 2);
    EXPECT_EQ(t.DataOcorrencia, QDate(2024, 3, 14));
    EXPECT_EQ(t.DataCredito, QDate(2024, 3, 15));

    // A T line without its U: no U values.
    const TRLBTitulo &semU = Remessa.Titulos.GetItem(1);
    EXPECT_EQ(semU.NossoNumero, "12345678901234567");
    EXPECT_EQ(semU.TipoOcorrencia, TTipoOcorrencia::toRetornoRegistroConfirmado);
    EXPECT_EQ(semU.ValorPago, 0);
    EXPECT_FALSE(semU.DataCredito.isValid());
}

TEST_F(RemessaFixture, LinesOfBlanksBetweenRecordsAreSkippedAsEmptyLinesAre)
{
    // Blanks of any length, a whole record of blanks and a tab, between the records and at the end.
    const QStringList brancos{"   ", QString(240, ' '), "\t ", " "};
    const QStringList registros = RetornoCnab240({SegmentoT("06", "12345678901"), SegmentoU(),
                                                  SegmentoT("02", "12345678901234567")});
    QStringList linhas;
    // One blank line goes after every record, taken from the four kinds in turn, so the T and U
    // records that belong together are separated as well. The titles must still come out as if the
    // lines were adjacent.
    for (int i = 0; i < registros.size(); ++i)
        linhas << registros[i] << brancos[i % brancos.size()];
    GravarRetorno(linhas);
    ASSERT_TRUE(Remessa.LerRetorno());
    ASSERT_EQ(Remessa.Titulos.Count(), 2);
    EXPECT_EQ(Remessa.Titulos.GetItem(0).NossoNumero, "12345678901");
    EXPECT_EQ(Remessa.Titulos.GetItem(0).ValorPago, 101 * Reais);
    EXPECT_EQ(Remessa.Titulos.GetItem(1).NossoNumero, "12345678901234567");

    // A short line with something in it is still a record of another length.
    linhas[1] = " 9 ";
    GravarRetorno(linhas);
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.LerRetorno(); }),
              Remessa.NomeArquivo + ": a linha 2 tem 3 caracteres; os registros do arquivo têm 240");
}

// Calls the bank class directly, so the bank's own checks are tested without the component's
// detection in front. Each list breaks one thing: the bank code, the record type at position 8,
// the batch mark at positions 9 to 11, the list itself or the record length.
TEST_F(RemessaFixture, Banco001Cnab240HeaderChecks)
{
    struct Caso {
        QStringList Linhas;
        QString Erro;
    };
    QStringList outroBanco = RetornoCnab240({});
    outroBanco[0].replace(0, 3, "104");
    QStringList semHeader = RetornoCnab240({});
    semHeader[0][7] = '1';
    QStringList semLote = RetornoCnab240({});
    semLote[1].replace(8, 3, "R01");
    const Caso casos[] = {
        {outroBanco, "Este não é um retorno de cobrança do banco 001 - BANCO DO BRASIL"},
        {semHeader, "Este não é um registro HEADER válido para arquivo de retorno de cobrança com layout CNAB240"},
        {semLote, "Este não é um lote de retorno de cobrança"},
        {{}, "O retorno está vazio. Não há dados para processar"},
        {{Registro(241, {})}, "Tamanho de registro inválido: 241"},
    };
    const TRLBanco001 banco;
    for (const Caso &caso : casos)
        EXPECT_EQ(messageOf<ERLBoleto>([&] { banco.LerRetorno(Remessa, caso.Linhas); }), caso.Erro);
    EXPECT_EQ(messageOf<ERLBoleto>([&] { TRLBanco001::LerArquivoCNAB400(Remessa, RetornoCnab240({})); }),
              "Tamanho de registro diferente de 400 bytes. Tamanho = 240 bytes");
    // After these refusals the layout reads laOutro, not the default, so it doesn't claim a layout
    // for a file that was never accepted.
    EXPECT_EQ(Remessa.LayoutArquivo, TLayoutArquivo::laOutro);
}

// The date is given as ddMMyy with a two-digit year, so the reader has to choose the century. The
// file number goes at position 101, which is where bank 001 has it.
QString Cabecalho400(const QString &banco, const QString &data)
{
    return Registro(400, {{1, "02RETORNO01COBRANCA"}, {47, "PREFEITURA"}, {77, banco},
                          {95, data}, {101, "0000007"}});
}

QString Detalhe001(const QString &tipo, const QString &carteira, const QString &ocorrencia,
                   const QString &motivo, const QString &credito)
{
    // Type 7 (seven-digit agreements) and type 1 (six) place these three apart.
    const bool tipo7 = tipo == "7";
    // Type 7 moves the payer's own number to 39, the bank's number to 64 and the reason to 87,
    // instead of 38, 63 and 81. The rest is shared by both types. The payee's fee follows the
    // credit date directly, in the seven digits from position 182.
    return Registro(400, {{1, tipo + "02"}, {4, "12345678000199"}, {18, "12345"},
                          {tipo7 ? 39 : 38, "SEU-NUMERO"}, {tipo7 ? 64 : 63, "12345678901"},
                          {tipo7 ? 87 : 81, motivo},
                          {107, carteira + ocorrencia + "140324"}, {117, "DOC-1"},
                          {153, "0000000010000"}, {176, credito + "0000000"}, {189, "0000000000000"},
                          {215, "0000000000000"}, {228, "0000000000000"}, {241, "0000000000000"},
                          {254, "0000000010150"}, {267, "0000000000150"}, {347, "JOSE"}});
}

TEST_F(RemessaFixture, Banco001Cnab400Return)
{
    GravarRetorno({Cabecalho400("001", "150399"),
                   Detalhe001("1", "17", "03", "09", "150324"),
                   Detalhe001("1", "31", "06", "  ", "160324"), Registro(400, {{1, "9"}})});
    ASSERT_TRUE(Remessa.LerRetorno());
    // A year of 99 is read as 1999, while the 05 in the second file below is read as 2005.
    EXPECT_EQ(Remessa.DataArquivo.date(), QDate(1999, 3, 15));
    EXPECT_EQ(Remessa.NumeroArquivo, 7);
    ASSERT_EQ(Remessa.Titulos.Count(), 2);
    const TRLBTitulo &recusado = Remessa.Titulos.GetItem(0);
    EXPECT_EQ(recusado.TipoOcorrencia, TTipoOcorrencia::toRetornoComandoRecusado);
    EXPECT_EQ(recusado.DescricaoOcorrenciaOriginal, "03-Comando recusado");
    // The reason code is described because occurrence 03 is a refusal. The paid title has blanks
    // there and its description must be empty.
    EXPECT_EQ(recusado.DescricaoMotivoRejeicaoComando, "09-Data de vencimento inválida");
    // Position 267 holds 150 centavos, which is 1,50 or 15000 in memory. The next record holds the
    // same digits, but with portfolio 31 they must not be read as interest.
    EXPECT_EQ(recusado.ValorMoraJuros, 15000);
    EXPECT_EQ(recusado.Cedente.Nome, "PREFEITURA");
    EXPECT_EQ(recusado.Cedente.TipoInscricao, TTipoInscricao::tiPessoaJuridica);
    EXPECT_EQ(recusado.Sacado.Nome.trimmed(), "JOSE");
    EXPECT_EQ(recusado.NossoNumero, "12345678901");

    // Portfolio 31 carries no interest; the second title keeps nothing of the first.
    const TRLBTitulo &pago = Remessa.Titulos.GetItem(1);
    EXPECT_EQ(pago.TipoOcorrencia, TTipoOcorrencia::toRetornoLiquidado);
    EXPECT_EQ(pago.ValorMoraJuros, 0);
    EXPECT_EQ(pago.ValorPago, 10150 * 100);
    EXPECT_EQ(pago.DescricaoMotivoRejeicaoComando, "");
    EXPECT_EQ(pago.DataCredito, QDate(2024, 3, 16));

    GravarRetorno({Cabecalho400("001", "150305"), Detalhe001("7", "17", "02", "  ", "150324"),
                   Registro(400, {{1, "9"}})});
    ASSERT_TRUE(Remessa.LerRetorno());
    EXPECT_EQ(Remessa.DataArquivo.date(), QDate(2005, 3, 15));
    ASSERT_EQ(Remessa.Titulos.Count(), 1);
    // The record does contain JOSE at position 347, but in type 7 that position is not taken as
    // the name. The second file also replaces the two titles of the first one, hence the count of
    // 1.
    EXPECT_EQ(Remessa.Titulos.GetItem(0).Sacado.Nome, "");
    EXPECT_EQ(Remessa.Titulos.GetItem(0).SeuNumero.trimmed(), "SEU-NUMERO");
}

// Seven-digit agreements: confirmations, refusals and write-offs carry no credit date (zeros)
// and every title of the file is read; each liquidation carries the bank's fee.
TEST_F(RemessaFixture, Banco001Cnab400ReturnOfSixTitles)
{
    struct Caso {
        QString Ocorrencia, Motivo, Credito, Tarifa, Recebido;
        TTipoOcorrencia Tipo;
    };
    const Caso casos[] = {
        {"02", "00", "000000", "0000000", "0000000000000", TTipoOcorrencia::toRetornoRegistroConfirmado},
        {"06", "00", "160324", "0000250", "0000000010000", TTipoOcorrencia::toRetornoLiquidado},
        {"09", "00", "000000", "0000000", "0000000000000", TTipoOcorrencia::toRetornoBaixado},
        {"03", "42", "000000", "0000000", "0000000000000", TTipoOcorrencia::toRetornoComandoRecusado},
        {"06", "00", "170324", "0000185", "0000000010000", TTipoOcorrencia::toRetornoLiquidado},
        {"17", "00", "180324", "0000300", "0000000010000", TTipoOcorrencia::toRetornoOutrasOcorrencias},
    };
    QStringList linhas{Cabecalho400("001", "150324")};
    // The counter rises inside the braces of the next statement. Elements of a braced list are
    // evaluated from left to right, so the field at 39 raises it first and the field at 64 then
    // sees the same number.
    int n = 0;
    for (const Caso &c : casos)
        linhas << Registro(400, {{1, "702"}, {4, "12345678000199"}, {18, "12345"}, {23, "000987650"},
                                 {32, "1234567"}, {39, QString("DAM-%1").arg(++n)},
                                 {64, QString("123456700000000%1").arg(n, 2, 10, QChar('0'))},
                                 {81, "0000000"}, {87, c.Motivo}, {107, "17" + c.Ocorrencia + "150324"},
                                 {117, "DOC-1"}, {147, "100324"}, {153, "0000000010000"},
                                 {176, c.Credito + c.Tarifa + "0000000000000"},
                                 {202, "0000000000000000000000000000000000000000000000000000"},
                                 {254, c.Recebido + "0000000000000" "0000000000000"},
                                 {293, "0000000000000000000000000000000000000000"}});
    linhas << Registro(400, {{1, "9"}});
    GravarRetorno(linhas);
    ASSERT_TRUE(Remessa.LerRetorno());
    ASSERT_EQ(Remessa.Titulos.Count(), 6);
    for (int i = 0; i < 6; ++i) {
        const TRLBTitulo &t = Remessa.Titulos.GetItem(i);
        const Caso &c = casos[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(t.TipoOcorrencia, c.Tipo);
        EXPECT_EQ(t.SeuNumero.trimmed(), QString("DAM-%1").arg(i + 1)); // not "7DAM-1"
        EXPECT_EQ(t.NossoNumero, QString("123456700000000%1").arg(i + 1, 2, 10, QChar('0')));
        // The nine digits 000987650 split into an account of eight, leading zeros kept, and a
        // check digit. Likewise the agency field 12345 gives the digit 5.
        EXPECT_EQ(t.Cedente.ContaBancaria.NumeroConta, "00098765");
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoConta, "0");
        EXPECT_EQ(t.Cedente.ContaBancaria.DigitoAgencia, "5");
        // The fee is in centavos, so 0000250 becomes 25000, which is 2,50.
        EXPECT_EQ(t.ValorDespesaCobranca, c.Tarifa.toLongLong() * 100);
        // A credit date of zeros must give an invalid date and neither an error nor the end of the
        // reading.
        EXPECT_EQ(t.DataCredito.isValid(), c.Credito != "000000");
    }
    const TRLBTitulo &recusado = Remessa.Titulos.GetItem(3);
    EXPECT_EQ(recusado.MotivoRejeicaoComando, "42");
    EXPECT_EQ(recusado.DescricaoMotivoRejeicaoComando, "42-CEP do sacado inválido /ECT/");
    EXPECT_EQ(Remessa.Titulos.GetItem(1).DataCredito, QDate(2024, 3, 16));

    // The credit of each liquidation is the title's value net of the fee.
    const QStringList relatorio = Remessa.GerarRelatorio();
    EXPECT_TRUE(relatorio.contains("Valor do crédito : 97,50"));
    EXPECT_TRUE(relatorio.contains("Valor do crédito : 98,15"));
    EXPECT_TRUE(relatorio.contains("Valor do crédito : 97,00"));
    // Only the three titles with a credit date print a credit line: 100,00 less 2,50, 1,85 and
    // 3,00. The other three print none, although they have a document value.
    EXPECT_EQ(relatorio.filter("Valor do crédito").size(), 3);
}

// In this layout the records starting with F become titles, and A, B and Z do not. The two digits
// at position 68 decide the result: 00 is a debit made, and 01 is a debit refused for lack of
// funds.
TEST_F(RemessaFixture, Banco001Cnab150Return)
{
    const QString a = Registro(150, {{1, "A2"}, {23, "PREFEITURA"}, {43, "001"}, {66, "20240315000321"}});
    const QString pago = Registro(150, {{1, "F"}, {5, "000000000123"}, {45, "20240314"}, {53, "000000000004550"}, {68, "00"}});
    const QString naoPago = Registro(150, {{1, "F"}, {5, "000000000124"}, {45, "20240314"}, {53, "000000000001000"}, {68, "01"}});
    GravarRetorno({a, Registro(150, {{1, "B"}}), pago, naoPago, Registro(150, {{1, "Z"}})});
    ASSERT_TRUE(Remessa.LerRetorno());
    EXPECT_EQ(Remessa.LayoutArquivo, TLayoutArquivo::laCNAB150);
    EXPECT_EQ(Remessa.DataArquivo.date(), QDate(2024, 3, 15));
    EXPECT_EQ(Remessa.NumeroArquivo, 321);
    ASSERT_EQ(Remessa.Titulos.Count(), 2);
    const TRLBTitulo &t = Remessa.Titulos.GetItem(0);
    EXPECT_EQ(t.TipoOcorrencia, TTipoOcorrencia::toRetornoLiquidado);
    // Position 53 holds 4550 centavos, that is 45,50. The record has a single amount, so a debit
    // that was made has the same paid value and document value.
    EXPECT_EQ(t.ValorDocumento, 4550 * 100);
    EXPECT_EQ(t.ValorPago, t.ValorDocumento);
    EXPECT_EQ(t.NumeroDocumento, "000000000123");
    // The bank's number is built from the same 12 digits as the document number, filled with zeros
    // to 17.
    EXPECT_EQ(t.NossoNumero, "00000000000000123");
    EXPECT_EQ(t.DescricaoOcorrenciaOriginal, "Débito efetuado.");
    EXPECT_EQ(t.DataCredito, QDate(2024, 3, 14));
    const TRLBTitulo &n = Remessa.Titulos.GetItem(1);
    EXPECT_EQ(n.TipoOcorrencia, TTipoOcorrencia::toRetornoOutrasOcorrencias);
    EXPECT_EQ(n.DescricaoOcorrenciaOriginal, "Débito não efetuado - Insuficiência de fundos.");
}

// Bank 237 places some fields differently from bank 001: position 176 is a fee of 13 digits with
// no date in front, the credit date is at 296 and the reason at 319. The two builders therefore
// can't be swapped.
QString Detalhe237(const QString &ocorrencia, const QString &motivo)
{
    return Registro(400, {{1, "102"}, {4, "12345678000199"}, {22, "009"}, {25, "01234"},
                          {30, "0098765"}, {37, "0"}, {38, "SEU-NUMERO"}, {71, "00000000001"},
                          {109, ocorrencia + "140324"}, {147, "100324"},
                          {153, "0000000010000"}, {176, "0000000000250"}, {189, "0000000000000"},
                          {215, "0000000000000"}, {228, "0000000000000"}, {241, "0000000000000"},
                          {254, "0000000010000"}, {267, "0000000000000"}, {280, "0000000000000"},
                          {296, "150324"}, {319, motivo}});
}

// The meaning of a record depends on the occurrence and the reason together: 10 with 16 is an
// invalid due date, while 10 with 20 is a write-off with transfer to discount. The file number
// comes from position 109 here, not from 101.
TEST_F(RemessaFixture, Banco237Return)
{
    GravarRetorno({Registro(400, {{1, "02RETORNO01COBRANCA"}, {47, "PREFEITURA"}, {77, "237"},
                                  {95, "150324"}, {109, "00042"}}),
                   Detalhe237("03", "48"), Detalhe237("10", "16"), Detalhe237("06", "00"),
                   Detalhe237("10", "20"), Detalhe237("03", "91"), Registro(400, {{1, "9"}})});
    ASSERT_TRUE(Remessa.LerRetorno());
    EXPECT_EQ(Remessa.NumeroArquivo, 42);
    ASSERT_EQ(Remessa.Titulos.Count(), 5);

    const TRLBTitulo &cep = Remessa.Titulos.GetItem(0);
    EXPECT_EQ(cep.TipoOcorrencia, TTipoOcorrencia::toRetornoRegistroRecusado);
    EXPECT_EQ(cep.DescricaoMotivoRejeicaoComando, "48 - CEP irregular");
    EXPECT_EQ(cep.DescricaoOcorrenciaOriginal, "03-Entrada Rejeitada");
    EXPECT_EQ(cep.Cedente.ContaBancaria.Banco.Codigo(), "237");
    EXPECT_EQ(cep.Carteira, "009");
    EXPECT_EQ(cep.DataVencimento, QDate(2024, 3, 10));
    EXPECT_EQ(cep.DataCredito, QDate(2024, 3, 15));
    EXPECT_EQ(cep.ValorDespesaCobranca, 250 * 100);

    const TRLBTitulo &vencimento = Remessa.Titulos.GetItem(1);
    EXPECT_EQ(vencimento.TipoOcorrencia, TTipoOcorrencia::toRetornoDataVencimentoInvalida);
    EXPECT_EQ(vencimento.DescricaoOcorrenciaOriginal,
              "10-Baixado conforme instruções da Agência (16-Data Vencimento Inválida)");

    const TRLBTitulo &pago = Remessa.Titulos.GetItem(2);
    EXPECT_EQ(pago.TipoOcorrencia, TTipoOcorrencia::toRetornoLiquidado);
    // Reason 00 on a paid title means that there is nothing to report, so both the code and its
    // description stay empty.
    EXPECT_EQ(pago.MotivoRejeicaoComando, "");
    EXPECT_EQ(pago.DescricaoMotivoRejeicaoComando, "");

    EXPECT_EQ(Remessa.Titulos.GetItem(3).TipoOcorrencia,
              TTipoOcorrencia::toRetornoBaixaComTransferenciaParaDesconto);
    EXPECT_EQ(Remessa.Titulos.GetItem(3).DescricaoOcorrenciaOriginal,
              "20-Título Baixado e transferido para desconto");
    // For a reason without a description of its own, the code field itself holds the number
    // followed by the generic text.
    EXPECT_EQ(Remessa.Titulos.GetItem(4).MotivoRejeicaoComando, "91 - Outros motivos");

    const TRLBanco237 banco;
    EXPECT_EQ(messageOf<ERLBoleto>([&] { banco.LerRetorno(Remessa, RetornoCnab240({})); }),
              "A leitura de arquivo de retorno para o BRADESCO não está está disponível para o "
              "layout laCNAB240");
}

// ---- Readers never crash ----

TEST(RLBRemessaRetornoRobustez, TruncatedLinesAndLettersGiveClearErrors)
{
    struct Arquivo {
        const char *Nome;
        QStringList Linhas;
        // Used below to leave the trailers out of the check that damage is reported. CNAB240 ends
        // with two of them and the other layouts with one.
        int Trailers = 1; // lines after the last detail
    };
    const Arquivo arquivos[] = {
        {"001 CNAB240", RetornoCnab240({SegmentoT("06", "12345678901"), SegmentoU()}), 2},
        {"001 CNAB400", {Cabecalho400("001", "150324"), Detalhe001("1", "17", "06", "  ", "150324"),
                         Detalhe001("7", "17", "06", "01", "150324"), Registro(400, {{1, "9"}})}},
        {"001 CNAB150", {Registro(150, {{1, "A2"}, {43, "001"}, {66, "20240315000321"}}),
                         Registro(150, {{1, "F000000000123"}, {45, "20240314"}, {53, "000000000004550"}, {68, "00"}}),
                         Registro(150, {{1, "Z"}})}},
        {"237 CNAB400", {Registro(400, {{1, "02RETORNO01COBRANCA"}, {77, "237"}, {95, "150324"}}),
                         Detalhe237("03", "48"), Registro(400, {{1, "9"}})}},
    };
    for (const Arquivo &arquivo : arquivos) {
        const bool bradesco = QString(arquivo.Nome).startsWith("237");
        // Reads with a new TRLBRemessa each time, so no attempt depends on the one before. It
        // returns the error text, or an empty string when the read ends without one. Only
        // ERLBoleto is caught, so an exception of another type escapes and fails the test.
        const auto ler = [&](const QStringList &linhas) -> QString {
            TRLBRemessa remessa;
            try {
                if (bradesco)
                    TRLBanco237().LerRetorno(remessa, linhas);
                else
                    TRLBanco001().LerRetorno(remessa, linhas);
            } catch (const ERLBoleto &e) {
                return e.Message();
            }
            return QString();
        };
        // The undamaged file must be readable first, otherwise the errors seen below would say
        // nothing about the damage.
        ASSERT_EQ(ler(arquivo.Linhas), "") << arquivo.Nome;

        for (int l = 0; l < arquivo.Linhas.size(); ++l) {
            const QString original = arquivo.Linhas[l];
            for (int corte : {0, 1, 13, 60, 100, 150, 200, 239, 300, 399}) {
                // A cut at or past the end would leave the line unchanged.
                if (corte >= original.size())
                    continue;
                QStringList linhas = arquivo.Linhas;
                linhas[l] = original.left(corte);
                ler(linhas); // any outcome but a crash or a foreign exception
            }
            int erros = 0;
            // Puts a letter in place of each digit, one at a time. Some digits belong to fields
            // that aren't read or are checked elsewhere, so not every change has to give an error
            // that names a line.
            for (int p = 0; p < original.size(); ++p) {
                if (!original[p].isDigit())
                    continue;
                QStringList linhas = arquivo.Linhas;
                linhas[l][p] = 'X';
                const QString erro = ler(linhas);
                if (erro.startsWith("Linha "))
                    ++erros;
            }
            // Skips the first line and the trailers. For CNAB240 the batch header at index 1 is
            // still included, since its date must be checked as well. For each line left, at least
            // one damaged digit has to be reported with its line.
            if (l > 0 && l + arquivo.Trailers < arquivo.Linhas.size()) {
                EXPECT_GT(erros, 0) << arquivo.Nome << " line " << l;
            }
        }
        // A detail line cut short names its line and the field it lacks.
        QStringList curta = arquivo.Linhas;
        curta[1] = curta[1].left(100);
        const QString erro = ler(curta);
        // A cut line may still be accepted, so only an error that does occur is checked. Index 1
        // is the second line of the file, hence Linha 2.
        if (!erro.isEmpty()) {
            EXPECT_TRUE(erro.startsWith("Linha 2 do arquivo")) << erro.toStdString();
        }
    }
}

// A return is taken whole or not at all. The first file fails because one record has 401
// characters, the second because of a letter in an amount after a good title, and the last shows
// that the same object reads a good file afterwards.
TEST_F(RemessaFixture, RefusedReturnLeavesNoTitle)
{
    const QString bom = Detalhe001("1", "17", "06", "  ", "150324");
    GravarRetorno({Cabecalho400("001", "150324"), bom, bom + " ", Registro(400, {{1, "9"}})});
    EXPECT_EQ(messageOf<ERLBoleto>([&] { Remessa.LerRetorno(); }),
              Remessa.NomeArquivo + ": a linha 3 tem 401 caracteres; os registros do arquivo têm 400");
    EXPECT_EQ(Remessa.Titulos.Count(), 0);

    // A fault after good titles: none of them stays.
    QString letra = bom;
    // Index 152 is position 153, the first digit of the document value.
    letra[152] = 'X';
    GravarRetorno({Cabecalho400("001", "150324"), bom, letra, Registro(400, {{1, "9"}})});
    EXPECT_FALSE(messageOf<ERLBoleto>([&] { Remessa.LerRetorno(); }).isEmpty());
    EXPECT_EQ(Remessa.Titulos.Count(), 0);
    GravarRetorno({Cabecalho400("001", "150324"), bom, Registro(400, {{1, "9"}})});
    ASSERT_TRUE(Remessa.LerRetorno());
    EXPECT_EQ(Remessa.Titulos.Count(), 1);
}

// A thousand damaged copies of each reader's file: any outcome but a crash; a refused file leaves
// no title behind, and an accepted one has every record of the first one's length.
TEST(RLBRemessaRetornoRobustez, FuzzedFilesLeaveNoTitleWhenRefused)
{
    QTemporaryDir pasta;
    struct Leitor {
        const char *Nome;
        QStringList Linhas;
    };
    const Leitor leitores[] = {
        {"001 CNAB240", RetornoCnab240({SegmentoT("06", "12345678901"), SegmentoU(),
                                        SegmentoT("02", "12345678902"), SegmentoU()})},
        {"001 CNAB400", {Cabecalho400("001", "150324"), Detalhe001("1", "17", "06", "  ", "150324"),
                         Detalhe001("7", "17", "06", "01", "150324"), Registro(400, {{1, "9"}})}},
        {"237 CNAB400", {Registro(400, {{1, "02RETORNO01COBRANCA"}, {77, "237"}, {95, "150324"}}),
                         Detalhe237("06", "00"), Detalhe237("03", "48"), Registro(400, {{1, "9"}})}},
    };
    const QString trocas = QStringLiteral("0123456789 -AX");
    // The fixed seed gives the same sequence in each run, so a failure can be repeated and the
    // minimum counts at the end stay stable.
    QRandomGenerator aleatorio(58);
    for (const Leitor &leitor : leitores) {
        SCOPED_TRACE(leitor.Nome);
        int recusados = 0, lidos = 0;
        for (int n = 0; n < 1000; ++n) {
            QStringList linhas = leitor.Linhas;
            // Each copy gets one to three damages, which can fall on the same line.
            const int danos = 1 + aleatorio.bounded(3);
            for (int d = 0; d < danos && !linhas.isEmpty(); ++d) {
                const int l = aleatorio.bounded(int(linhas.size()));
                QString &linha = linhas[l];
                // An earlier truncation at position 0 can leave a line empty, and then there is no
                // position to pick.
                if (linha.isEmpty())
                    continue;
                const int pos = aleatorio.bounded(int(linha.size()));
                const QChar troca = trocas[aleatorio.bounded(int(trocas.size()))];
                // Two of the six outcomes replace a character, so that kind is twice as likely as
                // each of the others. Replacement keeps the record length, while removal,
                // insertion and truncation mostly lead to the length check.
                switch (aleatorio.bounded(6)) {
                case 0:
                case 1: linha[pos] = troca; break;
                case 2: linha.remove(pos, 1 + aleatorio.bounded(3)); break;
                case 3: linha.insert(pos, QString(1 + aleatorio.bounded(3), troca)); break;
                case 4: linha.truncate(pos); break;
                default: { // a record twice
                    // The line is a reference into the list that is about to grow, so its text is
                    // copied before the insertion can move it.
                    const QString copia = linha;
                    linhas.insert(l, copia);
                    break;
                }
                }
            }
            TRLBRemessa remessa;
            remessa.NomeArquivo = pasta.filePath("danificado.ret");
            {
                // The inner block closes the file, and so writes out its contents, before
                // LerRetorno opens it.
                QFile arquivo(remessa.NomeArquivo);
                ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
                arquivo.write(linhas.join("\r\n").toLatin1() + "\r\n");
            }
            try {
                // An answer of false is neither a refusal nor a successful read, so it is left out
                // of both counts.
                if (!remessa.LerRetorno())
                    continue;
                ++lidos;
                // Splits the same bytes as the component does, so that blank lines dropped there
                // aren't compared here either.
                const QStringList lidas = TRLBRemessa::LinhasDoArquivo(linhas.join("\r\n").toLatin1());
                for (const QString &linha : lidas)
                    ASSERT_EQ(linha.size(), lidas.first().size()) << "a record of another length was read";
            } catch (const ERLBoleto &) {
                ++recusados;
                ASSERT_EQ(remessa.Titulos.Count(), 0) << "a refused file left titles behind";
            }
        }
        // Without these minimums the test could pass with a reader that refuses everything or
        // accepts everything, since either one would skip half of the checks.
        EXPECT_GT(recusados, 100);
        EXPECT_GT(lidos, 50);
    }
}

// ---- Report and dataset ----

TEST(RLBRemessaRelatorio, MinimalTitleAndCreditValue)
{
    // Neither a layout nor an occurrence is set, so the first report also shows the defaults:
    // CNAB400 and the registration of a title.
    TRLBRemessa remessa;
    remessa.NomeArquivo = "ret.txt";
    remessa.NumeroArquivo = 5;
    remessa.DataArquivo = QDateTime(QDate(2024, 3, 15), QTime(0, 0));
    remessa.TipoMovimento = TTipoMovimento::tmRetorno;
    TRLBTitulo titulo;
    titulo.ValorDocumento = 123456 * 100;
    titulo.Cedente.Nome = "PREFEITURA";
    titulo.Cedente.NumeroCPFCGC = "12345678909";
    titulo.Sacado.TipoInscricao = TTipoInscricao::tiPessoaJuridica;
    titulo.Sacado.Nome = "EMPRESA";
    titulo.Sacado.NumeroCPFCGC = "12345678000199";
    remessa.Titulos.Add(titulo);

    const QStringList esperado = {
        QString(80, '='), "", "Nome do arquivo  : ret.txt", "Número do arquivo: 5",
        "Data do arquivo  : 15/03/2024", "Layout do arquivo: CNAB400",
        "Tipo de movimento: Retorno", "", QString(80, '='), "",
        "Tipo ocorrência  : Registrar o título no banco", "Valor documento  : 1.234,56", "CEDENTE",
        " Nome / CPF      : PREFEITURA / 123.456.789-09", "SACADO",
        " Nome / CNPJ     : EMPRESA / 12.345.678/0001-99", "", QString(80, '-'),
    };
    // Comparing the whole list also proves what is absent: a title without dates, fees, bank or
    // instructions prints no lines for them.
    EXPECT_EQ(remessa.GerarRelatorio(), esperado);

    TRLBTitulo &pago = remessa.Titulos.GetItem(0);
    pago.DataCredito = QDate(2024, 3, 16);
    pago.ValorDocumento = 100 * Reais;
    pago.ValorDespesaCobranca = 25000;
    pago.ValorMoraJuros = Reais;
    pago.TipoOcorrencia = TTipoOcorrencia::toRetornoDataVencimentoInvalida;
    pago.Cedente.ContaBancaria.Banco.SetCodigo("001");
    pago.Cedente.ContaBancaria.CodigoAgencia = "1234";
    pago.Cedente.ContaBancaria.NumeroConta = "98765";
    pago.Cedente.ContaBancaria.DigitoConta = "0";
    pago.NossoNumero = "12345678901";
    pago.Instrucoes = QStringList{"Linha 1", "Linha 2"};
    const QStringList relatorio = remessa.GerarRelatorio();
    // The credit is the value less the fee plus the interest: 100,00 - 2,50 + 1,00 = 98,50. The
    // contains call on the list compares whole lines, so the blanks that align the labels have to
    // match too.
    EXPECT_TRUE(relatorio.contains("Valor do crédito : 98,50"));
    EXPECT_TRUE(relatorio.contains("Tipo ocorrência : Data de Vencimento Inválida"));
    EXPECT_TRUE(relatorio.contains("Despesa cobrança : 2,50"));
    EXPECT_TRUE(relatorio.contains("Valor mora/juros : 1,00"));
    // The suffix X is a check digit that appears now that the title has a bank. The title's own
    // number doesn't contain it.
    EXPECT_TRUE(relatorio.contains("Nosso número     : 12345678901-X"));
    EXPECT_TRUE(relatorio.contains(" Banco/Ag./Conta : 001-9 - BANCO DO BRASIL / 1234 / 98765-0"));
    // The instructions form a single element of the report, with a line feed inside, not one
    // element per line.
    EXPECT_TRUE(relatorio.contains("Linha 1\nLinha 2"));
}

// Columns are found by header name, so the model's labels decide where each value goes. Two titles
// with different banks and discounts are loaded, and each row is checked against the title that it
// came from.
TEST(RLBRemessaDataset, RowsByFieldName)
{
    const QStringList campos = {
        "TipoOcorrencia", "OcorrenciaOriginal", "DescricaoOcorrenciaOriginal",
        "MotivoRejeicaoComando", "DescricaoMotivoRejeicaoComando", "SeuNumero", "Carteira",
        "NumeroDocumento", "NossoNumero", "DataDocumento", "DataVencimento", "DataOcorrencia",
        "DataCredito", "ValorDocumento", "ValorDespesaCobranca", "DataDesconto", "ValorDesconto",
        "DataMoraJuros", "ValorMoraJuros", "ValorOutrosCreditos", "ValorIOF", "ValorCredito",
        "DataProtesto", "DataBaixa", "CedenteNome", "CedenteNumeroCPFCGC", "CedenteEndRua",
        "CedenteEndComplemento", "CedenteEndBairro", "CedenteEndCidade", "CedenteEndEstado",
        "CedenteEndCEP", "CedenteBanco", "CedenteAgencia", "CedenteConta", "CedenteCodigoDig",
        "SacadoNome", "SacadoNumeroCPFCGC", "SacadoEndRua", "SacadoEndComplemento",
        "SacadoEndBairro", "SacadoEndCidade", "SacadoEndEstado", "SacadoEndCEP", "SacadoBanco",
        "SacadoAgencia", "SacadoConta", "Instrucoes",
    };
    QStandardItemModel modelo(3, campos.size()); // rows left from an earlier load go
    modelo.setHorizontalHeaderLabels(campos);
    // Looks up a cell by row and field name. A name that isn't in the list gives an invalid index
    // and so an empty value, which the isValid checks at the end would accept: spell their names
    // with care.
    const auto valor = [&](int linha, const QString &campo) {
        return modelo.data(modelo.index(linha, campos.indexOf(campo)));
    };

    TRLBRemessa remessa;
    remessa.SetDataset(&modelo);
    TRLBTitulo titulo;
    PreencherTitulo(titulo, "800");
    titulo.DataCredito = QDate(2024, 3, 16);
    titulo.ValorAbatimento = 5 * Reais;
    titulo.DataAbatimento = QDate(2024, 3, 5);
    titulo.ValorMoraJuros = Reais;
    titulo.ValorOutrosCreditos = Reais / 2;
    remessa.Titulos.Add(titulo);
    // The local title is changed and added again. The collection keeps its own copy of the first
    // one, so row 0 stays with bank 800 and without a discount.
    titulo.Cedente.ContaBancaria.Banco.SetCodigo("001");
    titulo.ValorDesconto = 3 * Reais;
    remessa.Titulos.Add(titulo);
    ASSERT_TRUE(remessa.CarregaDataset());
    ASSERT_EQ(modelo.rowCount(), 2);

    EXPECT_EQ(valor(0, "TipoOcorrencia"), "Registrar o título no banco");
    EXPECT_EQ(valor(0, "NossoNumero"), "12345678901"); // bank 800 shows no digit
    EXPECT_EQ(valor(1, "NossoNumero"), "12345678901-X");
    EXPECT_EQ(valor(0, "DataVencimento"), "10/03/2024");
    EXPECT_EQ(valor(0, "ValorDocumento").toDouble(), 100.0);
    EXPECT_EQ(valor(0, "DataDesconto").toDate(), QDate(2024, 3, 5)); // the rebate
    EXPECT_EQ(valor(0, "ValorDesconto").toDouble(), 5.0);
    EXPECT_EQ(valor(1, "ValorDesconto").toDouble(), 3.0); // a discount takes its place
    // Interest and other credits share this column: 1,00 + 0,50.
    EXPECT_EQ(valor(0, "ValorMoraJuros").toDouble(), 1.5);
    // The value less the rebate plus interest and other credits: 100 - 5 + 1,50 = 96,50.
    EXPECT_EQ(valor(0, "ValorCredito").toDouble(), 96.5);
    // Code 800 is shown with the number and name of bank 001, unlike the bank's number above,
    // where the two codes give different results.
    EXPECT_EQ(valor(0, "CedenteBanco"), "001-9 - BANCO DO BRASIL");
    EXPECT_EQ(valor(1, "CedenteBanco"), "001-9 - BANCO DO BRASIL");
    EXPECT_EQ(valor(0, "CedenteConta"), "98765-0");
    EXPECT_EQ(valor(0, "CedenteCodigoDig"), "1234567-8");
    EXPECT_EQ(valor(0, "CedenteNumeroCPFCGC"), "12.345.678/0001-99");
    EXPECT_EQ(valor(0, "SacadoNumeroCPFCGC"), "123.456.789-09");
    EXPECT_EQ(valor(0, "SacadoEndRua"), "Rua das Flores, 10");
    EXPECT_EQ(valor(0, "SacadoEndCEP").toString(), "36000-000");
    // A payer without a bank leaves the cell empty, without even a separator, and a date that
    // isn't set does the same.
    EXPECT_FALSE(valor(0, "SacadoBanco").isValid());
    EXPECT_FALSE(valor(0, "DataProtesto").isValid());

    // The model has one of the fields and lacks the rest. The load must stop with the name of a
    // missing field instead of skipping the column.
    QStandardItemModel curto(0, 1);
    curto.setHorizontalHeaderLabels({"TipoOcorrencia"});
    remessa.SetDataset(&curto);
    EXPECT_EQ(messageOf<ERLBoleto>([&] { remessa.CarregaDataset(); }),
              "O conjunto de dados não tem o campo SeuNumero, exigido pelos títulos");
}

} // namespace
