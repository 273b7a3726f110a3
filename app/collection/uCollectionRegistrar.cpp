#include "uCollectionRegistrar.h"

#include "DataService.Dam.h"
#include "DataService.Receita.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFBaixarDAM.h"
#include "UFEscolherData.h"

#include "Tarvik.UI.FormManager.h"

using Tarvik::TClassRegistry;

void RegisterCollectionClasses()
{
    TClassRegistry::Register<TReceitaService>(QStringLiteral("DataService.Receita.TReceitaService"))
        .Implements<IReceitaService>();
    TClassRegistry::Register<TDamService>(QStringLiteral("DataService.Dam.TDamService")).Implements<IDamService>();
}

void RegisterCollectionDialogs()
{
    Tarvik::TFormManager::RegisterFormClass<TFBaixarDAM>(QStringLiteral("TFBaixarDAM"));
    Tarvik::TFormManager::RegisterFormClass<TFAlterarVencimentoDAM>(QStringLiteral("TFAlterarVencimentoDAM"));
    Tarvik::TFormManager::RegisterFormClass<TFEscolherData>(QStringLiteral("TFEscolherData"));
}
