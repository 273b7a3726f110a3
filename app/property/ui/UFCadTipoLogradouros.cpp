/*
 * Builds the street type editor from the key and description of TLogradouroTipo; TFCadLogradouros
 * registers it for its type lookup.
 */
#include "UFCadTipoLogradouros.h"

#include "Entidades.Klv.h"

TFCadTipoLogradouros::TFCadTipoLogradouros(QWidget *AParent) : TFCadDescricao(QStringLiteral("Cadastro de Tipo de Logradouros"), AParent)
{
    setObjectName(QStringLiteral("FCadTipoLogradouros"));
    Montar<&TLogradouroTipo::IdTipoLogradouro, &TLogradouroTipo::Descricao>(QStringLiteral("Código...:"), QStringLiteral("Descrição:"), false);
}
