/*
 * Checks the RCB001 reader of bank return files on made-up files, from the layout factory through
 * header, validity checks and detail records. A test builds text with Cabecalho, LinhaG,
 * CodigoBarras and Trailer, overwrites a few characters at fixed offsets, hands it to the reader
 * with setBytes or setConteudo and compares the header, the records or the error text. What
 * IsValidLayout rejects is the file as a whole, whereas a faulty detail line still comes out of
 * getRegistros with its own erro. The last test feeds randomly damaged bytes and lets
 * ConferirLinhaInteira compare records free of error with their raw text.
 */
#include "TestHelpers.h"
#include "RetornoFebrabanExemplo.h"
#include "UArquivoRetorno.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace RetornoExemplo;

namespace {

const QDate Vencimento(2024, 3, 10);
// Three days before 11/03/2024, the generation date of the default header, so an undamaged line
// falls within the file's period.
const QDate Pagamento(2024, 3, 8);

// Loads raw bytes without validating them. The caller decides whether to call IsValidLayout; the
// mutation test reads records from rejected files too.
TArquivoRetornoRCB001 Carregado(const QByteArray &bytes)
{
    TArquivoRetornoRCB001 layout;
    layout.setBytes(bytes);
    return layout;
}

// What a record read without error must hold, checked against its line and the file's header
// with other means than the reader's.
void ConferirLinhaInteira(const RInfoRegistro &r, const QString &cabecalho)
{
    // Static, so the pattern is compiled once for the many records that pass through here. It
    // allows leading spaces but no sign and no inner space. The ASSERT macros below return from
    // this helper alone; the calling test goes on with its next record.
    static const QRegularExpression digitos(QStringLiteral("^ *[0-9]+$"));
    const QString &l = r.conteudo;
    ASSERT_EQ(l.size(), 150) << l.toStdString();
    // Comparing the date's own yyyyMMdd text with the line catches a lenient parse: a field with a
    // sign or a space could not be reproduced from the date.
    ASSERT_EQ(l.mid(21, 8), r.data_pagamento.toString("yyyyMMdd")) << l.toStdString();
    const QDate geracao = QDate::fromString(cabecalho.mid(65, 8), "yyyyMMdd");
    ASSERT_TRUE(geracao.isValid()) << l.toStdString();
    // Both ends count as inside. For a file of 11/03/2024 the earliest date is 11/03/2023, 366
    // days back because 29/02/2024 lies between.
    ASSERT_TRUE(r.data_pagamento <= geracao && r.data_pagamento >= geracao.addDays(-366)) << l.toStdString();
    ASSERT_TRUE(digitos.match(l.mid(81, 12)).hasMatch()) << l.toStdString();
    // Compared in whole cents, since most decimal amounts have no exact double: 123.45 * 100 is
    // rounded to 12345 before it meets the number in the text.
    ASSERT_EQ(qRound64(r.valor_recebido * 100), l.mid(81, 12).trimmed().toLongLong()) << l.toStdString();
    ASSERT_GT(r.valor_recebido, 0) << l.toStdString();
    ASSERT_GT(r.valor_dam, 0) << l.toStdString();
    ASSERT_TRUE(digitos.match(l.mid(41, 11)).hasMatch()) << l.toStdString();
    // Offset 38 is the second character of the bar code, which starts at offset 37. With a 9 there
    // the id sits at offset 31 of the bar code instead of 27, hence 68 or 64 in the line.
    const bool segmento9 = l[38] == QLatin1Char('9');
    ASSERT_EQ(r.id_dam, l.mid(segmento9 ? 68 : 64, 6).toInt()) << l.toStdString();
    ASSERT_GT(r.id_dam, 0) << l.toStdString();
}

} // namespace

TEST(TArquivoRetornoFactory, Registry)
{
    const auto tipos = TArquivoRetornoFactory::getRegisteredLayouts();
    // Compares the whole list, so registering another layout makes this fail until it is added
    // here.
    ASSERT_EQ(tipos, std::vector<TLayoutType>{TLayoutType::arRCB001});
    const auto layout = TArquivoRetornoFactory::getLayout(TLayoutType::arRCB001);
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->getName(), "RCB001 (150)");
    EXPECT_EQ(layout->getFileFilter(), "Leiaute RCB001|*.ret|Todos os Arquivos|*.*");
    EXPECT_TRUE(TArquivoRetornoFactory::getLayout(QString("RCB001 (150)")));
    // The lookup by name is case-sensitive and gives an empty pointer for an unknown name.
    EXPECT_FALSE(TArquivoRetornoFactory::getLayout(QString("rcb001 (150)")));
}

