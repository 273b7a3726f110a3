#include "DataService.Alvara.h"

#include "DataService.Dam.h"
#include "DataService.Receita.h"
#include "UCicloDocumento.h"
#include "UDamDocumento.h"
#include "UEditoresLetras.h"
#include "UFImprimirAlvara.h"
#include "UMensagemUsuario.h"
#include "uGlobalConfig.h"
#include "uProductSettings.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"
#include "Tarvik.Security.Interfaces.h"

using namespace Tarvik;

namespace {

const QString PermissaoEmitirAlvara = QStringLiteral("LAN_ALV_EMI");
const QString AlvaraEmitido = QStringLiteral("E");
const QString AlvaraCancelado = QStringLiteral("C");

// The taxpayer's key, whether the association was read or not; null for none.
QVariant chaveContribuinte(const TLazy<TContribuinte> &AContribuinte)
{
    if (!AContribuinte.Loaded())
        return AContribuinte.Key();
    const TContribuinte *contribuinte = AContribuinte.Get();
    return contribuinte ? QVariant(contribuinte->IdContribuinte) : QVariant();
}

} // namespace

const QString TAlvaraService::AlvaraNaoEncontradoMsg = QStringLiteral("Alvará não encontrado!");

TAlvaraService::TAlvaraService(std::shared_ptr<IDAO<TAlvara>> ADAO) : TGenericDataService<TAlvara>(std::move(ADAO)) {}

