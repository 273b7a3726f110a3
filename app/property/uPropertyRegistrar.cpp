/*
 * Registers the four IPTU and property services in the class registry, each under a text name and
 * tied to the interface it implements. The names are literals, so renaming a class leaves its key
 * unchanged; registration has to precede any lookup by them.
 */
#include "uPropertyRegistrar.h"

#include "DataService.Imovel.h"
#include "DataService.IptuLancamento.h"
#include "DataService.IptuLote.h"
#include "DataService.ParametroIptu.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.ClassRegistry.h"

using Tarvik::TClassRegistry;

void RegisterPropertyClasses()
{
    TClassRegistry::Register<TImovelService>(QStringLiteral("DataService.Imovel.TImovelService")).Implements<IImovelService>();
    TClassRegistry::Register<TParametroIptuService>(QStringLiteral("DataService.ParametroIptu.TParametroIptuService"))
        .Implements<IParametroIptuService>();
    TClassRegistry::Register<TIptuLoteService>(QStringLiteral("DataService.IptuLote.TIptuLoteService"))
        .Implements<IIptuLoteService>();
    TClassRegistry::Register<TIptuLancamentoService>(QStringLiteral("DataService.IptuLancamento.TIptuLancamentoService"))
        .Implements<IIptuLancamentoService>();
}
