// The records of bank 001's remittance and return files, field by field as the bank's manuals
// give them: FEBRABAN CNAB 240 (version 030) with the bank's particulars for collection, and the
// bank's CNAB 400 for agreements numbered above 1,000,000 (seven-digit agreements).
#include "RLCob001.h"

namespace {

// Positions 1-8 of every CNAB 240 record: bank, batch and record type.
std::vector<TRLCampoLayout> ComControle240(std::vector<TRLCampoLayout> resto)
{
    // The two numbers of a field are its first and last position, counted from 1 and both
    // inclusive, so Lote at 4 to 7 is four characters wide. These three fields use up positions 1
    // to 8, which is why each list handed in starts at position 9; one that started lower would
    // overlap the record type.
    std::vector<TRLCampoLayout> campos{CampoN("Banco", 1, 3), CampoN("Lote", 4, 7),
                                       CampoN("Tipo de registro", 8, 8)};
    // The record's own fields go behind the control fields in the order given. Nothing is sorted
    // or compared here, so the order and bounds written by the caller are those the layout gets.
    campos.insert(campos.end(), resto.begin(), resto.end());
    return campos;
}

} // namespace

// The agreement code of the bank fills 20 positions, 33 to 52, split into five fields of 9, 4, 2,
// 3 and 2 characters. Changing the width of one of them moves the branch and account behind it, so
// the five have to keep adding up to 20.
const TRLLayoutRegistro &TLeiautesBanco001::Cnab240HeaderArquivo()
{
    // The layout is a function-local static: it is built on the first call, with initialization
    // guarded by the language when threads race, and later calls return the same object. Callers
    // may therefore keep the reference while the program runs, and no layout depends on the
    // initialization order of globals in other source files. The other layout functions work the
    // same way.
    static const TRLLayoutRegistro layout(
        QStringLiteral("header de arquivo CNAB240"), 240,
        ComControle240({
            CampoA("Uso FEBRABAN 1", 9, 17),
            CampoN("Tipo de inscrição", 18, 18),
            CampoN("Número de inscrição", 19, 32),
            // The agreement code of the bank: agreement, "0014" (payee's collection), portfolio,
            // portfolio variation and two reserved positions.
            CampoN("Convênio", 33, 41),
            CampoN("Cobrança cedente", 42, 45),
            CampoN("Carteira", 46, 47),
            CampoN("Variação da carteira", 48, 50),
            CampoA("Reservado BB", 51, 52),
            CampoN("Agência", 53, 57),
            CampoA("Dígito da agência", 58, 58),
            CampoN("Conta", 59, 70),
            CampoA("Dígito da conta", 71, 71),
            CampoA("Dígito da agência e conta", 72, 72),
            CampoA("Nome da empresa", 73, 102),
            CampoA("Nome do banco", 103, 132),
            CampoA("Uso FEBRABAN 2", 133, 142),
            CampoN("Código remessa", 143, 143),
            CampoN("Data de geração", 144, 151),
            CampoN("Hora de geração", 152, 157),
            CampoN("Número sequencial do arquivo", 158, 163),
            CampoN("Versão do leiaute", 164, 166),
            CampoN("Densidade", 167, 171),
            CampoA("Reservado banco", 172, 191),
            CampoA("Reservado empresa", 192, 211),
            CampoA("Uso FEBRABAN 3", 212, 222),
            CampoA("Cobrança sem papel", 223, 225),
            CampoN("Uso das VANs", 226, 228),
            CampoA("Tipo de serviço", 229, 230),
            CampoA("Códigos de ocorrência", 231, 240),
        }));
    return layout;
}

