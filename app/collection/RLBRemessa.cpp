#include "RLBRemessa.h"

#include "UFuncoes.h"

#include "Tarvik.Utils.Format.h"
#include "UValorMonetario.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace {

const QString RegistroVazio = QStringLiteral("Não há títulos para gerar arquivo remessa. A coleção de "
                                             "títulos está vazia");

QString Moeda(TRLMoeda valor)
{
    return Tarvik::FormatFloat(QStringLiteral("#,##0.00"), static_cast<double>(valor) / 10000.0);
}

double ValorDouble(TRLMoeda valor) { return static_cast<double>(valor) / 10000.0; }

QString TextoData(const QDate &data)
{
    return Tarvik::FormatDateTime(QStringLiteral("dd/mm/yyyy"), data);
}

// Date and time as the platform writes them: the time only when there is one.
QString TextoDataHora(const QDateTime &dataHora)
{
    if (!dataHora.isValid())
        return QString();
    if (dataHora.time() == QTime(0, 0))
        return TextoData(dataHora.date());
    return Tarvik::FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), dataHora);
}

std::unique_ptr<TRLRegrasBanco> ClasseDoBanco(const QString &codigo)
{
    auto regras = CriarClasseBanco(QStringLiteral("TRLBanco") + codigo);
    if (!regras)
        throw ERLBoleto(QStringLiteral("Processamento de arquivos remessa / retorno para o banco "
                                       "%1 não está disponível")
                            .arg(codigo));
    return regras;
}

const TRLArquivosBanco *ArquivosDoBanco(const TRLRegrasBanco &regras)
{
    return dynamic_cast<const TRLArquivosBanco *>(&regras);
}

// The credit of a paid title: value less fee, rebate and discount, plus interest and other
// credits, less other expenses.
TRLMoeda ValorCredito(const TRLBTitulo &titulo)
{
    return titulo.ValorDocumento - titulo.ValorDespesaCobranca - titulo.ValorAbatimento -
           titulo.ValorDesconto + titulo.ValorMoraJuros + titulo.ValorOutrosCreditos -
           titulo.ValorOutrasDespesas;
}

const QString MascaraCPF = QStringLiteral("!000\\.000\\.000\\-00;0; ");
const QString MascaraCNPJ = QStringLiteral("!##\\.###\\.###\\/####\\-##;0; ");
// Eight digits: a CEP has three after the dash.
const QString MascaraCEP = QStringLiteral("#####\\-###;0; ");

QString NumeroInscricao(const TrlPessoa &pessoa)
{
    switch (pessoa.TipoInscricao) {
    case TTipoInscricao::tiPessoaFisica:
        return AplicarMascara(MascaraCPF, pessoa.NumeroCPFCGC);
    case TTipoInscricao::tiPessoaJuridica:
        return AplicarMascara(MascaraCNPJ, pessoa.NumeroCPFCGC);
    case TTipoInscricao::tiOutro:
        break;
    }
    return pessoa.NumeroCPFCGC;
}

bool TemEndereco(const TrlEndereco &e)
{
    return !(e.Rua.trimmed().isEmpty() && e.Numero.trimmed().isEmpty() &&
             e.Complemento.trimmed().isEmpty() && e.Bairro.trimmed().isEmpty() &&
             e.Cidade.trimmed().isEmpty() && e.Estado.trimmed().isEmpty() &&
             e.CEP.trimmed().isEmpty());
}

QString ContaComDigito(const TRLContaBancaria &conta)
{
    return conta.NumeroConta.trimmed() + QLatin1Char('-') + conta.DigitoConta.trimmed();
}

