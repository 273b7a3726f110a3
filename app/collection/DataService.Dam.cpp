#include "DataService.Dam.h"

#include "UConvenioCodigoBarra.h"
#include "UFuncoesCodigoBarra.h"
#include "UMensagemUsuario.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"
#include "Tarvik.Utils.Money.h"

using namespace Tarvik;

namespace {

// Every caller passes two blanks between the blocks of the typeable line.
const QString SeparadorLinhaDigitavel = QStringLiteral("  ");

TCondition SemPagamento()
{
    return TExpression::IsNull<&TDam::ValorPago>() || TExpression::Eq<&TDam::ValorPago>(0);
}

TCondition NaoCancelado()
{
    return TExpression::IsNull<&TDam::Status>() || TExpression::Ne<&TDam::Status>(TDam::StatusCancelado);
}

int32_t TipoDoDam(const TDam &ADam)
{
    if (!ADam.TipoDam.Loaded())
        return ADam.TipoDam.Key().isNull() ? 0 : ADam.TipoDam.Key().toInt();
    const TDamTipo *tipo = ADam.TipoDam.Get();
    return tipo ? tipo->CodDamTipo : 0;
}

// The open IPTU DAMs of a batch whose launch returns to "P" when its emission is cancelled: an
// emitted launch none of whose IPTU DAMs is paid. Bound: :id_lote.
const QString DamsIptuCancelaveis = QStringLiteral(
    "where (valor_pago is null or valor_pago = 0) and id_tipo_dam = 3 and status = 'L' "
    "and id_documento in (select lan.id_lancamento from tb_iptu_lancamentos lan "
    "where lan.id_lote = :id_lote and lan.status = 'E' "
    "and not exists (select 1 from tb_dam pago where pago.id_tipo_dam = 3 and pago.status = 'P' "
    "and pago.id_documento = lan.id_lancamento))");

} // namespace

const QString TDamService::MotivoAlteracaoVencimento =
    QStringLiteral("DAM cancelado para alteração de vencimento. Novo DAM gerado com código ");

const QString TDamService::PixIndisponivelMsg =
    QStringLiteral("A cobrança por Pix não está disponível nesta versão do sistema. Operação não realizada!");

TDamService::TDamService(std::shared_ptr<IDAO<TDam>> ADAO) : TGenericDataService<TDam>(std::move(ADAO)) {}

IQueryPtr TDamService::NovaQuery() { return TFireDacQuery::New(Connection()); }

template <class F> void TDamService::EmTransacao(F &&AEscrita)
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

QDateTime TDamService::DataDoServidor() { return QDateTime(TPersistenceUtils::getData(NovaQuery()), QTime(0, 0)); }

void TDamService::GravarCancelamento(TDam &ADam, const QString &AStatus, const QString &AMotivo)
{
    EmTransacao([&] {
        ADam.Status = AStatus;
        ADam.CancelamentoMotivo = AMotivo;
        ADam.CancelamentoData = DataDoServidor();
    });
}

// ---- Screens and prints ----

void TDamService::MostrarDAMsIPTU() { MostrarDAMsIPTU(QString(), 0); }

void TDamService::MostrarDAMsIPTU(const QString &, int32_t)
{
    throw EBusinessException(QStringLiteral("A lista de DAMs de IPTU não está disponível."));
}

void TDamService::ImprimirDAM(int32_t, bool)
{
    throw EBusinessException(QStringLiteral("A impressão de DAM não está disponível."));
}

// ---- Documents' DAMs ----

std::vector<std::shared_ptr<TDam>> TDamService::DamsDoDocumento(int32_t id_documento, int32_t id_tipo_dam,
                                                                const TCondition &ACondicao)
{
    return CreateCriteria()
        .Add(TExpression::Eq<&TDam::TipoDam>(id_tipo_dam) && TExpression::Eq<&TDam::IdDocumento>(id_documento) &&
             ACondicao)
        .AddOrder(QStringLiteral("IdDam"))
        .List();
}

void TDamService::IncrementarQtdEmissoes(int32_t id_documento, int32_t id_tipo_dam)
{
    const auto dams = DamsDoDocumento(id_documento, id_tipo_dam, NaoCancelado());
    if (dams.empty())
        return;
    EmTransacao([&] {
        for (const auto &dam : dams)
            dam->QtdImpressao = dam->QtdImpressao.value_or(0) + 1;
    });
}

void TDamService::IncrementarQtdEmissoes(int32_t id_dam)
{
    const std::shared_ptr<TDam> dam = Find(QVariant(id_dam));
    if (!dam)
        throw EBusinessException(QStringLiteral("DAM %1 não encontrado!").arg(id_dam));
    EmTransacao([&] { dam->QtdImpressao = dam->QtdImpressao.value_or(0) + 1; });
}

int32_t TDamService::QtdDAM(int32_t id_documento, int32_t id_tipo_dam)
{
    return Count(CreateCriteria().Add(TExpression::Eq<&TDam::TipoDam>(id_tipo_dam) &&
                                      TExpression::Eq<&TDam::IdDocumento>(id_documento)));
}

