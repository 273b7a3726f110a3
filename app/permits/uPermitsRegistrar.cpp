#include "uPermitsRegistrar.h"

#include "Tarvik.UI.FormManager.h"
#include "UFCertidoesNegativas.h"

void RegisterPermitsForms()
{
    Tarvik::TFormManager::RegisterFormClass<TFCertidoesNegativas>(QStringLiteral("TFCertidoesNegativas"));
}
