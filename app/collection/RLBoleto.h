#pragma once
// Boleto engine: the title of an interbank bank collection document (payee, payer, guarantor,
// dates, amounts), its 44-digit bar code and 54-character typeable line, the Interleaved 2 of 5
// pattern and image of the bar code, the field helpers every bank layout uses, and the registry
// of bank rules classes ("TRLBanco" + the three-digit bank code) that supply what differs by bank.

#include "Tarvik.Exceptions.h"

#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <typeinfo>
#include <vector>

namespace Tarvik {
class TPreparedReport;
}

class TLayoutBoleto;

// Every failure of the engine: unknown bank classes, fields that must be digits, values that
// do not fit the bar code.
class ERLBoleto : public Tarvik::Exception {
public:
    using Tarvik::Exception::Exception;
    QString ClassName() const override { return QStringLiteral("ERLBoleto"); }
};

// Money of the bank layouts: the amount times 10,000 (four fixed decimals).
using TRLMoeda = int64_t;

enum class TTipoInscricao { tiPessoaFisica, tiPessoaJuridica, tiOutro };
enum class TAceiteDocumento { adSim, adNao };
enum class TEmissaoBoleto { ebBancoEmite, ebClienteEmite, ebBancoReemite, ebBancoNaoReemite };
enum class TModeloBoleto { tpNormal, tpCarne, tpServico };

enum class TEspecieDocumento {
    edAluguel, edApoliceSeguro, edCheque,
    edContrato, edContribuicaoConfederativa, edCosseguros,
    edDividaAtivaEstado, edDividaAtivaMunicipio, edDividaAtivaUniao,
    edDuplicataMercantil, edDuplicataMercantialIndicacao, edDuplicataRural,
    edDuplicataServico, edDuplicataServicoIndicacao, edFatura,
    edLetraCambio, edMensalidadeEscolar, edNotaCreditoComercial,
    edNotaCreditoExportacao, edNotaCreditoIndustrial, edNotaCreditoRural,
    edNotaDebito, edNotaPromissoria, edNotaPromissoriaRural,
    edNotaPromissoriaDireta, edNotaSeguro, edOutros,
    edParcelaConsorcio, edRecibo, edTriplicataMercantil,
    edTriplicataServico, edWarrant, edCobrancaSeriada,
    edBancoEmitiraBloquetos, edBancoNaoEmitira,
};

