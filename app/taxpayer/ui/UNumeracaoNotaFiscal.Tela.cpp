/*
 * Passes a typed invoice code through two checks in a row: VerificarCodigo may refuse it by
 * throwing, and only a code it returns goes on to the order test.
 */
#include "UNumeracaoNotaFiscal.Tela.h"

#include "UDialogUtils.h"
#include "UNumeracaoNotaFiscal.h"

bool ValidarCodigoDigitado(TNumeracaoNotaFiscal &ANumeracao, const QString &ACodigo, const QDate &ADataEmissao)
{
    int32_t codigo = 0;
    try {
        codigo = ANumeracao.VerificarCodigo(ACodigo);
    } catch (const ERecusa &e) {
        // Shown here: the form puts the focus back on the code after the box.
        Tarvik::UserInteraction().ShowMessage(TipoDeCaixa(e.Tipo()), e.Message());
        return false;
    }
    // An empty optional means the code is in order, so the || below answers true without opening
    // the question.
    const std::optional<QString> motivo = ANumeracao.MotivoForaDeOrdem(codigo, ADataEmissao);
    return !motivo || Tarvik::UserInteraction().Question(
        QStringLiteral("Confirmação"),
        QStringLiteral("Código da nota fora de ordem: ") + QLatin1Char('\n') +
            *motivo + QLatin1Char('\n') +
            QStringLiteral("Deseja continuar utilizando essa numeração?"),
        Tarvik::bYes);
}