// Similar to the file header but not interchangeable with it. The registration number has 15
// positions here (19 to 33) against 14 there (19 to 32), so the fields from the agreement to the
// company name all sit one position further on: the agreement starts at 34 instead of 33 and the
// company name at 74 instead of 73.
const TRLLayoutRegistro &TLeiautesBanco001::Cnab240HeaderLote()
{
    // Behind the company name the two headers part ways. This one has two messages of 40
    // characters each, then a remittance number of eight positions (184 to 191), two more than the
    // file header gives its sequential number (158 to 163). A value that fills this field would
    // not fit in the other.
    static const TRLLayoutRegistro layout(
        QStringLiteral("header de lote CNAB240"), 240,
        ComControle240({
            CampoA("Operação", 9, 9),
            CampoN("Serviço", 10, 11),
            CampoN("Forma de lançamento", 12, 13),
            CampoN("Versão do leiaute do lote", 14, 16),
            CampoA("Uso FEBRABAN 1", 17, 17),
            CampoN("Tipo de inscrição", 18, 18),
            CampoN("Número de inscrição", 19, 33),
            CampoN("Convênio", 34, 42),
            CampoN("Cobrança cedente", 43, 46),
            CampoN("Carteira", 47, 48),
            CampoN("Variação da carteira", 49, 51),
            CampoA("Reservado BB", 52, 53),
            CampoN("Agência", 54, 58),
            CampoA("Dígito da agência", 59, 59),
            CampoN("Conta", 60, 71),
            CampoA("Dígito da conta", 72, 72),
            CampoA("Dígito da agência e conta", 73, 73),
            CampoA("Nome da empresa", 74, 103),
            CampoA("Mensagem 1", 104, 143),
            CampoA("Mensagem 2", 144, 183),
            CampoN("Número remessa", 184, 191),
            CampoN("Data de gravação", 192, 199),
            CampoN("Data do crédito", 200, 207),
            CampoA("Uso FEBRABAN 2", 208, 240),
        }));
    return layout;
}

// Holds the terms of the title itself, while segment Q holds the people. Both segments share
// positions 9 to 17, that is the record number, segment letter, reserved position and movement
// code, so a reader can look at position 14 to tell them apart before choosing the layout for the
// rest.
const TRLLayoutRegistro &TLeiautesBanco001::Cnab240SegmentoP()
{
    // Interest and discount follow one pattern: a code of 1 position, a date of 8 and an amount of
    // 15, together 24. Interest therefore runs from 118 to 141 and the discount from 142 to 165.
    // Protest and write-off are also a code and a term, but their terms differ: two numeric
    // positions for protest (222 to 223) and three alphanumeric ones for write-off (225 to 227).
    static const TRLLayoutRegistro layout(
        QStringLiteral("segmento P CNAB240"), 240,
        ComControle240({
            CampoN("Número do registro", 9, 13),
            CampoA("Segmento", 14, 14),
            CampoA("Uso FEBRABAN", 15, 15),
            CampoN("Código de movimento", 16, 17),
            CampoN("Agência", 18, 22),
            CampoA("Dígito da agência", 23, 23),
            CampoN("Conta", 24, 35),
            CampoA("Dígito da conta", 36, 36),
            CampoA("Dígito da agência e conta", 37, 37),
            CampoA("Nosso número", 38, 57),
            CampoN("Código da carteira", 58, 58),
            CampoN("Forma de cadastramento", 59, 59),
            CampoA("Tipo de documento", 60, 60),
            CampoN("Emissão do boleto", 61, 61),
            CampoA("Distribuição do boleto", 62, 62),
            CampoA("Número do documento", 63, 77),
            CampoN("Data de vencimento", 78, 85),
            CampoN("Valor do título", 86, 100),
            CampoN("Agência cobradora", 101, 105),
            CampoA("Dígito da agência cobradora", 106, 106),
            CampoN("Espécie do título", 107, 108),
            CampoA("Aceite", 109, 109),
            CampoN("Data de emissão", 110, 117),
            CampoN("Código dos juros", 118, 118),
            CampoN("Data dos juros", 119, 126),
            CampoN("Juros por dia", 127, 141),
            CampoN("Código do desconto", 142, 142),
            CampoN("Data do desconto", 143, 150),
            CampoN("Valor do desconto", 151, 165),
            CampoN("Valor do IOF", 166, 180),
            CampoN("Valor do abatimento", 181, 195),
            CampoA("Uso da empresa", 196, 220),
            CampoN("Código de protesto", 221, 221),
            CampoN("Prazo de protesto", 222, 223),
            CampoN("Código de baixa", 224, 224),
            CampoA("Prazo de baixa", 225, 227),
            CampoN("Moeda", 228, 229),
            CampoN("Contrato", 230, 239),
            CampoA("Uso livre", 240, 240),
        }));
    return layout;
}

