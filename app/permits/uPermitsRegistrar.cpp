/*
 * Ties three concrete services to the interfaces they implement, each under a text name that puts
 * the header's base name first and the class last; no call uses another's result.
 */
#include "uPermitsRegistrar.h"

#include "DataService.Alvara.h"
#include "DataService.Habite.h"
#include "DataService.Itbi.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.ClassRegistry.h"

void RegisterPermitsClasses()
{
    Tarvik::TClassRegistry::Register<TAlvaraService>(QStringLiteral("DataService.Alvara.TAlvaraService"))
        .Implements<IAlvaraService>();
    Tarvik::TClassRegistry::Register<THabiteService>(QStringLiteral("DataService.Habite.THabiteService"))
        .Implements<IHabiteService>();
    Tarvik::TClassRegistry::Register<TItbiService>(QStringLiteral("DataService.Itbi.TItbiService")).Implements<IItbiService>();
}