TEST(TArquivoRetornoRCB001, ValidityChecksInOrder)
{
    // One intact detail line serves the cases, so the errors below come from the header, the
    // trailer or the number of lines.
    const QString g = LinhaG(1, Pagamento, CodigoBarras(12345, Vencimento, 77), 12345);
    struct Caso {
        QStringList Linhas;
        QString Erro;
    };
    QString remessa = Cabecalho();
    remessa[1] = '1';
    // The short trailer Z00000A reports Z2 and not its length, which shows that the field checks
    // run before the length check; a trailer cut to 149 characters passes Z1 and Z2 and then fails
    // on length. In the case ending in two empty strings, join adds two line breaks: the first
    // closes the trailer and the second leaves an empty line, which is then taken for the trailer.
    const Caso casos[] = {
        {{Cabecalho(), g, Trailer(3)}, ""},
        {{Cabecalho(), Trailer(2)}, "Quantidade de linhas deve ser maior ou igual a 3"},
        {{"B" + Cabecalho().mid(1), g, Trailer(3)}, "Campo A1 deve ser \"A\""},
        {{remessa, g, Trailer(3)}, "Campo A2 deve ser 2 (retorno enviado pelo banco)"},
        {{Cabecalho(), g, "Y" + Trailer(3).mid(1)}, "Campo Z1 deve ser \"Z\""},
        {{Cabecalho(), g, "Z00000A"}, "Campo Z2 possui um valor inválido"},
        {{Cabecalho(), g, Trailer(4)}, "Campo Z2 está inconsistente com a quantidade de registros do arquivo"},
        {{Cabecalho(), g, Trailer(3), "", ""}, "Campo Z1 deve ser \"Z\""}, // an empty last line
        // A header or trailer of another length has its fields shifted.
        {{Cabecalho() + " ", g, Trailer(3)}, "Linha 1: registro com 151 caracteres; o leiaute exige 150"},
        {{Cabecalho(), g, Trailer(3).left(149)}, "Linha 3: registro com 149 caracteres; o leiaute exige 150"},
    };
    for (const Caso &caso : casos) {
        TArquivoRetornoRCB001 layout;
        layout.setConteudo(caso.Linhas.join("\r\n"));
        EXPECT_EQ(layout.IsValidLayout(), caso.Erro.isEmpty()) << caso.Erro.toStdString();
        EXPECT_EQ(layout.getError(), caso.Erro);
    }
    // A final line break alone adds no line.
    TArquivoRetornoRCB001 layout = Carregado(Arquivo({g}));
    EXPECT_TRUE(layout.IsValidLayout());
    // The header and the trailer do not count as records: three lines give 1.
    EXPECT_EQ(layout.getInfoHeader().QtdRegistros, 1);
}

TEST(TArquivoRetornoRCB001, Header)
{
    TArquivoRetornoRCB001 layout;
    // Joined with a bare line feed and no break at the end, unlike the CR LF cases above, so both
    // kinds of line ending are covered. The trailer's 4 counts the header and itself.
    layout.setConteudo(QStringList{Cabecalho(42, "98765432109876543210", QDate(2013, 4, 12)),
                                   LinhaG(1, Pagamento, CodigoBarras(100, Vencimento, 1), 100),
                                   LinhaG(2, Pagamento, CodigoBarras(100, Vencimento, 2), 100), Trailer(4)}
                           .join("\n"));
    ASSERT_TRUE(layout.IsValidLayout());
    const RInfoHeader h = layout.getInfoHeader();
    // Six characters are kept of the twenty passed in, while the names below keep the spaces that
    // pad them to 20.
    EXPECT_EQ(h.ConvenioNumero, "987654");
    EXPECT_EQ(h.EmpresaNome, "PREFEITURA EXEMPLO  ");
    EXPECT_EQ(h.BancoCodigo, "001");
    EXPECT_EQ(h.BancoNome, "BANCO DO BRASIL     ");
    EXPECT_EQ(h.ArquivoDataGeracao, "12.04.2013");
    EXPECT_EQ(h.ArquivoNumeroSequencial, "000042");
    EXPECT_EQ(h.ArquivoVersaoLeiaute, "05");
    EXPECT_EQ(h.QtdRegistros, 2);
    // The content kept in the header must rebuild the file: a second reader given it returns the
    // same content and both records, here without a call to IsValidLayout.
    TArquivoRetornoRCB001 outra;
    outra.setConteudo(h.ArquivoConteudo);
    EXPECT_EQ(outra.getInfoHeader().ArquivoConteudo, h.ArquivoConteudo);
    EXPECT_EQ(outra.getRegistros().size(), 2u);
}