// Occurrence of a title: 0 to 13 remittance instructions, 14 to 189 return occurrences.
enum class TTipoOcorrencia {
    toRemessaRegistrar, toRemessaBaixar,
    toRemessaDebitarEmConta, toRemessaConcederAbatimento,
    toRemessaCancelarAbatimento, toRemessaConcederDesconto,
    toRemessaCancelarDesconto, toRemessaAlterarVencimento,
    toRemessaProtestar, toRemessaCancelarInstrucaoProtesto,
    toRemessaDispensarJuros, toRemessaAlterarNomeEnderecoSacado,
    toRemessaAlterarNumeroControle, toRemessaOutrasOcorrencias,
    toRetornoRegistroConfirmado, toRetornoRegistroRecusado,
    toRetornoComandoRecusado, toRetornoLiquidado,
    toRetornoLiquidadoEmCartorio, toRetornoLiquidadoParcialmente,
    toRetornoLiquidadoSaldoRestante, toRetornoLiquidadoSemRegistro,
    toRetornoLiquidadoPorConta, toRetornoBaixaSolicitada,
    toRetornoBaixado, toRetornoBaixadoPorDevolucao,
    toRetornoBaixadoFrancoPagamento, toRetornoBaixaPorProtesto,
    toRetornoRecebimentoInstrucaoBaixar, toRetornoBaixaOuLiquidacaoEstornada,
    toRetornoTituloEmSer, toRetornoRecebimentoInstrucaoConcederAbatimento,
    toRetornoAbatimentoConcedido, toRetornoRecebimentoInstrucaoCancelarAbatimento,
    toRetornoAbatimentoCancelado, toRetornoRecebimentoInstrucaoConcederDesconto,
    toRetornoDescontoConcedido, toRetornoRecebimentoInstrucaoCancelarDesconto,
    toRetornoDescontoCancelado, toRetornoDescontoDiarioCancelado,
    toRetornoRecebimentoInstrucaoAlterarDados, toRetornoDadosAlterados,
    toRetornoRecebimentoInstrucaoAlterarVencimento, toRetornoVencimentoAlterado,
    toRetornoAlteracaoDadosNovaEntrada, toRetornoAlteracaoDadosBaixa,
    toRetornoRecebimentoInstrucaoProtestar, toRetornoProtestado,
    toRetornoRecebimentoInstrucaoSustarProtesto, toRetornoProtestoSustado,
    toRetornoInstrucaoProtestoRejeitadaSustadaOuPendente, toRetornoDebitoEmConta,
    toRetornoRecebimentoInstrucaoAlterarNomeSacado, toRetornoNomeSacadoAlterado,
    toRetornoRecebimentoInstrucaoAlterarEnderecoSacado, toRetornoEnderecoSacadoAlterado,
    toRetornoEncaminhadoACartorio, toRetornoRetiradoDeCartorio,
    toRetornoRecebimentoInstrucaoDispensarJuros, toRetornoJurosDispensados,
    toRetornoManutencaoTituloVencido, toRetornoRecebimentoInstrucaoAlterarTipoCobranca,
    toRetornoTipoCobrancaAlterado, toRetornoDespesasProtesto,
    toRetornoDespesasSustacaoProtesto, toRetornoDebitoCustasAntecipadas,
    toRetornoCustasCartorioDistribuidor, toRetornoCustasEdital,
    toRetornoProtestoOuSustacaoEstornado, toRetornoDebitoTarifas,
    toRetornoAcertoDepositaria, toRetornoOutrasOcorrencias,
    toRetornoBaixaAutomatica, toRetornoInstrucaoAutomaticaDeProtesto,
    toRetornoInstrucaoAlteracaoDeMora, toRetornoInstrucaoDeProtestoProcessadaReEmitida,
    toRetornoNumeroDoCedenteOuControleDoParticipanteAlterado, toRetornoRessarcimentoSobreTitulos,
    toRetornoOcorrenciaInstrucaoNaoPermitidaParaTituloEmGarantiaDeOperacao, toRetornoBaixadoECreditadoContaCorrenteAdiantamentoFornecedores,
    toRetornoBaixadoConformeInstrucoes, toRetornoNumeroCedenteAlterado,
    toRetornoCampoEspecialAlterado, toRetornoConfirmacaoRecebimentoInstrucaoNaoProtestar,
    toRetornoProtestoNaoSustado, toRetornoMultaAlterada,
    toRetornoMultaCancelada, toRetornoProtestoAutomaticoCancelado,
    toRetornoAmortizacao, toRetornoBaixaRecusada,
    toRetornoInstrucoesRejeitadas, toRetornoAlteracaoDosDadosRejeitados,
    toRetornoConfirmaRecebimentoDeInstrucaoDeProtesto, toRetornoConfirmaRecebimentoDeInstrucaoDeSustacaoDeProtesto,
    toRetornoConfirmaRecebimentoDeInstrucaoDeSustacaoDeProtestoTarifa, toRetornoAlegacoesDoSacado,
    toRetornoTarifaDeAvisoDeCobranca, toRetornoTarifaDeExtratoPosicao,
    toRetornoCustasDeProtesto, toRetornocoCobrancaContratualAbatimentoEBaixaBloqueados,
    toRetornoTarifaDeRelacaoDasLiquidacoes, toRetornoTarifaDeManutencaoDeTitulosVencidos,
    toRetornoDebitoMensalDeTarifas, toRetornoCustasDeSustacao,
    toRetornoTarifaDeEmissaoDeBloqueto_EnvioDeDuplicata, toRetornoTarifaDeInstrucao,
    toRetornoTarifaDeOcorrencias, toRetornoTarifaMensalDeEmissaoDeBloqueto_EnvioDeDuplicata,
    toRetornoDebitoMensalDeTarifas_ExtratoDePosicao, toRetornoDebitoMensalDeTarifas_OutrasInstrucoes,
    toRetornoDebitoMensalDeTarifas_ManutencaoDeTitulosVencidos, toRetornoDebitoMensalDeTarifas_OutrasOcorrencias,
    toRetornoDebitoMensalDeTarifas_Protesto, toRetornoDebitoMensalDeTarifas_SustacaoDeProtesto,
    toRetornoBaixaComTransferenciaParaDesconto, toRetornoCustasDeSustacaoJudicial,
    toRetornoTarifaMensalRefAEntradasBancosCorrespondentesNaCarteira, toRetornoTarifaMensalBaixasNaCarteira,
    toRetornoTarifaMensalBaixasEmBancosCorrespondentesNaCarteira, toRetornoTarifaMensalDeLiquidacoesNaCarteira,
    toRetornoTarifaMensalDeLiquidacoesEmBancosCorrespondentesNaCarteira, toRetornoCustasDeIrregularidade,
    toRetornoInstrucaoCancelada, toRetornoEntradaRejeitadaCarne,
    toRetornoTarifaEmissaoAvisoDeMovimentacaoDeTitulos, toRetornoDebitoMensalDeTarifa_AvisoDeMovimentacaoDeTitulos,
    toRetornoTituloSustadoJudicialmente, toRetornoOcorrenciaCampoLivreAlterado,
    toRetornoBaixadoPorTerSidoLiquidado, toRetornoBaixaRejeitada,
    toRetornoOcorrenciaSeuNumeroAlterado, toRetornoOcorrenciaConfirmaRecebimentoDeOrdemDeNaoProtestar,
    toRetornoArquivoLevantamento, toRetornoAlteracaoDeInstrucoes,
    toRetornoProtestoSustadoPorAlteracaoDeVencimentoEPrazoDeCartorio, toRetornoDevolvidoPeloCartorioErroDeInformacao,
    toRetornoTituloPagoEmCartorio, toRetornoReembolsoETransferencia,
    toRetornoReembolsoEDevolucao, toRetornoBaixaDeTitulosProtestados,
    toRetornoDespesaDeAponte, toRetornoAlteracaoDeTitulo,
    toRetornoRelacaoDeTitulos, toRetornoManutencaoMensal,
    toRetornoSustacaoDeCartorioEEnvioDeTituloACartorio, toRetornoFornecimentoDeFormularioPreImpresso,
    toRetornoCobrancaACreditarEmTransito, toRetornoDevolucaoAutomatica,
    toRetornoAguardandoAutorizacaoParaProtestoPorEdital, toRetornoProtestoSustadoPorAltDeVctoEPrazoDeCartorio,
    toRetornoConfirmacaoDaEntradaEmCartorio, toRetornoDevolucaoLiquidadoAnteriormente,
    toRetornoTituloEmTransitoPagoEmCartorio, toRetornoRetificarDesconto,
    toRetornoAlterarDataParaDesconto, toRetornoCobrarMulta,
    toRetornoDispensarMulta, toRetornoDispensarIndexador,
    toRetornoDispensarPrazoLimiteParaDesconto, toRetornoAlterarPrazoLimiteParaDesconto,
    toRetornoAlteracaoTipoDeCobranca, toRetornoAlteracaoTipoDeCobrancaBaixa,
    toRetornoDataVencimentoInvalida, toRetornoTituloNaoExiste,
    toRetornoLiquidadoPorSaldo, toRetornoProrrogacaoVencimento,
    toRetornoTituloJaBaixadoLiquidado, toRetornoCustasDeCartorio,
    toRetornoDuplicataReembolsadaETransferidaParaACarteiraSimples, toRetornoAPedidoDoCedente,
    toRetornoLiquidadoAposBaixa, toRetornoEntradaRejeitadaPorCEPIrregular,
    toRetornoTarifa, toRetornoConfirmacaoDePedidoDeAlteracaoDeOutrosDados,
    toRetornoPedidoDeEntrada, toRetornoRecebimentoInstrucaoNaoProtestar,
    toRetornoLiquidadoPeloCedenteComTransferenciaParaCobranca, toRetornoTituloPagoEmCheque,
    toRetornoTituloComPagamentoCancelado, toRetornoAcertoDoControleDoParticipante,
    toRetornoAlteracaoDeOutrosDadosRejeitados, toRetornoConfirmacaoPedidoAlteracaoOutrosDados,
    toRetornoDesagendamentoDoDebitoAutomatico, toRetornoDosDadosDoRateioDeCredito,
    toRetornoCancelamentoDosDadosDoRateio, toRetornoOcorrenicasDoSacado,
    toRetornoDevolucaoDoCartorio, toRetornoTituloNaoProcessado,
    toRetornoBaixaPorCreditoManual, toRetornoEntradaRejeitada,
};

