#include "uPermitsRegistrar.h"

#include "Entidades.Klv.h"
#include "Tarvik.UI.FormManager.h"
#include "UFCadAlvara.h"
#include "UFCadTipoAlvara.h"

void RegisterPermitsForms()
{
    Tarvik::TFormManager::RegisterCadastroClass<TAlvaraTipo, TFCadTipoAlvara>(QStringLiteral("TFCadTipoAlvara"));
    Tarvik::TFormManager::RegisterCadastroClass<TAlvara, TFCadAlvara>(QStringLiteral("TFCadAlvara"));
}
