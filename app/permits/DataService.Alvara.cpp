/*
 * Fits permits to the shared document service TServicoDocumento. The constructor hands the base
 * the permit's permission, DAM type and messages, and the counts, the emission and the
 * cancellation then go through base methods. Emission passes the base a callback that builds the
 * report, while SalvarDAM copies the permit's values into a TDocumentoDam and saves it.
 */
#include "DataService.Alvara.h"

#include "DataService.Receita.h"
#include "UDamDocumento.h"
#include "UMensagemUsuario.h"
#include "uGlobalConfig.h"
#include "uProductSettings.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Security.Interfaces.h"

using namespace Tarvik;

const QString TAlvaraService::PermissaoEmitirAlvara = QStringLiteral("LAN_ALV_EMI");
const QString TAlvaraService::AlvaraNaoEncontradoMsg = QStringLiteral("Alvará não encontrado!");

TAlvaraService::TAlvaraService(std::shared_ptr<IDAO<TAlvara>> ADAO)
    : TServicoDocumento(std::move(ADAO), {PermissaoEmitirAlvara, TDamTipo::Alvara, AlvaraNaoEncontradoMsg, TTipoMensagem::Erro,
                                          {TTipoMensagem::Informacao, QString::fromUtf16(AlvaraComDamPagoMsg)}})
{
}

// ---- Status counts ----

int32_t TAlvaraService::getQtdAlvarasEmitidos(const TListingSql &ALista) { return QtdDaLista(ALista, StatusDocumentoEmitido); }

int32_t TAlvaraService::getQtdAlvarasLancados(const TListingSql &ALista) { return QtdDaLista(ALista, StatusDocumentoLancado); }

int32_t TAlvaraService::getQtdAlvarasCancelados(const TListingSql &ALista)
{
    return QtdDaLista(ALista, StatusDocumentoCancelado);
}

// ---- Emission ----

std::shared_ptr<const TPreparedReport> TAlvaraService::PrepararImpressao(int32_t AIdAlvara,
                                                                       const TOpcoesImpressaoAlvara &AOpcoes)
{
    // The lookup below holds receitas by reference, so it may be called only until this method
    // returns.
    TReceitaService receitas(GlobalConfig().GenericDAO<TReceita>(true, Connection()));
    return PrepararImpressaoAlvara(dmDocumentos(), AIdAlvara, AOpcoes,
                                   [&receitas](int32_t AIdReceita) { return receitas.getNome(AIdReceita); });
}

void TAlvaraService::EmitirAlvara(int32_t _id_alvara, bool _imprimir_alvara, bool _imprimir_dam, bool _vias_dam_separadas)
{
    TOpcoesImpressaoAlvara opcoes;
    opcoes.ImprimirAlvara = _imprimir_alvara;
    opcoes.ImprimirDam = _imprimir_dam;
    opcoes.ViasDamSeparadas = _vias_dam_separadas;
    opcoes.EnderecoWebRodape = ProductSettings().EnderecoWebRodapeDocumentos;

    TEmissaoDocumento emissao = NovaEmissao(_id_alvara);
    // The permit prints its counter already increased and its status "E".
    emissao.StatusAntesDaImpressao = true;
    // Captures the id and opcoes by reference: emissao must not be kept or run after this call
    // ends.
    emissao.PrepararImpressao = [&] { return PrepararImpressao(_id_alvara, opcoes); };
    Emitir(emissao);
}

void TAlvaraService::SalvarDAM(int32_t _id_alvara)
{
    const std::shared_ptr<IDAO<TDam>> dao = GlobalConfig().GenericDAO<TDam>(true, Connection());
    // The permit is read through the DAM DAO's own manager, so one manager serves both the read
    // and the save.
    const std::shared_ptr<TAlvara> alvara = dao->Manager().Find<TAlvara>(QVariant(_id_alvara));
    // An unknown id ends here silently: no DAM is saved and the caller gets no error.
    if (!alvara)
        return;
    TDocumentoDam documento;
    documento.TipoDam = TDamTipo::Alvara;
    documento.IdDocumento = alvara->IdAlvara;
    documento.DataLancamento = alvara->DataLancamento;
    documento.DataVencimento = alvara->DataVencimento;
    documento.IdContribuinte = ChaveContribuinte(alvara->Contribuinte);
    documento.BaseCalculo = alvara->BaseCalculo;
    documento.ValorTotal = alvara->ValorTotalReceitas;
    // A borrowed pointer: alvara has to stay alive until SalvarDamDocumento returns.
    documento.Linhas = alvara.get();
    SalvarDamDocumento(*dao, documento);
}

// ---- Cancellation ----

void TAlvaraService::CancelarAlvara(int32_t _id_alvara, const QString &AMotivo) { CancelarComDAM(_id_alvara, AMotivo); }