template <class F> void TAlvaraService::EmTransacao(F &&AEscrita)
{
    StartTransaction();
    try {
        AEscrita();
        Flush();
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
}

std::shared_ptr<TAlvara> TAlvaraService::CarregarAlvara(int32_t AId)
{
    const std::shared_ptr<TAlvara> alvara = Find(QVariant(AId));
    if (!alvara)
        throw EBusinessException(AlvaraNaoEncontradoMsg);
    // A rolled-back emission leaves its changes on the loaded object: start from the row.
    Refresh(*alvara);
    return alvara;
}

std::shared_ptr<IDamService> TAlvaraService::DamService()
{
    return std::make_shared<TDamService>(GlobalConfig().GenericDAO<TDam>(true, Connection()));
}

// ---- Status counts ----

int32_t TAlvaraService::QtdAlvarasDaLista(const TListingSql &ALista, const QString &AStatus)
{
    return CountListingRows(Connection(), ALista,
                            TSqlCondition(QStringLiteral("status = :qtd_status_alvara"),
                                          {{QStringLiteral("qtd_status_alvara"), AStatus}}));
}

int32_t TAlvaraService::getQtdAlvarasEmitidos(const TListingSql &ALista) { return QtdAlvarasDaLista(ALista, QStringLiteral("E")); }

int32_t TAlvaraService::getQtdAlvarasLancados(const TListingSql &ALista) { return QtdAlvarasDaLista(ALista, QStringLiteral("L")); }

int32_t TAlvaraService::getQtdAlvarasCancelados(const TListingSql &ALista)
{
    return QtdAlvarasDaLista(ALista, QStringLiteral("C"));
}

// ---- Emission ----

void TAlvaraService::EmitirDocumento(int32_t AId, bool AMostrarDocumento) { DialogoEmissao(AId, AMostrarDocumento); }

bool TAlvaraService::ExecutarDialogoEmissao(TFImprimirAlvara &ADialogo) { return ADialogo.exec() == QDialog::Accepted; }

void TAlvaraService::DialogoEmissao(int32_t AId, bool AMostrarDocumento)
{
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(PermissaoEmitirAlvara);
    TFImprimirAlvara dialogo;
    dialogo.ed_alvara->SetLetra(AMostrarDocumento ? QStringLiteral("S") : QStringLiteral("N"));
    if (ExecutarDialogoEmissao(dialogo))
        EmitirAlvara(AId, dialogo.ImprimirAlvara, dialogo.ImprimirDam, dialogo.DamFolhaSeparada);
}

std::shared_ptr<const TPreparedReport> TAlvaraService::PrepararImpressao(int32_t AIdAlvara,
                                                                       const TOpcoesImpressaoAlvara &AOpcoes)
{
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

    TEmissaoDocumento emissao;
    emissao.Permissao = PermissaoEmitirAlvara;
    emissao.IdDocumento = _id_alvara;
    emissao.TipoDam = TDamTipo::Alvara;
    emissao.SalvarDAM = [&] { SalvarDAM(_id_alvara); };
    emissao.IncrementarQtdEmissoes = [&] { IncrementarQtdEmissoes(_id_alvara); };
    emissao.AlterarStatus = [&] { AlterarStatus(AlvaraEmitido, _id_alvara); };
    // The permit prints its counter already increased and its status "E".
    emissao.StatusAntesDaImpressao = true;
    emissao.PrepararImpressao = [&] { return PrepararImpressao(_id_alvara, opcoes); };
    const std::shared_ptr<IDamService> dams = DamService();
    EmitirDocumentoComDAM(Connection(), *dams, emissao);
}

void TAlvaraService::IncrementarQtdEmissoes(int32_t _id_alvara)
{
    const std::shared_ptr<TAlvara> alvara = CarregarAlvara(_id_alvara);
    EmTransacao([&] { alvara->QtdImpressao = alvara->QtdImpressao.value_or(0) + 1; });
}

void TAlvaraService::AlterarStatus(const QString &status, int32_t _id_alvara)
{
    const std::shared_ptr<TAlvara> alvara = CarregarAlvara(_id_alvara);
    EmTransacao([&] { alvara->Status = status; });
}

void TAlvaraService::SalvarDAM(int32_t _id_alvara)
{
    const std::shared_ptr<IDAO<TDam>> dao = GlobalConfig().GenericDAO<TDam>(true, Connection());
    const std::shared_ptr<TAlvara> alvara = dao->Manager().Find<TAlvara>(QVariant(_id_alvara));
    if (!alvara)
        return;
    TDocumentoDam documento;
    documento.TipoDam = TDamTipo::Alvara;
    documento.IdDocumento = alvara->IdAlvara;
    documento.DataLancamento = alvara->DataLancamento;
    documento.DataVencimento = alvara->DataVencimento;
    documento.IdContribuinte = chaveContribuinte(alvara->Contribuinte);
    documento.BaseCalculo = alvara->BaseCalculo;
    documento.ValorTotal = alvara->ValorTotalReceitas;
    documento.Linhas = alvara.get();
    SalvarDamDocumento(*dao, documento);
}

// ---- Cancellation ----

bool TAlvaraService::CancelarAlvara(int32_t _id_alvara, const QString &AMotivo)
{
    ValidarMotivo(AMotivo);
    // The column holds 255 characters: a longer reason fails before any DAM is touched.
    if (AMotivo.size() > TamanhoMaximoMotivo)
        throw EBusinessException(
            QStringLiteral("O motivo deve conter, no máximo, %1 caracteres!").arg(TamanhoMaximoMotivo));
    const std::shared_ptr<IDamService> dams = DamService();
    if (dams->ExisteDAM(_id_alvara, TDamTipo::Alvara) && dams->DAMPago(_id_alvara, TDamTipo::Alvara)) {
        TMensagemUsuario::Informacao(QString::fromUtf16(AlvaraComDamPagoMsg));
        return false;
    }
    const std::shared_ptr<TAlvara> alvara = CarregarAlvara(_id_alvara);
    EmTransacao([&] {
        dams->CancelarDAM(_id_alvara, TDamTipo::Alvara, AMotivo);
        alvara->Status = AlvaraCancelado;
        alvara->CancelamentoMotivo = AMotivo;
        alvara->CancelamentoData = TPersistenceUtils::getData(TFireDacQuery::New(Connection()));
    });
    return true;
}
