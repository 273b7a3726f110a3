#include "Modulos.Registro.h"

#include "Comum.Entidades.h"
#include "Comum.Interfaces.h"
#include "Klv.Entidades.h"
#include "Klv.Interfaces.h"
#include "Tarvik.Persistence.Explorer.h"

void RegisterProductModules()
{
    Comum::RegisterComumEntities();
    Comum::RegisterComumContracts();
    Klv::RegisterKlvEntities();
    Klv::RegisterKlvContracts();
    // Every model is built once now (and let go): a class that refers outside its model stops the
    // start.
    QStringList models;
    for (const Tarvik::TEntityDescriptor *descriptor : Tarvik::TEntityCatalog::All())
        models << descriptor->Models;
    models.removeDuplicates();
    for (const QString &model : models)
        Tarvik::TMappingExplorer(QStringList{model});
}