void RelatorioPessoa(QStringList &linhas, const TrlPessoa &pessoa, const TrlCedente *cedente)
{
    switch (pessoa.TipoInscricao) {
    case TTipoInscricao::tiPessoaFisica:
        linhas << QStringLiteral(" Nome / CPF      : ") + pessoa.Nome + QStringLiteral(" / ") +
                      NumeroInscricao(pessoa);
        break;
    case TTipoInscricao::tiPessoaJuridica:
        linhas << QStringLiteral(" Nome / CNPJ     : ") + pessoa.Nome + QStringLiteral(" / ") +
                      NumeroInscricao(pessoa);
        break;
    case TTipoInscricao::tiOutro:
        linhas << QStringLiteral(" Nome / Inscrição: ") + pessoa.Nome + QStringLiteral(" / ") +
                      pessoa.NumeroCPFCGC;
        break;
    }
    const TrlEndereco &e = pessoa.Endereco;
    if (TemEndereco(e))
        linhas << QStringLiteral(" Endereço        : ") + e.Rua + QLatin1Char(' ') + e.Numero +
                      QLatin1Char(' ') + e.Complemento + QStringLiteral(" - ") + e.Bairro +
                      QStringLiteral(" - ") + e.Cidade + QStringLiteral(" - ") + e.Estado +
                      QStringLiteral(" - ") + AplicarMascara(MascaraCEP, e.CEP);
    const TRLContaBancaria &conta = pessoa.ContaBancaria;
    const QString codigo = conta.Banco.Codigo();
    if (!codigo.isEmpty()) {
        QString banco;
        if (codigo == QLatin1String("800")) {
            banco = QStringLiteral("001-9 - BANCO DO BRASIL");
        } else {
            TRLBanco consulta;
            consulta.SetCodigo(codigo);
            banco = codigo + QLatin1Char('-') + consulta.Digito() + QStringLiteral(" - ") +
                    consulta.Nome();
        }
        linhas << QStringLiteral(" Banco/Ag./Conta : ") + banco + QStringLiteral(" / ") +
                      conta.CodigoAgencia.trimmed() + QStringLiteral(" / ") +
                      ContaComDigito(conta);
    }
    if (cedente && !(cedente->CodigoCedente.trimmed().isEmpty() &&
                     cedente->DigitoCodigoCedente.trimmed().isEmpty()))
        linhas << QStringLiteral(" Código cedente  : ") + cedente->CodigoCedente.trimmed() +
                      QLatin1Char('-') + cedente->DigitoCodigoCedente.trimmed();
}

// Sets fields of the current row of the caller's model by their names.
class TLinhaDataset {
public:
    TLinhaDataset(QAbstractItemModel &modelo, int linha) : FModelo(modelo), FLinha(linha) {}

    void Campo(const QString &nome, const QVariant &valor)
    {
        for (int coluna = 0; coluna < FModelo.columnCount(); ++coluna)
            if (FModelo.headerData(coluna, Qt::Horizontal, Qt::DisplayRole).toString() == nome) {
                FModelo.setData(FModelo.index(FLinha, coluna), valor);
                return;
            }
        throw ERLBoleto(
            QStringLiteral("O conjunto de dados não tem o campo %1, exigido pelos títulos").arg(nome));
    }

private:
    QAbstractItemModel &FModelo;
    int FLinha;
};

void DatasetPessoa(TLinhaDataset &linha, const QString &prefixo, const TrlPessoa &pessoa)
{
    linha.Campo(prefixo + QStringLiteral("Nome"), pessoa.Nome);
    linha.Campo(prefixo + QStringLiteral("NumeroCPFCGC"), NumeroInscricao(pessoa));
    const TrlEndereco &e = pessoa.Endereco;
    if (TemEndereco(e)) {
        linha.Campo(prefixo + QStringLiteral("EndRua"), e.Rua + QStringLiteral(", ") + e.Numero);
        linha.Campo(prefixo + QStringLiteral("EndComplemento"), e.Complemento);
        linha.Campo(prefixo + QStringLiteral("EndBairro"), e.Bairro);
        linha.Campo(prefixo + QStringLiteral("EndCidade"), e.Cidade);
        linha.Campo(prefixo + QStringLiteral("EndEstado"), e.Estado);
        linha.Campo(prefixo + QStringLiteral("EndCEP"), AplicarMascara(MascaraCEP, e.CEP));
    }
    const TRLContaBancaria &conta = pessoa.ContaBancaria;
    const QString codigo = conta.Banco.Codigo();
    if (!codigo.isEmpty()) {
        QString banco;
        if (codigo == QLatin1String("040")) {
            banco = QStringLiteral("341-7 - BANCO ITAÚ");
        } else if (codigo == QLatin1String("800")) {
            banco = QStringLiteral("001-9 - BANCO DO BRASIL");
        } else {
            TRLBanco consulta;
            consulta.SetCodigo(codigo);
            banco = codigo + QLatin1Char('-') + consulta.Digito() + QStringLiteral(" - ") +
                    consulta.Nome();
        }
        linha.Campo(prefixo + QStringLiteral("Banco"), banco);
        linha.Campo(prefixo + QStringLiteral("Agencia"), conta.CodigoAgencia.trimmed());
        linha.Campo(prefixo + QStringLiteral("Conta"), ContaComDigito(conta));
    }
}

} // namespace

QString NomeLayoutArquivo(TLayoutArquivo layout)
{
    switch (layout) {
    case TLayoutArquivo::laCNAB150: return QStringLiteral("laCNAB150");
    case TLayoutArquivo::laCNAB240: return QStringLiteral("laCNAB240");
    case TLayoutArquivo::laCNAB250: return QStringLiteral("laCNAB250");
    case TLayoutArquivo::laCNAB400: return QStringLiteral("laCNAB400");
    case TLayoutArquivo::laOutro: break;
    }
    return QStringLiteral("laOutro");
}

