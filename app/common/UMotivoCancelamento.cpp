/*
 * Checks a cancellation's reason and a document's payment, and throws ERecusa when either forbids
 * going on.
 */
#include "UMotivoCancelamento.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Motivo.h"

QString MotivoAparado(const QString &AMotivo)
{
    // The second test catches control characters that isSpace() misses, such as NUL.
    const auto branco = [](QChar c) { return c.isSpace() || c.unicode() < 0x20; };
    qsizetype inicio = 0;
    qsizetype fim = AMotivo.size();
    while (inicio < fim && branco(AMotivo.at(inicio)))
        ++inicio;
    while (fim > inicio && branco(AMotivo.at(fim - 1)))
        --fim;
    return AMotivo.mid(inicio, fim - inicio);
}

void ValidarMotivoCancelamento(const QString &AMotivo, TTipoMensagem ATipo, int AMaximo)
{
    // The minimum counts the trimmed text, the maximum below the raw text: 14 letters and 5 blanks
    // are refused as 14.
    if (MotivoAparado(AMotivo).size() < 15)
        throw ERecusa(ATipo, QString::fromUtf16(MotivoCurtoMsg));
    if (AMotivo.size() > AMaximo)
        throw ERecusa(ATipo, QStringLiteral("O motivo deve conter, no máximo, %1 caracteres!").arg(AMaximo));
}

void RecusarDamPago(IDamService &ADams, int32_t AIdDocumento, int32_t ATipoDam, const TMensagem &ARecusa)
{
    if (ADams.DAMPago(AIdDocumento, ATipoDam))
        throw ERecusa(ARecusa.Tipo, ARecusa.Texto);
}
