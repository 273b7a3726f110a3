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

const std::map<QString, QString> &MotivosRejeicao()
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
    TRLBanco banco;
    banco.SetCodigo(cedente.ContaBancaria.Banco.Codigo());

    AdicionarRegistro(linhas,
                      "01REMESSA01" + CampoTexto(QStringLiteral("COBRANCA"), 15) + "000" +
                          CampoNumerico(primeiro.Carteira, 4) +
                          CampoNumerico(cedente.ContaBancaria.CodigoAgencia, 5) +
                          CampoNumerico(cedente.ContaBancaria.NumeroConta, 7) +
                          CampoTexto(cedente.ContaBancaria.DigitoConta, 1) +
                          CampoTexto(cedente.Nome, 30) + CampoNumerico(banco.Codigo(), 3) +
                          CampoTexto(banco.Nome(), 15) +
                          CampoData(remessa.DataArquivo.date(), "ddMMyy") + Brancos(8) + "MX" +
                          CampoNumerico(QString::number(remessa.NumeroArquivo), 7) + Brancos(277) +
                          "000001",
                      400);

    const TRLBanco237 regras;
    for (int i = 0; i < remessa.Titulos.Count(); ++i) {
        const TRLBTitulo &t = remessa.Titulos.GetItem(i);
        conferir(t);
        const TRLContaBancaria &c = t.Cedente.ContaBancaria;
        const TrlPessoa &s = t.Sacado;
        const TrlEndereco &e = s.Endereco;
        // "2" and the fine's percentage in hundredths: 2.5 % is "20250".
        const QString multa =
            t.PercentualMulta > 0
                ? "2" + CampoNumerico(QString::number(t.PercentualMulta / 100), 4)
                : Zeros(5);
        AdicionarRegistro(
            linhas,
            "1" + Zeros(19) + "0" + CampoNumerico(t.Carteira, 3) +
                CampoNumerico(c.CodigoAgencia, 5) + CampoNumerico(c.NumeroConta, 7) +
                CampoTexto(c.DigitoConta, 1) + CampoTexto(t.SeuNumero, 25) +
                CampoNumerico(c.Banco.Codigo(), 3) + multa + CampoNumerico(t.NossoNumero, 11) +
                *regras.CalcularDigitoNossoNumero(t) + Zeros(10) + "1N" + Brancos(11) + "2" +
                Brancos(2) + "01" + CampoTexto(t.SeuNumero, 10) +
                CampoData(t.DataVencimento, "ddMMyy") + CampoCentavos(t.ValorDocumento, 13) +
                CampoNumerico(c.Banco.Codigo(), 3) + Zeros(5) + "05" + "N" +
                CampoData(t.DataDocumento, "ddMMyy") + Brancos(4) + Zeros(13) + Brancos(6) +
                Zeros(39) + CodigoInscricao400(s.TipoInscricao) +
                CampoNumerico(s.NumeroCPFCGC, 14) + CampoTexto(s.Nome, 40) +
                CampoTexto(QStringList{e.Rua, e.Numero, e.Complemento, e.Bairro, e.Cidade, e.Estado}
                               .join(QLatin1Char(' ')),
                           40) +
                Brancos(12) + FormatarCampo(e.CEP, 8, true, QLatin1Char('0')) +
                CampoTexto(t.Instrucoes.join(QLatin1Char(' ')), 60) +
                CampoNumerico(QString::number(i + 2), 6),
            400);
    }

    AdicionarRegistro(linhas,
                      "9" + Brancos(393) +
                          CampoNumerico(QString::number(remessa.Titulos.Count() + 2), 6),
                      400);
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
    remessa.Titulos = TRLTituloList();
    if (linhas.isEmpty())
        ErroRetornoVazio();

    const TRLLinhaRetorno cabecalho(linhas.first(), 1);
    if (cabecalho.Texto(1, 19, "Identificação do arquivo") != QLatin1String("02RETORNO01COBRANCA"))
        throw ERLBoleto(remessa.NomeArquivo +
                        QStringLiteral(" não é um arquivo de retorno de cobrança"));
    if (cabecalho.Texto(77, 79, "Banco") != Codigo237)
        throw ERLBoleto(QStringLiteral("Este não é um retorno de cobrança do banco %1 - %2")
                            .arg(Codigo237, Nome237));
    const QString nomeCedente = cabecalho.Texto(47, 76, "Nome da empresa").trimmed();
    remessa.DataArquivo = QDateTime(cabecalho.Data(95, 97, 99, 2, "Data de gravação"), QTime(0, 0));
    bool numero = false;
    remessa.NumeroArquivo = cabecalho.Texto(109, 113, "Número do arquivo").trimmed().toInt(&numero);
    if (!numero)
        remessa.NumeroArquivo = 0;

    for (int i = 1; i + 1 < linhas.size(); ++i) {
        const TRLLinhaRetorno l(linhas[i], i + 1);
        if (l.Caractere(1, "Tipo de registro") != QLatin1Char('1'))
            continue;
        TRLBTitulo titulo;
        TrlCedente &cedente = titulo.Cedente;
        cedente.Nome = nomeCedente;
        cedente.ContaBancaria.Banco.SetCodigo(Codigo237);
        cedente.TipoInscricao = TipoInscricaoDoCodigo(l.Texto(2, 3, "Tipo de inscrição"));
        cedente.NumeroCPFCGC = l.Texto(4, 17, "Número de inscrição");
        cedente.ContaBancaria.CodigoAgencia = l.Texto(25, 29, "Agência");
        cedente.ContaBancaria.NumeroConta = l.Texto(30, 36, "Conta");
        cedente.ContaBancaria.DigitoConta = l.Texto(37, 37, "Dígito da conta");
        titulo.Carteira = l.Texto(22, 24, "Carteira");
        titulo.SeuNumero = l.Texto(38, 62, "Seu número");
        titulo.NumeroDocumento = titulo.SeuNumero;
        titulo.NossoNumero = l.Texto(71, 81, "Nosso número");

        const QString ocorrencia = l.Texto(109, 110, "Código de ocorrência");
        titulo.OcorrenciaOriginal = ocorrencia;
        try {
            titulo.DescricaoOcorrenciaOriginal = TextoOcorrencia(ocorrencia);
        } catch (const ERLBoleto &) {
            l.ErroConversao("Código de ocorrência", ocorrencia);
        }
        const int codigo = static_cast<int>(l.Inteiro(109, 110, "Código de ocorrência"));
        titulo.TipoOcorrencia = OcorrenciaRetorno(codigo);
        titulo.DataOcorrencia = l.Data(111, 113, 115, 2, "Data da ocorrência");
        titulo.DataVencimento = l.DataTexto(147, 149, 151, "Data de vencimento");
        titulo.ValorDocumento = l.Centavos(153, 165, "Valor do título");
        titulo.ValorDespesaCobranca = l.Centavos(176, 188, "Despesas de cobrança");
        titulo.ValorOutrasDespesas = l.Centavos(189, 201, "Outras despesas");
        titulo.ValorIOF = l.Centavos(215, 227, "Valor do IOF");
        titulo.ValorAbatimento = l.Centavos(228, 240, "Valor do abatimento");
        titulo.ValorDesconto = l.Centavos(241, 253, "Valor do desconto");
        titulo.ValorPago = l.Centavos(254, 266, "Valor pago");
        titulo.ValorMoraJuros = l.Centavos(267, 279, "Juros de mora");
        titulo.ValorOutrosCreditos = l.Centavos(280, 292, "Outros créditos");
        if (l.Texto(296, 301, "Data do crédito") != QLatin1String("000000"))
            titulo.DataCredito = l.Data(296, 298, 300, 2, "Data do crédito");

        if (titulo.TipoOcorrencia == T::toRetornoRegistroRecusado ||
            titulo.TipoOcorrencia == T::toRetornoComandoRecusado || codigo == 10) {
            const QString motivo = l.Texto(319, 320, "Motivo da rejeição");
            titulo.MotivoRejeicaoComando = motivo;
            const auto descricao = MotivosRejeicao().find(motivo);
            if (descricao == MotivosRejeicao().end()) {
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