QString TextoTipoOcorrencia(TTipoOcorrencia ocorrencia)
{
    using T = TTipoOcorrencia;
    static const std::map<T, QString> textos = {
        {T::toRemessaRegistrar, QStringLiteral("Registrar o título no banco")},
        {T::toRemessaBaixar, QStringLiteral("Baixar o título no banco")},
        {T::toRemessaDebitarEmConta, QStringLiteral("Debitar em conta")},
        {T::toRemessaConcederAbatimento, QStringLiteral("Conceder abatimento")},
        {T::toRemessaCancelarAbatimento, QStringLiteral("Cancelar abatimento")},
        {T::toRemessaConcederDesconto, QStringLiteral("Conceder desconto")},
        {T::toRemessaCancelarDesconto, QStringLiteral("Cancelar desconto")},
        {T::toRemessaAlterarVencimento, QStringLiteral("Alterar vencimento")},
        {T::toRemessaProtestar, QStringLiteral("Protestar o título")},
        {T::toRemessaCancelarInstrucaoProtesto, QStringLiteral("Cancelar instrução de protesto")},
        {T::toRemessaDispensarJuros, QStringLiteral("Dispensar juros")},
        {T::toRemessaAlterarNomeEnderecoSacado, QStringLiteral("Alterar nome e endereço do sacado")},
        {T::toRemessaOutrasOcorrencias, QStringLiteral("Outras ocorrências de remessa")},
        {T::toRetornoRegistroConfirmado, QStringLiteral("Registro do título foi confirmado")},
        {T::toRetornoRegistroRecusado, QStringLiteral("Registro do título foi recusado")},
        {T::toRetornoComandoRecusado, QStringLiteral("Comando recusado")},
        {T::toRetornoLiquidado, QStringLiteral("O título foi liquidado")},
        {T::toRetornoBaixado, QStringLiteral("O título foi baixado")},
        {T::toRetornoRecebimentoInstrucaoBaixar, QStringLiteral("Recebimento de instrução para baixar título")},
        {T::toRetornoBaixaOuLiquidacaoEstornada, QStringLiteral("Baixa / liquidação estornada")},
        {T::toRetornoTituloEmSer, QStringLiteral("Título em ser")},
        {T::toRetornoRecebimentoInstrucaoConcederAbatimento, QStringLiteral("Recebimento de instrução para conceder abatimento")},
        {T::toRetornoAbatimentoConcedido, QStringLiteral("Abatimento concedido")},
        {T::toRetornoRecebimentoInstrucaoCancelarAbatimento, QStringLiteral("Recebimento de instrução para cancelar abatimento")},
        {T::toRetornoAbatimentoCancelado, QStringLiteral("Abatimento cancelado")},
        {T::toRetornoRecebimentoInstrucaoConcederDesconto, QStringLiteral("Recebimento de instrução para conceder desconto")},
        {T::toRetornoDescontoConcedido, QStringLiteral("Desconto concedido")},
        {T::toRetornoRecebimentoInstrucaoCancelarDesconto, QStringLiteral("Recebimento de instrução para cancelar desconto")},
        {T::toRetornoDescontoCancelado, QStringLiteral("Desconto cancelado")},
        {T::toRetornoRecebimentoInstrucaoAlterarDados, QStringLiteral("Recebimento de instrução para alterar dados")},
        {T::toRetornoDadosAlterados, QStringLiteral("Dados alterados")},
        {T::toRetornoRecebimentoInstrucaoAlterarVencimento, QStringLiteral("Recebimento de instrução para alterar vencimento")},
        {T::toRetornoVencimentoAlterado, QStringLiteral("Vencimento alterado")},
        {T::toRetornoRecebimentoInstrucaoProtestar, QStringLiteral("Recebimento de instrução para protestar título")},
        {T::toRetornoProtestado, QStringLiteral("Título protestado")},
        {T::toRetornoRecebimentoInstrucaoSustarProtesto, QStringLiteral("Recebimento de instrução para sustar protesto")},
        {T::toRetornoProtestoSustado, QStringLiteral("Protesto sustado")},
        {T::toRetornoDebitoEmConta, QStringLiteral("Debitado em conta")},
        {T::toRetornoRecebimentoInstrucaoAlterarNomeSacado, QStringLiteral("Recebimento de instrução para alterar nome do sacado")},
        {T::toRetornoNomeSacadoAlterado, QStringLiteral("Nome do sacado alterado")},
        {T::toRetornoRecebimentoInstrucaoAlterarEnderecoSacado, QStringLiteral("Recebimento instrução para alterar endereço do sacado")},
        {T::toRetornoEnderecoSacadoAlterado, QStringLiteral("Endereço do sacado alterado")},
        {T::toRetornoEncaminhadoACartorio, QStringLiteral("Título encaminhado para cartório")},
        {T::toRetornoRetiradoDeCartorio, QStringLiteral("Título retirado do cartório")},
        {T::toRetornoRecebimentoInstrucaoDispensarJuros, QStringLiteral("Recebimento de instrucão para dispensar juros")},
        {T::toRetornoJurosDispensados, QStringLiteral("Juros dispensados")},
        {T::toRetornoManutencaoTituloVencido, QStringLiteral("Manutenção de título vencido")},
        {T::toRetornoRecebimentoInstrucaoAlterarTipoCobranca, QStringLiteral("Recebimento de instrução para alterar tipo de cobrança")},
        {T::toRetornoTipoCobrancaAlterado, QStringLiteral("Tipo de cobrança alterado")},
        {T::toRetornoDespesasProtesto, QStringLiteral("Despesas com protesto")},
        {T::toRetornoDespesasSustacaoProtesto, QStringLiteral("Despesas com sustação de protesto")},
        {T::toRetornoProtestoOuSustacaoEstornado, QStringLiteral("Protesto ou sustação estornado")},
        {T::toRetornoDebitoTarifas, QStringLiteral("Débito de tarifas")},
        {T::toRetornoOutrasOcorrencias, QStringLiteral("Outra ocorrência de retorno")},
        {T::toRetornoDataVencimentoInvalida, QStringLiteral("Data de Vencimento Inválida")},
    };
    const auto texto = textos.find(ocorrencia);
    return texto == textos.end() ? QStringLiteral("Outra ocorrência não identificada")
                                 : texto->second;
}

