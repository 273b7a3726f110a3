// Remittance and return files of bank 001.
#include "RLCob001.h"

namespace {

const QString Codigo001 = QStringLiteral("001");
const QString Nome001 = QStringLiteral("BANCO DO BRASIL");
// Collection of the payee's own titles, the code CNAB 240 puts after the agreement.
const QString CobrancaCedente = QStringLiteral("0014");
// The portfolio variation of the agreement's collection, in both layouts.
const QString VariacaoCarteira = QStringLiteral("019");

using T = TTipoOcorrencia;

QString CodigoDoBanco(const TRLBTitulo &titulo)
{
    return CampoNumerico(titulo.Cedente.ContaBancaria.Banco.Codigo(), 3);
}

void ConferirBanco240(const TRLBTitulo &titulo)
{
    if (CodigoDoBanco(titulo) != Codigo001)
        throw ERLBoleto(QStringLiteral("O título (Nosso Número: %1) não pertence ao banco %2 (%3)")
                            .arg(titulo.NossoNumero, Codigo001, Nome001));
}

[[noreturn]] void ErroOcorrencia(const TRLBTitulo &titulo)
{
    throw ERLBoleto(QStringLiteral("Ocorrência inválida em remessa - Nosso número: %1 / Seu número: %2")
                        .arg(titulo.NossoNumero, titulo.SeuNumero));
}

QString CodigoMovimento240(const TRLBTitulo &titulo)
{
    static const std::map<T, QString> codigos = {
        {T::toRemessaRegistrar, "01"},          {T::toRemessaBaixar, "02"},
        {T::toRemessaConcederAbatimento, "04"}, {T::toRemessaCancelarAbatimento, "05"},
        {T::toRemessaAlterarVencimento, "06"},  {T::toRemessaConcederDesconto, "07"},
        {T::toRemessaCancelarDesconto, "08"},   {T::toRemessaProtestar, "09"},
        {T::toRemessaCancelarInstrucaoProtesto, "10"}, {T::toRemessaDispensarJuros, "31"},
        {T::toRemessaAlterarNomeEnderecoSacado, "31"},
    };
    const auto codigo = codigos.find(titulo.TipoOcorrencia);
    if (codigo == codigos.end())
        ErroOcorrencia(titulo);
    return codigo->second;
}

QString CodigoOcorrencia400(const TRLBTitulo &titulo)
{
    static const std::map<T, QString> codigos = {
        {T::toRemessaRegistrar, "01"},          {T::toRemessaBaixar, "02"},
        {T::toRemessaDebitarEmConta, "03"},     {T::toRemessaConcederAbatimento, "04"},
        {T::toRemessaCancelarAbatimento, "05"}, {T::toRemessaAlterarVencimento, "06"},
        {T::toRemessaAlterarNumeroControle, "07"}, {T::toRemessaProtestar, "09"},
        {T::toRemessaCancelarInstrucaoProtesto, "10"}, {T::toRemessaDispensarJuros, "11"},
        {T::toRemessaAlterarNomeEnderecoSacado, "12"},
    };
    const auto codigo = codigos.find(titulo.TipoOcorrencia);
    if (codigo == codigos.end())
        ErroOcorrencia(titulo);
    return codigo->second;
}

using E = TEspecieDocumento;

QString CodigoEspecie240(TEspecieDocumento especie)
{
    static const std::map<E, QString> codigos = {
        {E::edCheque, "01"}, {E::edDuplicataMercantil, "02"},
        {E::edDuplicataMercantialIndicacao, "03"}, {E::edDuplicataServico, "04"},
        {E::edDuplicataServicoIndicacao, "05"}, {E::edDuplicataRural, "06"},
        {E::edLetraCambio, "07"}, {E::edNotaCreditoComercial, "08"},
        {E::edNotaCreditoExportacao, "09"}, {E::edNotaCreditoIndustrial, "10"},
        {E::edNotaCreditoRural, "11"}, {E::edNotaPromissoria, "12"},
        {E::edNotaPromissoriaRural, "13"}, {E::edTriplicataMercantil, "14"},
        {E::edTriplicataServico, "15"}, {E::edNotaSeguro, "16"}, {E::edRecibo, "17"},
        {E::edFatura, "18"}, {E::edNotaDebito, "19"}, {E::edMensalidadeEscolar, "21"},
        {E::edParcelaConsorcio, "22"},
    };
    const auto codigo = codigos.find(especie);
    return codigo == codigos.end() ? QStringLiteral("99") : codigo->second;
}

QString CodigoEspecie400(TEspecieDocumento especie)
{
    static const std::map<E, QString> codigos = {
        {E::edDuplicataMercantil, "01"}, {E::edNotaPromissoria, "02"}, {E::edNotaSeguro, "03"},
        {E::edRecibo, "05"}, {E::edLetraCambio, "08"}, {E::edWarrant, "09"}, {E::edCheque, "10"},
        {E::edDuplicataServico, "12"}, {E::edNotaDebito, "13"}, {E::edApoliceSeguro, "15"},
        {E::edDividaAtivaUniao, "25"}, {E::edDividaAtivaEstado, "26"},
        {E::edDividaAtivaMunicipio, "27"}, {E::edOutros, "99"},
    };
    const auto codigo = codigos.find(especie);
    return codigo == codigos.end() ? QStringLiteral("99") : codigo->second;
}

QString CodigoEmissao(TEmissaoBoleto emissao)
{
    switch (emissao) {
    case TEmissaoBoleto::ebBancoEmite: return QStringLiteral("11");
    case TEmissaoBoleto::ebClienteEmite: return QStringLiteral("22");
    case TEmissaoBoleto::ebBancoReemite: return QStringLiteral("41");
    case TEmissaoBoleto::ebBancoNaoReemite: break;
    }
    return QStringLiteral("52");
}

QString Aceite(TAceiteDocumento aceite)
{
    return aceite == TAceiteDocumento::adSim ? QStringLiteral("A") : QStringLiteral("N");
}

QString InscricaoCedente240(TTipoInscricao tipo)
{
    switch (tipo) {
    case TTipoInscricao::tiPessoaFisica: return QStringLiteral("1");
    case TTipoInscricao::tiPessoaJuridica: return QStringLiteral("2");
    case TTipoInscricao::tiOutro: break;
    }
    return QStringLiteral("3");
}

QString InscricaoSacado240(TTipoInscricao tipo)
{
    return tipo == TTipoInscricao::tiOutro ? QStringLiteral("9") : InscricaoCedente240(tipo);
}

QString EnderecoCompleto(const TrlEndereco &e)
{
    return e.Rua + QLatin1Char(' ') + e.Numero + QLatin1Char(' ') + e.Complemento;
}

// Days from the due date to a later date, and the code that says whether there are any; no
// later date gives the other code and no days (zeros).
std::pair<QString, QString> PrazoApos(const TRLBTitulo &titulo, const QDate &data,
                                      const QString &comPrazo, const QString &semPrazo)
{
    if (data.isValid() && titulo.DataVencimento.isValid() && data > titulo.DataVencimento)
        return {comPrazo, QString::number(titulo.DataVencimento.daysTo(data))};
    return {semPrazo, QString()};
}

// Bank, batch and record type of a CNAB 240 record.
void Controle240(TRLRegistroRemessa &registro, const QString &lote, const QString &tipo)
{
    registro.Numero("Banco", Codigo001).Numero("Lote", lote).Numero("Tipo de registro", tipo);
}

// The payee and its account as the file and batch headers of CNAB 240 carry them.
void ContaDoCedente240(TRLRegistroRemessa &registro, const TrlCedente &cedente, const QString &carteira)
{
    const TRLContaBancaria &conta = cedente.ContaBancaria;
    registro.Numero("Tipo de inscrição", InscricaoCedente240(cedente.TipoInscricao))
        .Numero("Número de inscrição", cedente.NumeroCPFCGC)
        .Numero("Convênio", cedente.CodigoCedente)
        .Numero("Cobrança cedente", CobrancaCedente)
        .Numero("Carteira", carteira)
        .Numero("Variação da carteira", VariacaoCarteira)
        .Numero("Agência", conta.CodigoAgencia)
        .Texto("Dígito da agência", conta.DigitoAgencia)
        .Numero("Conta", conta.NumeroConta)
        .Texto("Dígito da conta", conta.DigitoConta)
        .Texto("Nome da empresa", cedente.Nome);
}

TTipoOcorrencia OcorrenciaRetorno240(int codigo)
{
    static const std::map<int, T> tabela = {
        {2, T::toRetornoRegistroConfirmado},
        {3, T::toRetornoRegistroRecusado},
        {4, T::toRetornoAlteracaoTipoDeCobranca},
        {5, T::toRetornoAlteracaoTipoDeCobrancaBaixa},
        {6, T::toRetornoLiquidado},
        {7, T::toRetornoRecebimentoInstrucaoConcederDesconto},
        {9, T::toRetornoBaixado},
        {11, T::toRetornoTituloEmSer},
        {12, T::toRetornoRecebimentoInstrucaoConcederAbatimento},
        {13, T::toRetornoRecebimentoInstrucaoCancelarAbatimento},
        {14, T::toRetornoVencimentoAlterado},
        {15, T::toRetornoBaixadoFrancoPagamento},
        {17, T::toRetornoLiquidado},
        {19, T::toRetornoRecebimentoInstrucaoProtestar},
        {20, T::toRetornoRecebimentoInstrucaoSustarProtesto},
        {23, T::toRetornoEncaminhadoACartorio},
        {24, T::toRetornoRetiradoDeCartorio},
        {25, T::toRetornoProtestado},
        {26, T::toRetornoComandoRecusado},
        {27, T::toRetornoRecebimentoInstrucaoAlterarDados},
        {28, T::toRetornoDebitoTarifas},
        {29, T::toRetornoDebitoTarifas},
        {30, T::toRetornoRegistroRecusado},
        {36, T::toRetornoRecebimentoInstrucaoConcederDesconto},
        {37, T::toRetornoRecebimentoInstrucaoCancelarDesconto},
        {43, T::toRetornoProtestoOuSustacaoEstornado},
        {44, T::toRetornoBaixaOuLiquidacaoEstornada},
        {45, T::toRetornoDadosAlterados},
    };
    const auto tipo = tabela.find(codigo);
    return tipo == tabela.end() ? T::toRetornoOutrasOcorrencias : tipo->second;
}

TTipoOcorrencia OcorrenciaRetorno400(int codigo)
{
    static const std::map<int, T> tabela = {
        {2, T::toRetornoRegistroConfirmado},
        {3, T::toRetornoComandoRecusado},
        {5, T::toRetornoLiquidadoSemRegistro},
        {6, T::toRetornoLiquidado},
        {7, T::toRetornoLiquidado},
        {8, T::toRetornoLiquidado},
        {9, T::toRetornoBaixado},
        {10, T::toRetornoBaixaSolicitada},
        {11, T::toRetornoTituloEmSer},
        {12, T::toRetornoAbatimentoConcedido},
        {13, T::toRetornoAbatimentoCancelado},
        {14, T::toRetornoVencimentoAlterado},
        {15, T::toRetornoLiquidadoEmCartorio},
        {19, T::toRetornoConfirmaRecebimentoDeInstrucaoDeProtesto},
        {20, T::toRetornoDebitoEmConta},
        {21, T::toRetornoNomeSacadoAlterado},
        {22, T::toRetornoEnderecoSacadoAlterado},
        {23, T::toRetornoEncaminhadoACartorio},
        {24, T::toRetornoConfirmaRecebimentoDeInstrucaoDeSustacaoDeProtesto},
        {25, T::toRetornoRecebimentoInstrucaoDispensarJuros},
        {28, T::toRetornoManutencaoTituloVencido},
        {31, T::toRetornoRecebimentoInstrucaoConcederDesconto},
        {32, T::toRetornoRecebimentoInstrucaoCancelarDesconto},
        {33, T::toRetornoRetificarDesconto},
        {34, T::toRetornoAlterarDataParaDesconto},
        {35, T::toRetornoCobrarMulta},
        {36, T::toRetornoDispensarMulta},
        {37, T::toRetornoDispensarIndexador},
        {38, T::toRetornoDispensarPrazoLimiteParaDesconto},
        {39, T::toRetornoAlterarPrazoLimiteParaDesconto},
        {72, T::toRetornoAlteracaoTipoDeCobranca},
        {96, T::toRetornoDespesasProtesto},
        {97, T::toRetornoDespesasSustacaoProtesto},
        {98, T::toRetornoDebitoCustasAntecipadas},
    };
    const auto tipo = tabela.find(codigo);
    return tipo == tabela.end() ? T::toRetornoOutrasOcorrencias : tipo->second;
}

// The reader's checks common to the three layouts: a line, and the first of the right length.
void ConferirTamanho(TRLBRemessa &remessa, const QStringList &linhas, int tamanho)
{
    remessa.Titulos = TRLTituloList();
    if (linhas.isEmpty())
        ErroRetornoVazio();
    if (linhas.first().size() != tamanho) {
        remessa.LayoutArquivo = TLayoutArquivo::laOutro;
        throw ERLBoleto(QStringLiteral("Tamanho de registro diferente de %1 bytes. Tamanho = %2 bytes")
                            .arg(tamanho)
                            .arg(linhas.first().size()));
    }
}

[[noreturn]] void ErroOutroBanco()
{
    throw ERLBoleto(QStringLiteral("Este não é um retorno de cobrança do banco %1 - %2")
                        .arg(Codigo001, Nome001));
}

// The payee of every title: name and bank code of the file header.
void CedenteDoCabecalho(TRLBTitulo &titulo, const QString &nome)
{
    titulo.Cedente.Nome = nome;
    titulo.Cedente.ContaBancaria.Banco.SetCodigo(Codigo001);
}

QString TextoOcorrencia001(TLayoutArquivo layout, const TRLLinhaRetorno &linha, const QString &codigo,
                           const QString &campo)
{
    try {
        return TRLBanco001::TextoOcorrencia(NomeLayoutArquivo(layout), codigo);
    } catch (const ERLBoleto &) {
        linha.ErroConversao(campo, codigo);
    }
}

} // namespace

