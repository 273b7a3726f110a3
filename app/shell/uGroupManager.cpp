/*
 * Counts the groups whose Administrativo is "S", leaving one out on request, and answers the
 * existence questions by testing whether that count is above zero.
 */
#include "uGroupManager.h"

#include "uGlobalConfig.h"

using Tarvik::TExpression;

int32_t TGroupManager::ContarGruposADM(Tarvik::IDAO<TGrupo> &ADAO, const QString &ADiferenteDe)
{
    Tarvik::TCriteria<TGrupo> criteria =
        ADAO.CreateCountCriteria().Add(TExpression::Eq(QStringLiteral("Administrativo"), QStringLiteral("S")));
    // With groups A and B both "S", excluding A gives 1, and an empty name gives 2.
    if (!ADiferenteDe.isEmpty())
        criteria.Add(TExpression::Ne(QStringLiteral("Grupo"), ADiferenteDe));
    return ADAO.Count(criteria);
}

bool TGroupManager::ExisteGrupoADM() { return ExisteGrupoADM(QString()); }

bool TGroupManager::ExisteGrupoADM(const QString &_DiferenteDe)
{
    return ContarGruposADM(*GlobalConfig().GenericDAO<TGrupo>(), _DiferenteDe) > 0;
}