QString CampoCentavos(TRLMoeda valor, int tamanho)
{
    const auto centavos = ValorMonetario::ArredondarEscalado(static_cast<double>(valor) / 10000.0, 2);
    return CampoNumerico(QString::number(centavos.value_or(0)), tamanho);
}

QString CampoData(const QDate &data, const QString &formato)
{
    if (!data.isValid())
        return QString(formato.size(), QLatin1Char('0'));
    return data.toString(formato);
}

void AdicionarRegistro(QStringList &linhas, const QString &registro, int tamanho)
{
    if (registro.size() != tamanho)
        throw ERLBoleto(QStringLiteral("Registro %1 do arquivo remessa com %2 caracteres; o leiaute "
                                       "pede %3")
                            .arg(linhas.size() + 1)
                            .arg(registro.size())
                            .arg(tamanho));
    linhas << registro;
}

QString CodigoInscricao400(TTipoInscricao tipo)
{
    switch (tipo) {
    case TTipoInscricao::tiPessoaFisica: return QStringLiteral("01");
    case TTipoInscricao::tiPessoaJuridica: return QStringLiteral("02");
    case TTipoInscricao::tiOutro: break;
    }
    return QStringLiteral("03");
}

TTipoInscricao TipoInscricaoDoCodigo(const QString &codigo)
{
    if (codigo == QLatin1String("01"))
        return TTipoInscricao::tiPessoaFisica;
    if (codigo == QLatin1String("02"))
        return TTipoInscricao::tiPessoaJuridica;
    return TTipoInscricao::tiOutro;
}

void ErroRetornoVazio()
{
    throw ERLBoleto(QStringLiteral("O retorno está vazio. Não há dados para processar"));
}

// ---- Return lines ----

QString TRLLinhaRetorno::Texto(int inicio, int fim, const QString &campo) const
{
    if (fim > FLinha.size())
        throw ERLBoleto(QStringLiteral("Linha %1 do arquivo: o registro tem %2 caracteres e o campo "
                                       "%3 (posições %4 a %5) não cabe nele")
                            .arg(FNumero)
                            .arg(FLinha.size())
                            .arg(campo)
                            .arg(inicio)
                            .arg(fim));
    return FLinha.mid(inicio - 1, fim - inicio + 1);
}

QChar TRLLinhaRetorno::Caractere(int posicao, const QString &campo) const
{
    return Texto(posicao, posicao, campo).at(0);
}

void TRLLinhaRetorno::ErroConversao(const QString &campo, const QString &valor) const
{
    throw ERLBoleto(QStringLiteral("Linha %1 do arquivo, campo %2: '%3' não é um valor válido")
                        .arg(FNumero)
                        .arg(campo, valor));
}

int64_t TRLLinhaRetorno::Inteiro(int inicio, int fim, const QString &campo) const
{
    const QString texto = Texto(inicio, fim, campo);
    const QString digitos = texto.trimmed();
    bool ok = !digitos.isEmpty();
    for (const QChar c : digitos)
        ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const int64_t valor = ok ? digitos.toLongLong(&ok) : 0;
    if (!ok)
        ErroConversao(campo, texto);
    return valor;
}

