#include "uTaxpayerRegistrar.h"

#include "DataService.Cidade.h"
#include "DataService.Contribuinte.h"
#include "DataService.Parametro.h"

void RegisterTaxpayerClasses()
{
    Tarvik::TClassRegistry::Register<TParametroService>(QStringLiteral("DataService.Parametro.TParametroService"))
        .Implements<IParametroService>();
    Tarvik::TClassRegistry::Register<TCidadeService>(QStringLiteral("DataService.Cidade.TCidadeService"))
        .Implements<ICidadeService>();
    Tarvik::TClassRegistry::Register<TContribuinteService>(QStringLiteral("DataService.Contribuinte.TContribuinteService"))
        .Implements<IContribuinteService>();
}
