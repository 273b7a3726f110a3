#include "UFuncoesCodigoBarra.h"

#include "RLBoleto.h"
#include "UFuncoes.h"
#include "UValorMonetario.h"

namespace {

const QString TipoFEBRABAN = QStringLiteral("FEBRABAN");
const QString TipoBACEN = QStringLiteral("BACEN");
const QString SegmentoCnpj = QStringLiteral("9");

// The bank return reads the DAM id back from six digits, so a longer id would be read as
// another DAM.
constexpr int64_t MaiorIdDam = 999999;
constexpr int LarguraIdDam = 6;
constexpr int LarguraValor = 11;
constexpr int LarguraNossoNumero = 11;
constexpr int64_t MaioresCentavos = 99999999999LL;

QString CampoDoConvenio(const std::optional<QString> &campo, const QString &descricao)
{
    if (!campo)
        throw ECodigoBarra(QStringLiteral("O convênio do DAM não tem %1: o código de barras não "
                                          "pode ser gerado.")
                               .arg(descricao));
    return *campo;
}

// The DAM's total times 10^casas, rounded to the nearest (halves away from zero).
int64_t ValorDoDam(const TDamCodigoBarra &dam, int casas)
{
    if (!dam.ValorTotal)
        throw ECodigoBarra(
            QStringLiteral("O DAM não tem valor total: o código de barras não pode ser gerado."));
    const auto valor = ValorMonetario::ArredondarEscalado(*dam.ValorTotal, casas);
    if (!valor)
        throw ECodigoBarra(QStringLiteral("O valor total do DAM não é um número válido: o código "
                                          "de barras não pode ser gerado."));
    return *valor;
}

QDate VencimentoDoDam(const TDamCodigoBarra &dam)
{
    if (!dam.DataVencimento || !dam.DataVencimento->isValid())
        throw ECodigoBarra(QStringLiteral("O DAM não tem data de vencimento: o código de barras "
                                          "não pode ser gerado."));
    return *dam.DataVencimento;
}

QString ZerosAEsquerda(const QString &texto, int largura)
{
    return texto.size() >= largura ? texto : QString(largura - texto.size(), QLatin1Char('0')) + texto;
}

QString ZerosADireita(const QString &texto, int largura)
{
    return texto.size() >= largura ? texto : texto + QString(largura - texto.size(), QLatin1Char('0'));
}

// The value type (third digit of the bar code) chooses the modulus of every check digit:
// "8" and "9" the FEBRABAN modulo 11, any other modulo 10.
QString DigitoFEBRABAN(const QString &digitos, const QString &tipoValor)
{
    if (tipoValor == QLatin1String("8") || tipoValor == QLatin1String("9"))
        return CalcularModulo11(digitos, 9, false);
    return CalcularModulo10(digitos);
}

// An agreement of another kind would leave the DAM without a bar code, unnoticed.
[[noreturn]] void ErroTipoDoConvenio(const TConvenioCodigoBarra &convenio)
{
    const QString numero = convenio.NumeroConvenio.trimmed().isEmpty()
                               ? QString()
                               : QStringLiteral(" (número %1)").arg(convenio.NumeroConvenio.trimmed());
    throw ECodigoBarra(QStringLiteral("O convênio %1%2 tem o tipo \"%3\", que não é \"FEBRABAN\" nem "
                                      "\"BACEN\": o código de barras do DAM não pode ser gerado.")
                           .arg(convenio.IdConvenio)
                           .arg(numero, convenio.Tipo));
}

} // namespace

QString TFuncoesCodigoBarra::CodigoBarra(const TDamCodigoBarra &dam,
                                         const TConvenioCodigoBarra *convenio)
{
    if (!convenio)
        return QString();
    if (convenio->Tipo == TipoFEBRABAN)
        return CodigoBarraFEBRABAN(dam, convenio);
    if (convenio->Tipo == TipoBACEN)
        return CodigoBarraBACEN(dam, convenio);
    ErroTipoDoConvenio(*convenio);
}

QString TFuncoesCodigoBarra::CodigoBarraFEBRABAN(const TDamCodigoBarra &dam,
                                                 const TConvenioCodigoBarra *convenio)
{
    if (!convenio)
        return QString();
    const QString segmento = CampoDoConvenio(convenio->FebrabanSegmento, "segmento FEBRABAN");
    const QString tipoValor = CampoDoConvenio(convenio->FebrabanValor, "tipo de valor FEBRABAN");
    const QString cabeca =
        CampoDoConvenio(convenio->FebrabanProduto, "produto FEBRABAN") + segmento + tipoValor;

    const int64_t centavos = ValorDoDam(dam, 2);
    if (centavos < 0 || centavos > MaioresCentavos)
        throw ECodigoBarra(QStringLiteral("O valor %1 do DAM não cabe no código de barras "
                                          "(de 0,00 a 999.999.999,99).")
                               .arg(ValorMonetario::FormatarCentavos(centavos)));
    const QString valor = ZerosAEsquerda(QString::number(centavos), LarguraValor);

    if (dam.IdDam < 0 || dam.IdDam > MaiorIdDam)
        throw ECodigoBarra(QStringLiteral("O DAM %1 não pode ter código de barras: o número do "
                                          "DAM deve ter no máximo 6 dígitos.")
                               .arg(dam.IdDam));
    QString livre = VencimentoDoDam(dam).toString(QStringLiteral("yyyyMMdd")) +
                    ZerosAEsquerda(QString::number(dam.IdDam), LarguraIdDam);

    QString empresa;
    if (segmento == SegmentoCnpj) {
        empresa = convenio->CnpjMunicipio.left(8);
        livre = ZerosADireita(livre, 21);
    } else {
        empresa = ZerosAEsquerda(
            CampoDoConvenio(convenio->FebrabanEmpresa, "código da empresa FEBRABAN"), 4);
        livre = ZerosADireita(livre, 25);
    }

    const QString corpo = cabeca + valor + empresa + livre;
    if (corpo.size() != 43 || !TFuncoes::temSomenteNumeros(corpo))
        throw ECodigoBarra(QStringLiteral("Os dados FEBRABAN do convênio (produto, segmento, "
                                          "tipo de valor, empresa ou CNPJ do município) não "
                                          "formam um código de barras de 44 dígitos: %1")
                               .arg(corpo));
    return corpo.left(3) + DigitoFEBRABAN(corpo, tipoValor) + corpo.mid(3);
}