TEST(TArquivoRetornoRCB001, RecordsAndTheirErrors)
{
    // The variants below carry one change each. Changes to the bar code go in before LinhaG builds
    // the line, at offsets of the bar code; the others are made afterwards, at offsets of the
    // line.
    QString outroTipo = LinhaG(9, Pagamento, CodigoBarras(1, Vencimento, 1), 1);
    outroTipo[0] = 'B';
    QString estrangeiro = CodigoBarras(5000, Vencimento, 33);
    // Offset 43 lies past the id, which takes offsets 27 to 32. A change there is enough for the
    // record to count as foreign.
    estrangeiro[43] = '7';
    QString fevereiro = CodigoBarras(100, Vencimento, 5);
    fevereiro.replace(19, 8, "20240230");
    QString idInvalido = CodigoBarras(100, Vencimento, 5);
    idInvalido.replace(27, 6, "00A005");
    QString valorInvalido = CodigoBarras(100, Vencimento, 5);
    valorInvalido.replace(4, 11, "0000000001X");
    QString pagamentoInvalido = LinhaG(7, Pagamento, CodigoBarras(100, Vencimento, 5), 100);
    pagamentoInvalido.replace(21, 8, "20241301");
    QString recebidoDireita = LinhaG(8, Pagamento, CodigoBarras(100, Vencimento, 5), 0);
    // Padded with spaces on the left instead of zeros, which is accepted and read as 123.45.
    recebidoDireita.replace(81, 12, "       12345");
    QString recebidoGrande = LinhaG(10, Pagamento, CodigoBarras(100, Vencimento, 5), 0);
    // Twelve plain digits, but 9999999999.00 is more than the reader accepts as an amount.
    recebidoGrande.replace(81, 12, "999999999900");
    QString nsrBranco = LinhaG(11, Pagamento, CodigoBarras(100, Vencimento, 5), 100);
    nsrBranco.replace(100, 8, "        ");

    const QStringList detalhes{
        LinhaG(1, Pagamento, CodigoBarras(12345, Vencimento, 77), 12345),
        LinhaG(2, Pagamento, CodigoBarras(990, Vencimento, 123456, true), 1000),
        outroTipo,
        LinhaG(3, Pagamento, estrangeiro, 5000),
        LinhaG(4, Pagamento, fevereiro, 100),
        LinhaG(5, Pagamento, idInvalido, 100),
        LinhaG(6, Pagamento, valorInvalido, 100),
        pagamentoInvalido,
        recebidoDireita,
        recebidoGrande,
        nsrBranco,
        LinhaG(12, Pagamento, CodigoBarras(100, Vencimento, 5), 100).left(90),
    };
    TArquivoRetornoRCB001 layout = Carregado(Arquivo(detalhes));
    ASSERT_TRUE(layout.IsValidLayout());
    const std::vector<RInfoRegistro> r = layout.getRegistros();
    ASSERT_EQ(r.size(), 11u); // the B line is not a record

    EXPECT_EQ(r[0].RegistroTipo, "G");
    EXPECT_EQ(r[0].RegistroSequencial, 1);
    EXPECT_EQ(r[0].id_dam, 77);
    EXPECT_EQ(r[0].data_vencimento, Vencimento);
    EXPECT_EQ(r[0].data_pagamento, Pagamento);
    EXPECT_EQ(r[0].valor_dam, 123.45);
    EXPECT_EQ(r[0].valor_recebido, 123.45);
    EXPECT_EQ(r[0].erro, "");
    // Linha is the place in the file counted from 1 with the header, so the first detail is 2 and
    // the foreign line, behind the skipped B line, is 5.
    EXPECT_EQ(r[0].Linha, 2);
    EXPECT_EQ(r[0].conteudo, detalhes[0]);

    EXPECT_EQ(r[1].id_dam, 123456); // segment 9
    EXPECT_EQ(r[1].data_vencimento, Vencimento);
    EXPECT_EQ(r[1].valor_dam, 9.90);

    EXPECT_EQ(r[2].id_dam, 0);
    EXPECT_EQ(r[2].erro, "Registro não gerado pelo KLV");
    EXPECT_EQ(r[2].valor_recebido, 50.0); // still read
    EXPECT_EQ(r[2].Linha, 5);

    const std::pair<size_t, QString> erros[] = {
        {3, "Campo G5 (20240230): Data de Vencimento inválida"},
        {4, "Campo G5 (00A005): Id do DAM inválido"},
        {5, "Campo G5 (0000000001X): Valor do DAM inválido"},
        {6, "Campo G3 (20241301): Data de Pagamento inválida"},
        {8, "Campo G6 (999999999900): Valor Recebido inválido"},
        {9, "Campo G8 (        ): Número sequencial de registro inválido"},
        {10, "Linha 13: registro com 90 caracteres; o leiaute exige 150"},
    };
    for (const auto &[i, erro] : erros)
        EXPECT_EQ(r[i].erro, erro) << i;
    EXPECT_EQ(r[7].valor_recebido, 123.45);
    EXPECT_EQ(r[7].erro, "");
    EXPECT_EQ(r[9].RegistroSequencial, 0);
    // The due date stays unset because reading stops at the faulty record number, before the bar
    // code is taken apart.
    EXPECT_FALSE(r[9].data_vencimento.isValid());
    EXPECT_EQ(r[3].RegistroSequencial, 4); // fields before the fault are kept
    EXPECT_EQ(r[3].id_dam, 0);
}

