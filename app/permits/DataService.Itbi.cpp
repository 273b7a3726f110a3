/*
 * Emits, charges and cancels ITBI records, and moves the property between owners as part of those
 * steps. The base class runs the shared emission and cancellation flows; this code fills in the
 * print-out, replaces the plain status change with ConcluirEmissao, and adds the return of the
 * property to the cancellation. The stored status decides whether an emission transfers the
 * property, so the status must change only after that decision. SalvarDAM maps the record to a
 * TDocumentoDam for SalvarDamDocumento. The helper services are created on Connection(), so that
 * their writes belong to the same transaction.
 */
#include "DataService.Itbi.h"

#include "DataService.Imovel.h"
#include "DataService.Receita.h"
#include "UDamDocumento.h"
#include "UMensagemUsuario.h"
#include "uGlobalConfig.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Security.Interfaces.h"

using namespace Tarvik;

namespace {

// The key of the property version the ITBI names, whether the association was read or not.
QVariant itbiChaveImovel(const TLazy<TImovel> &AImovel)
{
    // An association not yet read already carries its key, so no query is spent on loading the
    // property.
    if (!AImovel.Loaded())
        return AImovel.Key();
    // A loaded association can still be empty; it then yields a null QVariant, which callers test
    // with isNull().
    const TImovel *imovel = AImovel.Get();
    return imovel ? QVariant(imovel->Id) : QVariant();
}

} // namespace

const QString TItbiService::PermissaoEmitirItbi = QStringLiteral("LAN_ITBI_EMI");
const QString TItbiService::ItbiNaoEncontradoMsg = QStringLiteral("ITBI não encontrado!");
const QString TItbiService::ItbiComDamPagoMsg =
    QStringLiteral("Não é possível cancelar este ITBI pois o DAM referente já foi pago!");
const QString TItbiService::BaseCalculoNaoInformadaMsg = QStringLiteral("Base de cálculo do ITBI não informada!");

// Unlike the occupancy permit's service, a record not found is reported here as information, not
// as an error.
TItbiService::TItbiService(std::shared_ptr<IDAO<TItbi>> ADAO)
    : TServicoDocumento(std::move(ADAO), {PermissaoEmitirItbi, TDamTipo::Itbi, ItbiNaoEncontradoMsg, TTipoMensagem::Informacao,
                                          {TTipoMensagem::Informacao, ItbiComDamPagoMsg}})
{
}

std::shared_ptr<IImovelService> TItbiService::ImovelService()
{
    return std::make_shared<TImovelService>(GlobalConfig().GenericDAO<TImovel>(true, Connection()));
}

// ---- Status counts ----

int32_t TItbiService::getQtdITBIsEmitidos(const TListingSql &ALista) { return QtdDaLista(ALista, StatusDocumentoEmitido); }

int32_t TItbiService::getQtdITBIsLancados(const TListingSql &ALista) { return QtdDaLista(ALista, StatusDocumentoLancado); }

int32_t TItbiService::getQtdITBIsCancelados(const TListingSql &ALista) { return QtdDaLista(ALista, StatusDocumentoCancelado); }

// ---- Emission ----

std::shared_ptr<const TPreparedReport> TItbiService::PrepararImpressao(int32_t AIdItbi, const TOpcoesImpressaoITBI &AOpcoes)
{
    // Must outlive the preparation below, because the name lookup captures it by reference.
    TReceitaService receitas(GlobalConfig().GenericDAO<TReceita>(true, Connection()));
    return PrepararImpressaoITBI(dmDocumentos(), AIdItbi, AOpcoes,
                                 [&receitas](int32_t AIdReceita) { return receitas.getNome(AIdReceita); });
}

