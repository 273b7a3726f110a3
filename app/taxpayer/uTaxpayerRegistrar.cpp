/*
 * Registers four data services under text names, each tied to the interface by which the area's
 * code asks for it. The names are plain strings that the compiler cannot check against the
 * classes, so a renamed class keeps its old registered name until the string changes.
 */
#include "uTaxpayerRegistrar.h"

#include "DataService.Cidade.h"
#include "DataService.Contribuinte.h"
#include "DataService.NotaFiscal.h"
#include "DataService.Parametro.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.ClassRegistry.h"

void RegisterTaxpayerClasses()
{
    Tarvik::TClassRegistry::Register<TParametroService>(QStringLiteral("DataService.Parametro.TParametroService"))
        .Implements<IParametroService>();
    Tarvik::TClassRegistry::Register<TCidadeService>(QStringLiteral("DataService.Cidade.TCidadeService"))
        .Implements<ICidadeService>();
    Tarvik::TClassRegistry::Register<TContribuinteService>(QStringLiteral("DataService.Contribuinte.TContribuinteService"))
        .Implements<IContribuinteService>();
    Tarvik::TClassRegistry::Register<TNotaFiscalService>(QStringLiteral("DataService.NotaFiscal.TNotaFiscalService"))
        .Implements<INotaFiscalService>();
}