// A line pays only when it read whole: amounts of digits above zero, a DAM id, a payment date
// within the file's period and the layout's length; anything else is the line's error.
TEST(TArquivoRetornoRCB001, LinesThatDidNotReadWholeCarryTheirError)
{
    // inicio counts from 1, and the text overwrites as many characters as it has, so the line
    // keeps its length. The bar code begins at 38, which makes 38 + 4 its amount and 38 + 27 its
    // id.
    const auto com = [](QString linha, int inicio, const QString &texto) {
        return linha.replace(inicio - 1, texto.size(), texto);
    };
    const QString g = LinhaG(1, Pagamento, CodigoBarras(12345, Vencimento, 77), 12345);
    struct Caso {
        QString Linha;
        QString Erro;
    };
    // Signed amounts are listed because ordinary number parsing accepts a sign: +00000000150 would
    // otherwise read as 1.50. Where several NULs follow each other, the message gives the position
    // of the first.
    const Caso casos[] = {
        {g, ""},
        {com(g, 82, "-00000000150"), "Campo G6 (-00000000150): Valor Recebido inválido"},
        {com(g, 82, "+00000000150"), "Campo G6 (+00000000150): Valor Recebido inválido"},
        {com(g, 82, "000000000000"), "Campo G6 (000000000000): Valor Recebido inválido"},
        {com(g, 82, "0000000001 5"), "Campo G6 (0000000001 5): Valor Recebido inválido"},
        {com(g, 38 + 4, "00000000000"), "Campo G5 (00000000000): Valor do DAM inválido"},
        {com(g, 38 + 4, "-0000000100"), "Campo G5 (-0000000100): Valor do DAM inválido"},
        {com(g, 38 + 27, "000000"), "Campo G5 (000000): Id do DAM inválido"},
        {com(g, 38 + 27, "-00077"), "Campo G5 (-00077): Id do DAM inválido"},
        {com(g, 22, "+0240308"), "Campo G3 (+0240308): Data de Pagamento inválida"},
        {com(g, 22, "00000000"), "Campo G3 (00000000): Data de Pagamento inválida"},
        // The file was generated on 11/03/2024: no payment after it, none a year before it.
        {com(g, 22, "20240312"), "Campo G3 (20240312): Data de Pagamento fora do período do arquivo, gerado em 11/03/2024"},
        {com(g, 22, "20230310"), "Campo G3 (20230310): Data de Pagamento fora do período do arquivo, gerado em 11/03/2024"},
        {com(g, 22, "20240311"), ""},
        {com(g, 22, "20230311"), ""},
        {g + " ", "Linha 2: registro com 151 caracteres; o leiaute exige 150"},
        {g.left(149), "Linha 2: registro com 149 caracteres; o leiaute exige 150"},
        {g.left(60), "Linha 2: registro com 60 caracteres; o leiaute exige 150"},
        // A NUL in a field the reader skips, in the bar code or at the end: a damaged record.
        {com(g, 120, QString(QChar(0))), "Linha 2: registro com caractere nulo na posição 120"},
        {com(g, 2, QString(3, QChar(0))), "Linha 2: registro com caractere nulo na posição 2"},
        {com(g, 38 + 27, QString(QChar(0))), "Linha 2: registro com caractere nulo na posição 65"},
        {com(g, 150, QString(QChar(0))), "Linha 2: registro com caractere nulo na posição 150"},
    };
    for (const Caso &caso : casos) {
        TArquivoRetornoRCB001 layout = Carregado(Arquivo({caso.Linha}));
        ASSERT_TRUE(layout.IsValidLayout());
        const std::vector<RInfoRegistro> r = layout.getRegistros();
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].erro, caso.Erro) << caso.Linha.toStdString();
    }
    // Nothing of a record with a NUL is taken: no DAM to locate, no amount.
    TArquivoRetornoRCB001 nulo = Carregado(Arquivo({com(g, 140, QString(QChar(0)))}));
    ASSERT_TRUE(nulo.IsValidLayout());
    EXPECT_EQ(nulo.getRegistros()[0].id_dam, 0);
    EXPECT_EQ(nulo.getRegistros()[0].valor_recebido, 0.0);
    EXPECT_EQ(nulo.getRegistros()[0].RegistroSequencial, 1);

    // A line of another length keeps its record number, as the key of its stored line.
    TArquivoRetornoRCB001 longa = Carregado(Arquivo({g + "  "}));
    ASSERT_TRUE(longa.IsValidLayout());
    EXPECT_EQ(longa.getRegistros()[0].RegistroSequencial, 1);
    EXPECT_EQ(longa.getRegistros()[0].valor_recebido, 0.0);

    // Without the file's generation date no payment date can be checked.
    QString semData = Cabecalho();
    // Month 13 leaves the header without a usable date, yet the file passes IsValidLayout; the
    // record carries the error instead.
    semData.replace(65, 8, "20241399");
    TArquivoRetornoRCB001 layout = Carregado(
        (QStringList{semData, g, Trailer(3)}.join("\r\n")).toLatin1());
    ASSERT_TRUE(layout.IsValidLayout());
    EXPECT_EQ(layout.getRegistros()[0].erro,
              "Campo G3 (20240308): Data de Pagamento não conferida: a data de geração do arquivo "
              "(campo A7) é inválida");
}

