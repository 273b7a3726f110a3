/*
 * Ties each concrete shell class to the interface it answers for and gives it a text name in the
 * class registry. Code elsewhere asks the container for the interface: TUserManager's constructor,
 * for one, resolves IUser, which is tied here to TUsuario. The registration therefore has to come
 * before such a request.
 */
#include "uShellRegistrar.h"

#include "DataService.Log.h"
#include "DataService.Security.h"
#include "Log.Manager.h"
#include "Entidades.Security.h"
#include "Tarvik.Core.ClassRegistry.h"
#include "uAccessControl.h"
#include "uApplicationConfig.h"
#include "uGroupManager.h"
#include "uPermissoes.h"
#include "uUserManager.h"
#include "uUIConfig.h"
#include "uXDataConfig.h"

using Tarvik::TClassRegistry;

void RegisterShellClasses()
{
    // The compiler checks the template argument but not the text, so a renamed class needs its
    // name here changed by hand.
    TClassRegistry::Register<TApplicationConfig>(QStringLiteral("uApplicationConfig.TApplicationConfig"))
        .Implements<Tarvik::IApplicationConfig>();
    TClassRegistry::Register<TXDataConfig>(QStringLiteral("uXDataConfig.TXDataConfig")).Implements<Tarvik::IXDataConfig>();
    TClassRegistry::Register<TUIConfig>(QStringLiteral("uUIConfig.TUIConfig")).Implements<Tarvik::IUIConfig>();
    TClassRegistry::Register<TLogManager>(QStringLiteral("Log.Manager.TLogManager")).Implements<ILogManager>();
    TClassRegistry::Register<TLogService>(QStringLiteral("DataService.Log.TLogService")).Implements<ILogService>();
    TClassRegistry::Register<TAccessControl>(QStringLiteral("uAccessControl.TAccessControl"))
        .Implements<Tarvik::IAccessControl>();
    // Default construction reads the catalogue resource, so making this object can raise when the
    // resource is missing or malformed.
    TClassRegistry::Register<TPermissionTree>(QStringLiteral("uPermissoes.TPermissionTree"))
        .Implements<Tarvik::IPermissionTree>();
    TClassRegistry::Register<TUserManager>(QStringLiteral("uUserManager.TUserManager")).Implements<Tarvik::IUserManager>();
    TClassRegistry::Register<TGroupManager>(QStringLiteral("uGroupManager.TGroupManager"))
        .Implements<Tarvik::IGroupManager>();
    // The same class is the entity TUserManager loads at login, so a resolved blank user and a
    // database row are both handled as IUser.
    TClassRegistry::Register<TUsuario>(QStringLiteral("Entidades.Security.TUsuario")).Implements<Tarvik::IUser>();
    // The password check reads this type; the full TUsuario row is loaded after the version gate.
    TClassRegistry::Register<TUsuarioProxyLogin>(QStringLiteral("Entidades.Security.TUsuarioProxyLogin"))
        .Implements<Tarvik::IUserLogin>();
    TClassRegistry::Register<TUsuarioService>(QStringLiteral("DataService.Security.TUsuarioService"))
        .Implements<IUsuarioService>();
    TClassRegistry::Register<TGrupoService>(QStringLiteral("DataService.Security.TGrupoService"))
        .Implements<IGrupoService>();
}