void TItbiService::ConcluirEmissao(int32_t AIdItbi)
{
    // Read inside the emission's transaction, after the counter's update locked the row: two
    // workstations cannot both see "L".
    const std::shared_ptr<TItbi> itbi = CarregarDocumento(AIdItbi);
    // A first emission finds "L" and transfers the property; a re-emission finds "E", skips this
    // block and just writes "E" again. Writing the status before this test would suppress the
    // transfer.
    if (itbi->Status.value_or(QString()) == StatusDocumentoLancado) {
        const QVariant idImovel = itbiChaveImovel(itbi->Imovel);
        // Refused before the property or the status is touched, since without a key there is no
        // property to transfer.
        if (idImovel.isNull())
            ERecusa::Erro(QStringLiteral("O ITBI %1 não informa o imóvel!").arg(AIdItbi));
        ImovelService()->AlterarProprietario(AIdItbi, idImovel.toInt(), itbi->IdAdquirente);
    }
    AlterarStatus(StatusDocumentoEmitido, AIdItbi);
}

void TItbiService::EmitirITBI(int32_t _id_itbi, bool _imprimir_itbi, bool _imprimir_dam, bool _vias_dam_separadas)
{
    // Both steps below capture locals of this method by reference, so they must run before Emitir
    // returns.
    TOpcoesImpressaoITBI opcoes;
    opcoes.ImprimirItbi = _imprimir_itbi;
    opcoes.ImprimirDam = _imprimir_dam;
    opcoes.ViasDamSeparadas = _vias_dam_separadas;

    TEmissaoDocumento emissao = NovaEmissao(_id_itbi);
    // The print's queries are read after the counters grew and before the owner and the status
    // change.
    emissao.PrepararImpressao = [&] { return PrepararImpressao(_id_itbi, opcoes); };
    emissao.StatusAntesDaImpressao = false;
    // Takes the place of the base's status change, which keeps the transfer and the status "E" in
    // one step of the emission.
    emissao.AlterarStatus = [&] { ConcluirEmissao(_id_itbi); };
    Emitir(emissao);
}

void TItbiService::SalvarDAM(int32_t _id_itbi)
{
    const std::shared_ptr<IDAO<TDam>> dao = GlobalConfig().GenericDAO<TDam>(true, Connection());
    const std::shared_ptr<TItbi> itbi = dao->Manager().Find<TItbi>(QVariant(_id_itbi));
    if (!itbi)
        return;
    // Rereads the row before its values are copied, so that an instance the manager already held
    // does not put older values on the DAM.
    dao->Manager().Refresh(*itbi);
    if (!itbi->BaseCalculo)
        ERecusa::Erro(BaseCalculoNaoInformadaMsg);
    // The property is optional here: without one the DAM is still written, with CodigoImovel left
    // unset. The first emission is stricter, as ConcluirEmissao refuses an ITBI that names no
    // property.
    const QVariant idImovel = itbiChaveImovel(itbi->Imovel);
    const std::shared_ptr<TImovel> imovel =
        idImovel.isNull() ? nullptr : dao->Manager().Find<TImovel>(idImovel);

    TDocumentoDam documento;
    documento.TipoDam = TDamTipo::Itbi;
    documento.IdDocumento = itbi->IdItbi;
    documento.DataLancamento = itbi->DataTransacao;
    documento.DataVencimento = itbi->DataVencimento;
    // The acquirer is the one charged, the same person ConcluirEmissao makes the owner.
    documento.IdContribuinte = itbi->IdAdquirente;
    if (imovel)
        documento.CodigoImovel = imovel->Codigo;
    documento.BaseCalculo = itbi->BaseCalculo;
    documento.ValorTotal = itbi->ValorTotalReceitas;
    // A bare pointer into itbi, which must therefore live until SalvarDamDocumento returns.
    documento.Linhas = itbi.get();
    SalvarDamDocumento(*dao, documento);
}

// ---- Cancellation ----

void TItbiService::CancelarITBI(int32_t _id_itbi, int32_t _id_imovel, int32_t _id_proprietario, const QString &AMotivo)
{
    // Created before the cancellation starts and captured by reference, so it stays alive while
    // the base flow calls the extra step. That step gives the property back to the owner the
    // caller names; the previous owner is not looked up here.
    const std::shared_ptr<IImovelService> imoveis = ImovelService();
    CancelarComDAM(_id_itbi, AMotivo, [&] { imoveis->DevolverProprietario(_id_itbi, _id_imovel, _id_proprietario); });
}