bool TDamService::ExisteDAM(int32_t id_documento, int32_t id_tipo_dam) { return QtdDAM(id_documento, id_tipo_dam) > 0; }

bool TDamService::DAMPago(int32_t id_documento, int32_t id_tipo_dam)
{
    return Count(CreateCriteria().Add(TExpression::Eq<&TDam::TipoDam>(id_tipo_dam) &&
                                      TExpression::Eq<&TDam::IdDocumento>(id_documento) &&
                                      TExpression::Eq<&TDam::Status>(TDam::StatusPago))) > 0;
}

bool TDamService::PossuiReceita(const TDam &dam)
{
    return dam.Rec1Id || dam.Rec2Id || dam.Rec3Id || dam.Rec4Id || dam.Rec5Id;
}

// ---- Due-date change ----

void TDamService::AlterarVencimentoGerandoNovoDAM(int32_t &id_dam, const QDate &vencimento, double juros,
                                                  double multa, double multaAplicada, bool multaPorcentagem)
{
    const std::shared_ptr<TDam> antigo = Find(QVariant(id_dam));
    if (!antigo)
        return;
    Refresh(*antigo);
    if (antigo->Status != TDam::StatusLancado)
        throw EBusinessException(
            QStringLiteral("Somente um DAM lançado pode ter o vencimento alterado! O DAM %1 não foi alterado.")
                .arg(id_dam));
    // The old charge goes down as a cancellation takes it down; a refusal changes nothing.
    if (antigo->PixReferencia)
        PixCancelarQRCode(antigo->IdDam);

    std::shared_ptr<TDam> novo;
    EmTransacao([&] {
        // Every field of the old DAM but those below.
        novo = std::make_shared<TDam>(*antigo);
        novo->IdDam = 0;
        novo->DataVencimento = vencimento;
        // A new debt: no payment, no bank return, no Pix charge of its own yet.
        novo->DataPagamento.reset();
        novo->ValorPago.reset();
        novo->TipoBaixa.reset();
        novo->RetornoId.reset();
        novo->RetornoSequencialRegistro.reset();
        novo->PixReferencia.reset();
        novo->PixQrCode.reset();
        novo->Pix = TFlag::Nao;
        if (const int32_t idConvenio = TConvenioDam::IdConvenio(DAO(), *antigo))
            if (const auto convenio = Manager().Find<TConvenio>(idConvenio))
                novo->Pix = convenio->Pix;

        // An IPTU single quota is charged again without the single-quota discount.
        if (TipoDoDam(*antigo) != TDamTipo::Itbi && antigo->ParcelaNum == 0 && antigo->CodigoImovel) {
            novo->ValorParcela = antigo->BaseCalculoValor;
            novo->ValorTotal = antigo->BaseCalculoValor;
        }
        novo->Juros = juros;
        novo->Multa = multa;
        const double devido = multa + juros + novo->ValorParcela.value_or(0);
        // The applied fine is a percentage of what is due; without one no applied fine remains.
        novo->MultaAplicada = multaPorcentagem ? TMoney::Truncate(devido * multaAplicada / 100) : 0.0;
        const double total = devido + *novo->MultaAplicada;
        if (total < 0)
            throw EBusinessException(QStringLiteral("Valor do novo DAM negativo!"));
        novo->ValorTotal = TMoney::Truncate(total);

        Save(novo);
        novo->CodigoBarras = TFuncoesCodigoBarra::CodigoBarra(*novo, DAO());
        novo->LinhaDigitavel = TFuncoesCodigoBarra::LinhaDigitavel(*novo, SeparadorLinhaDigitavel, DAO());
        Flush();

        antigo->Status = TDam::StatusCancelado;
        antigo->CancelamentoData = TPersistenceUtils::getDataHora(NovaQuery());
        antigo->CancelamentoMotivo = MotivoAlteracaoVencimento + QString::number(novo->IdDam);
    });
    id_dam = novo->IdDam;
    TMensagemUsuario::Informacao(QStringLiteral("Data de vencimento alterada com sucesso!"));
}

// ---- Cancellation and its undo ----

void TDamService::CancelarDAM(int32_t id_documento, int32_t id_tipo_dam, const QString &motivo)
{
    // A paid DAM stays paid, also one paid off with a full discount (nothing paid).
    const TCondition cancelavel =
        SemPagamento() && NaoCancelado() &&
        (TExpression::IsNull<&TDam::Status>() || TExpression::Ne<&TDam::Status>(TDam::StatusPago));
    for (const auto &dam : DamsDoDocumento(id_documento, id_tipo_dam, cancelavel))
        CancelarDAM(dam->IdDam, motivo);
}