// ---- Field helpers and check digits -------------------------------------------------------

// The text as an integer; anything else raises ERLBoleto ("'x' não é um valor inteiro válido").
int ConverterInteiro(const QString &texto);

// The due-date factor: days since 07/10/1997, up to 9999 on 21/02/2025; from 22/02/2025 the
// factor starts again at 1000 and counts on (and again at 1000 after each 9999). A missing due
// date or one before 07/10/1997 has no factor and raises ERLBoleto.
int FatorVencimento(const QDate &vencimento);
QString CalcularFatorVencimento(const QDate &vencimento);

// Modulo 10 with weights 2, 1, 2, 1 ... from the right, summing the digits of each product.
// A character that is no digit raises ERLBoleto naming the rightmost one.
int DigitoModulo10(QStringView digitos);
QString CalcularModulo10(const QString &digitos);

// Modulo 11. Weights from the right: base 2 -> 9, 8 ... 2, again from 9; any other base b ->
// 2, 3 ... b, again from 2. With resto the result is S mod 11, otherwise 11 - (S mod 11); a result
// above 9 becomes 0, except for bases 2 and 7, which give "10" or "11" (the banks turn them into
// letters). Characters that are no digits as for modulo 10.
int DigitoModulo11(QStringView digitos, int base = 9, bool resto = false);
QString CalcularModulo11(const QString &digitos, int base = 9, bool resto = false);