std::optional<bool> TRLBanco001::GerarRemessa(TRLBRemessa &remessa, QStringList &linhas) const
{
    switch (remessa.LayoutArquivo) {
    case TLayoutArquivo::laCNAB240:
        MontarRemessaCNAB240(remessa, linhas);
        return true;
    case TLayoutArquivo::laCNAB400:
        MontarRemessaCNAB400(remessa, linhas);
        return true;
    default:
        return false;
    }
}

void TRLBanco001::MontarRemessaCNAB240(TRLBRemessa &remessa, QStringList &linhas)
{
    using L = TLeiautesBanco001;
    linhas.clear();
    if (remessa.Titulos.Count() == 0)
        throw ERLBoleto(QStringLiteral("Não há títulos para gerar arquivo remessa. A coleção de "
                                       "títulos está vazia"));
    const TRLBTitulo &primeiro = remessa.Titulos.GetItem(0);
    ConferirBanco240(primeiro);
    const TrlCedente &cedente = primeiro.Cedente;
    const QDateTime &data = remessa.DataArquivo;

    TRLRegistroRemessa header(L::Cnab240HeaderArquivo());
    Controle240(header, "0000", "0");
    ContaDoCedente240(header, cedente, primeiro.Carteira);
    header.Texto("Nome do banco", Nome001)
        .Numero("Código remessa", "1")
        .Data("Data de geração", data.date())
        .Numero("Hora de geração", data.isValid() ? data.time().toString("hhmmss") : QString())
        .Numero("Número sequencial do arquivo", remessa.NumeroArquivo)
        .Numero("Versão do leiaute", "030")
        .Texto("Cobrança sem papel", "CSP");
    AdicionarRegistro(linhas, header.Linha(), 240);

    TRLRegistroRemessa lote(L::Cnab240HeaderLote());
    Controle240(lote, "0001", "1");
    lote.Texto("Operação", "R").Numero("Serviço", "01").Numero("Versão do leiaute do lote", "020");
    ContaDoCedente240(lote, cedente, primeiro.Carteira);
    lote.Numero("Número remessa", remessa.NumeroArquivo).Data("Data de gravação", data.date());
    AdicionarRegistro(linhas, lote.Linha(), 240);

    for (int i = 0; i < remessa.Titulos.Count(); ++i) {
        const TRLBTitulo &t = remessa.Titulos.GetItem(i);
        ConferirBanco240(t);
        const TRLContaBancaria &c = t.Cedente.ContaBancaria;
        const QString movimento = CodigoMovimento240(t);
        const auto [protesto, diasProtesto] = PrazoApos(t, t.DataProtesto, "1", "3");
        const auto [baixa, diasBaixa] = PrazoApos(t, t.DataBaixa, "1", "2");
        const QString emissao = CodigoEmissao(t.EmissaoBoleto);
        const bool juros = t.ValorMoraJuros > 0;
        const bool desconto = t.ValorDesconto > 0;

        TRLRegistroRemessa p(L::Cnab240SegmentoP());
        Controle240(p, "0001", "3");
        p.Numero("Número do registro", 2 * i + 1)
            .Texto("Segmento", "P")
            .Numero("Código de movimento", movimento)
            .Numero("Agência", c.CodigoAgencia)
            .Texto("Dígito da agência", c.DigitoAgencia)
            .Numero("Conta", c.NumeroConta)
            .Texto("Dígito da conta", c.DigitoConta);
        p.TextoInteiro("Nosso número", t.NossoNumero)
            // Simple collection: "7" in portfolio 17, "1" in the others (11, 12).
            .Numero("Código da carteira", t.Carteira.trimmed() == QLatin1String("17") ? "7" : "1")
            .Numero("Forma de cadastramento", "1")
            .Texto("Tipo de documento", "1")
            .Numero("Emissão do boleto", emissao.left(1))
            .Texto("Distribuição do boleto", emissao.mid(1))
            .Texto("Número do documento", t.SeuNumero)
            .Data("Data de vencimento", t.DataVencimento)
            .Centavos("Valor do título", t.ValorDocumento)
            .Numero("Espécie do título", CodigoEspecie240(t.EspecieDocumento))
            .Texto("Aceite", Aceite(t.AceiteDocumento))
            .Data("Data de emissão", t.DataDocumento)
            .Numero("Código dos juros", juros ? "1" : "0")
            .Data("Data dos juros", juros ? t.DataMoraJuros : QDate())
            .Centavos("Juros por dia", juros ? t.ValorMoraJuros : 0)
            .Numero("Código do desconto", desconto ? "1" : "0")
            .Data("Data do desconto", desconto ? t.DataDesconto : QDate())
            .Centavos("Valor do desconto", desconto ? t.ValorDesconto : 0)
            .Centavos("Valor do IOF", t.ValorIOF)
            .Centavos("Valor do abatimento", t.ValorAbatimento)
            .Texto("Uso da empresa", t.SeuNumero)
            .Numero("Código de protesto", protesto)
            .Numero("Prazo de protesto", diasProtesto)
            .Numero("Código de baixa", baixa)
            .TextoInteiro("Prazo de baixa", diasBaixa.rightJustified(3, QLatin1Char('0')))
            .Numero("Moeda", "09");
        AdicionarRegistro(linhas, p.Linha(), 240);

        const TrlPessoa &s = t.Sacado;
        const QString cep = CepOitoDigitos(s.Endereco.CEP);
        TRLRegistroRemessa q(L::Cnab240SegmentoQ());
        Controle240(q, "0001", "3");
        q.Numero("Número do registro", 2 * i + 2)
            .Texto("Segmento", "Q")
            .Numero("Código de movimento", movimento)
            .Numero("Tipo de inscrição do sacado", InscricaoSacado240(s.TipoInscricao))
            .Numero("Número de inscrição do sacado", s.NumeroCPFCGC)
            .Texto("Nome do sacado", s.Nome)
            .Texto("Endereço do sacado", EnderecoCompleto(s.Endereco))
            .Texto("Bairro do sacado", s.Endereco.Bairro)
            .Numero("CEP do sacado", cep.left(5))
            .Numero("Sufixo do CEP do sacado", cep.mid(5))
            .Texto("Cidade do sacado", s.Endereco.Cidade)
            .Texto("UF do sacado", s.Endereco.Estado)
            .Texto("Nome do avalista", t.SacadorAvalista.Nome);
        AdicionarRegistro(linhas, q.Linha(), 240);
    }

    TRLRegistroRemessa trailerLote(L::Cnab240TrailerLote());
    Controle240(trailerLote, "0001", "5");
    trailerLote.Numero("Quantidade de registros", linhas.size());
    AdicionarRegistro(linhas, trailerLote.Linha(), 240);

    TRLRegistroRemessa trailer(L::Cnab240TrailerArquivo());
    Controle240(trailer, "9999", "9");
    trailer.Numero("Quantidade de lotes", 1).Numero("Quantidade de registros", linhas.size() + 1);
    AdicionarRegistro(linhas, trailer.Linha(), 240);
}

