#include "UCicloDocumento.Tela.h"

#include "UMotivoCancelamento.h"

#include "Tarvik.UI.Interaction.h"

QString PedirMotivoCancelamento(const QString &ATitulo, const QString &APergunta)
{
    return Tarvik::UserInteraction().InputText(ATitulo, APergunta, QString(), TamanhoMaximoMotivo).value_or(QString());
}
