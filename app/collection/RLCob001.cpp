/*
 * Supplies the Banco do Brasil rules for a title: the check digit of its number, the free field of
 * the bar code, the texts printed on the slip, and the wording for codes the bank sends back. The
 * title rules turn on one test, NossoNumeroLongo, which picks between an 11-digit number with a
 * check digit and a 17-digit number without one. Check digit, free field and printed number must
 * all follow that same test, or the slip and its bar code would disagree. The wording comes from
 * constant tables keyed by number, and the layout decides which occurrence table applies. No state
 * is kept between calls.
 */
#include "RLCob001.h"

namespace {

// A nosso número longer than 15 characters (the 17 digits of seven-digit agreements) carries
// no check digit and takes the free field on its own.
bool NossoNumeroLongo(const TRLBTitulo &titulo) { return titulo.NossoNumero.size() > 15; }

// Occurrences for every layout other than laCNAB150. The numbering has gaps, such as 16, 18 and 31
// to 71, so a lookup must allow for a code that is not in the table.
const std::map<int, QString> &OcorrenciasCobranca()
{
    // A function-local static is built on the first call, once even with several threads, and
    // lives until the program ends, so the returned reference stays valid. The accented letters
    // rely on the source being compiled as UTF-8.
    static const std::map<int, QString> tabela = {
        {2, QStringLiteral("02-Confirmação de Entrada de Título")},
        {3, QStringLiteral("03-Comando recusado")},
        {4, QStringLiteral("04-Transferencia de carteira/entrada")},
        {5, QStringLiteral("05-Transferencia de carteira/baixa")},
        {6, QStringLiteral("06-Liquidação Normal")},
        {7, QStringLiteral("07-Liquidação por Conta")},
        {8, QStringLiteral("08-Liquidação por Saldo")},
        {9, QStringLiteral("09-Baixa de Título")},
        {10, QStringLiteral("10-Baixa Solicitada")},
        {11, QStringLiteral("11-Titulos em Ser")},
        {12, QStringLiteral("12-Abatimento Concedido")},
        {13, QStringLiteral("13-Abatimento Cancelado")},
        {14, QStringLiteral("14-Alteração de Vencimento do Titulo")},
        {15, QStringLiteral("15-Franco de Pagamento")},
        {17, QStringLiteral("17-Liquidação apos baixa ou liquidação titulo nao registrado.")},
        {19, QStringLiteral("19-Confirmação de recebimento de instruções para protesto")},
        {20, QStringLiteral("20-Débito em Conta")},
        {21, QStringLiteral("21-Alteração do Nome do Sacado")},
        {22, QStringLiteral("22-Alteração do Endereço do Sacado")},
        {23, QStringLiteral("23-Indicação de encaminhamento a cartório")},
        {24, QStringLiteral("24-Sustar Protesto")},
        {25, QStringLiteral("25-Dispensar Juros")},
        {26, QStringLiteral("26-Instrução Rejeitada")},
        {27, QStringLiteral("27-Confirmacao do pedido de alteracao de outros dados.")},
        {28, QStringLiteral("28-Manutenção de titulo vencido")},
        {29, QStringLiteral("29-Ocorrencias do sacado")},
        {30, QStringLiteral("30-Alteração dos dados rejeitada")},
        {72, QStringLiteral("72-Alteração de tipo de cobrança")},
        {96, QStringLiteral("96-Despesas de Protesto")},
        {97, QStringLiteral("97-Despesas de Sustação de Protesto")},
        {98, QStringLiteral("98-Débito de Custas Antecipadas")},
    };
    return tabela;
}

// Automatic debit has its own table because it reuses numbers with other meanings: 10 is a
// requested write-off in the collection table but an agency being closed down here. The texts
// carry no number in front, unlike the collection ones.
const std::map<int, QString> &OcorrenciasDebitoAutomatico()
{
    // Zero is a real entry, the debit that went through, so it must not be used to mean that no
    // code was given.
    static const std::map<int, QString> tabela = {
        {0, QStringLiteral("Débito efetuado.")},
        {1, QStringLiteral("Débito não efetuado - Insuficiência de fundos.")},
        {2, QStringLiteral("Débito não efetuado - Conta corrente não cadastrada.")},
        {4, QStringLiteral("Débito não efetuado - Outras restrições.")},
        {10, QStringLiteral("Débito não efetuado - Agência em regime de encerramento.")},
        {12, QStringLiteral("Débito não efetuado - Valor inválido.")},
        {13, QStringLiteral("Débito não efetuado - Data de lançamento inválida.")},
        {14, QStringLiteral("Débito não efetuado - Agência inválida.")},
        {15, QStringLiteral("Débito não efetuado - DAC da conta corrente inválido.")},
        {18, QStringLiteral("Débito não efetuado - Data do débito anterior à do processamento.")},
        {30, QStringLiteral("Débito não efetuado - Sem contrato de débito automático.")},
        {96, QStringLiteral("Manutenção do cadastro.")},
        {97, QStringLiteral("Cancelamento - não encontrado.")},
        {98, QStringLiteral("Cancelamento - não efetuado, fora de tempo hábil.")},
        {99, QStringLiteral("Cancelamento - cancelado conforme solicitação.")},
    };
    return tabela;
}

// Reasons for a rejection, a third numbering separate from both occurrence tables: 3 is an invalid
// daily interest here and a refused command among the collection occurrences. The codes 66, 68 to
// 79 and 85 to 98 have no entry.
const std::map<int, QString> &MotivosRejeicao001()
{
    static const std::map<int, QString> tabela = {
        {1, QStringLiteral("01-Identificação inválida")},
        {2, QStringLiteral("02-Variação da carteira inválida")},
        {3, QStringLiteral("03-Valor dos juros por um dia inválido")},
        {4, QStringLiteral("04-Valor do desconto inválido")},
        {5, QStringLiteral("05-Espécie de título inválida para carteira")},
        {6, QStringLiteral("06-Espécie de valor variável inválido")},
        {7, QStringLiteral("07-Prefixo da agência usuária inválido")},
        {8, QStringLiteral("08-Valor do título/apólice inválido")},
        {9, QStringLiteral("09-Data de vencimento inválida")},
        {10, QStringLiteral("10-Fora do prazo")},
        {11, QStringLiteral("11-Inexistência de margem para desconto")},
        {12, QStringLiteral("12-O Banco não tem agência na praça do sacado")},
        {13, QStringLiteral("13-Razões cadastrais")},
        {14, QStringLiteral("14-Sacado interligado com o sacador")},
        {15, QStringLiteral("15-Título sacado contra orgão do Poder Público")},
        {16, QStringLiteral("16-Título preenchido de forma irregular")},
        {17, QStringLiteral("17-Título rasurado")},
        {18, QStringLiteral("18-Endereço do sacado não localizado ou incompleto")},
        {19, QStringLiteral("19-Código do cedente inválido")},
        {20, QStringLiteral("20-Nome/endereco do cliente não informado /ECT/")},
        {21, QStringLiteral("21-Carteira inválida")},
        {22, QStringLiteral("22Quantidade de valor variável inválida")},
        {23, QStringLiteral("23-Faixa nosso número excedida")},
        {24, QStringLiteral("24-Valor do abatimento inválido")},
        {25, QStringLiteral("25-Novo número do título dado pelo cedente inválido")},
        {26, QStringLiteral("26-Valor do IOF de seguro inválido")},
        {27, QStringLiteral("27-Nome do sacado/cedente inválido ou não informado")},
        {28, QStringLiteral("28-Data do novo vencimento inválida")},
        {29, QStringLiteral("29-Endereco não informado")},
        {30, QStringLiteral("30-Registro de título já liquidado")},
        {31, QStringLiteral("31-Numero do bordero inválido")},
        {32, QStringLiteral("32-Nome da pessoa autorizada inválido")},
        {33, QStringLiteral("33-Nosso número já existente")},
        {34, QStringLiteral("34-Numero da prestação do contrato inválido")},
        {35, QStringLiteral("35-Percentual de desconto inválido")},
        {36, QStringLiteral("36-Dias para fichamento de protesto inválido")},
        {37, QStringLiteral("37-Data de emissão do título inválida")},
        {38, QStringLiteral("38-Data do vencimento anterior a data da emissão do título")},
        {39, QStringLiteral("39-Comando de alteração indevido para a carteira")},
        {40, QStringLiteral("40-Tipo de moeda inválido")},
        {41, QStringLiteral("41-Abatimento não permitido")},
        {42, QStringLiteral("42-CEP do sacado inválido /ECT/")},
        {43, QStringLiteral("43-Codigo de unidade variavel incompativel com a data emissão do título")},
        {44, QStringLiteral("44-Dados para debito ao sacado inválidos")},
        {45, QStringLiteral("45-Carteira")},
        {46, QStringLiteral("46-Convenio encerrado")},
        {47, QStringLiteral("47-Título tem valor diverso do informado")},
        {48, QStringLiteral("48-Motivo de baixa inválido para a carteira")},
        {49, QStringLiteral("49-Abatimento a cancelar não consta do título")},
        {50, QStringLiteral("50-Comando incompativel com a carteira")},
        {51, QStringLiteral("51-Codigo do convenente inválido")},
        {52, QStringLiteral("52-Abatimento igual ou maior que o valor do título")},
        {53, QStringLiteral("53-Título já se encontra situação pretendida")},
        {54, QStringLiteral("54-Título fora do prazo admitido para a conta 1")},
        {55, QStringLiteral("55-Novo vencimento fora dos limites da carteira")},
        {56, QStringLiteral("56-Título não pertence ao convenente")},
        {57, QStringLiteral("57-Variação incompativel com a carteira")},
        {58, QStringLiteral("58-Impossivel a transferencia para a carteira indicada")},
        {59, QStringLiteral("59-Título vencido em transferencia para a carteira 51")},
        {60, QStringLiteral("60-Título com prazo superior a 179 dias em transferencia para carteira 51")},
        {61, QStringLiteral("61-Título já foi fichado para protesto")},
        {62, QStringLiteral("62-Alteração da situação de debito inválida para o codigo de responsabilidade")},
        {63, QStringLiteral("63-DV do nosso número inválido")},
        {64, QStringLiteral("64-Título não passivel de debito/baixa - situação anormal")},
        {65, QStringLiteral("65-Título com ordem de não protestar-não pode ser encaminhado a cartorio")},
        {67, QStringLiteral("67-Título/carne rejeitado")},
        {80, QStringLiteral("80-Nosso número inválido")},
        {81, QStringLiteral("81-Data para concessão do desconto inválida")},
        {82, QStringLiteral("82-CEP do sacado inválido")},
        {83, QStringLiteral("83-Carteira/variação não localizada no cedente")},
        {84, QStringLiteral("84-Título não localizado na existencia")},
        {99, QStringLiteral("99-Outros motivos")},
    };
    return tabela;
}

} // namespace