// The fixed-width field of the bank layouts: upper-cased, trimmed, accents taken off (other
// characters outside the layouts' set become blanks), then cut or filled to tamanho; with
// alinharEsquerda the text keeps its first characters, otherwise its last. The fill character
// must be a digit or an ASCII letter, otherwise a blank is used.
QString FormatarCampo(const QString &texto, int tamanho, bool alinharEsquerda = false,
                      QChar preenchimento = QLatin1Char(' '));

// The two shapes of FormatarCampo the bank layouts use: right-aligned with zeros, and
// left-aligned with blanks.
inline QString CampoNumerico(const QString &texto, int tamanho)
{
    return FormatarCampo(texto, tamanho, false, QLatin1Char('0'));
}
inline QString CampoTexto(const QString &texto, int tamanho)
{
    return FormatarCampo(texto, tamanho, true, QLatin1Char(' '));
}

// One field of a text made of fixed-width fields: the arguments of FormatarCampo.
struct TCampoFixo {
    QStringView Texto;
    int Tamanho;
    bool AlinharEsquerda;
    QChar Preenchimento;
};
inline TCampoFixo Numerico(QStringView texto, int tamanho) { return {texto, tamanho, false, QLatin1Char('0')}; }
inline TCampoFixo Textual(QStringView texto, int tamanho) { return {texto, tamanho, true, QLatin1Char(' ')}; }
// The FormatarCampo of each field, one after another, written at saida (as many characters as
// the widths add up to), or made in one text.
void EscreverCampos(QChar *saida, std::initializer_list<TCampoFixo> campos);
QString JuntarCampos(std::initializer_list<TCampoFixo> campos);

// The text of a two-character code in a bank's table: two blanks give empty text, otherwise
// the code is read as an integer (ERLBoleto when it is none) and a code without a row gives
// empty text.
QString TextoDoCodigo(const std::map<int, QString> &tabela, const QString &codigo);