QString TFuncoesCodigoBarra::CodigoBarraBACEN(const TDamCodigoBarra &dam,
                                              const TConvenioCodigoBarra *convenio)
{
    return GerarBACEN(dam, convenio, TResultadoBACEN::CodigoBarra);
}

QString TFuncoesCodigoBarra::LinhaDigitavel(const TDamCodigoBarra &dam,
                                            const TConvenioCodigoBarra *convenio,
                                            const QString &separador)
{
    if (!convenio)
        return QString();
    QString linha;
    if (convenio->Tipo == TipoFEBRABAN)
        linha = LinhaDigitavelFEBRABAN(dam);
    else if (convenio->Tipo == TipoBACEN)
        linha = LinhaDigitavelBACEN(dam, convenio);
    else
        ErroTipoDoConvenio(*convenio);
    return linha.replace(QLatin1Char(' '), separador);
}

QString TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(const TDamCodigoBarra &dam)
{
    if (!dam.CodigoBarras)
        throw ECodigoBarra(QStringLiteral("O DAM não tem código de barras: a linha digitável não "
                                          "pode ser gerada."));
    return LinhaDigitavelFEBRABAN(*dam.CodigoBarras);
}

QString TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(const QString &codigoBarra)
{
    const QString codigo = codigoBarra.trimmed();
    const QString tipoValor = codigo.mid(2, 1);
    QStringList blocos;
    for (int inicio = 0; inicio < 44; inicio += 11) {
        const QString bloco = codigo.mid(inicio, 11);
        blocos << bloco + QLatin1Char('-') + DigitoFEBRABAN(bloco, tipoValor);
    }
    return blocos.join(QLatin1Char(' '));
}

QString TFuncoesCodigoBarra::LinhaDigitavelBACEN(const TDamCodigoBarra &dam,
                                                 const TConvenioCodigoBarra *convenio)
{
    return GerarBACEN(dam, convenio, TResultadoBACEN::LinhaDigitavel);
}

QString TFuncoesCodigoBarra::GerarBACEN(const TDamCodigoBarra &dam,
                                        const TConvenioCodigoBarra *convenio,
                                        TResultadoBACEN resultado)
{
    if (!convenio)
        return QString();
    TRLBTitulo titulo;
    TrlCedente &cedente = titulo.Cedente;
    cedente.ContaBancaria.Banco.SetCodigo(convenio->BancoCodigo);
    titulo.ValorDocumento = ValorDoDam(dam, 4);
    titulo.DataVencimento = VencimentoDoDam(dam);
    // The DAM's number is its nosso número (11 digits in both banks' rules), so a paid boleto
    // names its DAM.
    titulo.NossoNumero = ZerosAEsquerda(QString::number(dam.IdDam), LarguraNossoNumero);
    cedente.ContaBancaria.CodigoAgencia = convenio->BacenAgencia;
    cedente.ContaBancaria.DigitoAgencia = convenio->BacenAgenciaDv;
    cedente.ContaBancaria.NumeroConta = convenio->BacenConta;
    cedente.ContaBancaria.DigitoConta = convenio->BacenContaDv;
    cedente.CodigoCedente = convenio->BacenCedente;
    cedente.DigitoCodigoCedente = convenio->BacenCedenteDv;
    titulo.Carteira = convenio->BacenCarteira;

    const auto codigo = titulo.MontarCodigoBarras();
    return resultado == TResultadoBACEN::CodigoBarra ? codigo->Codigo()
                                                     : codigo->MontarLinhaDigitavel();
}

TCamposCodigoBarraFEBRABAN TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(const QString &codigoBarra)
{
    if (codigoBarra.size() != 44 || !TFuncoes::temSomenteNumeros(codigoBarra))
        throw ECodigoBarra(
            QStringLiteral("\"%1\" não é um código de barras FEBRABAN de 44 dígitos.")
                .arg(codigoBarra));
    TCamposCodigoBarraFEBRABAN campos;
    campos.Produto = codigoBarra.mid(0, 1);
    campos.Segmento = codigoBarra.mid(1, 1);
    campos.TipoValor = codigoBarra.mid(2, 1);
    campos.DigitoGeral = codigoBarra.mid(3, 1);
    campos.ValorCentavos = codigoBarra.mid(4, LarguraValor).toLongLong();
    const bool comCnpj = campos.Segmento == SegmentoCnpj;
    campos.Empresa = codigoBarra.mid(15, comCnpj ? 8 : 4);
    const int livre = comCnpj ? 23 : 19;
    campos.DataVencimento = QDate::fromString(codigoBarra.mid(livre, 8), QStringLiteral("yyyyMMdd"));
    campos.IdDam = codigoBarra.mid(livre + 8, LarguraIdDam).toInt();
    campos.GeradoPeloSistema = codigoBarra.mid(livre + 8 + LarguraIdDam).count(QLatin1Char('0')) ==
                               44 - (livre + 8 + LarguraIdDam);
    return campos;
}
