/*
 * Binds the text "TFDirfAnual" to the class it names in TFormManager.
 */
#include "uDirfFormsRegistrar.h"

#include "Tarvik.UI.FormManager.h"
#include "UFDirfAnual.h"

void RegisterDirfForms() { Tarvik::TFormManager::RegisterFormClass<TFDirfAnual>(QStringLiteral("TFDirfAnual")); }
