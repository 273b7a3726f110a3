#include "Modulos.Registro.h"

#include "Comum.Entidades.h"
#include "Comum.Interfaces.h"
#include "Pux.Entidades.h"
#include "Pux.Interfaces.h"
#include "Administracao.Entidades.h"
#include "Administracao.Interfaces.h"
#include "Compras.Entidades.h"
#include "Compras.Interfaces.h"
#include "Klv.Entidades.h"
#include "Klv.Interfaces.h"
#include "Qen.Entidades.h"
#include "Qen.Interfaces.h"
#include "Legislacao.Entidades.h"
#include "Legislacao.Interfaces.h"
#include "Protocolo.Entidades.h"
#include "Protocolo.Interfaces.h"
#include "Censo.Entidades.h"
#include "Censo.Interfaces.h"
#include "Tarvik.Persistence.Explorer.h"
#include "YelSync.Entidades.h"
#include "YelSync.Interfaces.h"
#include "Zar.Interfaces.h"

void RegisterProductModules()
{
    Comum::RegisterComumEntities();
    Comum::RegisterComumContracts();
    Pux::RegisterPuxEntities();
    Pux::RegisterPuxContracts();
    Administracao::RegisterAdministracaoEntities();
    Administracao::RegisterAdministracaoContracts();
    Compras::RegisterComprasEntities();
    Compras::RegisterComprasContracts();
    YelSync::RegisterYelSyncEntities();
    YelSync::RegisterYelSyncContracts();
    Zar::RegisterZarContracts();
    Klv::RegisterKlvEntities();
    Klv::RegisterKlvContracts();
    Qen::RegisterQenEntities();
    Qen::RegisterQenContracts();
    Legislacao::RegisterLegislacaoEntities();
    Legislacao::RegisterLegislacaoContracts();
    Protocolo::RegisterProtocoloEntities();
    Protocolo::RegisterProtocoloContracts();
    Censo::RegisterCensoEntities();
    Censo::RegisterCensoContracts();
    // Every model is built once now (and let go): a class that refers outside its model stops the
    // start.
    QStringList models;
    for (const Tarvik::TEntityDescriptor *descriptor : Tarvik::TEntityCatalog::All())
        models << descriptor->Models;
    models.removeDuplicates();
    for (const QString &model : models)
        Tarvik::TMappingExplorer(QStringList{model});
}