// Payer and guarantor are described in the same form, a registration type of 1 position, a number
// of 15 and a name of 40, but the address fields between them belong to the payer. The guarantor's
// block starts at 154.
const TRLLayoutRegistro &TLeiautesBanco001::Cnab240SegmentoQ()
{
    // The postal code is split into two numeric fields, five positions and a suffix of three, so
    // 12345678 is held as 12345 at 129 to 133 and 678 at 134 to 136. The CNAB 400 detail keeps the
    // same eight digits in one field, so the value cannot be carried over between the formats
    // unchanged.
    static const TRLLayoutRegistro layout(
        QStringLiteral("segmento Q CNAB240"), 240,
        ComControle240({
            CampoN("Número do registro", 9, 13),
            CampoA("Segmento", 14, 14),
            CampoA("Uso FEBRABAN 1", 15, 15),
            CampoN("Código de movimento", 16, 17),
            CampoN("Tipo de inscrição do sacado", 18, 18),
            CampoN("Número de inscrição do sacado", 19, 33),
            CampoA("Nome do sacado", 34, 73),
            CampoA("Endereço do sacado", 74, 113),
            CampoA("Bairro do sacado", 114, 128),
            CampoN("CEP do sacado", 129, 133),
            CampoN("Sufixo do CEP do sacado", 134, 136),
            CampoA("Cidade do sacado", 137, 151),
            CampoA("UF do sacado", 152, 153),
            CampoN("Tipo de inscrição do avalista", 154, 154),
            CampoN("Número de inscrição do avalista", 155, 169),
            CampoA("Nome do avalista", 170, 209),
            CampoN("Banco correspondente", 210, 212),
            CampoA("Nosso número no banco correspondente", 213, 232),
            CampoA("Uso FEBRABAN 2", 233, 240),
        }));
    return layout;
}

// Closes a batch with its totals, so its values can be known only after the records of the batch
// have been counted and summed.
const TRLLayoutRegistro &TLeiautesBanco001::Cnab240TrailerLote()
{
    // The totals are four pairs, one for each kind of collection, each made of a count of 6
    // positions and an amount of 17. A pair takes 23 positions, so they start at 24, 47, 70 and 93
    // and the last ends at 115. The amounts are two positions wider than the title amount in
    // segment P, which leaves room for sums of many titles.
    static const TRLLayoutRegistro layout(
        QStringLiteral("trailer de lote CNAB240"), 240,
        ComControle240({
            CampoA("Uso FEBRABAN 1", 9, 17),
            CampoN("Quantidade de registros", 18, 23),
            CampoN("Títulos em cobrança simples", 24, 29),
            CampoN("Valor em cobrança simples", 30, 46),
            CampoN("Títulos em cobrança vinculada", 47, 52),
            CampoN("Valor em cobrança vinculada", 53, 69),
            CampoN("Títulos em cobrança caucionada", 70, 75),
            CampoN("Valor em cobrança caucionada", 76, 92),
            CampoN("Títulos em cobrança descontada", 93, 98),
            CampoN("Valor em cobrança descontada", 99, 115),
            CampoA("Número do aviso de lançamento", 116, 123),
            CampoA("Uso FEBRABAN 2", 124, 240),
        }));
    return layout;
}

// Positions 18 to 23 hold the number of batches here, but the number of records in the batch
// trailer; the record count of the whole file comes after it, at 24 to 29. Reading one trailer
// with the layout of the other would give a plausible but wrong count.
const TRLLayoutRegistro &TLeiautesBanco001::Cnab240TrailerArquivo()
{
    static const TRLLayoutRegistro layout(
        QStringLiteral("trailer de arquivo CNAB240"), 240,
        ComControle240({
            CampoA("Uso FEBRABAN 1", 9, 17),
            CampoN("Quantidade de lotes", 18, 23),
            CampoN("Quantidade de registros", 24, 29),
            CampoN("Quantidade de contas para conciliação", 30, 35),
            CampoA("Uso FEBRABAN 2", 36, 240),
        }));
    return layout;
}

