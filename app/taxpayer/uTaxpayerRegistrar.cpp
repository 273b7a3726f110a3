#include "uTaxpayerRegistrar.h"

#include "DataService.Parametro.h"

void RegisterTaxpayerClasses()
{
    Tarvik::TClassRegistry::Register<TParametroService>(QStringLiteral("DataService.Parametro.TParametroService"))
        .Implements<IParametroService>();
}
