#include "UCicloDocumento.Tela.h"

#include "DataService.Interfaces.Motivo.h"
#include "UCicloDocumento.h"
#include "UMensagemUsuario.h"

#include "Tarvik.UI.Interaction.h"

using Tarvik::UserInteraction;

std::optional<QString> PedirMotivoCancelamento(const QString &ATitulo, const QString &APergunta)
{
    const std::optional<QString> motivo = UserInteraction().InputText(ATitulo, APergunta, QString(), TamanhoMaximoMotivo);
    if (!motivo || motivo->trimmed().size() < 15) {
        TMensagemUsuario::Erro(QString::fromUtf16(MotivoCurtoMsg));
        return std::nullopt;
    }
    return motivo;
}
