#include "uPermitsRegistrar.h"

#include "DataService.Habite.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.UI.FormManager.h"
#include "UFCadAlvara.h"
#include "UFCadCartorios.h"
#include "UFCadHabite.h"
#include "UFCadNaturezaITBI.h"
#include "UFCadTipoAlvara.h"
#include "UFHabites.h"
#include "UFCertidoesNegativas.h"

void RegisterPermitsForms()
{
    Tarvik::TFormManager::RegisterCadastroClass<TAlvaraTipo, TFCadTipoAlvara>(QStringLiteral("TFCadTipoAlvara"));
    Tarvik::TFormManager::RegisterCadastroClass<TAlvara, TFCadAlvara>(QStringLiteral("TFCadAlvara"));
    Tarvik::TFormManager::RegisterCadastroClass<TNaturezaItbi, TFCadNaturezaITBI>(QStringLiteral("TFCadNaturezaITBI"));
    Tarvik::TFormManager::RegisterCadastroClass<TCartorio, TFCadCartorios>(QStringLiteral("TFCadCartorios"));
    Tarvik::TFormManager::RegisterCadastroClass<THabite, TFCadHabite>(QStringLiteral("TFCadHabite"));
    Tarvik::TFormManager::RegisterFormClass<TFCertidoesNegativas>(QStringLiteral("TFCertidoesNegativas"));
    Tarvik::TFormManager::RegisterFormClass<TFHabites>(QStringLiteral("TFHabites"));
}

void RegisterPermitsClasses()
{
    Tarvik::TClassRegistry::Register<THabiteService>(QStringLiteral("DataService.Habite.THabiteService"))
        .Implements<IHabiteService>();
}
