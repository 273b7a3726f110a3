/*
 * Enters the two service classes in the registry under their qualified names, each tied to the
 * interface through which other code asks for it.
 */
#include "uCollectionRegistrar.h"

#include "DataService.Dam.h"
#include "DataService.Receita.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.ClassRegistry.h"

using Tarvik::TClassRegistry;

void RegisterCollectionClasses()
{
    TClassRegistry::Register<TReceitaService>(QStringLiteral("DataService.Receita.TReceitaService"))
        .Implements<IReceitaService>();
    TClassRegistry::Register<TDamService>(QStringLiteral("DataService.Dam.TDamService")).Implements<IDamService>();
}