TRLMoeda TRLLinhaRetorno::Centavos(int inicio, int fim, const QString &campo) const
{
    return Inteiro(inicio, fim, campo) * 100;
}

QDate TRLLinhaRetorno::Data(int dia, int mes, int ano, int digitosAno, const QString &campo) const
{
    const int d = static_cast<int>(Inteiro(dia, dia + 1, campo));
    const int m = static_cast<int>(Inteiro(mes, mes + 1, campo));
    int a = static_cast<int>(Inteiro(ano, ano + digitosAno - 1, campo));
    if (digitosAno == 2)
        a += a > 69 ? 1900 : 2000;
    const QDate data(a, m, d);
    if (!data.isValid())
        ErroConversao(campo, Texto(dia, dia + 1, campo) + QLatin1Char('/') +
                                 Texto(mes, mes + 1, campo) + QLatin1Char('/') +
                                 Texto(ano, ano + digitosAno - 1, campo));
    return data;
}

QDate TRLLinhaRetorno::DataTexto(int dia, int mes, int ano, const QString &campo) const
{
    const QString texto = Texto(dia, dia + 1, campo) + QLatin1Char('/') +
                          Texto(mes, mes + 1, campo) + QLatin1Char('/') +
                          Texto(ano, ano + 1, campo);
    QDate data;
    if (!Tarvik::TryStrToDate(texto, data))
        ErroConversao(campo, texto);
    return data;
}

// ---- The component ----

bool TRLBRemessa::GerarRemessa()
{
    if (Titulos.Count() == 0)
        throw ERLBoleto(RegistroVazio);
    if (TipoMovimento != TTipoMovimento::tmRemessa &&
        TipoMovimento != TTipoMovimento::tmRemessaTeste)
        TipoMovimento = TTipoMovimento::tmRemessa;

    const QString banco = CampoNumerico(Titulos.GetItem(0).Cedente.ContaBancaria.Banco.Codigo(), 3);
    const auto regras = ClasseDoBanco(banco);
    const TRLArquivosBanco *arquivos = ArquivosDoBanco(*regras);
    QStringList linhas;
    const std::optional<bool> gerada =
        arquivos ? arquivos->GerarRemessa(*this, linhas) : std::nullopt;
    if (!gerada)
        throw ERLBoleto(
            QStringLiteral("A geração de arquivo remessa para o banco %1 não está disponível")
                .arg(banco));
    if (!*gerada)
        return false;

    QByteArray conteudo;
    for (const QString &linha : linhas)
        conteudo += linha.toLatin1() + "\r\n";
    QSaveFile arquivo(NomeArquivo);
    if (!arquivo.open(QIODevice::WriteOnly) || arquivo.write(conteudo) != conteudo.size() ||
        !arquivo.commit())
        throw ERLBoleto(QStringLiteral("Não foi possível gravar o arquivo remessa %1: %2")
                            .arg(NomeArquivo, TFuncoesArquivo::MotivoFalhaGravacao(arquivo, NomeArquivo)));
    return true;
}

QStringList TRLBRemessa::LinhasDoArquivo(const QByteArray &conteudo)
{
    QString texto;
    if (const auto bom = QStringConverter::encodingForData(conteudo)) {
        QStringDecoder decodificador(*bom);
        texto = decodificador.decode(conteudo);
        if (texto.startsWith(QChar(0xFEFF)))
            texto.remove(0, 1);
    } else {
        texto = QString::fromLatin1(conteudo);
    }
    QStringList linhas;
    qsizetype inicio = 0;
    for (qsizetype i = 0; i <= texto.size(); ++i) {
        if (i < texto.size() && texto[i] != QLatin1Char('\r') && texto[i] != QLatin1Char('\n'))
            continue;
        // A line of blanks between records is as empty as an empty one.
        if (i > inicio && !texto.mid(inicio, i - inicio).trimmed().isEmpty())
            linhas << texto.mid(inicio, i - inicio);
        if (i + 1 < texto.size() && texto[i] == QLatin1Char('\r') &&
            texto[i + 1] == QLatin1Char('\n'))
            ++i;
        inicio = i + 1;
    }
    return linhas;
}

bool TRLBRemessa::LerRetorno()
{
    Titulos = TRLTituloList();
    try {
        return LerLinhasDoRetorno();
    } catch (...) {
        // A refused file leaves no title behind: the titles read before the fault are not the file.
        Titulos = TRLTituloList();
        throw;
    }
}

