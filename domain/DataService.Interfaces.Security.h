#pragma once
// The services of users and groups.
// How the business service interfaces work: DataService.Interfaces.h.

#include "Entidades.Security.h"

#include "Tarvik.Persistence.Drivers.Interfaces.h"
#include "Tarvik.Persistence.Interfaces.h"
#include "Tarvik.Persistence.SqlCondition.h"

#include <QDate>
#include <QVariant>

#include <functional>
#include <optional>

class IUsuarioService : public virtual Tarvik::IDataService<TUsuario> {
    TARVIK_INTERFACE(IUsuarioService, Tarvik::IDataService<TUsuario>,
                     QStringLiteral("DataService.Interfaces.IUsuarioService"))
public:
    // A user with that login (also its name), e-mail, telephone and password digest, situation
    // "A", PROXIMO_ACESSO "N", ALTERAR_SENHA "S", in the administrative group (created first when
    // there is none), with its row digest.
    virtual void CadastrarNovoUsuarioAdmin(const QString &AUsuario, const QString &AEmail, const QString &AFone,
                                           const QString &ASenha) = 0;
};

class IGrupoService : public virtual Tarvik::IDataService<TGrupo> {
    TARVIK_INTERFACE(IGrupoService, Tarvik::IDataService<TGrupo>, QStringLiteral("DataService.Interfaces.IGrupoService"))
public:
    virtual bool ExisteGrupoAdmin() = 0;
    // The group "ADMIN" named "ADMINISTRADORES", ADMINISTRATIVO = "S".
    virtual void CadastrarGrupoAdmin() = 0;
    // The code of the first administrative group.
    virtual QString GetGrupoAdmin() = 0;
};
