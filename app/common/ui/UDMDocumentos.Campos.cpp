/*
 * Turns field values into the wording printed on documents: state names, amounts in words, CPF or
 * CNPJ layouts and validity periods.
 */
#include "UDMDocumentos.Campos.h"

#include "Tarvik.Utils.Format.h"
#include "UFuncoes.h"
#include "UFuncoesRelatorios.h"
#include "UStringUtils.h"

namespace UDMDocumentosCampos {

QString Texto(const QVariant &AValor) { return AValor.isNull() ? QString() : AValor.toString(); }

QString DescricaoEstado(const QVariant &AUF)
{
    using UFuncoesRelatorios::TFuncoesRelatorios;
    const QString uf = AUF.isNull() ? QString() : AUF.toString().trimmed();
    const QString nome = TFuncoesRelatorios::getNomeEstado(uf);
    // Without a name the whole text is empty, so a preposition never stands alone.
    if (nome.isEmpty())
        return QString();
    return TFuncoesRelatorios::getPreposicaoEstado(uf) + QLatin1Char(' ') + nome;
}

QString ValorPorExtensoEntreParenteses(double AValor)
{
    return QStringLiteral("( ") + TFuncoes::ValorPorExtenso(AValor).toUpper() + QStringLiteral(" )");
}

QString CpfCnpjDescricao(const QString &ATipo, const QString &ANumero)
{
    // Any type other than "F", an empty one included, takes the CNPJ layout.
    return ATipo == QLatin1String("F") ? TFormatador::CPF(ANumero) : TFormatador::CNPJ(ANumero);
}

QString ValidadeComplemento(const QDateTime &AEmissao, const QDateTime &AValidade)
{
    // The extra day counts the issue date itself: a difference of 29 days is printed as 30.
    const int64_t dias = TFuncoes::QtdDiasEntre(AEmissao, AValidade) + 1;
    return Tarvik::FormatFloat(QStringLiteral("#,0"), double(dias)) + QLatin1Char('(') + TFuncoes::ValorPorExtenso(dias) +
           QLatin1Char(')');
}

} // namespace UDMDocumentosCampos