// The text laid into an edit mask ("!000\.000\.000\-00;0; "): mask characters 0 9 # L l A a C c
// take the next characters of the text, other characters are literals ("\" escapes the next),
// "!" fills missing characters at the start instead of at the end, ">" "<" are ignored. With the
// second section "1" (or none) the text is expected to hold the literals already.
QString AplicarMascara(const QString &mascara, const QString &texto);

// ---- Records of a title -------------------------------------------------------------------

class TrlEndereco {
public:
    QString Rua;
    QString Numero;
    QString Complemento;
    QString Bairro;
    QString Cidade;
    QString EMail;
    QString Estado; // at most 2 characters
    QString CEP;    // digits without separator, at most 8

    void Assign(const TrlEndereco &origem) { *this = origem; }
};

// A bank as a title names it. Codigo is kept as three digits ("1" -> "001"), or empty.
class TRLBanco {
public:
    const QString &Codigo() const { return FCodigo; }
    void SetCodigo(const QString &codigo);
    // Index of the bank's logo in the print layout's image list; set by Nome().
    uint8_t ImagemBanco() const { return FImagemBanco; }
    // The bank code's check digit ("001" -> "9"); empty without a code.
    QString Digito() const;
    // The bank's name, from its rules class.
    QString Nome();

    void Assign(const TRLBanco &origem) { FCodigo = origem.FCodigo; }

private:
    QString FCodigo;
    uint8_t FImagemBanco = 0;
};

class TRLContaBancaria {
public:
    TRLBanco Banco;
    QString CodigoAgencia;
    QString DigitoAgencia;
    QString NumeroConta;
    QString DigitoConta;
    // The agreement's number at the bank (the agreement's NumeroConvenio). Bank 237 assigns it as
    // the company code that heads its remittance.
    QString Convenio;
    QString NomeCliente;
    QString ContasRateioCred;
    int32_t TipoRateioCred = 0;

    void Assign(const TRLContaBancaria &origem);
};

class TrlPessoa {
public:
    TTipoInscricao TipoInscricao = TTipoInscricao::tiPessoaFisica;
    QString NumeroCPFCGC; // CPF or CNPJ, digits
    QString Nome;
    QString SacadorAvalista;
    QString DDD;
    QString Telefone;
    TrlEndereco Endereco;
    TRLContaBancaria ContaBancaria;

    // Copies everything but SacadorAvalista.
    void Assign(const TrlPessoa &origem);
};

class TrlCedente : public TrlPessoa {
public:
    QString CodigoCedente;
    QString DigitoCodigoCedente;
    QString NrContratoCaucao;

    void Assign(const TrlCedente &origem);
};

// A title's bar code, with the typeable line, the bar pattern and the image made from it.
class TRLCobCodBar {
public:
    explicit TRLCobCodBar(const QString &codigo = QString()) : fCodigo(codigo) {}

    const QString &Codigo() const { return fCodigo; }
    void SetCodigo(const QString &codigo) { fCodigo = codigo; }
    // Length of the nosso número as printed (0 when not set); 17 writes field 3 of the
    // typeable line without its dot.
    int32_t TamanhoNossoNumero() const { return FTamanhoNossoNumero; }
    void SetTamanhoNossoNumero(int32_t tamanho) { FTamanhoNossoNumero = tamanho; }

    // "xxxxx.xxxxx xxxxx.xxxxxx xxxxx.xxxxxx x xxxxxxxxxxxxxx" (54 characters), or with another
    // separator in place of each blank.
    QString MontarLinhaDigitavel(QStringView separador = u" ") const;
    // Interleaved 2 of 5 elements, one character each (1 wide, 0 narrow), bars and spaces
    // alternating from a bar, start "0000" and stop "100"; "Erro" when the code holds
    // anything but digits.
    QString MontarPadraoBarras() const;
    // The bars 50 pixels high, narrow 1 and wide 3 pixels, no quiet zone; for the pattern "Erro"
    // an image holding that text. Text needs the GUI application (fonts).
    QImage MontarImagem() const;

private:
    QString fCodigo;
    int32_t FTamanhoNossoNumero = 0;
};

