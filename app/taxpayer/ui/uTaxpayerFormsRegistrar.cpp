/*
 * Enters the taxpayer area's screens in the form manager, then hands callbacks to the document
 * emission and to the base of the list forms. Each form is registered under its class name as a
 * string, either paired with an entity or by its class alone. The callbacks resolve their services
 * from the global container when they run, not while this function registers them.
 */
#include "uTaxpayerFormsRegistrar.h"

#include "DataService.Interfaces.Cadastros.h"
#include "Tarvik.Core.Container.h"
#include "Tarvik.UI.FormManager.h"
#include "UFCadContribuintes.h"
#include "UFCadINSS.h"
#include "UFCadIR.h"
#include "UFCadModelosCertidaoNegativa.h"
#include "UFCadNotaFiscal.h"
#include "UFCadSELIC.h"
#include "UFCadServicos.h"
#include "UFCadTICNAE.h"
#include "UFCadTIGenerica.h"
#include "UFCadTILCP116.h"
#include "UFCadTIMotivoSituacaoCadastral.h"
#include "UFCadTINotaNumeracao.h"
#include "UFCadTISituacaoCadastral.h"
#include "UFCadTomadores.h"
#include "UFCadUFIR.h"
#include "UFCadastroEconomico.h"
#include "UFNotasFiscais.h"
#include "UFParametrosEmpresa.h"
#include "UDialogUtils.h"
#include "UEmissaoDocumentoTela.h"
#include "UFImprimirNotaFiscal.h"
#include "Entidades.Klv.h"
#include "DataService.Interfaces.Documentos.h"
#include "Tarvik.Core.Container.h"

void RegisterTaxpayerForms()
{
    // The names are plain strings that the compiler doesn't compare with the class beside them, so
    // a renamed form needs both changed to keep them alike.
    Tarvik::TFormManager::RegisterCadastroClass<TIr, TFCadIR>(QStringLiteral("TFCadIR"));
    Tarvik::TFormManager::RegisterCadastroClass<TInss, TFCadINSS>(QStringLiteral("TFCadINSS"));
    Tarvik::TFormManager::RegisterCadastroClass<TUfir, TFCadUFIR>(QStringLiteral("TFCadUFIR"));
    Tarvik::TFormManager::RegisterFormClass<TFCadSELIC>(QStringLiteral("TFCadSELIC"));
    Tarvik::TFormManager::RegisterCadastroClass<TNotaNumeracao, TFCadTINotaNumeracao>(
        QStringLiteral("TFCadTINotaNumeracao"));
    Tarvik::TFormManager::RegisterCadastroClass<TServico, TFCadServicos>(QStringLiteral("TFCadServicos"));
    Tarvik::TFormManager::RegisterCadastroClass<TLcp116, TFCadTILCP116>(QStringLiteral("TFCadTILCP116"));
    Tarvik::TFormManager::RegisterCadastroClass<TCnae, TFCadTICNAE>(QStringLiteral("TFCadTICNAE"));
    Tarvik::TFormManager::RegisterCadastroClass<TSituacaoCadastral, TFCadTISituacaoCadastral>(
        QStringLiteral("TFCadTISituacaoCadastral"));
    Tarvik::TFormManager::RegisterCadastroClass<TMotivoSituacaoCadastral, TFCadTIMotivoSituacaoCadastral>(
        QStringLiteral("TFCadTIMotivoSituacaoCadastral"));
    Tarvik::TFormManager::RegisterCadastroClass<TGenerica, TFCadTIGenerica>(QStringLiteral("TFCadTIGenerica"));
    Tarvik::TFormManager::RegisterCadastroClass<TTomador, TFCadTomadores>(QStringLiteral("TFCadTomadores"));
    Tarvik::TFormManager::RegisterCadastroClass<TContribuinte, TFCadContribuintes>(QStringLiteral("TFCadContribuintes"));
    Tarvik::TFormManager::RegisterCadastroClass<TModeloCertidaoNegativa, TFCadModelosCertidaoNegativa>(
        QStringLiteral("TFCadModelosCertidaoNegativa"));
    Tarvik::TFormManager::RegisterCadastroClass<TNotaFiscal, TFCadNotaFiscal>(QStringLiteral("TFCadNotaFiscal"));
    // This form and the next have no entity of their own to pair with, so they go in by class
    // alone; TNotaFiscal is already tied to TFCadNotaFiscal above.
    Tarvik::TFormManager::RegisterFormClass<TFNotasFiscais>(QStringLiteral("TFNotasFiscais"));
    Tarvik::TFormManager::RegisterFormClass<TFCadastroEconomico>(QStringLiteral("TFCadastroEconomico"));
    Tarvik::TFormManager::RegisterCadastroClass<TParametro, TFParametrosEmpresa>(QStringLiteral("TFParametrosEmpresa"));
    // The DAM workspace reprints an invoice through its emission dialog.
    DefinirEmissaoDocumento(TDamTipo::NotaFiscal, [](int32_t AId, bool AMostrarDocumento) {
        // The pointer from Resolve is a temporary that lives until this call returns, which keeps
        // the reference valid for the length of the call.
        EmitirNotaFiscalComDialogo(*Tarvik::GlobalContainer().Resolve<INotaFiscalService>(), AId, AMostrarDocumento);
    });
    // The list workspaces export under their title and the municipality's name.
    Tarvik::TFTarvikUIBaseLista::DefinirExportador(
        [](Tarvik::TGridView *AGrid, const QString &ANome) { TGridUtils::ExportarParaXLSX(AGrid, ANome); },
        [] {
            // Fetched on each call instead of captured at registration. With no parameter record
            // the name is an empty string, so a null is never dereferenced.
            const auto parametro = Tarvik::GlobalContainer().Resolve<IParametroService>()->getParametroFromDB();
            return parametro ? parametro->Nome : QString();
        });
}