void TRLBanco001::MontarRemessaCNAB400(TRLBRemessa &remessa, QStringList &linhas)
{
    using L = TLeiautesBanco001;
    linhas.clear();
    if (remessa.Titulos.Count() == 0)
        throw ERLBoleto(QStringLiteral("Não há títulos para gerar arquivo remessa. A coleção de "
                                       "títulos está vazia"));
    const auto conferir = [](const TRLBTitulo &titulo) {
        if (CodigoDoBanco(titulo) != Codigo001)
            throw ERLBoleto(QStringLiteral("Titulo não pertence ao banco %1 - %2").arg(Codigo001, Nome001));
    };
    const TRLBTitulo &primeiro = remessa.Titulos.GetItem(0);
    conferir(primeiro);
    const TrlCedente &cedente = primeiro.Cedente;
    const TRLContaBancaria &conta = cedente.ContaBancaria;

    TRLRegistroRemessa header(L::Cnab400Header());
    header.Numero("Identificação do registro", "0")
        .Numero("Tipo de operação", "1")
        .Texto("Literal de remessa", "REMESSA")
        .Numero("Código do serviço", "01")
        .Texto("Literal de serviço", "COBRANCA")
        .Numero("Agência", conta.CodigoAgencia)
        .Texto("Dígito da agência", conta.DigitoAgencia)
        .Numero("Conta", conta.NumeroConta)
        .Texto("Dígito da conta", conta.DigitoConta)
        .Texto("Nome da empresa", cedente.Nome)
        .Numero("Código do banco", Codigo001)
        .Texto("Nome do banco", "BANCODOBRASIL")
        .Data("Data de gravação", remessa.DataArquivo.date())
        .Numero("Sequencial da remessa", remessa.NumeroArquivo)
        .Numero("Convênio líder", cedente.CodigoCedente)
        .Numero("Sequencial do registro", 1);
    AdicionarRegistro(linhas, header.Linha(), 400);

    for (int i = 0; i < remessa.Titulos.Count(); ++i) {
        const TRLBTitulo &t = remessa.Titulos.GetItem(i);
        conferir(t);
        const TrlCedente &ced = t.Cedente;
        const TRLContaBancaria &c = ced.ContaBancaria;
        const TrlPessoa &s = t.Sacado;
        TRLRegistroRemessa d(L::Cnab400Detalhe());
        d.Numero("Identificação do registro", "7")
            .Numero("Tipo de inscrição do cedente", CodigoInscricao400(ced.TipoInscricao))
            .Numero("Número de inscrição do cedente", ced.NumeroCPFCGC)
            .Numero("Agência", c.CodigoAgencia)
            .Texto("Dígito da agência", c.DigitoAgencia)
            .Numero("Conta", c.NumeroConta)
            .Texto("Dígito da conta", c.DigitoConta)
            .Numero("Convênio", ced.CodigoCedente)
            .Texto("Controle do participante", t.SeuNumero)
            .Numero("Nosso número", t.NossoNumero)
            .Numero("Variação da carteira", VariacaoCarteira)
            .Numero("Carteira", t.Carteira)
            .Numero("Comando", CodigoOcorrencia400(t))
            .Texto("Seu número", t.NumeroDocumento)
            .Data("Data de vencimento", t.DataVencimento)
            .Centavos("Valor do título", t.ValorDocumento)
            .Numero("Número do banco", Codigo001)
            .Numero("Espécie do título", CodigoEspecie400(t.EspecieDocumento))
            .Texto("Aceite", Aceite(t.AceiteDocumento))
            .Data("Data de emissão", t.DataDocumento)
            .Centavos("Juros por dia", t.ValorMoraJuros)
            .Data("Data limite do desconto", t.DataDesconto)
            .Centavos("Valor do desconto", t.ValorDesconto)
            .Centavos("Valor do IOF", t.ValorIOF)
            .Centavos("Valor do abatimento", t.ValorAbatimento)
            .Numero("Tipo de inscrição do sacado", CodigoInscricao400(s.TipoInscricao))
            .Numero("Número de inscrição do sacado", s.NumeroCPFCGC)
            .Texto("Nome do sacado", s.Nome)
            .Texto("Endereço do sacado", EnderecoCompleto(s.Endereco))
            .Texto("Bairro do sacado", s.Endereco.Bairro)
            .Numero("CEP do sacado", CepOitoDigitos(s.Endereco.CEP))
            .Texto("Cidade do sacado", s.Endereco.Cidade)
            .Texto("UF do sacado", s.Endereco.Estado)
            .Numero("Sequencial do registro", i + 2);
        AdicionarRegistro(linhas, d.Linha(), 400);
    }

    TRLRegistroRemessa trailer(L::Cnab400Trailer());
    trailer.Numero("Identificação do registro", "9")
        .Numero("Sequencial do registro", remessa.Titulos.Count() + 2);
    AdicionarRegistro(linhas, trailer.Linha(), 400);
}

