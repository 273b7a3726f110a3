#include "uCollectionRegistrar.h"

#include "DataService.Receita.h"

using Tarvik::TClassRegistry;

void RegisterCollectionClasses()
{
    TClassRegistry::Register<TReceitaService>(QStringLiteral("DataService.Receita.TReceitaService"))
        .Implements<IReceitaService>();
}
