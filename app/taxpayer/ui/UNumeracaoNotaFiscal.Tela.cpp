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
        ::TDialogUtils::ShowMessage(e.Mensagem());
        return false;
    }
    const std::optional<QString> motivo = ANumeracao.MotivoForaDeOrdem(codigo, ADataEmissao);
    return !motivo || ::TDialogUtils::JanelaSimNao(QStringLiteral("Confirmação"),
                                                   QStringLiteral("Código da nota fora de ordem: ") + QLatin1Char('\n') +
                                                       *motivo + QLatin1Char('\n') +
                                                       QStringLiteral("Deseja continuar utilizando essa numeração?"),
                                                   bSim);
}
