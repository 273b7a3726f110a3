/*
 * Connects the permits area to the rest of the program in two steps. It first registers form
 * classes under text names, then installs one emission callback per DAM type, so that code knowing
 * only a type and an id can open the right print dialog.
 */
#include "uPermitsFormsRegistrar.h"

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
#include "UEmissaoDocumentoTela.h"
#include "UFImprimirAlvara.h"
#include "UFImprimirHabite.h"
#include "UFImprimirITBI.h"
#include "Entidades.Klv.h"
#include "Tarvik.Core.Container.h"

void RegisterPermitsForms()
{
    // RegisterCadastroClass ties a form to the entity it edits, while RegisterFormClass below
    // takes forms without one.
    Tarvik::TFormManager::RegisterCadastroClass<TAlvaraTipo, TFCadTipoAlvara>(QStringLiteral("TFCadTipoAlvara"));
    Tarvik::TFormManager::RegisterCadastroClass<TAlvara, TFCadAlvara>(QStringLiteral("TFCadAlvara"));
    Tarvik::TFormManager::RegisterCadastroClass<TNaturezaItbi, TFCadNaturezaITBI>(QStringLiteral("TFCadNaturezaITBI"));
    Tarvik::TFormManager::RegisterCadastroClass<TCartorio, TFCadCartorios>(QStringLiteral("TFCadCartorios"));
    Tarvik::TFormManager::RegisterCadastroClass<THabite, TFCadHabite>(QStringLiteral("TFCadHabite"));
    // The workspace opens this form through TFITBIs::FormularioITBI, so both texts must change
    // together.
    Tarvik::TFormManager::RegisterCadastroClass<TItbi, TFCadITBI>(QStringLiteral("TFCadITBI"));
    Tarvik::TFormManager::RegisterFormClass<TFCertidoesNegativas>(QStringLiteral("TFCertidoesNegativas"));
    Tarvik::TFormManager::RegisterFormClass<TFAlvaras>(QStringLiteral("TFAlvaras"));
    Tarvik::TFormManager::RegisterFormClass<TFHabites>(QStringLiteral("TFHabites"));
    Tarvik::TFormManager::RegisterFormClass<TFITBIs>(QStringLiteral("TFITBIs"));
    // The DAM workspace reprints a permit, an ITBI or an occupancy permit through its emission dialog.
    using Tarvik::GlobalContainer;
    // The service is resolved when a permit is emitted, not during registration, so this lambda
    // needs nothing from the container beforehand. AMostrarDocumento passes through unchanged and
    // decides whether the document starts at "S" or "N".
    DefinirEmissaoDocumento(TDamTipo::Alvara, [](int32_t AId, bool AMostrarDocumento) {
        EmitirAlvaraComDialogo(*GlobalContainer().Resolve<IAlvaraService>(), AId, AMostrarDocumento);
    });
    DefinirEmissaoDocumento(TDamTipo::Itbi, [](int32_t AId, bool AMostrarDocumento) {
        EmitirITBIComDialogo(*GlobalContainer().Resolve<IItbiService>(), AId, AMostrarDocumento);
    });
    DefinirEmissaoDocumento(TDamTipo::Habite, [](int32_t AId, bool AMostrarDocumento) {
        EmitirHabiteComDialogo(*GlobalContainer().Resolve<IHabiteService>(), AId, AMostrarDocumento);
    });
}
