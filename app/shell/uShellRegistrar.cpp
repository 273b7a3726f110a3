#include "uShellRegistrar.h"

#include "uApplicationConfig.h"
#include "uUIConfig.h"
#include "uXDataConfig.h"

using Tarvik::TClassRegistry;

void RegisterShellClasses()
{
    TClassRegistry::Register<TApplicationConfig>(QStringLiteral("uApplicationConfig.TApplicationConfig"))
        .Implements<Tarvik::IApplicationConfig>();
    TClassRegistry::Register<TXDataConfig>(QStringLiteral("uXDataConfig.TXDataConfig")).Implements<Tarvik::IXDataConfig>();
    TClassRegistry::Register<TUIConfig>(QStringLiteral("uUIConfig.TUIConfig")).Implements<Tarvik::IUIConfig>();
}
