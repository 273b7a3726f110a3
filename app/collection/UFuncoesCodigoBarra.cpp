#include "UFuncoesCodigoBarra.h"

#include "RLBoleto.h"
#include "Tarvik.Utils.DigitFields.h"
#include "UFuncoes.h"
#include "UValorMonetario.h"

#include <algorithm>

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

const QString &CampoDoConvenio(const std::optional<QString> &campo, const char *descricao)
{
    if (!campo)
        throw ECodigoBarra(QStringLiteral("O convênio do DAM não tem %1: o código de barras não "
                                          "pode ser gerado.")
                               .arg(QString::fromUtf8(descricao)));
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

// Up to 25 zeros, the widest filling of a field here.
constexpr char16_t Zeros[] = u"0000000000000000000000000";

QStringView ZerosAte(qsizetype tamanho, qsizetype largura)
{
    return QStringView(Zeros).first(std::clamp<qsizetype>(largura - tamanho, 0, std::size(Zeros) - 1));
}

// The value type (third digit of the bar code) chooses the modulus of every check digit:
// "8" and "9" the FEBRABAN modulo 11, any other modulo 10.
QChar DigitoFEBRABAN(QStringView digitos, QStringView tipoValor)
{
    if (tipoValor == u"8" || tipoValor == u"9")
        return QChar(u'0' + DigitoModulo11(digitos, 9, false));
    return QChar(u'0' + DigitoModulo10(digitos));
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
    const QString &segmento = CampoDoConvenio(convenio->FebrabanSegmento, "segmento FEBRABAN");
    const QString &tipoValor = CampoDoConvenio(convenio->FebrabanValor, "tipo de valor FEBRABAN");
    const QString &produto = CampoDoConvenio(convenio->FebrabanProduto, "produto FEBRABAN");

    const int64_t centavos = ValorDoDam(dam, 2);
    if (centavos < 0 || centavos > MaioresCentavos)
        throw ECodigoBarra(QStringLiteral("O valor %1 do DAM não cabe no código de barras "
                                          "(de 0,00 a 999.999.999,99).")
                               .arg(ValorMonetario::FormatarCentavos(centavos)));
    char16_t valor[LarguraValor];
    Tarvik::DigitFields::WriteZeroPadded(valor, LarguraValor, uint64_t(centavos));

    if (dam.IdDam < 0 || dam.IdDam > MaiorIdDam)
        throw ECodigoBarra(QStringLiteral("O DAM %1 não pode ter código de barras: o número do "
                                          "DAM deve ter no máximo 6 dígitos.")
                               .arg(dam.IdDam));
    char16_t idDam[LarguraIdDam];
    Tarvik::DigitFields::WriteZeroPadded(idDam, LarguraIdDam, uint64_t(dam.IdDam));

    // yyyyMMdd; a year outside four digits as QDate writes it.
    const QDate vencimento = VencimentoDoDam(dam);
    char16_t dataQuatroDigitos[8];
    QString dataOutra;
    QStringView data;
    if (vencimento.year() >= 1000 && vencimento.year() <= 9999) {
        Tarvik::DigitFields::WriteZeroPadded(dataQuatroDigitos, 4, uint64_t(vencimento.year()));
        Tarvik::DigitFields::WriteZeroPadded(dataQuatroDigitos + 4, 2, uint64_t(vencimento.month()));
        Tarvik::DigitFields::WriteZeroPadded(dataQuatroDigitos + 6, 2, uint64_t(vencimento.day()));
        data = QStringView(dataQuatroDigitos, 8);
    } else {
        dataOutra = vencimento.toString(QStringLiteral("yyyyMMdd"));
        data = dataOutra;
    }

    // The company code, or the CNPJ's first 8 digits; the free field filled with zeros.
    QStringView empresa;
    int larguraLivre = 25;
    if (segmento == SegmentoCnpj) {
        empresa = QStringView(convenio->CnpjMunicipio).left(8);
        larguraLivre = 21;
    } else {
        empresa = CampoDoConvenio(convenio->FebrabanEmpresa, "código da empresa FEBRABAN");
    }
    const qsizetype livre = data.size() + LarguraIdDam;
    const QStringView partes[] = {produto,   segmento, tipoValor,
                                  QStringView(valor, LarguraValor), ZerosAte(empresa.size(), 4), empresa,
                                  data,      QStringView(idDam, LarguraIdDam), ZerosAte(livre, larguraLivre)};

    // The check digit goes after the first three characters.
    char16_t codigo[44];
    qsizetype tamanho = 0;
    for (const QStringView parte : partes) {
        if (tamanho + parte.size() > 43) {
            tamanho = 44;
            break;
        }
        std::copy_n(parte.utf16(), parte.size(), codigo + 1 + tamanho);
        tamanho += parte.size();
    }
    if (tamanho != 43 || !Tarvik::DigitFields::AllDigits(codigo + 1, 43)) {
        QString corpo;
        for (const QStringView parte : partes)
            corpo.append(parte);
        throw ECodigoBarra(QStringLiteral("Os dados FEBRABAN do convênio (produto, segmento, "
                                          "tipo de valor, empresa ou CNPJ do município) não "
                                          "formam um código de barras de 44 dígitos: %1")
                               .arg(corpo));
    }
    const QChar digito = DigitoFEBRABAN(QStringView(codigo + 1, 43), tipoValor);
    std::copy(codigo + 1, codigo + 4, codigo);
    codigo[3] = digito.unicode();
    return QString(reinterpret_cast<const QChar *>(codigo), 44);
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
    if (convenio->Tipo == TipoFEBRABAN)
        return LinhaFEBRABAN(CodigoDoDam(dam), separador);
    if (convenio->Tipo != TipoBACEN)
        ErroTipoDoConvenio(*convenio);
    return LinhaDigitavelBACEN(dam, convenio).replace(QLatin1Char(' '), separador);
}

const QString &TFuncoesCodigoBarra::CodigoDoDam(const TDamCodigoBarra &dam)
{
    if (!dam.CodigoBarras)
        throw ECodigoBarra(QStringLiteral("O DAM não tem código de barras: a linha digitável não "
                                          "pode ser gerada."));
    return *dam.CodigoBarras;
}

QString TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(const TDamCodigoBarra &dam)
{
    return LinhaFEBRABAN(CodigoDoDam(dam), u" ");
}

QString TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(const QString &codigoBarra)
{
    return LinhaFEBRABAN(codigoBarra, u" ");
}

QString TFuncoesCodigoBarra::LinhaFEBRABAN(QStringView codigoBarra, QStringView separador)
{
    const QStringView codigo = codigoBarra.trimmed();
    const QStringView tipoValor = codigo.mid(2, 1);
    QString linha;
    linha.reserve(4 * 13 + 3 * separador.size());
    for (int inicio = 0; inicio < 44; inicio += 11) {
        const QStringView bloco = codigo.mid(inicio, 11);
        if (inicio > 0)
            linha.append(separador);
        linha.append(bloco).append(QLatin1Char('-')).append(DigitoFEBRABAN(bloco, tipoValor));
    }
    return linha;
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
    if (dam.IdDam >= 0) {
        titulo.NossoNumero = QString(LarguraNossoNumero, Qt::Uninitialized);
        Tarvik::DigitFields::WriteZeroPadded(reinterpret_cast<char16_t *>(titulo.NossoNumero.data()),
                                             LarguraNossoNumero, uint64_t(dam.IdDam));
    } else {
        const QString numero = QString::number(dam.IdDam);
        titulo.NossoNumero = ZerosAte(numero.size(), LarguraNossoNumero).toString() + numero;
    }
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
