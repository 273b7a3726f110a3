// The records of bank 237's CNAB 400 collection files ("cobrança"), field by field as the
// bank's remittance and return manual gives them.
#include "RLCob237.h"

const TRLLayoutRegistro &TLeiautesBanco237::RemessaHeader()
{
    static const TRLLayoutRegistro layout(
        QStringLiteral("header da remessa"), 400,
        {
            CampoN("Identificação do registro", 1, 1),
            CampoN("Identificação do arquivo remessa", 2, 2),
            CampoA("Literal remessa", 3, 9),
            CampoN("Código do serviço", 10, 11),
            CampoA("Literal serviço", 12, 26),
            CampoN("Código da empresa", 27, 46),
            CampoA("Nome da empresa", 47, 76),
            CampoN("Número do banco", 77, 79),
            CampoA("Nome do banco", 80, 94),
            CampoN("Data da gravação", 95, 100),
            CampoA("Branco 1", 101, 108),
            CampoA("Identificação do sistema", 109, 110),
            CampoN("Sequencial da remessa", 111, 117),
            CampoA("Branco 2", 118, 394),
            CampoN("Sequencial do registro", 395, 400),
        });
    return layout;
}

const TRLLayoutRegistro &TLeiautesBanco237::RemessaDetalhe()
{
    static const TRLLayoutRegistro layout(
        QStringLiteral("detalhe da remessa"), 400,
        {
            CampoN("Identificação do registro", 1, 1),
            CampoN("Dados para débito automático", 2, 20),
            // The payee at the bank: a zero, portfolio, agency, account and its digit.
            CampoN("Zero", 21, 21),
            CampoN("Carteira", 22, 24),
            CampoN("Agência", 25, 29),
            CampoN("Conta", 30, 36),
            CampoA("Dígito da conta", 37, 37),
            CampoA("Controle do participante", 38, 62),
            CampoN("Banco para débito automático", 63, 65),
            CampoN("Campo de multa", 66, 66),
            CampoN("Percentual de multa", 67, 70),
            CampoN("Nosso número", 71, 81),
            CampoA("Dígito do nosso número", 82, 82),
            CampoN("Desconto bonificação por dia", 83, 92),
            CampoN("Emissão do boleto", 93, 93),
            CampoA("Boleto para débito automático", 94, 94),
            CampoA("Operação do banco", 95, 104),
            CampoA("Rateio de crédito", 105, 105),
            CampoN("Aviso de débito automático", 106, 106),
            CampoA("Quantidade de pagamentos", 107, 108),
            CampoN("Ocorrência", 109, 110),
            CampoA("Número do documento", 111, 120),
            CampoN("Data de vencimento", 121, 126),
            CampoN("Valor do título", 127, 139),
            CampoN("Banco encarregado da cobrança", 140, 142),
            CampoN("Agência depositária", 143, 147),
            CampoN("Espécie do título", 148, 149),
            CampoA("Identificação", 150, 150),
            CampoN("Data de emissão", 151, 156),
            CampoN("Primeira instrução", 157, 158),
            CampoN("Segunda instrução", 159, 160),
            CampoN("Valor por dia de atraso", 161, 173),
            CampoN("Data limite do desconto", 174, 179),
            CampoN("Valor do desconto", 180, 192),
            CampoN("Valor do IOF", 193, 205),
            CampoN("Valor do abatimento", 206, 218),
            CampoN("Tipo de inscrição do pagador", 219, 220),
            CampoN("Número de inscrição do pagador", 221, 234),
            CampoA("Nome do pagador", 235, 274),
            CampoA("Endereço do pagador", 275, 314),
            CampoA("Primeira mensagem", 315, 326),
            CampoN("CEP do pagador", 327, 331),
            CampoN("Sufixo do CEP do pagador", 332, 334),
            CampoA("Segunda mensagem ou avalista", 335, 394),
            CampoN("Sequencial do registro", 395, 400),
        });
    return layout;
}