std::optional<bool> TRLBanco001::LerRetorno(TRLBRemessa &remessa, const QStringList &linhas) const
{
    remessa.Titulos = TRLTituloList();
    if (linhas.isEmpty())
        ErroRetornoVazio();
    const int tamanho = static_cast<int>(linhas.first().size());
    switch (tamanho) {
    case 150: LerArquivoCNAB150(remessa, linhas); break;
    case 240: LerArquivoCNAB240(remessa, linhas); break;
    case 400: LerArquivoCNAB400(remessa, linhas); break;
    default:
        remessa.LayoutArquivo = TLayoutArquivo::laOutro;
        throw ERLBoleto(QStringLiteral("Tamanho de registro inválido: %1").arg(tamanho));
    }
    return true;
}

void TRLBanco001::LerArquivoCNAB240(TRLBRemessa &remessa, const QStringList &linhas)
{
    ConferirTamanho(remessa, linhas, 240);
    remessa.LayoutArquivo = TLayoutArquivo::laCNAB240;

    const TRLLinhaRetorno cabecalho(linhas.first(), 1);
    if (cabecalho.Caractere(143, "Tipo de arquivo") != QLatin1Char('2'))
        throw ERLBoleto(remessa.NomeArquivo +
                        QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240"));
    if (cabecalho.Texto(1, 3, "Banco") != Codigo001)
        ErroOutroBanco();
    if (cabecalho.Caractere(8, "Tipo de registro") != QLatin1Char('0'))
        throw ERLBoleto(QStringLiteral("Este não é um registro HEADER válido para arquivo de "
                                       "retorno de cobrança com layout CNAB240"));

    TrlCedente cedente;
    const QString tipo = cabecalho.Texto(18, 18, "Tipo de inscrição");
    cedente.TipoInscricao = tipo == QLatin1String("1")   ? TTipoInscricao::tiPessoaFisica
                            : tipo == QLatin1String("2") ? TTipoInscricao::tiPessoaJuridica
                                                         : TTipoInscricao::tiOutro;
    cedente.NumeroCPFCGC = cabecalho.Texto(19, 32, "Número de inscrição");
    cedente.CodigoCedente = cabecalho.Texto(33, 48, "Convênio");
    cedente.ContaBancaria.CodigoAgencia = cabecalho.Texto(53, 57, "Agência");
    cedente.ContaBancaria.DigitoAgencia = cabecalho.Texto(58, 58, "Dígito da agência");
    cedente.ContaBancaria.NumeroConta = cabecalho.Texto(59, 70, "Conta");
    cedente.ContaBancaria.DigitoConta = cabecalho.Texto(71, 71, "Dígito da conta");
    cedente.Nome = cabecalho.Texto(73, 102, "Nome da empresa").trimmed();
    cedente.ContaBancaria.Banco.SetCodigo(Codigo001);
    remessa.NumeroArquivo = static_cast<int32_t>(cabecalho.Inteiro(158, 163, "Número do arquivo"));

    if (linhas.size() < 2)
        throw ERLBoleto(QStringLiteral("Este não é um lote de retorno de cobrança"));
    const TRLLinhaRetorno lote(linhas[1], 2);
    if (lote.Texto(9, 11, "Tipo de operação") != QLatin1String("T01"))
        throw ERLBoleto(QStringLiteral("Este não é um lote de retorno de cobrança"));
    remessa.DataArquivo = QDateTime(lote.Data(192, 194, 196, 4, "Data de gravação"), QTime(0, 0));

    const int ultimoDetalhe = static_cast<int>(linhas.size()) - 3;
    for (int i = 2; i <= ultimoDetalhe; ++i) {
        const TRLLinhaRetorno t(linhas[i], i + 1);
        if (t.Caractere(14, "Segmento") != QLatin1Char('T'))
            continue;
        TRLBTitulo titulo;
        static_cast<TrlCedente &>(titulo.Cedente) = cedente;
        titulo.Carteira = t.Texto(58, 58, "Carteira");
        titulo.OcorrenciaOriginal = t.Texto(16, 17, "Código de movimento");
        titulo.DescricaoOcorrenciaOriginal =
            TextoOcorrencia001(TLayoutArquivo::laCNAB240, t, titulo.OcorrenciaOriginal,
                               "Código de movimento");
        titulo.TipoOcorrencia =
            OcorrenciaRetorno240(static_cast<int>(t.Inteiro(16, 17, "Código de movimento")));
        titulo.NossoNumero = t.Caractere(54, "Nosso número") != QLatin1Char(' ')
                                 ? t.Texto(38, 54, "Nosso número")
                                 : t.Texto(38, 48, "Nosso número");
        titulo.SeuNumero = t.Texto(106, 130, "Seu número");
        titulo.DataVencimento = t.Data(74, 76, 78, 4, "Data de vencimento");
        titulo.ValorDocumento = t.Centavos(82, 96, "Valor do título");
        titulo.ValorDespesaCobranca = t.Centavos(199, 213, "Valor da tarifa");
        titulo.MotivoRejeicaoComando = t.Texto(214, 223, "Motivo da ocorrência");
        // The payer sits after the currency code, as in the interbank layout of segment T.
        const QString tipoSacado = t.Texto(133, 133, "Tipo de inscrição do sacado");
        titulo.Sacado.TipoInscricao = tipoSacado == QLatin1String("1") ? TTipoInscricao::tiPessoaFisica
                                      : tipoSacado == QLatin1String("2")
                                          ? TTipoInscricao::tiPessoaJuridica
                                          : TTipoInscricao::tiOutro;
        const QString numeroSacado = t.Texto(134, 148, "Número de inscrição do sacado");
        titulo.Sacado.NumeroCPFCGC =
            titulo.Sacado.TipoInscricao == TTipoInscricao::tiPessoaFisica ? numeroSacado.right(11)
            : titulo.Sacado.TipoInscricao == TTipoInscricao::tiPessoaJuridica
                ? numeroSacado.right(14)
                : numeroSacado.trimmed();
        titulo.Sacado.Nome = t.Texto(149, 188, "Nome do sacado").trimmed();

        if (i + 1 <= ultimoDetalhe) {
            const TRLLinhaRetorno u(linhas[i + 1], i + 2);
            if (u.Caractere(14, "Segmento") == QLatin1Char('U')) {
                titulo.ValorMoraJuros = u.Centavos(18, 32, "Juros / multa / encargos");
                titulo.ValorDesconto = u.Centavos(33, 47, "Valor do desconto");
                titulo.ValorAbatimento = u.Centavos(48, 62, "Valor do abatimento");
                titulo.ValorIOF = u.Centavos(63, 77, "Valor do IOF");
                titulo.ValorPago = u.Centavos(78, 92, "Valor pago");
                titulo.ValorOutrasDespesas = u.Centavos(108, 122, "Outras despesas");
                titulo.ValorOutrosCreditos = u.Centavos(123, 137, "Outros créditos");
                titulo.DataOcorrencia = u.Data(138, 140, 142, 4, "Data da ocorrência");
                if (u.Texto(146, 153, "Data do crédito") != QLatin1String("00000000"))
                    titulo.DataCredito = u.Data(146, 148, 150, 4, "Data do crédito");
                ++i;
            }
        }
        remessa.Titulos.Add(titulo);
    }
}

void TRLBanco001::LerArquivoCNAB400(TRLBRemessa &remessa, const QStringList &linhas)
{
    ConferirTamanho(remessa, linhas, 400);
    remessa.LayoutArquivo = TLayoutArquivo::laCNAB400;

    const TRLLinhaRetorno cabecalho(linhas.first(), 1);
    if (cabecalho.Texto(1, 19, "Identificação do arquivo") != QLatin1String("02RETORNO01COBRANCA"))
        throw ERLBoleto(remessa.NomeArquivo +
                        QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB400"));
    if (cabecalho.Texto(77, 79, "Banco") != Codigo001)
        ErroOutroBanco();
    const QString nomeCedente = cabecalho.Texto(47, 76, "Nome da empresa").trimmed();
    remessa.DataArquivo = QDateTime(cabecalho.Data(95, 97, 99, 2, "Data de gravação"), QTime(0, 0));
    remessa.NumeroArquivo = static_cast<int32_t>(cabecalho.Inteiro(101, 107, "Número do arquivo"));

    for (int i = 1; i + 1 < linhas.size(); ++i) {
        const QChar tipo = TRLLinhaRetorno(linhas[i], i + 1).Caractere(1, "Tipo de registro");
        if (tipo != QLatin1Char('1') && tipo != QLatin1Char('7'))
            continue;
        // Type 7: agreements of seven digits; type 1: of six.
        const bool tipo7 = tipo == QLatin1Char('7');
        const TRLRegistroRetorno l(tipo7 ? TLeiautesBanco001::Cnab400RetornoDetalhe7()
                                         : TLeiautesBanco001::Cnab400RetornoDetalhe1(),
                                   linhas[i], i + 1);
        TRLBTitulo titulo;
        CedenteDoCabecalho(titulo, nomeCedente);
        TRLContaBancaria &conta = titulo.Cedente.ContaBancaria;
        titulo.Cedente.TipoInscricao = TipoInscricaoDoCodigo(l.Texto("Tipo de inscrição"));
        titulo.Cedente.NumeroCPFCGC = l.Texto("Número de inscrição");
        conta.CodigoAgencia = l.Texto("Agência");
        conta.DigitoAgencia = l.Texto("Dígito da agência");
        conta.NumeroConta = l.Texto("Conta");
        conta.DigitoConta = l.Texto("Dígito da conta");
        titulo.SeuNumero = l.Texto("Controle do participante");
        titulo.NossoNumero = l.Texto("Nosso número");
        titulo.Carteira = l.Texto("Carteira");
        titulo.OcorrenciaOriginal = l.Texto("Comando");
        titulo.DescricaoOcorrenciaOriginal = TextoOcorrencia001(
            TLayoutArquivo::laCNAB400, l.Linha(), titulo.OcorrenciaOriginal, "Comando");
        titulo.TipoOcorrencia = OcorrenciaRetorno400(static_cast<int>(l.Inteiro("Comando")));
        titulo.DataOcorrencia = l.Data("Data da ocorrência");
        titulo.NumeroDocumento = l.Texto("Número do título");
        titulo.ValorDocumento = l.Centavos("Valor do título");
        titulo.ValorDespesaCobranca = l.Centavos("Valor da tarifa");
        titulo.ValorOutrasDespesas = l.Centavos("Outras despesas");
        titulo.ValorIOF = l.Centavos("IOF do desconto");
        titulo.ValorAbatimento = l.Centavos("Valor do abatimento");
        titulo.ValorDesconto = l.Centavos("Desconto concedido");
        titulo.ValorPago = l.Centavos("Valor recebido");
        titulo.ValorMoraJuros = l.Centavos("Juros de mora");
        if (titulo.Carteira == QLatin1String("31") || titulo.Carteira == QLatin1String("51"))
            titulo.ValorMoraJuros = 0;
        titulo.ValorOutrosCreditos = 0;
        titulo.MotivoRejeicaoComando = l.Texto("Natureza do recebimento");
        try {
            titulo.DescricaoMotivoRejeicaoComando =
                TextoMotivoRejeicao(titulo.MotivoRejeicaoComando);
        } catch (const ERLBoleto &) {
            l.Linha().ErroConversao("Natureza do recebimento", titulo.MotivoRejeicaoComando);
        }
        // Confirmations, refusals and write-offs carry zeros: no credit.
        titulo.DataCredito = l.DataTextoOuNenhuma("Data do crédito");
        titulo.Sacado.Nome = tipo7 ? QString() : l.Texto("Nome do sacado");
        remessa.Titulos.Add(titulo);
    }
}

void TRLBanco001::LerArquivoCNAB150(TRLBRemessa &remessa, const QStringList &linhas)
{
    ConferirTamanho(remessa, linhas, 150);
    remessa.LayoutArquivo = TLayoutArquivo::laCNAB150;

    const TRLLinhaRetorno a(linhas.first(), 1);
    if (a.Texto(1, 2, "Registro A") != QLatin1String("A2"))
        throw ERLBoleto(remessa.NomeArquivo + QStringLiteral(" não é um arquivo de retorno de "
                                                             "débito automático com layout CNAB150"));
    if (a.Texto(43, 45, "Banco") != Codigo001)
        ErroOutroBanco();
    const QString nomeCedente = a.Texto(23, 42, "Nome da empresa").trimmed();
    remessa.DataArquivo = QDateTime(a.Data(72, 70, 66, 4, "Data de geração"), QTime(0, 0));
    remessa.NumeroArquivo = static_cast<int32_t>(a.Inteiro(74, 79, "Número do arquivo"));

    for (int i = 1; i + 1 < linhas.size(); ++i) {
        const TRLLinhaRetorno f(linhas[i], i + 1);
        if (f.Caractere(1, "Tipo de registro") != QLatin1Char('F'))
            continue;
        TRLBTitulo titulo;
        CedenteDoCabecalho(titulo, nomeCedente);
        titulo.SeuNumero = f.Texto(2, 26, "Identificação do cliente");
        titulo.NumeroDocumento = f.Texto(5, 16, "Identificação do cliente");
        titulo.NossoNumero = CampoNumerico(titulo.NumeroDocumento, 17);
        titulo.DataOcorrencia = f.Data(51, 49, 45, 4, "Data do débito");
        titulo.DataCredito = titulo.DataOcorrencia;
        titulo.Carteira = QStringLiteral("0");
        titulo.ValorDocumento = f.Centavos(53, 67, "Valor do débito");
        titulo.ValorPago = titulo.ValorDocumento;
        titulo.OcorrenciaOriginal = f.Texto(68, 69, "Código de retorno");
        titulo.DescricaoOcorrenciaOriginal = TextoOcorrencia001(
            TLayoutArquivo::laCNAB150, f, titulo.OcorrenciaOriginal, "Código de retorno");
        titulo.TipoOcorrencia = f.Inteiro(68, 69, "Código de retorno") == 0
                                    ? T::toRetornoLiquidado
                                    : T::toRetornoOutrasOcorrencias;
        titulo.MotivoRejeicaoComando = Brancos(2);
        remessa.Titulos.Add(titulo);
    }
}