// CNAB 400 records have no bank and batch prefix, so ComControle240 is not used for them. The
// record's identification is the single position 1, and each of these records ends with its
// sequential number at 395 to 400.
const TRLLayoutRegistro &TLeiautesBanco001::Cnab400Header()
{
    // Dates take six positions in this format (95 to 100) against eight in CNAB 240, so a date has
    // to be formatted for the layout it goes into. The leading agreement has exactly seven
    // positions, 130 to 136, and can hold numbers up to 9999999.
    static const TRLLayoutRegistro layout(
        QStringLiteral("header CNAB400"), 400,
        {
            CampoN("Identificação do registro", 1, 1),
            CampoN("Tipo de operação", 2, 2),
            CampoA("Literal de remessa", 3, 9),
            CampoN("Código do serviço", 10, 11),
            CampoA("Literal de serviço", 12, 19),
            CampoA("Complemento 1", 20, 26),
            CampoN("Agência", 27, 30),
            CampoA("Dígito da agência", 31, 31),
            CampoN("Conta", 32, 39),
            CampoA("Dígito da conta", 40, 40),
            CampoN("Complemento 2", 41, 46),
            CampoA("Nome da empresa", 47, 76),
            CampoN("Código do banco", 77, 79),
            CampoA("Nome do banco", 80, 94),
            CampoN("Data de gravação", 95, 100),
            CampoN("Sequencial da remessa", 101, 107),
            CampoA("Complemento 3", 108, 129),
            CampoN("Convênio líder", 130, 136),
            CampoA("Complemento 4", 137, 394),
            CampoN("Sequencial do registro", 395, 400),
        });
    return layout;
}

// One record carries what CNAB 240 spreads over segments P and Q: the payee's account, the title,
// its charges and the payer. Field widths differ from those segments even where the names agree,
// so values must be fitted to this layout.
const TRLLayoutRegistro &TLeiautesBanco001::Cnab400Detalhe()
{
    // The agreement has seven positions (32 to 38) and the nosso número seventeen (64 to 80).
    // Amounts have 13 positions instead of the 15 of segment P, and the payer's name 37 instead of
    // 40, followed by three of filler at 272 to 274. A name of 40 characters that fits segment Q
    // would run into that filler here.
    static const TRLLayoutRegistro layout(
        QStringLiteral("detalhe CNAB400"), 400,
        {
            CampoN("Identificação do registro", 1, 1),
            CampoN("Tipo de inscrição do cedente", 2, 3),
            CampoN("Número de inscrição do cedente", 4, 17),
            CampoN("Agência", 18, 21),
            CampoA("Dígito da agência", 22, 22),
            CampoN("Conta", 23, 30),
            CampoA("Dígito da conta", 31, 31),
            CampoN("Convênio", 32, 38),
            CampoA("Controle do participante", 39, 63),
            CampoN("Nosso número", 64, 80),
            CampoN("Número da prestação", 81, 82),
            CampoN("Grupo de valor", 83, 84),
            CampoA("Complemento 1", 85, 87),
            CampoA("Indicativo de mensagem ou avalista", 88, 88),
            CampoA("Prefixo do título", 89, 91),
            CampoN("Variação da carteira", 92, 94),
            CampoN("Conta caução", 95, 95),
            CampoN("Número do borderô", 96, 101),
            CampoA("Tipo de cobrança", 102, 106),
            CampoN("Carteira", 107, 108),
            CampoN("Comando", 109, 110),
            CampoA("Seu número", 111, 120),
            CampoN("Data de vencimento", 121, 126),
            CampoN("Valor do título", 127, 139),
            CampoN("Número do banco", 140, 142),
            CampoN("Agência cobradora", 143, 146),
            CampoA("Dígito da agência cobradora", 147, 147),
            CampoN("Espécie do título", 148, 149),
            CampoA("Aceite", 150, 150),
            CampoN("Data de emissão", 151, 156),
            CampoN("Instrução codificada 1", 157, 158),
            CampoN("Instrução codificada 2", 159, 160),
            CampoN("Juros por dia", 161, 173),
            CampoN("Data limite do desconto", 174, 179),
            CampoN("Valor do desconto", 180, 192),
            CampoN("Valor do IOF", 193, 205),
            CampoN("Valor do abatimento", 206, 218),
            CampoN("Tipo de inscrição do sacado", 219, 220),
            CampoN("Número de inscrição do sacado", 221, 234),
            CampoA("Nome do sacado", 235, 271),
            CampoA("Complemento 2", 272, 274),
            CampoA("Endereço do sacado", 275, 314),
            CampoA("Bairro do sacado", 315, 326),
            CampoN("CEP do sacado", 327, 334),
            CampoA("Cidade do sacado", 335, 349),
            CampoA("UF do sacado", 350, 351),
            CampoA("Observações ou avalista", 352, 391),
            CampoA("Dias para protesto", 392, 393),
            CampoA("Complemento 3", 394, 394),
            CampoN("Sequencial do registro", 395, 400),
        });
    return layout;
}

