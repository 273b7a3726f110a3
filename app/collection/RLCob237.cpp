/*
 * Turns the data of a title into the forms Bradesco uses: the check digit of the nosso número, the
 * free field of the bar code and the texts printed on the boleto. The functions on titles keep no
 * state and work from the title they are given. The printed nosso número calls the check-digit
 * calculation, so a change there shows on the boleto, while the free field carries the number
 * without its digit. Occurrence codes from return files are turned into text through a fixed
 * table.
 */
#include "RLCob237.h"

namespace {

// Keys are plain integers, while the texts repeat the code with two digits, so code 2 gives a text
// starting with 02. The numbering has gaps, for example at 4, 5 and 25, so a lookup has to allow
// for a code without an entry.
const std::map<int, QString> &Ocorrencias()
{
    static const std::map<int, QString> tabela = {
        {2, QStringLiteral("02-Entrada Confirmada")},
        {3, QStringLiteral("03-Entrada Rejeitada")},
        {6, QStringLiteral("06-Liquidação  normal")},
        {9, QStringLiteral("09-Baixado Automaticamente via Arquivo")},
        {10, QStringLiteral("10-Baixado conforme instruções da Agência")},
        {11, QStringLiteral("11-Em Ser - Arquivo de Títulos pendentes")},
        {12, QStringLiteral("12-Abatimento Concedido")},
        {13, QStringLiteral("13-Abatimento Cancelado")},
        {14, QStringLiteral("14-Vencimento Alterado")},
        {15, QStringLiteral("15-Liquidação em Cartório")},
        {16, QStringLiteral("16-Título Pago em Cheque-Vinculado")},
        {17, QStringLiteral("17-Liquidação após baixa ou Título não registrado")},
        {18, QStringLiteral("18-Acerto de Depositária")},
        {19, QStringLiteral("19-Confirmação Recebimento Instrução de Protesto")},
        {20, QStringLiteral("20-Confirmação Recebimento Instrução Sustação de Protesto")},
        {21, QStringLiteral("21-Acerto do Controle do Participante")},
        {22, QStringLiteral("22-Título Com Pagamento Cancelado")},
        {23, QStringLiteral("23-Entrada do Título em Cartório")},
        {24, QStringLiteral("24-Entrada rejeitada por CEP Irregular")},
        {27, QStringLiteral("27-Baixa Rejeitada")},
        {28, QStringLiteral("28-Débito de tarifas/custas")},
        {30, QStringLiteral("30-Alteração de Outros Dados Rejeitados")},
        {32, QStringLiteral("32-Instrução Rejeitada")},
        {33, QStringLiteral("33-Confirmação Pedido Alteração Outros Dados")},
        {34, QStringLiteral("34-Retirado de Cartório e Manutenção Carteira")},
        {35, QStringLiteral("35-Desagendamento do débito automático")},
        {68, QStringLiteral("68-Acerto dos dados do rateio de Crédito")},
        {69, QStringLiteral("69-Cancelamento dos dados do rateio")},
    };
    return tabela;
}

} // namespace

std::optional<QString> TRLBanco237::GetNomeBanco() const { return QStringLiteral("BRADESCO"); }

std::optional<QString> TRLBanco237::CalcularDigitoNossoNumero(const TRLBTitulo &titulo) const
{
    // Two digits of portfolio and eleven of nosso número make the 13. The portfolio takes part in
    // the calculation, so the same number in another portfolio can get another digit.
    QChar digitos[13];
    EscreverCampos(digitos, {Numerico(titulo.Carteira, 2), Numerico(titulo.NossoNumero, 11)});
    const int digito = DigitoModulo11(QStringView(digitos, 13), 7, false);
    // The results 10 and 11 do not fit in one digit and must be caught before the conversion at
    // the end, which holds for 0 to 9 only: 7 becomes the character 7, but 10 would become a
    // colon.
    if (digito == 10)
        return QStringLiteral("P");
    if (digito == 11)
        return QStringLiteral("0");
    return QString(QChar(u'0' + digito));
}

bool TRLBanco237::EscreverCampoLivreCodigoBarra(const TRLBTitulo &titulo, QChar *campo) const
{
    // The widths 4, 2, 11, 7 and 1 add up to the 25 positions of the free field, so campo must
    // have room for 25 characters. Branch 1234, portfolio 09, number 12345678901 and account
    // 1234567 give 1234091234567890112345670.
    EscreverCampos(campo, {Numerico(titulo.Cedente.ContaBancaria.CodigoAgencia, 4), Numerico(titulo.Carteira, 2),
                           Numerico(titulo.NossoNumero, 11), Numerico(titulo.Cedente.ContaBancaria.NumeroConta, 7),
                           Numerico(u"0", 1)});
    return true;
}

void TRLBanco237::FormatarBoleto(const TRLBTitulo &titulo, QString &agenciaCodigoCedente,
                                 QString &especieDocumento, QString &carteira,
                                 QString &nossoNumero) const
{
    agenciaCodigoCedente = CampoNumerico(titulo.Cedente.ContaBancaria.CodigoAgencia, 4) +
                           QLatin1Char('-') + titulo.Cedente.ContaBancaria.DigitoAgencia +
                           QLatin1Char('/') + CampoNumerico(titulo.Cedente.CodigoCedente, 7) +
                           QLatin1Char('-') + titulo.Cedente.DigitoCodigoCedente;
    // The digit can be dereferenced directly because each path of the calculation above returns a
    // value. The result looks like 09/12345678901-P.
    nossoNumero = CampoNumerico(titulo.Carteira, 2) + QLatin1Char('/') +
                  CampoNumerico(titulo.NossoNumero, 11) + QLatin1Char('-') +
                  *CalcularDigitoNossoNumero(titulo);
    carteira = CampoNumerico(titulo.Carteira, 2);
    // Emptied explicitly so that no text the caller already had in the string is left over.
    especieDocumento.clear();
}

QString TRLBanco237::TextoOcorrencia(const QString &codigo)
{
    return TextoDoCodigo(Ocorrencias(), codigo);
}
