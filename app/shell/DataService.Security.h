#pragma once
// The data services of the users and groups: the seeding of the first administrator and of the
// administrative group that the first-access page of the login runs.

#include "DataService.Interfaces.Security.h"
#include "Tarvik.Persistence.DAO.h"

class TGrupoService : public Tarvik::TGenericDataService<TGrupo>, public IGrupoService {
public:
    using Tarvik::TGenericDataService<TGrupo>::TGenericDataService;
    // One count of the groups whose ADMINISTRATIVO is "S".
    bool ExisteGrupoAdmin() override;
    // Saves the group "ADMIN" named "ADMINISTRADORES", administrative, with its row hash.
    void CadastrarGrupoAdmin() override;
    // GRUPO of an administrative group (the database picks one); empty when there is none.
    QString GetGrupoAdmin() override;
};

class TUsuarioService : public Tarvik::TGenericDataService<TUsuario>, public IUsuarioService {
public:
    using Tarvik::TGenericDataService<TUsuario>::TGenericDataService;
    // Saves the first administrator: login and name AUsuario, the password's stored digest,
    // active, in the administrative group (the group "ADMIN" is made first when there is none),
    // no forced change at the next login, allowed to change the own password, with its row hash.
    // A name starting with "#" (a system user's) is refused.
    void CadastrarNovoUsuarioAdmin(const QString &AUsuario, const QString &AEmail, const QString &AFone,
                                   const QString &ASenha) override;

    std::shared_ptr<IGrupoService> GrupoDataService;
};
