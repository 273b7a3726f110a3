// Printing of a title: its print record, and the runs over the records prepared so far.

#include "BoletoLayout.h"
#include "RLBoleto.h"

#include "Tarvik.Report.Prepared.h"
#include "Tarvik.Utils.Format.h"

#include <QPainter>

using namespace Tarvik;

namespace {

// The masks differ in how many digits they hold: this one has eleven places grouped 3-3-3-2, the
// CNPJ one fourteen grouped 2-3-3-4-2, and the CEP one eight grouped 5-3.
const QString MascaraCpf = QStringLiteral("!000\\.000\\.000\\-00;0; ");
const QString MascaraCnpj = QStringLiteral("!00\\.000\\.000\\/0000\\-00;0; ");
const QString MascaraCep = QStringLiteral("00000-000;0; ");

// Amounts are held scaled by 10000, so a valor of 1234500 stands for 123.45. Add amounts up while
// still scaled and convert last, as the total charged does below.
QString Dinheiro(TRLMoeda valor) { return FormatFloat(QStringLiteral("#,##0.00"), double(valor) / 10000.0); }

// Zero and negative amounts leave the field blank, so it can still be filled in by hand; the
// document value goes through Dinheiro instead and is printed even when zero.
QString DinheiroSePositivo(TRLMoeda valor) { return valor > 0 ? Dinheiro(valor) : QString(); }

QString DataOuVazio(const QDate &data) { return data.isValid() ? data.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

// Nothing for a party without a number (a title without guarantor), rather than a bare mask.
QString CpfCnpj(const TrlPessoa &pessoa)
{
    // Trimming serves the test alone: a number made of spaces counts as missing, but a real one is
    // passed on as stored.
    if (pessoa.NumeroCPFCGC.trimmed().isEmpty())
        return QString();
    switch (pessoa.TipoInscricao) {
    case TTipoInscricao::tiPessoaFisica:
        return QStringLiteral("CPF: ") + AplicarMascara(MascaraCpf, pessoa.NumeroCPFCGC);
    case TTipoInscricao::tiPessoaJuridica:
        return QStringLiteral("CNPJ: ") + AplicarMascara(MascaraCnpj, pessoa.NumeroCPFCGC);
    // This type has no mask or prefix, so the number is returned as it was stored.
    case TTipoInscricao::tiOutro:
        break;
    }
    return pessoa.NumeroCPFCGC;
}

QString SiglaEspecie(TEspecieDocumento especie)
{
    using E = TEspecieDocumento;
    switch (especie) {
    case E::edApoliceSeguro: return QStringLiteral("AP");
    case E::edCheque: return QStringLiteral("CH");
    case E::edDuplicataMercantil: return QStringLiteral("DM");
    case E::edDuplicataMercantialIndicacao: return QStringLiteral("DMI");
    case E::edDuplicataRural: return QStringLiteral("DR");
    case E::edDuplicataServico: return QStringLiteral("DS");
    case E::edDuplicataServicoIndicacao: return QStringLiteral("DSI");
    case E::edFatura: return QStringLiteral("FAT");
    case E::edLetraCambio: return QStringLiteral("LC");
    case E::edMensalidadeEscolar: return QStringLiteral("ME");
    case E::edNotaCreditoComercial: return QStringLiteral("NCC");
    case E::edNotaCreditoExportacao: return QStringLiteral("NCE");
    case E::edNotaCreditoIndustrial: return QStringLiteral("NCI");
    case E::edNotaCreditoRural: return QStringLiteral("NCR");
    case E::edNotaDebito: return QStringLiteral("ND");
    case E::edNotaPromissoria: return QStringLiteral("NP");
    case E::edNotaPromissoriaRural: return QStringLiteral("NPR");
    case E::edNotaSeguro: return QStringLiteral("NS");
    case E::edParcelaConsorcio: return QStringLiteral("PC");
    case E::edRecibo: return QStringLiteral("RC");
    case E::edTriplicataMercantil: return QStringLiteral("TM");
    case E::edTriplicataServico: return QStringLiteral("TS");
    // A kind without an abbreviation prints as an empty field; a new enumerator needs its own case
    // above to show up on the slip.
    default: return QString();
    }
}

QString EnderecoLinha(const TrlEndereco &endereco)
{
    // Upper-casing is done once on the joined line: "Rua A", "10" and "ap 2" give "RUA A, 10   AP
    // 2".
    return (endereco.Rua + QStringLiteral(", ") + endereco.Numero + QStringLiteral("   ") + endereco.Complemento).toUpper();
}

QString CidadeLinha(const TrlEndereco &endereco)
{
    return (AplicarMascara(MascaraCep, endereco.CEP) + QStringLiteral("    ") + endereco.Bairro + QStringLiteral("    ") +
            endereco.Cidade + QStringLiteral("-") + endereco.Estado)
        .toUpper();
}

// Empties the records when a run ends, however it ends.
class TLimparAoSair {
public:
    // Holds a reference, so the layout must outlive the guard. Because the clearing sits in the
    // destructor, it also happens when the run throws.
    explicit TLimparAoSair(TLayoutBoleto &layout) : FLayout(layout) {}
    ~TLimparAoSair() { FLayout.Limpar(); }

private:
    TLayoutBoleto &FLayout;
};

} // namespace

TLayoutBoleto &TRLBTitulo::LayoutBoleto()
{
    // The shared layout is fetched on first use and then kept, so a layout already set on this
    // title is not replaced.
    if (!FLayoutBoleto)
        FLayoutBoleto = TLayoutBoleto::Compartilhado();
    return *FLayoutBoleto;
}

// Adds this title's record to the layout and prints nothing. To print several titles in one run,
// prepare each one first and then start the run on one of them.
void TRLBTitulo::Preparar() { PreencherDadosImpressao(); }

void TRLBTitulo::PreencherDadosImpressao()
{
    const std::unique_ptr<TRLRegrasBanco> regras = RegrasBancoDoTitulo(*this);
    QString agenciaCodigoCedente, especieDocumento, carteira, nossoNumero;
    // Must run before the bar code is set up, because the length of the formatted nossoNumero is
    // needed there.
    regras->FormatarBoleto(*this, agenciaCodigoCedente, especieDocumento, carteira, nossoNumero);
    const QString codigoBanco = CodigoBancoDoTitulo(*this);
    const std::unique_ptr<TRLCobCodBar> codigoBarras = MontarCodigoBarras();
    // The length counts the printed form, with dash and check digit: for TRLBanco001 it is 11 + 1
    // + 1 = 13 for a short number and 17 for a long one. Set it before the digitable line and the
    // code are asked for.
    codigoBarras->SetTamanhoNossoNumero(nossoNumero.length());

    QVariantHash r;
    r[QStringLiteral("txtNumeroBanco")] = codigoBanco + QStringLiteral("-") + Cedente.ContaBancaria.Banco.Digito();
    r[QStringLiteral("txtOutrosAcrescimos")] = DinheiroSePositivo(ValorOutrosCreditos);
    r[QStringLiteral("txtSenha")] = Senha;
    r[QStringLiteral("txtLocalPagamento")] = LocalPagamento.toUpper();
    r[QStringLiteral("txtDataVencimento")] = DataOuVazio(DataVencimento);
    r[QStringLiteral("txtNomeCedente")] = Cedente.Nome.toUpper();
    r[QStringLiteral("txtCodigoCedente")] = agenciaCodigoCedente;
    r[QStringLiteral("txtNumeroDocumento")] = NumeroDocumento;
    // This is the day the record is prepared, not a date stored in the title, so preparing the
    // same title tomorrow prints another date.
    r[QStringLiteral("txtDataProcessamento")] = DataOuVazio(QDate::currentDate());
    r[QStringLiteral("txtNossoNumero")] = nossoNumero;
    r[QStringLiteral("txtCodigoBaixa")] = nossoNumero;
    r[QStringLiteral("txtEspecie")] = QStringLiteral("R$");
    r[QStringLiteral("txtValorDocumento")] = Dinheiro(ValorDocumento);
    r[QStringLiteral("txtNomeSacado")] = Sacado.Nome.toUpper();
    r[QStringLiteral("txtReferencia")] = Referencia;
    r[QStringLiteral("txtDataDocumento")] = DataOuVazio(DataDocumento);
    r[QStringLiteral("txtCpfCnpjCedente")] = CpfCnpj(Cedente);
    r[QStringLiteral("txtCpfCnpjSacado")] = CpfCnpj(Sacado);
    r[QStringLiteral("txtcpfcnpjsacadoravalista")] = CpfCnpj(SacadorAvalista);
    // The comma is tied to the number, so a street without one prints alone.
    r[QStringLiteral("txtEnderecoCedente")] =
        Cedente.Endereco.Rua + (Cedente.Endereco.Numero.isEmpty() ? QString() : QStringLiteral(",") + Cedente.Endereco.Numero);
    r[QStringLiteral("txtCidCedente")] = Cedente.Endereco.Cidade;
    r[QStringLiteral("txtUfCedente")] = Cedente.Endereco.Estado;
    r[QStringLiteral("txtCepCedente")] = AplicarMascara(MascaraCep, Cedente.Endereco.CEP);
    r[QStringLiteral("txtEspecieDoc")] = SiglaEspecie(EspecieDocumento);
    // Any value other than adSim prints as N.
    r[QStringLiteral("txtAceite")] = AceiteDocumento == TAceiteDocumento::adSim ? QStringLiteral("S") : QStringLiteral("N");
    // Left empty: no agreement of ours gives this field a value.
    r[QStringLiteral("txtUsoBanco")] = QString();
    r[QStringLiteral("txtCarteira")] = carteira;
    r[QStringLiteral("txtInstrucoes")] = Instrucoes.join(QLatin1Char('\n'));
    r[QStringLiteral("txtMoraMulta")] = DinheiroSePositivo(ValorMoraJuros);
    // One positive charge is enough to print a total. A document value of 1000000 with interest of
    // 25000 and no other charges gives 1025000, that is 102.50; with neither charge the field
    // stays blank.
    r[QStringLiteral("txtValorCobrado")] = ValorMoraJuros > 0 || ValorOutrosCreditos > 0
                                               ? Dinheiro(ValorDocumento + ValorMoraJuros + ValorOutrosCreditos)
                                               : QString();
    r[QStringLiteral("txtEnderecoSacado")] = EnderecoLinha(Sacado.Endereco);
    r[QStringLiteral("txtEnderecoSacadorAvalista")] = EnderecoLinha(SacadorAvalista.Endereco);
    r[QStringLiteral("txtCidadeSacado")] = CidadeLinha(Sacado.Endereco);
    r[QStringLiteral("txtCidadeSacadorAvalista")] = CidadeLinha(SacadorAvalista.Endereco);
    r[QStringLiteral("txtSacadorAvalista")] = SacadorAvalista.Nome.toUpper();
    r[QStringLiteral("txtEmailSacadorAvalista")] = SacadorAvalista.Endereco.EMail.toUpper();
    r[QStringLiteral("txtLinhaDigitavel")] = codigoBarras->MontarLinhaDigitavel();
    r[QStringLiteral("CodigoBarra")] = codigoBarras->Codigo();
    r[QStringLiteral("txtServicos")] = TextoServico;
    // A bank whose rules supply no name still gets a logo lookup, with an empty name beside its
    // code.
    r[QStringLiteral("imgLogoBanco")] = TLayoutBoleto::LogoBanco(codigoBanco, regras->GetNomeBanco().value_or(QString()));
    // The record is handed over last, so an exception in any step above leaves no half-filled
    // record in the layout.
    LayoutBoleto().Adicionar(r);
}

std::shared_ptr<const TPreparedReport> TRLBTitulo::PrepararImpressao()
{
    TLayoutBoleto &layout = LayoutBoleto();
    // The report is built before this guard is destroyed, so the records are still there during
    // the run and gone once the caller has the result. Another run needs the titles prepared
    // again.
    const TLimparAoSair limpar(layout);
    return layout.PrepararRelatorio(*this);
}

bool TRLBTitulo::SalvarPDF(const QString &arquivo)
{
    // Every exception, from building the report or from writing it, becomes false. The records are
    // already cleared when WritePdf starts, so a retry after a failed write must call Preparar
    // again for each title.
    try {
        PrepararImpressao()->WritePdf(arquivo);
        return true;
    } catch (...) {
        return false;
    }
}

QImage TRLBTitulo::CriarImagemBoleto() { return QImage(); }

QImage TRLBTitulo::RecortarFichaCompensacao(const QImage &boleto)
{
    // QRect built from two points includes both corners: the width is 762 - 35 + 1 = 728 and the
    // height is boleto.height() - 720 + 1, which matches the size of recorte below.
    const QRect ficha(QPoint(35, 720), QPoint(762, boleto.height()));
    // The slip starts at row 720, so an image of 720 rows or fewer holds none of it and a null
    // image is returned.
    if (boleto.isNull() || boleto.height() <= 720)
        return QImage();
    QImage recorte(ficha.width(), boleto.height() - 719, boleto.format());
    // A new QImage has undefined pixels, and the source rectangle reaches one row past the image.
    // For a height of 1100 the crop has 381 rows but only 380 exist to copy, so the white fill
    // shows in the last one.
    recorte.fill(Qt::white);
    QPainter pintor(&recorte);
    pintor.drawImage(QPoint(0, 0), boleto, ficha);
    return recorte;
}
