/*
 * Turns raw values into the texts that documents print. The functions share no state, and each
 * result depends only on the arguments. Texto and DescricaoEstado answer a null value with an
 * empty text.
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
    // Stops here so that a preposition is never printed without a state name.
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
    // Every type other than "F", an empty one included, is formatted as CNPJ.
    return ATipo == QLatin1String("F") ? TFormatador::CPF(ANumero) : TFormatador::CNPJ(ANumero);
}

QString PartesDoDam(double AParcela, double AMulta, double AJuros, double AMultaAplicada, double ADesconto, double ATotal)
{
    const auto valor = [](double AValor) { return Tarvik::FormatFloat(QStringLiteral("#,0.00"), AValor); };
    // The totals are compared as formatted text, so 100.001 and 100.00 count as equal. A parcel of
    // 100 with a total of 95 still gets its breakdown, even with no amount above zero.
    if (AMulta <= 0 && AJuros <= 0 && AMultaAplicada <= 0 && ADesconto <= 0 && valor(ATotal) == valor(AParcela))
        return QString();
    QString partes = QStringLiteral("Parcela: %1   Multa: %2   Juros: %3").arg(valor(AParcela), valor(AMulta), valor(AJuros));
    if (AMultaAplicada > 0)
        partes += QStringLiteral("   Multa aplicada: ") + valor(AMultaAplicada);
    if (ADesconto > 0)
        partes += QStringLiteral("   Desconto: ") + valor(ADesconto);
    return partes;
}

QString ValidadeComplemento(const QDateTime &AEmissao, const QDateTime &AValidade)
{
    // Adding 1 counts the first day too: a difference of 30 prints as 31, and 0 prints as 1.
    const int64_t dias = TFuncoes::QtdDiasEntre(AEmissao, AValidade) + 1;
    return Tarvik::FormatFloat(QStringLiteral("#,0"), double(dias)) + QLatin1Char('(') + TFuncoes::ValorPorExtenso(dias) +
           QLatin1Char(')');
}

} // namespace UDMDocumentosCampos
