#include "DataService.Habite.h"

#include "DataService.Dam.h"
#include "DataService.Receita.h"
#include "UCicloDocumento.h"
#include "UDamDocumento.h"
#include "UDMDocumentos.h"
#include "UEditoresLetras.h"
#include "UFImprimirHabite.h"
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

namespace {

const QString StatusEmitido = QStringLiteral("E");
const QString StatusLancado = QStringLiteral("L");
const QString StatusCancelado = QStringLiteral("C");

// The taxpayer's key, whether the association was read or not; null for none.
QVariant habiteChaveContribuinte(const TLazy<TContribuinte> &AContribuinte)
{
    if (!AContribuinte.Loaded())
        return AContribuinte.Key();
    const TContribuinte *contribuinte = AContribuinte.Get();
    return contribuinte ? QVariant(contribuinte->IdContribuinte) : QVariant();
}

} // namespace

const QString THabiteService::SequenciaHabite = QStringLiteral("TB_HABITE_PK");
const QString THabiteService::PermissaoEmitirHabite = QStringLiteral("LAN_HABITE_EMI");
const QString THabiteService::HabiteNaoEncontradoMsg = QStringLiteral("Habite-se não encontrado!");
const QString THabiteService::HabiteComDamPagoMsg =
    QStringLiteral("Não é possível cancelar este Habite-se pois o DAM referente já foi pago!");
const QString THabiteService::RelatorioHabite = QStringLiteral("frxHabite");

THabiteService::THabiteService(std::shared_ptr<IDAO<THabite>> ADAO) : TGenericDataService<THabite>(std::move(ADAO)) {}

IQueryPtr THabiteService::NovaQuery(const QString &ASql)
{
    IQueryPtr query = TFireDacQuery::New(Connection());
    query->SQL() << ASql;
    return query;
}

// ---- Numbering ----

int32_t THabiteService::getIdAtual() { return TPersistenceUtils::SequenceValue(Connection(), SequenciaHabite, false); }

void THabiteService::setIdAtual(int32_t prox_numero)
{
    TPersistenceUtils::SetSequenceValue(Connection(), SequenciaHabite, prox_numero);
}

bool THabiteService::ProxNumeroValido(int32_t prox_numero)
{
    if (prox_numero < 1)
        return false;
    IQueryPtr query = NovaQuery(QStringLiteral("select max(id_habite) from tb_habite"));
    query->Open();
    const int32_t maior =
        query->getDataset().Eof() || query->Fields()[0].IsNull() ? 0 : query->Fields()[0].AsInteger();
    return prox_numero > maior;
}

// ---- Status counts ----

int32_t THabiteService::QtdHabitesDaLista(const TListingSql &ALista, const QString &AStatus)
{
    return CountListingRows(Connection(), ALista,
                            TSqlCondition(QStringLiteral("status = :qtd_status_habite"),
                                          {{QStringLiteral("qtd_status_habite"), AStatus}}));
}

int32_t THabiteService::getQtdHabitesEmitidos(const TListingSql &ALista) { return QtdHabitesDaLista(ALista, StatusEmitido); }
int32_t THabiteService::getQtdHabitesLancados(const TListingSql &ALista) { return QtdHabitesDaLista(ALista, StatusLancado); }
int32_t THabiteService::getQtdHabitesCancelados(const TListingSql &ALista)
{
    return QtdHabitesDaLista(ALista, StatusCancelado);
}

// ---- Emission ----

template <class F> void THabiteService::EmTransacao(F &&AEscrita)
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

std::shared_ptr<THabite> THabiteService::CarregarHabite(int32_t AId)
{
    const std::shared_ptr<THabite> habite = Find(QVariant(AId));
    if (!habite)
        throw EBusinessException(HabiteNaoEncontradoMsg);
    // A rolled-back emission leaves its changes on the loaded object: start from the row.
    Refresh(*habite);
    return habite;
}

std::shared_ptr<IDamService> THabiteService::DamService()
{
    return std::make_shared<TDamService>(GlobalConfig().GenericDAO<TDam>(true, Connection()));
}

void THabiteService::EmitirDocumento(int32_t AId, bool AMostrarDocumento) { DialogoEmissao(AId, AMostrarDocumento); }

bool THabiteService::ExecutarDialogoEmissao(TFImprimirHabite &ADialogo) { return ADialogo.exec() == QDialog::Accepted; }

void THabiteService::DialogoEmissao(int32_t AId, bool AMostrarDocumento)
{
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(PermissaoEmitirHabite);
    TFImprimirHabite dialogo;
    dialogo.ed_habite->SetLetra(AMostrarDocumento ? QStringLiteral("S") : QStringLiteral("N"));
    if (ExecutarDialogoEmissao(dialogo))
        EmitirHabite(AId, dialogo.ImprimirHabite, dialogo.ImprimirDam, dialogo.DamFolhaSeparada);
}

