/*
 * Builds the exemption editor by handing the key and description of TIsencao to the inherited
 * Montar.
 */
#include "UFCadIsencao.h"

#include "Entidades.Klv.h"

TFCadIsencao::TFCadIsencao(QWidget *AParent) : TFCadDescricao(QStringLiteral("Cadastro de Isenções"), AParent)
{
    setObjectName(QStringLiteral("FCadIsencao"));
    Montar<&TIsencao::IdIsencao, &TIsencao::Descricao>(QStringLiteral("Código......:"), QStringLiteral("Descrição...:"), true);
}