bool TRLBRemessa::LerLinhasDoRetorno()
{
    QFile arquivo(NomeArquivo);
    if (!QFileInfo::exists(NomeArquivo))
        throw ERLBoleto(QStringLiteral("O arquivo %1 não foi localizado").arg(NomeArquivo));
    if (!arquivo.open(QIODevice::ReadOnly))
        throw ERLBoleto(QStringLiteral("Não foi possível abrir o arquivo %1: %2")
                            .arg(NomeArquivo, TFuncoesArquivo::MotivoFalhaGravacao(arquivo, NomeArquivo)));
    const QStringList linhas = LinhasDoArquivo(arquivo.readAll());
    if (linhas.size() <= 2)
        return false;

    const QString &primeira = linhas.first();
    const auto erroLayout = [this](const QString &texto) { throw ERLBoleto(NomeArquivo + texto); };
    QString banco;
    switch (primeira.size()) {
    case 150:
        LayoutArquivo = TLayoutArquivo::laCNAB150;
        if (primeira.left(2) != QLatin1String("A2"))
            erroLayout(QStringLiteral(" não é um arquivo de retorno de débito automático com layout CNAB150"));
        banco = primeira.mid(42, 3);
        break;
    case 200:
        LayoutArquivo = TLayoutArquivo::laCNAB250;
        if (primeira[1] != QLatin1Char('2'))
            erroLayout(QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB250"));
        banco = QStringLiteral("800");
        break;
    case 240:
        LayoutArquivo = TLayoutArquivo::laCNAB240;
        if (primeira[142] != QLatin1Char('2'))
            erroLayout(QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240"));
        banco = primeira.left(3);
        break;
    case 400:
        LayoutArquivo = TLayoutArquivo::laCNAB400;
        if (primeira.mid(2, 7) != QLatin1String("RETORNO"))
            erroLayout(QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB400"));
        banco = primeira.mid(76, 3);
        break;
    default:
        LayoutArquivo = TLayoutArquivo::laOutro;
        erroLayout(QStringLiteral(" não é um arquivo de retorno de cobrança com layout CNAB240 ou CNAB400"));
    }

    // Every record of a layout has its length: a longer or shorter line has its fields shifted.
    for (int i = 1; i < linhas.size(); ++i)
        if (linhas[i].size() != primeira.size())
            throw ERLBoleto(QStringLiteral("%1: a linha %2 tem %3 caracteres; os registros do arquivo têm %4")
                                .arg(NomeArquivo)
                                .arg(i + 1)
                                .arg(linhas[i].size())
                                .arg(primeira.size()));

    TipoMovimento = TTipoMovimento::tmRetorno;
    const auto regras = ClasseDoBanco(banco);
    const TRLArquivosBanco *arquivos = ArquivosDoBanco(*regras);
    const std::optional<bool> lido = arquivos ? arquivos->LerRetorno(*this, linhas) : std::nullopt;
    if (!lido)
        throw ERLBoleto(QStringLiteral("O processamento de arquivo retorno do banco %1 não está "
                                       "disponível")
                            .arg(banco));
    return true;
}

QStringList TRLBRemessa::GerarRelatorio() const
{
    QStringList linhas;
    const QString igual(80, QLatin1Char('='));
    linhas << igual << QString() << QStringLiteral("Nome do arquivo  : ") + NomeArquivo
           << QStringLiteral("Número do arquivo: ") + QString::number(NumeroArquivo)
           << QStringLiteral("Data do arquivo  : ") + TextoDataHora(DataArquivo);
    switch (LayoutArquivo) {
    case TLayoutArquivo::laCNAB240: linhas << QStringLiteral("Layout do arquivo: CNAB240"); break;
    case TLayoutArquivo::laCNAB250: linhas << QStringLiteral("Layout do arquivo: CNAB250"); break;
    case TLayoutArquivo::laCNAB400: linhas << QStringLiteral("Layout do arquivo: CNAB400"); break;
    default: linhas << QStringLiteral("Layout do arquivo: Outro"); break;
    }
    switch (TipoMovimento) {
    case TTipoMovimento::tmRemessa: linhas << QStringLiteral("Tipo de movimento: Remessa"); break;
    case TTipoMovimento::tmRetorno: linhas << QStringLiteral("Tipo de movimento: Retorno"); break;
    case TTipoMovimento::tmRemessaTeste:
        linhas << QStringLiteral("Tipo de movimento: Remessa - Teste");
        break;
    case TTipoMovimento::tmRetornoTeste:
        linhas << QStringLiteral("Tipo de movimento: Retorno - Teste");
        break;
    default: linhas << QStringLiteral("Tipo de movimento: Outro"); break;
    }
    linhas << QString() << igual;

    for (int i = 0; i < Titulos.Count(); ++i) {
        const TRLBTitulo &t = Titulos.GetItem(i);
        linhas << QString();
        if (t.TipoOcorrencia == TTipoOcorrencia::toRetornoDataVencimentoInvalida)
            linhas << QStringLiteral("Tipo ocorrência : Data de Vencimento Inválida");
        else
            linhas << QStringLiteral("Tipo ocorrência  : ") + TextoTipoOcorrencia(t.TipoOcorrencia);

        const auto texto = [&](const QString &rotulo, const QString &valor) {
            if (!valor.trimmed().isEmpty())
                linhas << rotulo + valor;
        };
        const auto data = [&](const QString &rotulo, const QDate &valor) {
            if (valor.isValid())
                linhas << rotulo + TextoData(valor);
        };
        const auto moeda = [&](const QString &rotulo, TRLMoeda valor) {
            if (valor > 0)
                linhas << rotulo + Moeda(valor);
        };

        if (!t.OcorrenciaOriginal.trimmed().isEmpty())
            linhas << QStringLiteral("Ocorrênc original: ") +
                          (t.DescricaoOcorrenciaOriginal.trimmed().isEmpty()
                               ? t.OcorrenciaOriginal
                               : t.DescricaoOcorrenciaOriginal);
        texto(QStringLiteral("Motivo rejeição  : "), t.MotivoRejeicaoComando);
        texto(QStringLiteral("Seu número       : "), t.SeuNumero);
        if (!t.NossoNumero.trimmed().isEmpty())
            linhas << QStringLiteral("Nosso número     : ") + t.NossoNumero +
                          (t.SemDigitoNossoNumero ? QString()
                                                  : QLatin1Char('-') + t.ObterDigitoNossoNumero());
        texto(QStringLiteral("Carteira         : "), t.Carteira);
        texto(QStringLiteral("Número documento : "), t.NumeroDocumento);
        data(QStringLiteral("Data documento   : "), t.DataDocumento);
        data(QStringLiteral("Data vencimento  : "), t.DataVencimento);
        data(QStringLiteral("Data ocorrência  : "), t.DataOcorrencia);
        data(QStringLiteral("Data crédito     : "), t.DataCredito);
        linhas << QStringLiteral("Valor documento  : ") + Moeda(t.ValorDocumento);
        moeda(QStringLiteral("Despesa cobrança : "), t.ValorDespesaCobranca);
        data(QStringLiteral("Abatimento até   : "), t.DataAbatimento);
        moeda(QStringLiteral("Valor abatimento : "), t.ValorAbatimento);
        if (t.ValorDesconto > 0) {
            if (!t.DataDesconto.isValid()) {
                moeda(QStringLiteral("Valor desconto   : "), t.ValorDesconto);
            } else {
                data(QStringLiteral("Desconto até     : "), t.DataDesconto);
                moeda(QStringLiteral("Vr. desconto/dia : "), t.ValorDesconto);
            }
        }
        if (t.ValorMoraJuros > 0) {
            if (!t.DataMoraJuros.isValid()) {
                moeda(QStringLiteral("Valor mora/juros : "), t.ValorMoraJuros);
            } else {
                data(QStringLiteral("Juros a partir de: "), t.DataMoraJuros);
                moeda(QStringLiteral("Valor juros/dia  : "), t.ValorMoraJuros);
            }
        }
        moeda(QStringLiteral("Outros acréscimos: "), t.ValorOutrosCreditos);
        moeda(QStringLiteral("Valor IOF        : "), t.ValorIOF);
        if (t.DataCredito.isValid())
            linhas << QStringLiteral("Valor do crédito : ") + Moeda(ValorCredito(t));
        data(QStringLiteral("Protestar em     : "), t.DataProtesto);
        data(QStringLiteral("Baixar em        : "), t.DataBaixa);

        linhas << QStringLiteral("CEDENTE");
        RelatorioPessoa(linhas, t.Cedente, &t.Cedente);
        linhas << QStringLiteral("SACADO");
        RelatorioPessoa(linhas, t.Sacado, nullptr);
        if (!t.Instrucoes.isEmpty())
            linhas << QStringLiteral("<INSTRUÇÕES>     :") << t.Instrucoes.join(QLatin1Char('\n'));
        linhas << QString() << QString(80, QLatin1Char('-'));
    }
    return linhas;
}

bool TRLBRemessa::CarregaDataset()
{
    if (!FDataset)
        throw ERLBoleto(QStringLiteral("Nenhum conjunto de dados foi informado para os títulos"));
    QAbstractItemModel &modelo = *FDataset;
    if (modelo.rowCount() > 0)
        modelo.removeRows(0, modelo.rowCount());

    for (int i = 0; i < Titulos.Count(); ++i) {
        const TRLBTitulo &t = Titulos.GetItem(i);
        const int indice = modelo.rowCount();
        if (!modelo.insertRow(indice))
            throw ERLBoleto(QStringLiteral("O conjunto de dados não aceitou uma nova linha"));
        TLinhaDataset linha(modelo, indice);

        const auto texto = [&](const QString &campo, const QString &valor) {
            if (!valor.trimmed().isEmpty())
                linha.Campo(campo, valor);
        };
        const auto dataTexto = [&](const QString &campo, const QDate &valor) {
            if (valor.isValid())
                linha.Campo(campo, TextoData(valor));
        };
        const auto data = [&](const QString &campo, const QDate &valor) {
            if (valor.isValid())
                linha.Campo(campo, valor);
        };
        const auto moeda = [&](const QString &campo, TRLMoeda valor) {
            if (valor > 0)
                linha.Campo(campo, ValorDouble(valor));
        };

        linha.Campo(QStringLiteral("TipoOcorrencia"), TextoTipoOcorrencia(t.TipoOcorrencia));
        if (!t.OcorrenciaOriginal.trimmed().isEmpty()) {
            if (!t.DescricaoOcorrenciaOriginal.trimmed().isEmpty())
                linha.Campo(QStringLiteral("DescricaoOcorrenciaOriginal"),
                            t.DescricaoOcorrenciaOriginal);
            else
                linha.Campo(QStringLiteral("OcorrenciaOriginal"), t.OcorrenciaOriginal);
        }
        texto(QStringLiteral("MotivoRejeicaoComando"), t.MotivoRejeicaoComando);
        texto(QStringLiteral("DescricaoMotivoRejeicaoComando"), t.DescricaoMotivoRejeicaoComando);
        texto(QStringLiteral("SeuNumero"), t.SeuNumero);
        texto(QStringLiteral("Carteira"), t.Carteira);
        texto(QStringLiteral("NumeroDocumento"), t.NumeroDocumento);

        const QString bancoCedente = t.Cedente.ContaBancaria.Banco.Codigo();
        const bool semDigito = t.SemDigitoNossoNumero || bancoCedente == QLatin1String("800") ||
                               bancoCedente == QLatin1String("341") ||
                               bancoCedente == QLatin1String("040");
        linha.Campo(QStringLiteral("NossoNumero"),
                    semDigito ? t.NossoNumero
                              : t.NossoNumero + QLatin1Char('-') + t.ObterDigitoNossoNumero());

        dataTexto(QStringLiteral("DataDocumento"), t.DataDocumento);
        dataTexto(QStringLiteral("DataVencimento"), t.DataVencimento);
        dataTexto(QStringLiteral("DataOcorrencia"), t.DataOcorrencia);
        dataTexto(QStringLiteral("DataCredito"), t.DataCredito);
        linha.Campo(QStringLiteral("ValorDocumento"), ValorDouble(t.ValorDocumento));
        moeda(QStringLiteral("ValorDespesaCobranca"), t.ValorDespesaCobranca);

        // The rebate fills the discount columns unless there is a discount.
        data(QStringLiteral("DataDesconto"), t.DataAbatimento);
        moeda(QStringLiteral("ValorDesconto"), t.ValorAbatimento);
        if (t.ValorDesconto > 0) {
            linha.Campo(QStringLiteral("ValorDesconto"), ValorDouble(t.ValorDesconto));
            data(QStringLiteral("DataDesconto"), t.DataDesconto);
        }
        if (t.ValorMoraJuros > 0) {
            data(QStringLiteral("DataMoraJuros"), t.DataMoraJuros);
            linha.Campo(QStringLiteral("ValorMoraJuros"),
                        ValorDouble(t.ValorMoraJuros + t.ValorOutrosCreditos));
        }
        moeda(QStringLiteral("ValorOutrosCreditos"), t.ValorOutrosCreditos);
        moeda(QStringLiteral("ValorIOF"), t.ValorIOF);
        if (t.DataCredito.isValid())
            linha.Campo(QStringLiteral("ValorCredito"), ValorDouble(ValorCredito(t)));
        data(QStringLiteral("DataProtesto"), t.DataProtesto);
        data(QStringLiteral("DataBaixa"), t.DataBaixa);

        DatasetPessoa(linha, QStringLiteral("Cedente"), t.Cedente);
        DatasetPessoa(linha, QStringLiteral("Sacado"), t.Sacado);
        if (!(t.Cedente.CodigoCedente.trimmed().isEmpty() &&
              t.Cedente.DigitoCodigoCedente.trimmed().isEmpty()))
            linha.Campo(QStringLiteral("CedenteCodigoDig"),
                        t.Cedente.CodigoCedente + QLatin1Char('-') + t.Cedente.DigitoCodigoCedente);
        if (!t.Instrucoes.isEmpty())
            linha.Campo(QStringLiteral("Instrucoes"), t.Instrucoes.join(QLatin1Char('\n')));
    }
    return true;
}