void TDamService::CancelarDAM(int32_t id_dam, const QString &motivo)
{
    const std::shared_ptr<TDam> dam = Find(QVariant(id_dam));
    if (!dam)
        return;
    Refresh(*dam);
    if (dam->Status == TDam::StatusCancelado)
        return;
    if (dam->PixReferencia)
        PixCancelarQRCode(dam->IdDam);
    GravarCancelamento(*dam, TDam::StatusCancelado, motivo);
}

void TDamService::CancelarDAMsIPTU(int32_t id_lote_iptu, const QString &motivo)
{
    EmTransacao([&] {
        IQueryPtr comPix = NovaQuery();
        comPix->SQL() << QStringLiteral("select id_dam from tb_dam ") + DamsIptuCancelaveis +
                             QStringLiteral(" and pix_referencia is not null order by id_dam");
        comPix->setParamValue(QStringLiteral("id_lote"), id_lote_iptu);
        comPix->Open();
        std::vector<int32_t> cobrancas;
        for (TDataSet &linhas = comPix->getDataset(); !linhas.Eof(); linhas.Next())
            cobrancas.push_back(linhas.Fields()[0].AsInteger());
        for (const int32_t id : cobrancas)
            PixCancelarQRCode(id);

        IQueryPtr cancelar = NovaQuery();
        cancelar->SQL() << QStringLiteral("update tb_dam set status = 'C', cancelamento_motivo = :motivo, "
                                          "cancelamento_data = :data ") +
                               DamsIptuCancelaveis;
        cancelar->setParamValue(QStringLiteral("motivo"), motivo);
        cancelar->setParamValue(QStringLiteral("data"), DataDoServidor());
        cancelar->setParamValue(QStringLiteral("id_lote"), id_lote_iptu);
        cancelar->ExecSQL();
    });
}

void TDamService::DesfazerCancelamentoDAM(int32_t id_dam, const QString &motivo)
{
    const std::shared_ptr<TDam> dam = Find(QVariant(id_dam));
    if (!dam)
        return;
    Refresh(*dam);
    if (dam->Status != TDam::StatusCancelado)
        return;
    // The undo reason takes the cancellation reason's place.
    GravarCancelamento(*dam, TDam::StatusLancado, motivo);
}

void TDamService::DesfazerCancelamentoDAM(int32_t id_documento, int32_t id_tipo_dam, const QString &motivo)
{
    const TCondition desfazivel =
        SemPagamento() && TExpression::Eq<&TDam::Status>(TDam::StatusCancelado) &&
        (TExpression::IsNull<&TDam::CancelamentoMotivo>() ||
         !TExpression::Like<&TDam::CancelamentoMotivo>(MotivoAlteracaoVencimento + QStringLiteral("%")));
    for (const auto &dam : DamsDoDocumento(id_documento, id_tipo_dam, desfazivel))
        DesfazerCancelamentoDAM(dam->IdDam, motivo);
}

// ---- Counts ----

int32_t TDamService::QtdDAMsPagosIPTULote(int32_t id_lote_iptu)
{
    IQueryPtr query = NovaQuery();
    query->SQL() << QStringLiteral("select count(*) from tb_dam d where d.id_tipo_dam = 3 and d.status = 'P' "
                                   "and d.id_documento in (select lan.id_lancamento from tb_iptu_lancamentos lan "
                                   "where lan.id_lote = :id_lote)");
    query->setParamValue(QStringLiteral("id_lote"), id_lote_iptu);
    query->Open();
    return query->Fields()[0].AsInteger();
}

int32_t TDamService::QtdDamsDaLista(const TListingSql &ALista, const QString &AStatus)
{
    return CountListingRows(Connection(), ALista,
                            TSqlCondition(QStringLiteral("status = :qtd_status"), {{QStringLiteral("qtd_status"), AStatus}}));
}

int32_t TDamService::getQtdDAMsPagos(const TListingSql &ALista) { return QtdDamsDaLista(ALista, TDam::StatusPago); }

int32_t TDamService::getQtdDAMsEmitidos(const TListingSql &ALista) { return QtdDamsDaLista(ALista, QStringLiteral("E")); }

int32_t TDamService::getQtdDAMsLancados(const TListingSql &ALista) { return QtdDamsDaLista(ALista, TDam::StatusLancado); }

int32_t TDamService::getQtdDAMsCancelados(const TListingSql &ALista)
{
    return QtdDamsDaLista(ALista, TDam::StatusCancelado);
}

// ---- Pix ----

QString TDamService::PixQRCodeStatus(int32_t) { throw EBusinessException(PixIndisponivelMsg); }

void TDamService::PixGerarQRCode(int32_t) { throw EBusinessException(PixIndisponivelMsg); }

void TDamService::PixGerarQRCode(int32_t, int32_t) { throw EBusinessException(PixIndisponivelMsg); }

void TDamService::PixCancelarQRCode(int32_t) { throw EBusinessException(PixIndisponivelMsg); }

bool TDamService::PixDarBaixaQRCode(int32_t) { throw EBusinessException(PixIndisponivelMsg); }
