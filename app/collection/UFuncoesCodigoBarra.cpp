/*
 * Turns a DAM and its agreement into a 44-digit bar code and its typeable line, and reads a
 * FEBRABAN code back into fields. The agreement's type picks the path: FEBRABAN codes are
 * assembled here digit by digit, while BACEN ones are filled into a boleto title that computes
 * code and line itself. Missing or unusable data raises ECodigoBarra, whereas a null agreement
 * gives an empty text. The FEBRABAN line is derived from the code already stored in the DAM, so
 * that code must exist first; the BACEN line is computed anew from the DAM and agreement. Writer
 * and reader share the field widths below.
 */
#include "UFuncoesCodigoBarra.h"

#include "RLBoleto.h"
#include "Tarvik.Utils.DigitFields.h"
#include "UFuncoes.h"
#include "UValorMonetario.h"

#include <algorithm>

namespace {

// Compared exactly with the agreement's Tipo, case included, so "febraban" ends in
// ErroTipoDoConvenio.
const QString TipoFEBRABAN = QStringLiteral("FEBRABAN");
const QString TipoBACEN = QStringLiteral("BACEN");
// With this segment the company field takes 8 digits instead of 4 and the free field 21 instead of
// 25. CodigoBarraFEBRABAN and LerCodigoBarraFEBRABAN must both follow the same rule.
const QString SegmentoCnpj = QStringLiteral("9");

// The bank return reads the DAM id back from six digits, so a longer id would be read as
// another DAM.
constexpr int64_t MaiorIdDam = 999999;
// Used for writing and for reading; it has to agree with MaiorIdDam, the largest number of that
// many digits.
constexpr int LarguraIdDam = 6;
constexpr int LarguraValor = 11;
constexpr int LarguraNossoNumero = 11;
// Eleven nines, the most that LarguraValor digits can hold; change the two together.
constexpr int64_t MaioresCentavos = 99999999999LL;

const QString &CampoDoConvenio(const std::optional<QString> &campo, const char *descricao)
{
    // Only an absent field is refused here; an empty text passes and is left to the caller's
    // checks. The reference returned points into the agreement, which must outlive its use.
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
    // With casas 2 a total of 150.75 becomes 15075, with casas 4 it becomes 1507500. An empty
    // result means that the total can't be expressed as such an integer.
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

// The characters of a bar code being written: fields appended in place into a fixed buffer; past
// its end (fields far too long, refused by the caller) they go on in a text, for the message.
class TCorpoCodigo {
public:
    void Append(QStringView campo)
    {
        // Once the overflow text is in use every later field goes there, even one that would still
        // fit the buffer, so the characters keep their order.
        if (FTamanho + campo.size() <= Capacidade && FExcedente.isEmpty())
            std::copy_n(campo.utf16(), campo.size(), FTexto + FTamanho);
        else
            Exceder().append(campo);
        // Counts the characters in the overflow text as well, so Tamanho() reveals a body that is
        // too long. It is raised last because Exceder() copies the first FTamanho characters.
        FTamanho += campo.size();
    }
    void AppendZeros(qsizetype quantos)
    {
        // A negative count writes nothing; callers rely on this when a field is already wider than
        // its padding, as 4 - 8 for a CNPJ.
        for (qsizetype i = 0; i < quantos; ++i)
            Append(u"0");
    }
    void AppendDigits(int largura, uint64_t valor)
    {
        // Twenty digits hold any uint64_t, so largura must not exceed 20.
        char16_t digitos[20];
        Tarvik::DigitFields::WriteZeroPadded(digitos, largura, valor);
        Append(QStringView(digitos, largura));
    }
    qsizetype Tamanho() const { return FTamanho; }
    // Meaningful while Tamanho() is within the buffer.
    const char16_t *Digitos() const { return FTexto; }
    QString Texto() const { return FExcedente.isEmpty() ? QString::fromUtf16(FTexto, FTamanho) : FExcedente; }

private:
    QString &Exceder()
    {
        // The first overflow carries over what the buffer holds, so the message shows the whole
        // body from its start.
        if (FExcedente.isEmpty())
            FExcedente = QString::fromUtf16(FTexto, FTamanho);
        return FExcedente;
    }
    // A little more than the 43 digits of a valid body, so a valid one never needs the overflow
    // text.
    static constexpr qsizetype Capacidade = 48;
    // Left uninitialized: only the first FTamanho characters may be read.
    char16_t FTexto[Capacidade];
    qsizetype FTamanho = 0;
    QString FExcedente;
};

// The value type (third digit of the bar code) chooses the modulus of every check digit:
// "8" and "9" the FEBRABAN modulo 11, any other modulo 10.
bool Modulo11FEBRABAN(QStringView tipoValor) { return tipoValor == u"8" || tipoValor == u"9"; }

// Of a block of the line, or of the whole code but its own place.
QChar DigitoFEBRABAN(QStringView digitos, bool modulo11)
{
    // Adding to '0' gives one character only while both functions return 0 to 9.
    return QChar(u'0' + (modulo11 ? DigitoModulo11(digitos, 9, false) : DigitoModulo10(digitos)));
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
    // No agreement is not an error: the DAM simply has no bar code.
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
    // Negative values must be stopped before the cast to unsigned below. 99999999999 centavos
    // still fits, one more would need a twelfth digit.
    if (centavos < 0 || centavos > MaioresCentavos)
        throw ECodigoBarra(QStringLiteral("O valor %1 do DAM não cabe no código de barras "
                                          "(de 0,00 a 999.999.999,99).")
                               .arg(ValorMonetario::FormatarCentavos(centavos)));
    // A negative number is refused too, as the field has no place for a sign.
    if (dam.IdDam < 0 || dam.IdDam > MaiorIdDam)
        throw ECodigoBarra(QStringLiteral("O DAM %1 não pode ter código de barras: o número do "
                                          "DAM deve ter no máximo 6 dígitos.")
                               .arg(dam.IdDam));
    const QDate vencimento = VencimentoDoDam(dam);
    int ano = 0;
    int mes = 0;
    int dia = 0;
    vencimento.getDate(&ano, &mes, &dia);

    // Head, value, the company code or the CNPJ's first 8 digits, then the free field: due date,
    // DAM number and zeros. The check digit goes after the first three characters.
    TCorpoCodigo corpo;
    // For product 8, segment 1, value type 6, R$ 150.75, company "123", due 2024-03-10 and DAM
    // 1234 the body is 816, 00000015075, 0123, 20240310, 001234 and 11 zeros: 3 + 11 + 4 + 8 + 6 +
    // 11 = 43 digits.
    corpo.Append(produto);
    corpo.Append(segmento);
    corpo.Append(tipoValor);
    corpo.AppendDigits(LarguraValor, uint64_t(centavos));
    int larguraLivre = 25;
    if (segmento == SegmentoCnpj) {
        const QStringView cnpj = QStringView(convenio->CnpjMunicipio).left(8);
        // Adds nothing for a full 8 digits. A shorter CNPJ is padded to 4 at most, so the body
        // misses 43 digits and is refused below.
        corpo.AppendZeros(4 - cnpj.size());
        corpo.Append(cnpj);
        larguraLivre = 21;
    } else {
        const QString &empresa = CampoDoConvenio(convenio->FebrabanEmpresa, "código da empresa FEBRABAN");
        // A company code longer than 4 digits is not cut; it makes the body too long, and the
        // length check refuses it.
        corpo.AppendZeros(4 - empresa.size());
        corpo.Append(empresa);
    }
    // yyyyMMdd; a year outside four digits as QDate writes it.
    const qsizetype inicioLivre = corpo.Tamanho();
    if (ano >= 1000 && ano <= 9999) {
        corpo.AppendDigits(4, uint64_t(ano));
        corpo.AppendDigits(2, uint64_t(mes));
        corpo.AppendDigits(2, uint64_t(dia));
    } else {
        corpo.Append(vencimento.toString(QStringLiteral("yyyyMMdd")));
    }
    corpo.AppendDigits(LarguraIdDam, uint64_t(dam.IdDam));
    // The filling is measured from the start of the free field, not from the whole body, so a
    // wrong width in an earlier field isn't hidden by fewer zeros. It comes to 11 zeros after a
    // company code and 7 after a CNPJ.
    corpo.AppendZeros(larguraLivre - (corpo.Tamanho() - inicioLivre));

    // The length is tested first because Digitos() holds the whole body only while it fits the
    // buffer. The digit test catches punctuation, as in a CNPJ stored as "12.345.678".
    if (corpo.Tamanho() != 43 || !Tarvik::DigitFields::AllDigits(corpo.Digitos(), 43)) {
        throw ECodigoBarra(QStringLiteral("Os dados FEBRABAN do convênio (produto, segmento, "
                                          "tipo de valor, empresa ou CNPJ do município) não "
                                          "formam um código de barras de 44 dígitos: %1")
                               .arg(corpo.Texto()));
    }
    QString codigo(44, Qt::Uninitialized);
    char16_t *saida = reinterpret_cast<char16_t *>(codigo.data());
    std::copy_n(corpo.Digitos(), 3, saida);
    // The digit is computed over the 43 others and placed fourth; the remaining 40 move one place
    // to the right, which fills all 44 characters.
    saida[3] = DigitoFEBRABAN(QStringView(corpo.Digitos(), 43), Modulo11FEBRABAN(tipoValor)).unicode();
    std::copy_n(corpo.Digitos() + 3, 40, saida + 4);
    return codigo;
}

QString TFuncoesCodigoBarra::CodigoBarraBACEN(const TDamCodigoBarra &dam,
                                              const TConvenioCodigoBarra *convenio)
{
    // The separator has no effect on a bar code; it is passed because GerarBACEN serves both
    // results.
    return GerarBACEN(dam, convenio, TResultadoBACEN::CodigoBarra, u" ");
}

QString TFuncoesCodigoBarra::LinhaDigitavel(const TDamCodigoBarra &dam,
                                            const TConvenioCodigoBarra *convenio,
                                            const QString &separador)
{
    if (!convenio)
        return QString();
    // The stored code is used, so the line matches the bar code saved with the DAM even if the
    // agreement has changed since.
    if (convenio->Tipo == TipoFEBRABAN)
        return LinhaFEBRABAN(CodigoDoDam(dam), separador);
    if (convenio->Tipo != TipoBACEN)
        ErroTipoDoConvenio(*convenio);
    return GerarBACEN(dam, convenio, TResultadoBACEN::LinhaDigitavel, separador);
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
    // Needs no agreement: the stored code itself carries the value type that chooses the modulus.
    return LinhaFEBRABAN(CodigoDoDam(dam), u" ");
}

QString TFuncoesCodigoBarra::LinhaDigitavelFEBRABAN(const QString &codigoBarra)
{
    return LinhaFEBRABAN(codigoBarra, u" ");
}

QString TFuncoesCodigoBarra::LinhaFEBRABAN(QStringView codigoBarra, QStringView separador)
{
    const QStringView codigo = codigoBarra.trimmed();
    // The third character is the value type, at the same place where CodigoBarraFEBRABAN writes
    // it.
    const bool modulo11 = Modulo11FEBRABAN(codigo.mid(2, 1));
    QStringView blocos[4];
    // Three separators stand between four blocks, and each block gains "-" and a digit: a 44-digit
    // code with a one-character separator gives 3 + 4 * 13 = 55 characters. Summing the real block
    // sizes keeps the writes below within the string for a shorter code too.
    qsizetype tamanho = 3 * separador.size();
    for (int b = 0; b < 4; ++b) {
        blocos[b] = codigo.mid(b * 11, 11);
        tamanho += blocos[b].size() + 2;
    }
    // Each block, "-" and its digit, written in place.
    QString linha(tamanho, Qt::Uninitialized);
    char16_t *saida = reinterpret_cast<char16_t *>(linha.data());
    for (int b = 0; b < 4; ++b) {
        if (b > 0)
            saida = std::copy_n(separador.utf16(), separador.size(), saida);
        // Each block has a check digit of its own, computed over its 11 digits, which include the
        // code's general digit in the first block.
        const QChar digito = DigitoFEBRABAN(blocos[b], modulo11);
        saida = std::copy_n(blocos[b].utf16(), blocos[b].size(), saida);
        *saida++ = u'-';
        *saida++ = digito.unicode();
    }
    return linha;
}

QString TFuncoesCodigoBarra::LinhaDigitavelBACEN(const TDamCodigoBarra &dam,
                                                 const TConvenioCodigoBarra *convenio)
{
    return GerarBACEN(dam, convenio, TResultadoBACEN::LinhaDigitavel, u" ");
}

QString TFuncoesCodigoBarra::GerarBACEN(const TDamCodigoBarra &dam,
                                        const TConvenioCodigoBarra *convenio,
                                        TResultadoBACEN resultado, QStringView separador)
{
    if (!convenio)
        return QString();
    TRLBTitulo titulo;
    // A reference into titulo, so the assignments below fill the title itself. All of them must
    // come before MontarCodigoBarras, which works from these fields.
    TrlCedente &cedente = titulo.Cedente;
    cedente.ContaBancaria.Banco.SetCodigo(convenio->BancoCodigo);
    // The title takes its value scaled by 10000, unlike the centavos of the FEBRABAN code.
    titulo.ValorDocumento = ValorDoDam(dam, 4);
    titulo.DataVencimento = VencimentoDoDam(dam);
    // The DAM's number is its nosso número (11 digits in both banks' rules), so a paid boleto
    // names its DAM.
    if (dam.IdDam >= 0) {
        // DAM 1234 becomes "00000001234". The string is created uninitialized, so the width
        // written must equal its length.
        titulo.NossoNumero = QString(LarguraNossoNumero, Qt::Uninitialized);
        Tarvik::DigitFields::WriteZeroPadded(reinterpret_cast<char16_t *>(titulo.NossoNumero.data()),
                                             LarguraNossoNumero, uint64_t(dam.IdDam));
    } else {
        // The unsigned cast above would turn a negative number into a huge one, so it is padded as
        // text instead.
        const QString numero = QString::number(dam.IdDam);
        titulo.NossoNumero = QString(std::max<qsizetype>(0, LarguraNossoNumero - numero.size()), u'0') + numero;
    }
    cedente.ContaBancaria.CodigoAgencia = convenio->BacenAgencia;
    cedente.ContaBancaria.DigitoAgencia = convenio->BacenAgenciaDv;
    cedente.ContaBancaria.NumeroConta = convenio->BacenConta;
    cedente.ContaBancaria.DigitoConta = convenio->BacenContaDv;
    cedente.CodigoCedente = convenio->BacenCedente;
    cedente.DigitoCodigoCedente = convenio->BacenCedenteDv;
    titulo.Carteira = convenio->BacenCarteira;

    const auto codigo = titulo.MontarCodigoBarras();
    // Both results come from the same object, so bar code and line agree for the same input.
    return resultado == TResultadoBACEN::CodigoBarra ? codigo->Codigo()
                                                     : codigo->MontarLinhaDigitavel(separador);
}

TCamposCodigoBarraFEBRABAN TFuncoesCodigoBarra::LerCodigoBarraFEBRABAN(const QString &codigoBarra)
{
    // The fixed positions below depend on this check: with 44 digits each field has its full width
    // and converts to a number.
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
    // The segment must be known before the rest can be split: the free field starts at 15 + 8 = 23
    // with a CNPJ and at 15 + 4 = 19 otherwise.
    const bool comCnpj = campos.Segmento == SegmentoCnpj;
    campos.Empresa = codigoBarra.mid(15, comCnpj ? 8 : 4);
    const int livre = comCnpj ? 23 : 19;
    // Digits that form no calendar date leave an invalid QDate rather than raising an error.
    campos.DataVencimento = QDate::fromString(codigoBarra.mid(livre, 8), QStringLiteral("yyyyMMdd"));
    campos.IdDam = codigoBarra.mid(livre + 8, LarguraIdDam).toInt();
    // True when everything after the DAM number is zeros, the filling CodigoBarraFEBRABAN writes:
    // 44 - 33 = 11 of them, or 44 - 37 = 7 with a CNPJ. A single other digit there makes it false.
    campos.GeradoPeloSistema = codigoBarra.mid(livre + 8 + LarguraIdDam).count(QLatin1Char('0')) ==
                               44 - (livre + 8 + LarguraIdDam);
    return campos;
}