// Random damage to valid files: the reader never throws, never reads past a line, and every
// faulty record names its error and its line.
TEST(TArquivoRetornoRCB001, MutatedFilesNeverBreakTheReader)
{
    // Even numbers get a segment 9 bar code, so both places of the id are exercised.
    QStringList detalhes;
    for (int i = 1; i <= 6; ++i)
        detalhes << LinhaG(i, Pagamento, CodigoBarras(1000 * i, Vencimento, i, i % 2 == 0), 1000 * i);
    const QByteArray valido = Arquivo(detalhes);
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    QRandomGenerator aleatorio(20240316);
    // Characters with a meaning for the reader, such as line breaks, record letters and a sign,
    // which plain random bytes would hit far less often.
    const char especiais[] = {'\0', '\r', '\n', ' ', '9', 'G', 'Z', '\xff', '-'};

    for (int n = 0; n < 3000; ++n) {
        QByteArray bytes = valido;
        const int danos = 1 + aleatorio.bounded(6);
        for (int d = 0; d < danos; ++d) {
            const int pos = aleatorio.bounded(static_cast<int>(bytes.size()));
            switch (aleatorio.bounded(5)) {
            case 0: bytes[pos] = static_cast<char>(aleatorio.bounded(256)); break;
            case 1: bytes[pos] = especiais[aleatorio.bounded(int(sizeof especiais))]; break;
            // Removing up to 199 bytes, or inserting up to 399 in the next case, can swallow or
            // stretch whole lines and so move fields and line breaks alike.
            case 2: bytes.remove(pos, aleatorio.bounded(200)); break;
            case 3: bytes.insert(pos, QByteArray(aleatorio.bounded(400), 'x')); break;
            default: bytes.truncate(pos); break;
            }
        }
        TArquivoRetornoRCB001 layout = Carregado(bytes);
        // The verdict does not matter here: the records of a rejected file must be readable
        // without an exception too.
        layout.IsValidLayout();
        std::vector<RInfoRegistro> registros;
        ASSERT_NO_THROW(registros = layout.getRegistros());
        ASSERT_NO_THROW(layout.getInfoHeader());
        for (const RInfoRegistro &r : registros) {
            ASSERT_GE(r.Linha, 2);
            // A record without error read every field, as the line says by other means.
            if (r.erro.isEmpty())
                ConferirLinhaInteira(r, TArquivoRetornoFactory::SplitLines(QString::fromLatin1(bytes)).value(0));
        }
    }
}
