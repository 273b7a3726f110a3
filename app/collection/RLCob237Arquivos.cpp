// Remittance and return files of bank 237 (CNAB400).
#include "RLCob237.h"

namespace {

const QString Codigo237 = QStringLiteral("237");
const QString Nome237 = QStringLiteral("BRADESCO");

using T = TTipoOcorrencia;

TTipoOcorrencia OcorrenciaRetorno(int codigo)
{
    static const std::map<int, T> tabela = {
        {2, T::toRetornoRegistroConfirmado},
        {3, T::toRetornoRegistroRecusado},
        {6, T::toRetornoLiquidado},
        {9, T::toRetornoBaixado},
        {10, T::toRetornoBaixado},
        {11, T::toRetornoTituloEmSer},
        {12, T::toRetornoAbatimentoConcedido},
        {13, T::toRetornoAbatimentoCancelado},
        {14, T::toRetornoVencimentoAlterado},
        {15, T::toRetornoLiquidadoEmCartorio},
        {16, T::toRetornoTituloPagoEmCheque},
        {17, T::toRetornoLiquidadoSemRegistro},
        {18, T::toRetornoAcertoDepositaria},
        {19, T::toRetornoRecebimentoInstrucaoProtestar},
        {20, T::toRetornoRecebimentoInstrucaoSustarProtesto},
        {21, T::toRetornoAcertoDoControleDoParticipante},
        {22, T::toRetornoTituloComPagamentoCancelado},
        {23, T::toRetornoEncaminhadoACartorio},
        {24, T::toRetornoEntradaRejeitadaPorCEPIrregular},
        {27, T::toRetornoBaixaRecusada},
        {28, T::toRetornoDebitoTarifas},
        {30, T::toRetornoAlteracaoDeOutrosDadosRejeitados},
        {32, T::toRetornoInstrucoesRejeitadas},
        {33, T::toRetornoConfirmacaoPedidoAlteracaoOutrosDados},
        {34, T::toRetornoRetiradoDeCartorio},
        {35, T::toRetornoDesagendamentoDoDebitoAutomatico},
        {68, T::toRetornoDosDadosDoRateioDeCredito},
        {69, T::toRetornoCancelamentoDosDadosDoRateio},
        {99, T::toRetornoRegistroRecusado},
    };
    const auto tipo = tabela.find(codigo);
    return tipo == tabela.end() ? T::toRetornoOutrasOcorrencias : tipo->second;
}

const std::map<QString, QString> &MotivosRejeicao237()
{
    static const std::map<QString, QString> tabela = {
        {"00", QStringLiteral("00 - Ocorrencia aceita")},
        {"16", QStringLiteral("16 - Data de Vencimento Inválida")},
        {"17", QStringLiteral("17 - Data de vencimento anterior a data de emissão")},
        {"20", QStringLiteral("20-Título Baixado e transferido para desconto")},
        {"21", QStringLiteral("21 - Espécie do Título inválido")},
        {"24", QStringLiteral("24 - Data da emissão inválida")},
        {"38", QStringLiteral("38 - Prazo para protesto inválido")},
        {"39", QStringLiteral("39 - Pedido para protesto não permitido para título")},
        {"43", QStringLiteral("43 - Prazo para baixa e devolução inválido")},
        {"45", QStringLiteral("45 - Nome do Sacado inválido")},
        {"46", QStringLiteral("46 - Tipo/num. de inscrição do Sacado inválidos")},
        {"47", QStringLiteral("47 - Endereço do Sacado não informado")},
        {"48", QStringLiteral("48 - CEP irregular")},
        {"50", QStringLiteral("50 - CEP referente a Banco correspondente")},
        {"53", QStringLiteral("53 - Nº de inscrição do Sacador/avalista inválidos  (CPF/CGC)")},
        {"54", QStringLiteral("54 - Sacador/avalista não informado")},
        {"67", QStringLiteral("67 - Débito automático agendado")},
        {"68", QStringLiteral("68 - Débito não agendado - erro nos dados de remessa")},
        {"69", QStringLiteral("69 - Débito não agendado - Sacado não consta no cadastro de autorizante")},
        {"70", QStringLiteral("70 - Débito não agendado - Cedente não autorizado pelo Sacado")},
        {"71", QStringLiteral("71 - Débito não agendado - Cedente não participa da modalidade de débito automático")},
        {"72", QStringLiteral("72 - Débito não agendado - Código de moeda diferente de R$")},
        {"73", QStringLiteral("73 - Débito não agendado -  Data de vencimento inválida")},
        {"75", QStringLiteral("75 - Débito não agendado - Tipo do número de inscrição do sacado debitado inválido")},
        {"86", QStringLiteral("86 - Seu número do documento inválido")},
    };
    return tabela;
}

bool BancoEmite(TEmissaoBoleto emissao)
{
    return emissao == TEmissaoBoleto::ebBancoEmite || emissao == TEmissaoBoleto::ebBancoReemite;
}

// What the title carries and the layout has no place for is refused, never left out.
void ConferirValores(const TRLBTitulo &titulo)
{
    if (titulo.ValorDesconto > 0 && !titulo.DataDesconto.isValid())
        throw ERLBoleto(QStringLiteral("O título (Nosso Número: %1) tem desconto sem data limite; a "
                                       "remessa do %2 só leva desconto até uma data")
                            .arg(titulo.NossoNumero, Nome237));
    if (titulo.ValorMoraJuros > 0 && titulo.DataMoraJuros.isValid() &&
        titulo.DataVencimento.isValid() && titulo.DataMoraJuros > titulo.DataVencimento.addDays(1))
        throw ERLBoleto(QStringLiteral("O título (Nosso Número: %1) cobra juros a partir de %2; a "
                                       "remessa do %3 só leva juros desde o dia seguinte ao vencimento")
                            .arg(titulo.NossoNumero, titulo.DataMoraJuros.toString("dd/MM/yyyy"), Nome237));
}

} // namespace