std::optional<QString> TRLBanco001::GetNomeBanco() const
{
    // A value is present for this bank, so the empty-name fallback used when the slip looks up its
    // logo does not come into play.
    return QStringLiteral("BANCO DO BRASIL");
}

// Returns a value on both paths, and FormatarBoleto relies on that when it dereferences the result
// without a test. A change that returns nullopt here must change that caller too.
std::optional<QString> TRLBanco001::CalcularDigitoNossoNumero(const TRLBTitulo &titulo) const
{
    // An empty string, rather than nullopt, says that the number is known to have no check digit.
    if (NossoNumeroLongo(titulo))
        return QString();
    // The buffer has exactly the width of the one field written to it and no terminator, so the
    // length is given explicitly when it is viewed below. The size, the field width and the view
    // length must change together.
    QChar numero[11];
    EscreverCampos(numero, {Numerico(titulo.NossoNumero, 11)});
    const int digito = DigitoModulo11(QStringView(numero, 11), 2, true);
    // Modulo 11 can leave 10, which does not fit in one digit and is written as X; 0 to 9 become
    // the matching character, so 7 gives "7". The result is one character either way, which keeps
    // the printed number at a fixed length.
    return digito == 10 ? QStringLiteral("X") : QString(QChar(u'0' + digito));
}