// ---- The title ----------------------------------------------------------------------------

class TRLBTitulo {
public:
    TRLBTitulo() = default;
    virtual ~TRLBTitulo() = default;
    TRLBTitulo(const TRLBTitulo &) = delete;

    // Copies every property but Versao, the parties through their own Assign.
    void Assign(const TRLBTitulo &origem);

    bool PrintDialog = true;
    TTipoOcorrencia TipoOcorrencia = TTipoOcorrencia::toRemessaRegistrar;
    QString OcorrenciaOriginal;
    QString DescricaoOcorrenciaOriginal;
    QString MotivoRejeicaoComando;
    QString DescricaoMotivoRejeicaoComando;
    QString LocalPagamento = QStringLiteral("PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    TrlCedente Cedente;
    TrlPessoa SacadorAvalista;
    TrlPessoa Sacado;
    QString SeuNumero;
    QString EmpresaDuplicata;
    QString Duplicata;
    QString SerieDuplicata;
    QString NossoNumero; // digits without check digit
    QString NumeroDocumento;
    QString Carteira;
    QString Senha;
    TAceiteDocumento AceiteDocumento = TAceiteDocumento::adNao;
    TEspecieDocumento EspecieDocumento = TEspecieDocumento::edRecibo;
    QDate DataProcessamento; // a null date means none, as for every date of the title
    QDate DataDocumento;
    QDate DataVencimento;
    QString Referencia;
    QDate DataOcorrencia;
    QDate DataCredito;
    QDate DataAbatimento;
    QDate DataDesconto;
    QDate DataMoraJuros;
    QDate DataProtesto;
    QDate DataBaixa;
    TRLMoeda ValorDocumento = 0;
    TRLMoeda ValorPago = 0;
    TRLMoeda ValorDespesaCobranca = 0;
    TRLMoeda ValorAbatimento = 0;
    TRLMoeda ValorDesconto = 0;
    TRLMoeda ValorMoraJuros = 0;
    TRLMoeda ValorIOF = 0;
    TRLMoeda ValorOutrasDespesas = 0;
    TRLMoeda ValorOutrosCreditos = 0;
    QStringList Instrucoes;
    TEmissaoBoleto EmissaoBoleto = TEmissaoBoleto::ebClienteEmite;
    QString Versao = QStringLiteral("1.1.1");
    QString Comando;
    TRLMoeda PercentualMulta = 0;
    bool ImpCompEntrega = false;
    bool SemDigitoNossoNumero = false;
    QString TextoServico;
    QString PathModeloBoleto;
    TModeloBoleto ModeloLayoutBoleto = TModeloBoleto::tpNormal;

    // The title's 44-digit bar code: bank, currency "9", general check digit, due-date factor,
    // value in cents (10 digits) and the bank's 25-digit free field.
    std::unique_ptr<TRLCobCodBar> MontarCodigoBarras() const;
    // The nosso número's check digit, as the bank computes it (may be empty).
    QString ObterDigitoNossoNumero() const;

    // ---- Printing (RLBoletoImpressao.cpp) ----
    // Every title that prepares or prints shares one print layout (BoletoLayout.h): its records
    // accumulate until a run, and every run empties them, failed or not.

    // Called before each run, after the page model and variables were set.
    std::function<void(TRLBTitulo &)> OnReport;

    // Adds this title as one print record; ERLBoleto when its bank has no rules class.
    void Preparar();
    // The prepared boletos in the report preview (with the screens, app_collection_ui).
    void Visualizar();
    // The prepared boletos printed, the print dialog first when PrintDialog (app_collection_ui).
    void Imprimir();
    // The print-out of the prepared boletos; the records are emptied, whatever happens.
    std::shared_ptr<const Tarvik::TPreparedReport> PrepararImpressao();
    // The prepared boletos written to the PDF file; false on any failure.
    bool SalvarPDF(const QString &arquivo);
    // Stubs of a picture export that nothing fills: a new empty image, and the part of a boleto
    // image from (35, 720) to (762, its height).
    static QImage CriarImagemBoleto();
    static QImage RecortarFichaCompensacao(const QImage &boleto);

private:
    TRLBTitulo &operator=(const TRLBTitulo &) = default;
    // The title's fields as the print record of the layout.
    void PreencherDadosImpressao();
    TLayoutBoleto &LayoutBoleto();
    std::shared_ptr<TLayoutBoleto> FLayoutBoleto;
};

// An owning list of titles.
class TRLTituloList {
public:
    // Appends a copy of the title (the caller keeps its own); gives its index.
    int Add(const TRLBTitulo &titulo);
    void Insert(int indice, std::unique_ptr<TRLBTitulo> titulo);
    TRLBTitulo &GetItem(int indice) const { return *FItens.at(indice); }
    void SetItem(int indice, std::unique_ptr<TRLBTitulo> titulo);
    int IndexOf(const TRLBTitulo *titulo) const;
    // Releases the title; gives the index it had, -1 when it was not in the list.
    int Remove(const TRLBTitulo *titulo);
    int Count() const { return static_cast<int>(FItens.size()); }

