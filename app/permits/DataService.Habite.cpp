/*
 * Numbers, emits, charges and cancels occupancy permits. The constructor hands the permission key,
 * the DAM type and the refusal messages to the base class, whose shared flows run the emission and
 * the cancellation; the code here supplies what differs for this document. EmitirHabite plugs
 * PrepararImpressao into the emission, and SalvarDAM turns the stored permit into the neutral
 * TDocumentoDam that SalvarDamDocumento writes. Numbering, counts, revenue names and the DAM all
 * go through Connection(), which is what lets their reads and writes take part in a transaction
 * open there.
 */
#include "DataService.Habite.h"

#include "DataService.Receita.h"
#include "UDamDocumento.h"
#include "UDMDocumentos.h"
#include "UImpressaoHabite.h"
#include "UMensagemUsuario.h"
#include "uGlobalConfig.h"
#include "uProductSettings.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"
#include "Tarvik.Security.Interfaces.h"

#include <QFile>

using namespace Tarvik;

const QString THabiteService::SequenciaHabite = QStringLiteral("TB_HABITE_PK");
const QString THabiteService::PermissaoEmitirHabite = QStringLiteral("LAN_HABITE_EMI");
const QString THabiteService::HabiteNaoEncontradoMsg = QStringLiteral("Habite-se não encontrado!");
const QString THabiteService::HabiteComDamPagoMsg =
    QStringLiteral("Não é possível cancelar este Habite-se pois o DAM referente já foi pago!");
const QString THabiteService::RelatorioHabite = QStringLiteral("frxHabite");

// A missing permit is refused as an error, a paid DAM as information. The settings are built from
// the static strings above, so no service may be constructed before those are initialised.
THabiteService::THabiteService(std::shared_ptr<IDAO<THabite>> ADAO)
    : TServicoDocumento(std::move(ADAO), {PermissaoEmitirHabite, TDamTipo::Habite, HabiteNaoEncontradoMsg, TTipoMensagem::Erro,
                                          {TTipoMensagem::Informacao, HabiteComDamPagoMsg}})
{
}

// ---- Numbering ----

int32_t THabiteService::getIdAtual() { return TPersistenceUtils::SequenceValue(Connection(), SequenciaHabite, false); }

// Sets the number unchecked; call ProxNumeroValido first, since a value below the highest stored
// number would lead to numbers already in use.
void THabiteService::setIdAtual(int32_t prox_numero)
{
    TPersistenceUtils::SetSequenceValue(Connection(), SequenciaHabite, prox_numero);
}

// With 120 as the highest stored permit, 120 is refused and 121 passes.
bool THabiteService::ProxNumeroValido(int32_t prox_numero)
{
    if (prox_numero < 1)
        return false;
    IQueryPtr query = TFireDacQuery::New(Connection());
    // On an empty table max() still returns one row, holding NULL, so the answer then rests on how
    // PrimeiroInteiro reads NULL.
    query->SQL() << QStringLiteral("select max(id_habite) from tb_habite");
    return prox_numero > PrimeiroInteiro(query);
}

// ---- Status counts ----

int32_t THabiteService::getQtdHabitesEmitidos(const TListingSql &ALista) { return QtdDaLista(ALista, StatusDocumentoEmitido); }
int32_t THabiteService::getQtdHabitesLancados(const TListingSql &ALista) { return QtdDaLista(ALista, StatusDocumentoLancado); }
int32_t THabiteService::getQtdHabitesCancelados(const TListingSql &ALista)
{
    return QtdDaLista(ALista, StatusDocumentoCancelado);
}

// ---- Emission ----

std::shared_ptr<const TPreparedReport> THabiteService::PrepararImpressao(int32_t AIdHabite, bool AImprimirHabite,
                                                                       bool AImprimirDam, bool AViasSeparadas)
{
    // Leaves before the data module is filled when the template is not among the program's
    // resources; the null result means there is nothing to print.
    if (!QFile::exists(QStringLiteral(":/reports/%1.json").arg(RelatorioHabite)))
        return nullptr;
    TOpcoesImpressaoHabite opcoes;
    opcoes.ImprimirHabite = AImprimirHabite;
    opcoes.ImprimirDam = AImprimirDam;
    opcoes.ViasDamSeparadas = AViasSeparadas;
    opcoes.Rodape = ProductSettings().RodapeHabite;
    // The lambda below holds this local service by reference, so the name lookup may be used only
    // while PrepararImpressaoHabite runs.
    TReceitaService receitas(GlobalConfig().GenericDAO<TReceita>(true, Connection()));
    return PrepararImpressaoHabite(dmDocumentos(), AIdHabite, opcoes,
                                   [&receitas](int32_t AIdReceita) { return receitas.getNome(AIdReceita); });
}

void THabiteService::EmitirHabite(int32_t _id_habite, bool _imprimir_habite, bool _imprimir_dam, bool _vias_dam_separadas)
{
    TEmissaoDocumento emissao = NovaEmissao(_id_habite);
    // The print's queries are read after the counters grew and before the status changes.
    emissao.PrepararImpressao = [&] {
        return PrepararImpressao(_id_habite, _imprimir_habite, _imprimir_dam, _vias_dam_separadas);
    };
    emissao.StatusAntesDaImpressao = false;
    // The print step captures this method's parameters by reference, so it has to run before
    // Emitir returns.
    Emitir(emissao);
}

void THabiteService::SalvarDAM(int32_t _id_habite)
{
    const std::shared_ptr<IDAO<TDam>> dao = GlobalConfig().GenericDAO<TDam>(true, Connection());
    // Read through the manager of the DAM's data-access object, the same one that
    // SalvarDamDocumento receives for the write.
    const std::shared_ptr<THabite> habite = dao->Manager().Find<THabite>(QVariant(_id_habite));
    if (!habite)
        return;
    TDocumentoDam documento;
    documento.TipoDam = TDamTipo::Habite;
    documento.IdDocumento = habite->IdHabite;
    documento.DataLancamento = habite->DataEmissao;
    documento.DataVencimento = habite->DataVencimento;
    documento.IdContribuinte = ChaveContribuinte(habite->Contribuinte);
    documento.BaseCalculo = habite->BaseCalculo;
    documento.ValorTotal = habite->ValorTotalReceitas;
    // A bare pointer to the permit, from which the revenue lines are taken; habite must stay in
    // scope until SalvarDamDocumento returns.
    documento.Linhas = habite.get();
    SalvarDamDocumento(*dao, documento);
}

// ---- Cancellation ----

void THabiteService::CancelarHabite(int32_t _id_habite, const QString &AMotivo) { CancelarComDAM(_id_habite, AMotivo); }