// Apart from its identification and sequential number the record is filler, 393 positions from 2
// to 394, which must stay in the layout to bring the record to its 400 characters.
const TRLLayoutRegistro &TLeiautesBanco001::Cnab400Trailer()
{
    static const TRLLayoutRegistro layout(QStringLiteral("trailer CNAB400"), 400,
                                          {
                                              CampoN("Identificação do registro", 1, 1),
                                              CampoA("Complemento", 2, 394),
                                              CampoN("Sequencial do registro", 395, 400),
                                          });
    return layout;
}

namespace {

// From the portfolio to the end the two return records agree.
std::vector<TRLCampoLayout> RetornoDaCarteira(std::vector<TRLCampoLayout> inicio,
                                              std::vector<TRLCampoLayout> fim)
{
    // This block runs without a gap from 107 to 332. It therefore fits only if inicio ends at
    // position 106 and fim covers 333 to 394. A field changed here changes both return records at
    // once; one that differs between them belongs in the lists of the callers.
    const std::vector<TRLCampoLayout> meio{
        CampoN("Carteira", 107, 108),
        CampoN("Comando", 109, 110),
        CampoN("Data da ocorrência", 111, 116),
        CampoA("Número do título", 117, 126),
        CampoA("Complemento 2", 127, 146),
        CampoN("Data de vencimento", 147, 152),
        CampoN("Valor do título", 153, 165),
        CampoN("Banco recebedor", 166, 168),
        CampoN("Agência recebedora", 169, 172),
        CampoA("Dígito da agência recebedora", 173, 173),
        CampoN("Espécie do título", 174, 175),
        CampoN("Data do crédito", 176, 181),
        CampoN("Valor da tarifa", 182, 188),
        CampoN("Outras despesas", 189, 201),
        CampoN("Juros do desconto", 202, 214),
        CampoN("IOF do desconto", 215, 227),
        CampoN("Valor do abatimento", 228, 240),
        CampoN("Desconto concedido", 241, 253),
        CampoN("Valor recebido", 254, 266),
        CampoN("Juros de mora", 267, 279),
        CampoN("Outros recebimentos", 280, 292),
        CampoN("Abatimento não aproveitado", 293, 305),
        CampoN("Valor do lançamento", 306, 318),
        CampoN("Indicativo de débito ou crédito", 319, 319),
        CampoN("Indicador de valor", 320, 320),
        CampoN("Valor do ajuste", 321, 332),
    };
    // The three parts are joined in the order of their positions. inicio was taken by value, so it
    // can grow into the result without touching a list of the caller.
    inicio.insert(inicio.end(), meio.begin(), meio.end());
    inicio.insert(inicio.end(), fim.begin(), fim.end());
    // The sequential number is added here for both records, so fim must stop at 394 and must not
    // bring this field itself.
    inicio.push_back(CampoN("Sequencial do registro", 395, 400));
    return inicio;
}

// The fields at 1 to 31, identical in both return records. The agreement that follows is left out
// because its width differs, seven positions in one record and six in the other, and that
// difference shifts what comes after it.
std::vector<TRLCampoLayout> CedenteDoRetorno()
{
    return {CampoN("Identificação do registro", 1, 1), CampoN("Tipo de inscrição", 2, 3),
            CampoN("Número de inscrição", 4, 17),      CampoN("Agência", 18, 21),
            CampoA("Dígito da agência", 22, 22),       CampoN("Conta", 23, 30),
            CampoA("Dígito da conta", 31, 31)};
}

// Joins two lists as an expression, so that a whole layout can be put together inside the
// initializer of a static constant.
std::vector<TRLCampoLayout> Mais(std::vector<TRLCampoLayout> campos, const std::vector<TRLCampoLayout> &mais)
{
    // campos is the function's own copy, so growing it cannot invalidate the range being read,
    // even if a caller passes the same list for both parameters.
    campos.insert(campos.end(), mais.begin(), mais.end());
    return campos;
}

} // namespace