std::shared_ptr<const TPreparedReport> THabiteService::PrepararImpressao(int32_t AIdHabite, bool AImprimirHabite,
                                                                       bool AImprimirDam, bool AViasSeparadas)
{
    if (!QFile::exists(QStringLiteral(":/reports/%1.json").arg(RelatorioHabite)))
        return nullptr;
    TOpcoesImpressaoHabite opcoes;
    opcoes.ImprimirHabite = AImprimirHabite;
    opcoes.ImprimirDam = AImprimirDam;
    opcoes.ViasDamSeparadas = AViasSeparadas;
    opcoes.Rodape = ProductSettings().RodapeHabite;
    TReceitaService receitas(GlobalConfig().GenericDAO<TReceita>(true, Connection()));
    return PrepararImpressaoHabite(dmDocumentos(), AIdHabite, opcoes,
                                   [&receitas](int32_t AIdReceita) { return receitas.getNome(AIdReceita); });
}

void THabiteService::EmitirHabite(int32_t _id_habite, bool _imprimir_habite, bool _imprimir_dam, bool _vias_dam_separadas)
{
    TEmissaoDocumento emissao;
    emissao.Permissao = PermissaoEmitirHabite;
    emissao.IdDocumento = _id_habite;
    emissao.TipoDam = TDamTipo::Habite;
    emissao.SalvarDAM = [&] { SalvarDAM(_id_habite); };
    emissao.IncrementarQtdEmissoes = [&] { IncrementarQtdEmissoes(_id_habite); };
    emissao.AlterarStatus = [&] { AlterarStatus(StatusEmitido, _id_habite); };
    // The print's queries are read after the counters grew and before the status changes.
    emissao.PrepararImpressao = [&] {
        return PrepararImpressao(_id_habite, _imprimir_habite, _imprimir_dam, _vias_dam_separadas);
    };
    emissao.StatusAntesDaImpressao = false;
    const std::shared_ptr<IDamService> dams = DamService();
    EmitirDocumentoComDAM(Connection(), *dams, emissao);
}

void THabiteService::IncrementarQtdEmissoes(int32_t _id_habite)
{
    const std::shared_ptr<THabite> habite = CarregarHabite(_id_habite);
    EmTransacao([&] { habite->QtdImpressao = habite->QtdImpressao.value_or(0) + 1; });
}

void THabiteService::AlterarStatus(const QString &status, int32_t _id_habite)
{
    const std::shared_ptr<THabite> habite = CarregarHabite(_id_habite);
    EmTransacao([&] { habite->Status = status; });
}

void THabiteService::SalvarDAM(int32_t _id_habite)
{
    const std::shared_ptr<IDAO<TDam>> dao = GlobalConfig().GenericDAO<TDam>(true, Connection());
    const std::shared_ptr<THabite> habite = dao->Manager().Find<THabite>(QVariant(_id_habite));
    if (!habite)
        return;
    TDocumentoDam documento;
    documento.TipoDam = TDamTipo::Habite;
    documento.IdDocumento = habite->IdHabite;
    documento.DataLancamento = habite->DataEmissao;
    documento.DataVencimento = habite->DataVencimento;
    documento.IdContribuinte = habiteChaveContribuinte(habite->Contribuinte);
    documento.BaseCalculo = habite->BaseCalculo;
    documento.ValorTotal = habite->ValorTotalReceitas;
    documento.Linhas = habite.get();
    SalvarDamDocumento(*dao, documento);
}

// ---- Cancellation ----

bool THabiteService::CancelarHabite(int32_t _id_habite)
{
    const std::optional<QString> motivo =
        PedirMotivoCancelamento(QStringLiteral("Cancelamento de Habite-se"), QStringLiteral("Informe o motivo do cancelamento: "));
    return motivo && CancelarHabite(_id_habite, *motivo);
}

bool THabiteService::CancelarHabite(int32_t _id_habite, const QString &AMotivo)
{
    if (AMotivo.trimmed().size() < 15) {
        TMensagemUsuario::Informacao(QString::fromUtf16(MotivoCurtoMsg));
        return false;
    }
    const std::shared_ptr<IDamService> dams = DamService();
    if (dams->ExisteDAM(_id_habite, TDamTipo::Habite) && dams->DAMPago(_id_habite, TDamTipo::Habite)) {
        TMensagemUsuario::Informacao(HabiteComDamPagoMsg);
        return false;
    }
    const std::shared_ptr<THabite> habite = CarregarHabite(_id_habite);
    EmTransacao([&] {
        dams->CancelarDAM(_id_habite, TDamTipo::Habite, AMotivo);
        habite->Status = StatusCancelado;
        habite->CancelamentoMotivo = AMotivo;
        habite->CancelamentoData = QDateTime(TPersistenceUtils::getData(TFireDacQuery::New(Connection())), QTime(0, 0));
    });
    return true;
}
