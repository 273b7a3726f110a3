/*
 * Names the location factor form and has Montar tie its two captioned editors to the id and
 * description of TFatorLocalizacao, then adds a tooltip.
 */
#include "UFCadFatorLocalizacao.h"

#include "Entidades.Klv.h"

TFCadFatorLocalizacao::TFCadFatorLocalizacao(QWidget *AParent) : TFCadDescricao(QStringLiteral("Cadastro de Fator de Localização"), AParent)
{
    setObjectName(QStringLiteral("FCadFatorLocalizacao"));
    Montar<&TFatorLocalizacao::IdFatorLocalizacao, &TFatorLocalizacao::Descricao>(QStringLiteral("Código......:"), QStringLiteral("Descrição...:"), true);
    ed_descricao->setToolTip(QStringLiteral("Descrição do Fator de Localização"));
}
