#include "uTaxpayerRegistrar.h"

#include "DataService.Cidade.h"
#include "DataService.Contribuinte.h"
#include "DataService.NotaFiscal.h"
#include "DataService.Parametro.h"
#include "Entidades.Klv.h"
#include "Tarvik.UI.FormManager.h"
#include "UFCadINSS.h"
#include "UFCadIR.h"
#include "UFCadSELIC.h"
#include "UFCadTINotaNumeracao.h"
#include "UFCadUFIR.h"

void RegisterTaxpayerClasses()
{
    Tarvik::TClassRegistry::Register<TParametroService>(QStringLiteral("DataService.Parametro.TParametroService"))
        .Implements<IParametroService>();
    Tarvik::TClassRegistry::Register<TCidadeService>(QStringLiteral("DataService.Cidade.TCidadeService"))
        .Implements<ICidadeService>();
    Tarvik::TClassRegistry::Register<TContribuinteService>(QStringLiteral("DataService.Contribuinte.TContribuinteService"))
        .Implements<IContribuinteService>();
    Tarvik::TClassRegistry::Register<TNotaFiscalService>(QStringLiteral("DataService.NotaFiscal.TNotaFiscalService"))
        .Implements<INotaFiscalService>();
}

void RegisterTaxpayerForms()
{
    Tarvik::TFormManager::RegisterCadastroClass<TIr, TFCadIR>(QStringLiteral("TFCadIR"));
    Tarvik::TFormManager::RegisterCadastroClass<TInss, TFCadINSS>(QStringLiteral("TFCadINSS"));
    Tarvik::TFormManager::RegisterCadastroClass<TUfir, TFCadUFIR>(QStringLiteral("TFCadUFIR"));
    Tarvik::TFormManager::RegisterFormClass<TFCadSELIC>(QStringLiteral("TFCadSELIC"));
    Tarvik::TFormManager::RegisterCadastroClass<TNotaNumeracao, TFCadTINotaNumeracao>(
        QStringLiteral("TFCadTINotaNumeracao"));
}