std::optional<bool> TRLBanco237::GerarRemessa(TRLBRemessa &remessa, QStringList &linhas) const
{
    if (remessa.LayoutArquivo == TLayoutArquivo::laCNAB240)
        throw ERLBoleto(QStringLiteral("A geração de arquivo de remessa para o %1 não está está "
                                       "disponível para o layout laCNAB240")
                            .arg(Nome237));
    if (remessa.LayoutArquivo != TLayoutArquivo::laCNAB400)
        throw ERLBoleto(QStringLiteral("Layout de arquivo inválido. Diferente de laCNAB400"));
    MontarRemessaCNAB400(remessa, linhas);
    return true;
}

void TRLBanco237::MontarRemessaCNAB400(TRLBRemessa &remessa, QStringList &linhas)
{
    using L = TLeiautesBanco237;
    linhas.clear();
    if (remessa.Titulos.Count() == 0)
        throw ERLBoleto(QStringLiteral("Não há títulos para gerar arquivo remessa. A coleção de "
                                       "títulos está vazia"));
    const auto conferir = [](const TRLBTitulo &titulo) {
        if (CampoNumerico(titulo.Cedente.ContaBancaria.Banco.Codigo(), 3) != Codigo237)
            throw ERLBoleto(QStringLiteral("Titulo não pertence ao banco %1 - %2").arg(Codigo237, Nome237));
    };
    const TRLBTitulo &primeiro = remessa.Titulos.GetItem(0);
    conferir(primeiro);
    const TrlCedente &cedente = primeiro.Cedente;
    // The company code the bank assigns to the agreement; the bank refuses a file without it.
    const QString codigoEmpresa = cedente.ContaBancaria.Convenio.trimmed();
    if (codigoEmpresa.isEmpty())
        throw ERLBoleto(QStringLiteral("O código da empresa no %1 (o número do convênio) não foi "
                                       "informado; sem ele o banco recusa a remessa")
                            .arg(Nome237));

    TRLRegistroRemessa header(L::RemessaHeader());
    header.Numero("Identificação do registro", "0")
        .Numero("Identificação do arquivo remessa", "1")
        .Texto("Literal remessa", "REMESSA")
        .Numero("Código do serviço", "01")
        .Texto("Literal serviço", "COBRANCA")
        .Numero("Código da empresa", codigoEmpresa)
        .Texto("Nome da empresa", cedente.Nome)
        .Numero("Número do banco", Codigo237)
        .Texto("Nome do banco", Nome237)
        .Data("Data da gravação", remessa.DataArquivo.date())
        .Texto("Identificação do sistema", "MX")
        .Numero("Sequencial da remessa", remessa.NumeroArquivo)
        .Numero("Sequencial do registro", 1);
    AdicionarRegistro(linhas, header.Linha(), 400);

    const TRLBanco237 regras;
    for (int i = 0; i < remessa.Titulos.Count(); ++i) {
        const TRLBTitulo &t = remessa.Titulos.GetItem(i);
        conferir(t);
        ConferirValores(t);
        const TRLContaBancaria &c = t.Cedente.ContaBancaria;
        const TrlPessoa &s = t.Sacado;
        const TrlEndereco &e = s.Endereco;
        const QString cep = CepOitoDigitos(e.CEP);
        TRLRegistroRemessa d(L::RemessaDetalhe());
        d.Numero("Identificação do registro", "1")
            .Numero("Carteira", t.Carteira)
            .Numero("Agência", c.CodigoAgencia)
            .Numero("Conta", c.NumeroConta)
            .Texto("Dígito da conta", c.DigitoConta)
            .Texto("Controle do participante", t.SeuNumero)
            // "2" and the fine's percentage in hundredths: 2.5 % is "2" "0250".
            .Numero("Campo de multa", t.PercentualMulta > 0 ? "2" : "0")
            .Numero("Percentual de multa", t.PercentualMulta > 0 ? t.PercentualMulta / 100 : 0)
            .Numero("Nosso número", t.NossoNumero)
            .Texto("Dígito do nosso número", *regras.CalcularDigitoNossoNumero(t))
            .Numero("Emissão do boleto", BancoEmite(t.EmissaoBoleto) ? "1" : "2")
            .Texto("Boleto para débito automático", "N")
            .Numero("Aviso de débito automático", "2")
            .Numero("Ocorrência", "01")
            .Texto("Número do documento", t.SeuNumero)
            .Data("Data de vencimento", t.DataVencimento)
            .Centavos("Valor do título", t.ValorDocumento)
            .Numero("Espécie do título", "05")
            .Texto("Identificação", "N")
            .Data("Data de emissão", t.DataDocumento)
            .Centavos("Valor por dia de atraso", t.ValorMoraJuros)
            .Data("Data limite do desconto", t.DataDesconto)
            .Centavos("Valor do desconto", t.ValorDesconto)
            .Centavos("Valor do IOF", t.ValorIOF)
            .Centavos("Valor do abatimento", t.ValorAbatimento)
            .Numero("Tipo de inscrição do pagador", CodigoInscricao400(s.TipoInscricao))
            .Numero("Número de inscrição do pagador", s.NumeroCPFCGC)
            .Texto("Nome do pagador", s.Nome)
            .Texto("Endereço do pagador",
                   QStringList{e.Rua, e.Numero, e.Complemento, e.Bairro, e.Cidade, e.Estado}.join(
                       QLatin1Char(' ')))
            .Numero("CEP do pagador", cep.left(5))
            .Numero("Sufixo do CEP do pagador", cep.mid(5))
            .Texto("Segunda mensagem ou avalista", t.Instrucoes.join(QLatin1Char(' ')))
            .Numero("Sequencial do registro", i + 2);
        AdicionarRegistro(linhas, d.Linha(), 400);
    }

    TRLRegistroRemessa trailer(L::RemessaTrailer());
    trailer.Numero("Identificação do registro", "9")
        .Numero("Sequencial do registro", remessa.Titulos.Count() + 2);
    AdicionarRegistro(linhas, trailer.Linha(), 400);
}

