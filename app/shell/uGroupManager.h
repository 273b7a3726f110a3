#pragma once
// Whether an administrative group exists (TB_ACESSO_GRUPOS.ADMINISTRATIVO = "S").

#include "Entidades.Security.h"
#include "Tarvik.Persistence.Interfaces.h"
#include "Tarvik.Security.Interfaces.h"

class TGroupManager : public Tarvik::IGroupManager {
public:
    bool ExisteGrupoADM() override;
    bool ExisteGrupoADM(const QString &_DiferenteDe) override;

    // The count of administrative groups other than ADiferenteDe (none excluded when empty),
    // through the given data-access object.
    static int32_t ContarGruposADM(Tarvik::IDAO<TGrupo> &ADAO, const QString &ADiferenteDe = QString());
};