    // The first index from inicio whose title is exactly a T (exato) or a T or descendant;
    // -1 when none.
    template <class T>
    int FindInstanceOf(bool exato = true, int inicio = 0) const
    {
        for (int i = inicio < 0 ? 0 : inicio; i < Count(); ++i) {
            const TRLBTitulo &item = *FItens[i];
            if (exato ? typeid(item) == typeid(T) : dynamic_cast<const T *>(&item) != nullptr)
                return i;
        }
        return -1;
    }

private:
    std::vector<std::unique_ptr<TRLBTitulo>> FItens;
};

// ---- Bank rules ---------------------------------------------------------------------------

// What a bank adds to the engine. An operation that answers std::nullopt is one the bank does
// not provide; the engine then refuses the request with its message.
class TRLRegrasBanco {
public:
    virtual ~TRLRegrasBanco() = default;

    virtual std::optional<QString> GetNomeBanco() const { return std::nullopt; }
    static constexpr int TamanhoCampoLivre = 25;
    // The free field of the bar code written at campo (TamanhoCampoLivre characters); false when
    // the bank does not provide it.
    virtual bool EscreverCampoLivreCodigoBarra(const TRLBTitulo &titulo, QChar *campo) const { return false; }
    // The same free field as a text.
    std::optional<QString> GetCampoLivreCodigoBarra(const TRLBTitulo &titulo) const;
    // The nosso número's check digit (may be empty).
    virtual std::optional<QString> CalcularDigitoNossoNumero(const TRLBTitulo &titulo) const
    {
        return std::nullopt;
    }
    // The texts the printed boleto shows: agency and payee code, document kind, portfolio and
    // nosso número.
    virtual void FormatarBoleto(const TRLBTitulo &titulo, QString &agenciaCodigoCedente,
                                QString &especieDocumento, QString &carteira,
                                QString &nossoNumero) const
    {
    }
    // Index of the bank's logo in the print layout's image list.
    virtual uint8_t GetImagem() const { return 0; }
};

using TRLFabricaRegrasBanco = std::function<std::unique_ptr<TRLRegrasBanco>()>;

// Registers (or replaces) the rules class of a bank under its name, "TRLBanco" + bank code.
// The classes of banks 001 and 237 are always registered.
void RegistrarClasseBanco(const QString &nomeClasse, TRLFabricaRegrasBanco fabrica);
// A new instance of the named rules class; nullptr when no class has that name.
std::unique_ptr<TRLRegrasBanco> CriarClasseBanco(const QString &nomeClasse);
// The rules class of the title's bank; ERLBoleto "Os boletos para o banco %s não estão
// disponíveis" when there is none.
std::unique_ptr<TRLRegrasBanco> RegrasBancoDoTitulo(const TRLBTitulo &titulo);
// The title's bank code, three digits.
QString CodigoBancoDoTitulo(const TRLBTitulo &titulo);
