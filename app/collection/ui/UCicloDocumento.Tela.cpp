/*
 * Prompts for a cancellation reason and checks a parameter's receita, resolving the services from
 * the global container on each call.
 */
#include "UCicloDocumento.Tela.h"

#include "UMotivoCancelamento.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Cadastros.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"

#include "Tarvik.UI.Interaction.h"

QString PedirMotivoCancelamento(const QString &ATitulo, const QString &APergunta)
{
    // No answer becomes an empty string, so callers cannot tell it from an empty reason.
    return Tarvik::UserInteraction().InputText(ATitulo, APergunta, QString(), TamanhoMaximoMotivo).value_or(QString());
}

void VerificarReceitaDoParametro(std::optional<int32_t> TParametro::*ACampo, const QString &ANome)
{
    // Without a parameter record the check still runs, with nullopt.
    const auto parametro = Tarvik::GlobalContainer().Resolve<IParametroService>()->getParametroFromDB();
    Tarvik::GlobalContainer().Resolve<IReceitaService>()->VerificarReceita(parametro ? (*parametro).*ACampo : std::nullopt, ANome);
}
