#include "uShellRegistrar.h"

#include "DataService.Log.h"
#include "Log.Manager.h"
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
    TClassRegistry::Register<TLogManager>(QStringLiteral("Log.Manager.TLogManager")).Implements<ILogManager>();
    TClassRegistry::Register<TLogService>(QStringLiteral("DataService.Log.TLogService")).Implements<ILogService>();
}