std::optional<bool> TRLBanco237::LerRetorno(TRLBRemessa &remessa, const QStringList &linhas) const
{
    remessa.Titulos = TRLTituloList();
    if (linhas.isEmpty())
        ErroRetornoVazio();
    const int tamanho = static_cast<int>(linhas.first().size());
    if (tamanho == 240)
        throw ERLBoleto(QStringLiteral("A leitura de arquivo de retorno para o %1 não está está "
                                       "disponível para o layout laCNAB240")
                            .arg(Nome237));
    if (tamanho != 400) {
        remessa.LayoutArquivo = TLayoutArquivo::laOutro;
        throw ERLBoleto(QStringLiteral("Tamanho de registro inválido: %1").arg(tamanho));
    }
    remessa.LayoutArquivo = TLayoutArquivo::laCNAB400;
    LerArquivoCNAB400(remessa, linhas);
    return true;
}

void TRLBanco237::LerArquivoCNAB400(TRLBRemessa &remessa, const QStringList &linhas)
{
    using L = TLeiautesBanco237;
    remessa.Titulos = TRLTituloList();
    if (linhas.isEmpty())
        ErroRetornoVazio();

    const TRLRegistroRetorno cabecalho(L::RetornoHeader(), linhas.first(), 1);
    if (cabecalho.Linha().Texto(1, 19, "Identificação do arquivo") != QLatin1String("02RETORNO01COBRANCA"))
        throw ERLBoleto(remessa.NomeArquivo +
                        QStringLiteral(" não é um arquivo de retorno de cobrança"));
    if (cabecalho.Texto("Número do banco") != Codigo237)
        throw ERLBoleto(QStringLiteral("Este não é um retorno de cobrança do banco %1 - %2")
                            .arg(Codigo237, Nome237));
    const QString nomeCedente = cabecalho.Texto("Nome da empresa").trimmed();
    remessa.DataArquivo = QDateTime(cabecalho.Data("Data da gravação"), QTime(0, 0));
    bool numero = false;
    remessa.NumeroArquivo = cabecalho.Texto("Número do aviso bancário").trimmed().toInt(&numero);
    if (!numero)
        remessa.NumeroArquivo = 0;

    for (int i = 1; i + 1 < linhas.size(); ++i) {
        const TRLRegistroRetorno l(L::RetornoDetalhe(), linhas[i], i + 1);
        if (l.Linha().Caractere(1, "Identificação do registro") != QLatin1Char('1'))
            continue;
        TRLBTitulo titulo;
        TrlCedente &cedente = titulo.Cedente;
        cedente.Nome = nomeCedente;
        cedente.ContaBancaria.Banco.SetCodigo(Codigo237);
        cedente.TipoInscricao = TipoInscricaoDoCodigo(l.Texto("Tipo de inscrição da empresa"));
        cedente.NumeroCPFCGC = l.Texto("Número de inscrição da empresa");
        cedente.ContaBancaria.CodigoAgencia = l.Texto("Agência");
        cedente.ContaBancaria.NumeroConta = l.Texto("Conta");
        cedente.ContaBancaria.DigitoConta = l.Texto("Dígito da conta");
        titulo.Carteira = l.Texto("Carteira");
        titulo.SeuNumero = l.Texto("Controle do participante");
        titulo.NumeroDocumento = titulo.SeuNumero;
        titulo.NossoNumero = l.Texto("Nosso número");

        const QString ocorrencia = l.Texto("Ocorrência");
        titulo.OcorrenciaOriginal = ocorrencia;
        try {
            titulo.DescricaoOcorrenciaOriginal = TextoOcorrencia(ocorrencia);
        } catch (const ERLBoleto &) {
            l.Linha().ErroConversao("Ocorrência", ocorrencia);
        }
        const int codigo = static_cast<int>(l.Inteiro("Ocorrência"));
        titulo.TipoOcorrencia = OcorrenciaRetorno(codigo);
        titulo.DataOcorrencia = l.Data("Data da ocorrência");
        titulo.DataVencimento = l.DataTextoOuNenhuma("Data de vencimento");
        titulo.ValorDocumento = l.Centavos("Valor do título");
        titulo.ValorDespesaCobranca = l.Centavos("Despesas de cobrança");
        titulo.ValorOutrasDespesas = l.Centavos("Outras despesas");
        titulo.ValorIOF = l.Centavos("IOF devido");
        titulo.ValorAbatimento = l.Centavos("Abatimento concedido");
        titulo.ValorDesconto = l.Centavos("Desconto concedido");
        titulo.ValorPago = l.Centavos("Valor pago");
        titulo.ValorMoraJuros = l.Centavos("Juros de mora");
        titulo.ValorOutrosCreditos = l.Centavos("Outros créditos");
        titulo.DataCredito = l.DataOuNenhuma("Data do crédito");

        if (titulo.TipoOcorrencia == T::toRetornoRegistroRecusado ||
            titulo.TipoOcorrencia == T::toRetornoComandoRecusado || codigo == 10) {
            // The first of the record's rejection motives.
            const QString motivo = l.Texto("Motivos das rejeições").left(2);
            titulo.MotivoRejeicaoComando = motivo;
            const auto descricao = MotivosRejeicao237().find(motivo);
            if (descricao == MotivosRejeicao237().end()) {
                titulo.MotivoRejeicaoComando = motivo + QStringLiteral(" - Outros motivos");
            } else {
                titulo.DescricaoMotivoRejeicaoComando = descricao->second;
                if (motivo == QLatin1String("16")) {
                    titulo.DescricaoOcorrenciaOriginal =
                        QStringLiteral("10-Baixado conforme instruções da Agência (16-Data "
                                       "Vencimento Inválida)");
                    if (codigo == 10)
                        titulo.TipoOcorrencia = T::toRetornoDataVencimentoInvalida;
                } else if (motivo == QLatin1String("20")) {
                    titulo.DescricaoOcorrenciaOriginal = descricao->second;
                    titulo.TipoOcorrencia = T::toRetornoBaixaComTransferenciaParaDesconto;
                }
            }
        }
        remessa.Titulos.Add(titulo);
    }
}