// The return record for seven-digit agreements. Its positions 32 to 80 match the remittance
// detail: agreement, participant's control and a nosso número of 17 digits. From 81 on the two
// records differ, so a return line must not be read with the remittance layout.
const TRLLayoutRegistro &TLeiautesBanco001::Cnab400RetornoDetalhe7()
{
    // The parts must meet exactly: 1 to 31 from CedenteDoRetorno, 32 to 106 from the list here,
    // 107 to 332 from RetornoDaCarteira, 333 to 394 from the last argument, and 395 to 400 added
    // by RetornoDaCarteira. The one-position filler at 106 closes the gap before the portfolio.
    static const TRLLayoutRegistro layout(
        QStringLiteral("detalhe 7 do retorno CNAB400"), 400,
        RetornoDaCarteira(Mais(CedenteDoRetorno(),
                               {
                                   CampoN("Convênio", 32, 38),
                                   CampoA("Controle do participante", 39, 63),
                                   CampoN("Nosso número", 64, 80),
                                   CampoN("Tipo de cobrança", 81, 81),
                                   CampoN("Tipo de cobrança do comando 72", 82, 82),
                                   CampoN("Dias para cálculo", 83, 86),
                                   CampoA("Natureza do recebimento", 87, 88),
                                   CampoA("Prefixo do título", 89, 91),
                                   CampoN("Variação da carteira", 92, 94),
                                   CampoN("Conta caução", 95, 95),
                                   CampoN("Taxa para desconto", 96, 100),
                                   CampoN("Taxa do IOF", 101, 105),
                                   CampoA("Complemento 1", 106, 106),
                               }),
                          {CampoA("Complemento 3", 333, 394)}));
    return layout;
}

// The return record with an agreement of six positions. Here the nosso número has 11 digits with
// its check digit in a field of its own, whereas the other return record has a single field of 17
// and no separate digit.
const TRLLayoutRegistro &TLeiautesBanco001::Cnab400RetornoDetalhe1()
{
    // The shorter agreement moves the participant's control one position forward, to 38. The nosso
    // número and its digit take 12 positions instead of 17, so from the type of collection on the
    // shift is six: 75 instead of 81, and the IOF rate ends at 99 instead of 105. The filler of
    // seven positions, 100 to 106, makes up for this, and the portfolio starts at 107 in both
    // records. The tail is also split differently, to give the payer's name at 347 to 376.
    static const TRLLayoutRegistro layout(
        QStringLiteral("detalhe 1 do retorno CNAB400"), 400,
        RetornoDaCarteira(Mais(CedenteDoRetorno(),
                               {
                                   CampoN("Convênio", 32, 37),
                                   CampoA("Controle do participante", 38, 62),
                                   CampoN("Nosso número", 63, 73),
                                   CampoA("Dígito do nosso número", 74, 74),
                                   CampoN("Tipo de cobrança", 75, 75),
                                   CampoN("Tipo de cobrança do comando 72", 76, 76),
                                   CampoN("Dias para cálculo", 77, 80),
                                   CampoA("Natureza do recebimento", 81, 82),
                                   CampoA("Prefixo do título", 83, 85),
                                   CampoN("Variação da carteira", 86, 88),
                                   CampoN("Conta caução", 89, 89),
                                   CampoN("Taxa para desconto", 90, 94),
                                   CampoN("Taxa do IOF", 95, 99),
                                   CampoA("Complemento 1", 100, 106),
                               }),
                          {CampoA("Complemento 3", 333, 346), CampoA("Nome do sacado", 347, 376),
                           CampoA("Complemento 4", 377, 394)}));
    return layout;
}