// Writes 25 characters straight into campo, so the caller must supply room for at least that many.
// Both layouts must add up to the same width: 6 + 17 + 2 for a long number and 11 + 4 + 8 + 2 for
// a short one.
bool TRLBanco001::EscreverCampoLivreCodigoBarra(const TRLBTitulo &titulo, QChar *campo) const
{
    // The long form has no room for agency and account code and puts six zeros in front instead.
    // In the short form, number 12345678901, agency 1234, code 00123456 and carteira 17 give
    // 1234567890112340012345617. The check digit of the number is not part of either form.
    if (NossoNumeroLongo(titulo))
        EscreverCampos(campo, {Numerico(u"000000", 6), Numerico(titulo.NossoNumero, 17), Textual(titulo.Carteira, 2)});
    else
        EscreverCampos(campo, {Numerico(titulo.NossoNumero, 11), Numerico(titulo.Cedente.ContaBancaria.CodigoAgencia, 4),
                               Numerico(titulo.Cedente.CodigoCedente, 8), Textual(titulo.Carteira, 2)});
    // Both forms report success; the field contents are not checked here.
    return true;
}

void TRLBanco001::FormatarBoleto(const TRLBTitulo &titulo, QString &agenciaCodigoCedente,
                                 QString &especieDocumento, QString &carteira,
                                 QString &nossoNumero) const
{
    // Agency 1234 with digit 5 and code 123456 with digit 7 print as 1234-5/123456-7. The agency
    // is set to four places, while the code is printed as stored, not widened to the eight places
    // it has in the bar code.
    agenciaCodigoCedente = CampoNumerico(titulo.Cedente.ContaBancaria.CodigoAgencia, 4) +
                           QLatin1Char('-') + titulo.Cedente.ContaBancaria.DigitoAgencia +
                           QLatin1Char('/') + titulo.Cedente.CodigoCedente + QLatin1Char('-') +
                           titulo.Cedente.DigitoCodigoCedente;
    // Gives 17 characters for a long number, or 11 digits, a dash and the check digit, 13 in all,
    // for a short one. Slip printing passes this length on to the bar code, so a change of
    // punctuation here also changes what the bar code is told.
    nossoNumero = NossoNumeroLongo(titulo)
                      ? CampoNumerico(titulo.NossoNumero, 17)
                      : CampoNumerico(titulo.NossoNumero, 11) + QLatin1Char('-') +
                            *CalcularDigitoNossoNumero(titulo);
    carteira = CampoTexto(titulo.Carteira, 2);
    // Clearing the output keeps a text left in the caller's variable from passing as this bank's
    // answer.
    especieDocumento.clear();
}

QString TRLBanco001::TextoOcorrencia(const QString &layout, const QString &codigo)
{
    // The layout name must match exactly, including case; any other value, even an empty one,
    // selects the collection table. Code 13 therefore reads as an invalid posting date for
    // laCNAB150 and as a cancelled rebate otherwise.
    return TextoDoCodigo(layout == QLatin1String("laCNAB150") ? OcorrenciasDebitoAutomatico()
                                                              : OcorrenciasCobranca(),
                         codigo);
}

QString TRLBanco001::TextoMotivoRejeicao(const QString &codigo)
{
    // Takes no layout, since a single reason table serves them all. Pass a rejection reason here,
    // not an occurrence code: the numbers overlap, so a mix-up would return a plausible but wrong
    // text.
    return TextoDoCodigo(MotivosRejeicao001(), codigo);
}