const TRLLayoutRegistro &TLeiautesBanco237::RemessaTrailer()
{
    static const TRLLayoutRegistro layout(QStringLiteral("trailer da remessa"), 400,
                                          {
                                              CampoN("Identificação do registro", 1, 1),
                                              CampoA("Branco", 2, 394),
                                              CampoN("Sequencial do registro", 395, 400),
                                          });
    return layout;
}

const TRLLayoutRegistro &TLeiautesBanco237::RetornoHeader()
{
    static const TRLLayoutRegistro layout(
        QStringLiteral("header do retorno"), 400,
        {
            CampoN("Identificação do registro", 1, 1),
            CampoN("Identificação do arquivo retorno", 2, 2),
            CampoA("Literal retorno", 3, 9),
            CampoN("Código do serviço", 10, 11),
            CampoA("Literal serviço", 12, 26),
            CampoN("Código da empresa", 27, 46),
            CampoA("Nome da empresa", 47, 76),
            CampoN("Número do banco", 77, 79),
            CampoA("Nome do banco", 80, 94),
            CampoN("Data da gravação", 95, 100),
            CampoN("Densidade de gravação", 101, 108),
            CampoN("Número do aviso bancário", 109, 113),
            CampoA("Branco 1", 114, 379),
            CampoN("Data do crédito", 380, 385),
            CampoA("Branco 2", 386, 394),
            CampoN("Sequencial do registro", 395, 400),
        });
    return layout;
}

const TRLLayoutRegistro &TLeiautesBanco237::RetornoDetalhe()
{
    static const TRLLayoutRegistro layout(
        QStringLiteral("detalhe do retorno"), 400,
        {
            CampoN("Identificação do registro", 1, 1),
            CampoN("Tipo de inscrição da empresa", 2, 3),
            CampoN("Número de inscrição da empresa", 4, 17),
            CampoN("Zeros 1", 18, 20),
            CampoN("Zero", 21, 21),
            CampoN("Carteira", 22, 24),
            CampoN("Agência", 25, 29),
            CampoN("Conta", 30, 36),
            CampoA("Dígito da conta", 37, 37),
            CampoA("Controle do participante", 38, 62),
            CampoN("Zeros 2", 63, 70),
            CampoN("Nosso número", 71, 81),
            CampoA("Dígito do nosso número", 82, 82),
            CampoN("Zeros 3", 83, 92),
            CampoN("Zeros 4", 93, 104),
            CampoA("Rateio de crédito", 105, 105),
            CampoN("Pagamento parcial", 106, 107),
            CampoN("Carteira do título", 108, 108),
            CampoN("Ocorrência", 109, 110),
            CampoN("Data da ocorrência", 111, 116),
            CampoA("Número do documento", 117, 126),
            CampoA("Identificação do título no banco", 127, 146),
            CampoN("Data de vencimento", 147, 152),
            CampoN("Valor do título", 153, 165),
            CampoN("Banco cobrador", 166, 168),
            CampoN("Agência cobradora", 169, 173),
            CampoA("Espécie do título", 174, 175),
            CampoN("Despesas de cobrança", 176, 188),
            CampoN("Outras despesas", 189, 201),
            CampoN("Juros da operação em atraso", 202, 214),
            CampoN("IOF devido", 215, 227),
            CampoN("Abatimento concedido", 228, 240),
            CampoN("Desconto concedido", 241, 253),
            CampoN("Valor pago", 254, 266),
            CampoN("Juros de mora", 267, 279),
            CampoN("Outros créditos", 280, 292),
            CampoA("Brancos 1", 293, 294),
            CampoA("Motivo do código de ocorrência", 295, 295),
            CampoN("Data do crédito", 296, 301),
            CampoA("Origem do pagamento", 302, 304),
            CampoA("Brancos 2", 305, 314),
            CampoA("Cheque Bradesco", 315, 318),
            CampoA("Motivos das rejeições", 319, 328),
            CampoA("Brancos 3", 329, 368),
            CampoA("Número do cartório", 369, 370),
            CampoA("Número do protocolo", 371, 380),
            CampoA("Brancos 4", 381, 394),
            CampoN("Sequencial do registro", 395, 400),
        });
    return layout;
}
