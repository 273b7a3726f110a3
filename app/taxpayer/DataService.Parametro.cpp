#include "DataService.Parametro.h"

std::shared_ptr<TParametro> TParametroService::getParametroFromDB()
{
    std::shared_ptr<TParametro> parametro = CreateCriteria().AddOrder(QStringLiteral("Id")).Take(1).UniqueResult();
    if (parametro)
        Refresh(*parametro);
    return parametro;
}
