/*
 * Publishes the entities of model "Qen" as named REST data contracts. The modality is registered
 * with its own service class, and then a table pairing contract names with functions drives the
 * registration of the rest through the generic service. All of them share one model name and one
 * set of permissions.
 */
#include "Qen.Interfaces.h"

#include "Qen.RestService.h"

using namespace Tarvik;

namespace Qen {

namespace {

using TRegisterQenContract = void (*)(const QString &name, const QString &model, const EntitySetPermissions &permissions);

// Each instantiation fixes the entity and its service at compile time yet has the same signature,
// so its address fits in a table of plain function pointers.
template <class E> void registerGeneric(const QString &name, const QString &model, const EntitySetPermissions &permissions)
{
    TTarvikXDataReflection::RegisterContract<E, TAbstractRestDataService<E>>(name, model, permissions);
}

// Adding a row is enough to publish another entity with the generic service. The row
// "IContratoService" ends up calling RegisterContract for TContrato with
// TAbstractRestDataService<TContrato>.
struct TQenContract {
    const char *Name;
    TRegisterQenContract Register;
};

} // namespace

void RegisterQenContracts()
{
    const QString model = QStringLiteral("Qen");
    // Shared by each registration below, so narrowing it restricts them all; an entity with
    // different rights needs a value of its own.
    const EntitySetPermissions todas(EntitySetPermissionsAll());
    // Kept out of the table because registerGeneric would bind TModalidade to the generic service
    // in place of TModalidadeService.
    TTarvikXDataReflection::RegisterContract<TModalidade, TModalidadeService>(QStringLiteral("IModalidadeService"), model, todas);
    // In the order the contracts are declared; the modality's has its own service above.
    static const TQenContract genericos[] = {
        {"IColaboradorProvissoriaService", &registerGeneric<TColaboradorComissao>},
        {"IComissaoService", &registerGeneric<TComissao>},
        {"ILicitacaoService", &registerGeneric<TLicitacao>},
        {"IRegimeService", &registerGeneric<TRegime>},
        {"ITipoEventoService", &registerGeneric<TTipoEvento>},
        {"IEventoService", &registerGeneric<TEvento>},
        {"ITipoLicitacaoService", &registerGeneric<TTipoLicitacao>},
        {"ITipoAditivoService", &registerGeneric<TTipoAditivo>},
        {"ITipoOcorrenciaService", &registerGeneric<TTipoOcorrencia>},
        {"IInfComplementarService", &registerGeneric<TInfComplementar>},
        {"ITipoObraService", &registerGeneric<TTipoObra>},
        {"IContratoService", &registerGeneric<TContrato>},
        {"IAditivoService", &registerGeneric<TAditivo>},
        {"IOcorrenciaService", &registerGeneric<TOcorrencia>},
        {"IRecursoService", &registerGeneric<TRecurso>},
        {"ISituacaoService", &registerGeneric<TSituacao>},
        {"IReajusteService", &registerGeneric<TReajuste>},
        {"IGarantiaService", &registerGeneric<TGarantia>},
        {"IRecebimentoService", &registerGeneric<TRecebimento>},
        {"IFormaPublicacaoService", &registerGeneric<TFormaPublicacao>},
        {"IPublicacaoService", &registerGeneric<TPublicacao>},
        {"IResultadoService", &registerGeneric<TResultado>},
        {"IAnexoService", &registerGeneric<TAnexo>},
        {"ISolicitacaoCompraService", &registerGeneric<TSolicitacaoCompra>},
        {"IItemSolicitacaoCompraService", &registerGeneric<TItemSolicitacaoCompra>},
        {"ITipoProcessoCompraService", &registerGeneric<TTipoProcessoCompra>},
        {"IProcessoCompraService", &registerGeneric<TProcessoCompra>},
    };
    // Names are converted with fromLatin1, so keep them within that character set. They are
    // written out, not derived from the types: IColaboradorProvissoriaService serves
    // TColaboradorComissao, and renaming a struct leaves its contract name unchanged.
    for (const TQenContract &contract : genericos)
        contract.Register(QString::fromLatin1(contract.Name), model, todas);
}

} // namespace Qen
