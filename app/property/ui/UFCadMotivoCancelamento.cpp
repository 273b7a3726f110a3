/*
 * Builds the cancellation reason editor from the key and description of TMotivoCancelamento;
 * TFCancelarImovel registers it for its reason lookup.
 */
#include "UFCadMotivoCancelamento.h"

#include "Entidades.Klv.h"

TFCadMotivoCancelamento::TFCadMotivoCancelamento(QWidget *AParent) : TFCadDescricao(QStringLiteral("Cadastro de Motivos de Cancelamento"), AParent)
{
    setObjectName(QStringLiteral("FCadMotivoCancelamento"));
    Montar<&TMotivoCancelamento::IdMotivoCancelamento, &TMotivoCancelamento::Descricao>(QStringLiteral("Código......:"), QStringLiteral("Descrição...:"), true);
}
