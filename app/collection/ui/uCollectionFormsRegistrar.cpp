/*
 * Makes the collection area's forms available by name and gives the property screens two functions
 * to call back into this area. Those screens can thus open the IPTU DAM list and start an emission
 * without knowing the classes used here. It has to run before one of these names or functions is
 * first used.
 */
#include "uCollectionFormsRegistrar.h"

#include "Tarvik.UI.FormManager.h"
#include "UFAlterarVencimentoDAM.h"
#include "UFBaixarDAM.h"
#include "UFCadBancos.h"
#include "UFCadConvenios.h"
#include "UFCadDAM.h"
#include "UFDAMs.h"
#include "UFDAMsIPTU.h"
#include "UFArquivoRetorno.h"
#include "UFRetornosBancario.h"
#include "UFCadReceitas.h"
#include "UFCadTIDAMTipo.h"
#include "UFCadTISegmentos.h"
#include "UFCadTIValores.h"
#include "UFEscolherData.h"
#include "UFIPTUProgresso.h"
#include "Entidades.Klv.h"
#include "UDAMsIPTUTela.h"
#include "UEmissorIPTU.h"

void RegisterCollectionForms()
{
    using Tarvik::TFormManager;
    // Each of these calls ties an entity to the form registered for it, as well as to a name.
    // Callers find the form by the text, so it must stay the same if a class is renamed.
    TFormManager::RegisterCadastroClass<TConvenio, TFCadConvenios>(QStringLiteral("TFCadConvenios"));
    TFormManager::RegisterCadastroClass<TReceita, TFCadReceitas>(QStringLiteral("TFCadReceitas"));
    TFormManager::RegisterCadastroClass<TBanco, TFCadBancos>(QStringLiteral("TFCadBancos"));
    TFormManager::RegisterCadastroClass<TSegmento, TFCadTISegmentos>(QStringLiteral("TFCadTISegmentos"));
    TFormManager::RegisterCadastroClass<TValor, TFCadTIValores>(QStringLiteral("TFCadTIValores"));
    TFormManager::RegisterCadastroClass<TDamTipo, TFCadTIDAMTipo>(QStringLiteral("TFCadTIDAMTipo"));
    TFormManager::RegisterCadastroClass<TDam, TFCadDAM>(QStringLiteral("TFCadDAM"));
    // From here on the forms are registered by name alone, with no entity.
    TFormManager::RegisterFormClass<TFArquivoRetorno>(QStringLiteral("TFArquivoRetorno"));
    TFormManager::RegisterFormClass<TFRetornosBancario>(QStringLiteral("TFRetornosBancario"));
    TFormManager::RegisterFormClass<TFBaixarDAM>(QStringLiteral("TFBaixarDAM"));
    TFormManager::RegisterFormClass<TFAlterarVencimentoDAM>(QStringLiteral("TFAlterarVencimentoDAM"));
    TFormManager::RegisterFormClass<TFDAMs>(QStringLiteral("TFDAMs"));
    TFormManager::RegisterFormClass<TFEscolherData>(QStringLiteral("TFEscolherData"));
    TFormManager::RegisterFormClass<TFDAMsIPTU>(QStringLiteral("TFDAMsIPTU"));
    // The property screens (app/property) open the list of IPTU DAMs through this.
    DefinirAberturaDAMsIPTU([](const QString &ATipo, int32_t AId) { TFDAMsIPTU::Abrir(ATipo, AId); });
    // The IPTU workspace (app/property) emits through the run that lives with the DAMs.
    TFIPTUEmitirLancamentos::DefinirCriadorEmissor([](int32_t id_lote, int32_t id_lancamento) {
        // Every call builds a new emitter and passes its ownership to the caller. The explicit
        // conversion makes the lambda return a pointer to the base type.
        return std::unique_ptr<TExecucaoLoteIPTU>(std::make_unique<TEmissorIPTU>(id_lote, id_lancamento));
    });
}
