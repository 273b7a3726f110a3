#include "uPermitsRegistrar.h"

#include "DataService.Alvara.h"
#include "DataService.Habite.h"
#include "DataService.Itbi.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.UI.FormManager.h"
#include "UFAlvaras.h"
#include "UFITBIs.h"
#include "UFCadAlvara.h"
#include "UFCadCartorios.h"
#include "UFCadHabite.h"
#include "UFCadITBI.h"
#include "UFCadNaturezaITBI.h"
#include "UFCadTipoAlvara.h"
#include "UFCertidoesNegativas.h"
#include "UFHabites.h"

void RegisterPermitsClasses()
{
    Tarvik::TClassRegistry::Register<TAlvaraService>(QStringLiteral("DataService.Alvara.TAlvaraService"))
        .Implements<IAlvaraService>();
    Tarvik::TClassRegistry::Register<THabiteService>(QStringLiteral("DataService.Habite.THabiteService"))
        .Implements<IHabiteService>();
    Tarvik::TClassRegistry::Register<TItbiService>(QStringLiteral("DataService.Itbi.TItbiService")).Implements<IItbiService>();
}

void RegisterPermitsForms()
{
    Tarvik::TFormManager::RegisterCadastroClass<TAlvaraTipo, TFCadTipoAlvara>(QStringLiteral("TFCadTipoAlvara"));
    Tarvik::TFormManager::RegisterCadastroClass<TAlvara, TFCadAlvara>(QStringLiteral("TFCadAlvara"));
    Tarvik::TFormManager::RegisterCadastroClass<TNaturezaItbi, TFCadNaturezaITBI>(QStringLiteral("TFCadNaturezaITBI"));
    Tarvik::TFormManager::RegisterCadastroClass<TCartorio, TFCadCartorios>(QStringLiteral("TFCadCartorios"));
    Tarvik::TFormManager::RegisterCadastroClass<THabite, TFCadHabite>(QStringLiteral("TFCadHabite"));
    Tarvik::TFormManager::RegisterCadastroClass<TItbi, TFCadITBI>(QStringLiteral("TFCadITBI"));
    Tarvik::TFormManager::RegisterFormClass<TFCertidoesNegativas>(QStringLiteral("TFCertidoesNegativas"));
    Tarvik::TFormManager::RegisterFormClass<TFAlvaras>(QStringLiteral("TFAlvaras"));
    Tarvik::TFormManager::RegisterFormClass<TFHabites>(QStringLiteral("TFHabites"));
    Tarvik::TFormManager::RegisterFormClass<TFITBIs>(QStringLiteral("TFITBIs"));
}
