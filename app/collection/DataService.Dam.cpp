/*
 * Prints and counts DAMs, cancels and restores them, moves their due date and handles their Pix
 * charges. The single-DAM methods read the DAM, return or refuse when its state does not fit,
 * settle the remote Pix side and only then write the entity inside a transaction, so a refusal by
 * the Pix service leaves the stored DAM as it was. The document-wide cancel, undo and Pix variants
 * pick DAMs through DamsDoDocumento and pass them to the single-DAM ones. The IPTU batch
 * cancellation writes with SQL instead of entities, so status tests elsewhere rely on refreshing
 * the entity first.
 */
#include "DataService.Dam.h"

#include "DataService.Receita.h"
#include "UDMDocumentos.h"

#include "UConvenioCodigoBarra.h"
#include "UArquivoRetornoProcesso.h"
#include "UFuncoesCodigoBarra.h"
#include "UMensagemUsuario.h"
#include "UMotivoCancelamento.h"
#include "UOpcoesPagamentoIPTU.h"
#include "UTransacaoServico.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.Utils.Money.h"

using namespace Tarvik;

namespace {

// Every caller passes two blanks between the blocks of the typeable line.
const QString SeparadorLinhaDigitavel = QStringLiteral("  ");

// Null and 0 both mean unpaid by value. A DAM paid off with nothing paid also passes, so
// CancelarDAM adds a test of the status.
TCondition SemPagamento()
{
    return TExpression::IsNull<&TDam::ValorPago>() || TExpression::Eq<&TDam::ValorPago>(0);
}

// In SQL a null status is not different from 'C' but unknown, so without the null test such DAMs
// would be left out.
TCondition NaoCancelado()
{
    return TExpression::IsNull<&TDam::Status>() || TExpression::Ne<&TDam::Status>(TDam::StatusCancelado);
}

int32_t TipoDoDam(const TDam &ADam)
{
    // An unloaded reference already carries the key, so the type row need not be fetched; a DAM
    // without a type gives 0.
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

// An open IPTU DAM whose launch the other option has paid is printed, charged and re-dated no more.
void RecusarSeOutraOpcaoPaga(const IDBConnectionPtr &AConexao, int32_t AIdDam)
{
    // Called before a charge is created or taken down, so a refusal here leaves the Pix service
    // untouched.
    const auto pago = UOpcoesPagamentoIPTU::DamPagoOutraOpcao(RequireFireDacAdapter(AConexao).Connection().Database(), AIdDam, true);
    if (pago)
        ERecusa::Aviso(UOpcoesPagamentoIPTU::MensagemNaoPagavel(AIdDam, *pago));
}

} // namespace

// DesfazerCancelamentoDAM by document recognises replaced DAMs by this very text, so rewording it
// would let already stored ones be restored beside their successors.
const QString TDamService::MotivoAlteracaoVencimento =
    QStringLiteral("DAM cancelado para alteração de vencimento. Novo DAM gerado com código ");

const QString TDamService::MsgParametrosNaoConfigurados =
    QStringLiteral("É necessário configurar os parâmetros da empresa!");

const QString TDamService::SemConvenioMsg = QStringLiteral("O DAM não possui convênio associado!");
const QString TDamService::SemCodigoBarrasMsg = QStringLiteral("O DAM não possui código de barra!");
const QString TDamService::CancelamentoNaoPermitidoMsg =
    QStringLiteral("Situação atual do QR Code Pix não permite cancelamento: ");

TDamService::TDamService(std::shared_ptr<IDAO<TDam>> ADAO) : TGenericDataService<TDam>(std::move(ADAO)) {}

IQueryPtr TDamService::NovaQuery() { return TFireDacQuery::New(Connection()); }

// ImprimirDAM calls IncrementarQtdEmissoes inside its own EmTransacao, so nested use must keep
// joining the outer transaction; an inner commit would count a print that then fails to prepare.
template <class F> void TDamService::EmTransacao(F &&AEscrita) { GravarEmTransacao<TDam>(*this, std::forward<F>(AEscrita)); }

QDateTime TDamService::DataDoServidor() { return QDateTime(TPersistenceUtils::getData(NovaQuery()), QTime(0, 0)); }

// Serves cancellation and undo alike, so an undone DAM keeps a reason and date, those of the undo.
// There is no Save: the changes to the tracked entity are written by the transaction's flush.
void TDamService::GravarCancelamento(TDam &ADam, const QString &AStatus, const QString &AMotivo)
{
    EmTransacao([&] {
        ADam.Status = AStatus;
        ADam.CancelamentoMotivo = AMotivo;
        ADam.CancelamentoData = DataDoServidor();
    });
}

// ---- Checks and prints ----

void TDamService::VerificarParametrosDAMsIPTU()
{
    if (CnpjMunicipio().trimmed().isEmpty())
        throw ERecusa(TTipoMensagem::Informacao, MsgParametrosNaoConfigurados);
}

void TDamService::ImprimirDAM(int32_t _id_dam, bool _vias_dam_separadas)
{
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(QStringLiteral("LAN_DAM_EMI"));
    // PixGerarQRCode makes the same check, but returns before it for a DAM without Pix or with a
    // charge already; this call covers those.
    RecusarSeOutraOpcaoPaga(Connection(), _id_dam);
    // A Pix service error stops the print before anything is counted.
    PixGerarQRCode(_id_dam);

    TReceitaService receitas(std::make_shared<TGenericDAO<TReceita>>(false, &Manager()));
    std::shared_ptr<const TPreparedReport> impresso;
    // Counted and prepared in one transaction: a print that cannot be prepared is not counted.
    EmTransacao([&] {
        IncrementarQtdEmissoes(_id_dam);
        impresso = dmDocumentos().PrepararDAM(_id_dam, _vias_dam_separadas,
                                              [&receitas](int32_t AIdReceita) { return receitas.getNome(AIdReceita); });
    });
    // Shown after the commit, so no transaction stays open while the preview is on screen.
    TdmDocumentos::Mostrar(impresso);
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
    // One transaction for the whole document: the counts rise together or not at all. A null count
    // is taken as 0, so a first print stores 1.
    EmTransacao([&] {
        for (const auto &dam : dams)
            dam->QtdImpressao = dam->QtdImpressao.value_or(0) + 1;
    });
}

void TDamService::IncrementarQtdEmissoes(int32_t id_dam)
{
    const std::shared_ptr<TDam> dam = Find(QVariant(id_dam));
    if (!dam)
        ERecusa::Erro(QStringLiteral("DAM %1 não encontrado!").arg(id_dam));
    EmTransacao([&] { dam->QtdImpressao = dam->QtdImpressao.value_or(0) + 1; });
}

int32_t TDamService::QtdDAM(int32_t id_documento, int32_t id_tipo_dam)
{
    // The status plays no part, so cancelled DAMs count and ExisteDAM is true for a document that
    // has only those.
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
    // The status may have changed in the database since the entity was loaded, and the checks
    // below decide on it.
    Refresh(*antigo);
    if (antigo->Status != TDam::StatusLancado)
        ERecusa::Erro(
 QStringLiteral("Somente um DAM lançado pode ter o vencimento alterado! O DAM %1 não foi alterado.")
     .arg(id_dam));
    // A new due date would make a payable DAM of a launch already paid.
    RecusarSeOutraOpcaoPaga(Connection(), id_dam);
    // The old charge goes down as a cancellation takes it down; a refusal changes nothing.
    if (antigo->PixReferencia)
        PixCancelarQRCode(antigo->IdDam);

    std::shared_ptr<TDam> novo;
    // The new DAM and the cancellation of the old one share a transaction, so a failure in between
    // leaves the debt with its old DAM still open.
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
        // The copied flag is cleared first, so a DAM without an agreement ends without Pix;
        // otherwise the agreement's present flag counts.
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
        // Example: an instalment of 100, interest 2 and fine 3 give 105 due; an applied fine of 10
        // percent is 10.50 and the total 115.50. With multaPorcentagem false, multaAplicada is
        // ignored and the total is 105.
        const double devido = multa + juros + novo->ValorParcela.value_or(0);
        // The applied fine is a percentage of what is due; without one no applied fine remains.
        novo->MultaAplicada = multaPorcentagem ? TMoney::Truncate(devido * multaAplicada / 100) : 0.0;
        const double total = devido + *novo->MultaAplicada;
        if (total < 0)
            ERecusa::Erro(QStringLiteral("Valor do novo DAM negativo!"));
        novo->ValorTotal = TMoney::Truncate(total);

        Save(novo);
        novo->CodigoBarras = TFuncoesCodigoBarra::CodigoBarra(*novo, DAO());
        novo->LinhaDigitavel = TFuncoesCodigoBarra::LinhaDigitavel(*novo, SeparadorLinhaDigitavel, DAO());
        // The old DAM's reason quotes the new id, so the new row has to be written before the
        // cancellation below.
        Flush();

        antigo->Status = TDam::StatusCancelado;
        antigo->CancelamentoData = TPersistenceUtils::getDataHora(NovaQuery());
        antigo->CancelamentoMotivo = MotivoAlteracaoVencimento + QString::number(novo->IdDam);
    });
    // Set only after the commit: on an error the caller still holds the id of the old DAM.
    id_dam = novo->IdDam;
}

// ---- Cancellation and its undo ----

void TDamService::CancelarDAM(int32_t id_documento, int32_t id_tipo_dam, const QString &motivo)
{
    // A paid DAM stays paid, also one paid off with a full discount (nothing paid).
    const TCondition cancelavel =
        SemPagamento() && NaoCancelado() &&
        (TExpression::IsNull<&TDam::Status>() || TExpression::Ne<&TDam::Status>(TDam::StatusPago));
    // Each DAM is cancelled by its own call, so a refusal from the Pix service ends the loop after
    // the earlier ones are done. The reason is not checked here, unlike in the single-DAM variant.
    for (const auto &dam : DamsDoDocumento(id_documento, id_tipo_dam, cancelavel))
        CancelarDAMComMotivoAceito(dam->IdDam, motivo);
}

void TDamService::CancelarDAM(int32_t id_dam, const QString &motivo)
{
    ValidarMotivoCancelamento(motivo, TTipoMensagem::Informacao);
    CancelarDAMComMotivoAceito(id_dam, motivo);
}

void TDamService::CancelarDAMComMotivoAceito(int32_t id_dam, const QString &motivo)
{
    const std::shared_ptr<TDam> dam = Find(QVariant(id_dam));
    if (!dam)
        return;
    Refresh(*dam);
    if (dam->Status == TDam::StatusCancelado)
        return;
    // The charge goes first: if it cannot be taken down, the exception skips the write and the DAM
    // keeps its status.
    if (dam->PixReferencia)
        PixCancelarQRCode(dam->IdDam);
    GravarCancelamento(*dam, TDam::StatusCancelado, motivo);
}

void TDamService::CancelarDAMsIPTU(int32_t id_lote_iptu, const QString &motivo)
{
    EmTransacao([&] {
        IQueryPtr comPix = NovaQuery();
        // DamsIptuCancelaveis is a complete where clause that more conditions can follow. Both
        // statements select by it, so the charges taken down belong to DAMs that the update then
        // cancels.
        comPix->SQL() << QStringLiteral("select id_dam from tb_dam ") + DamsIptuCancelaveis +
                             QStringLiteral(" and pix_referencia is not null order by id_dam");
        comPix->setParamValue(QStringLiteral("id_lote"), id_lote_iptu);
        comPix->Open();
        std::vector<int32_t> cobrancas;
        // The ids are collected first, so the result is read to its end before PixCancelarQRCode
        // runs queries of its own.
        for (TDataSet &linhas = comPix->getDataset(); !linhas.Eof(); linhas.Next())
            cobrancas.push_back(linhas.Fields()[0].AsInteger());
        for (const int32_t id : cobrancas)
            PixCancelarQRCode(id);

        // The update does not touch DAM entities already in memory; they show the old status until
        // refreshed.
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
    // Only a cancelled DAM is restored, so a repeated call does not overwrite the reason and date
    // of the first undo.
    if (dam->Status != TDam::StatusCancelado)
        return;
    // The undo reason takes the cancellation reason's place.
    GravarCancelamento(*dam, TDam::StatusLancado, motivo);
}

void TDamService::DesfazerCancelamentoDAM(int32_t id_documento, int32_t id_tipo_dam, const QString &motivo)
{
    // A null reason needs its own test, since in SQL NOT LIKE on null is not true and would leave
    // those DAMs out. Reasons starting with the due-date text are excluded, such as one ending in
    // "código 1234".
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
    // Counts DAMs and not launches: a launch with two paid DAMs adds 2.
    query->SQL() << QStringLiteral("select count(*) from tb_dam d where d.id_tipo_dam = 3 and d.status = 'P' "
                                   "and d.id_documento in (select lan.id_lancamento from tb_iptu_lancamentos lan "
                                   "where lan.id_lote = :id_lote)");
    query->setParamValue(QStringLiteral("id_lote"), id_lote_iptu);
    query->Open();
    return query->Fields()[0].AsInteger();
}

int32_t TDamService::QtdDamsDaLista(const TListingSql &ALista, const QString &AStatus)
{
    // The status is added as a condition to the list's own SQL, so the count keeps the list's
    // filters. The parameter is named qtd_status so that it does not clash with a status parameter
    // of the list.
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

std::unique_ptr<IPixService> TDamService::CreatePixClient() { return std::make_unique<TPixClient>(PixSettings()); }

std::shared_ptr<TDam> TDamService::Carregar(int32_t AIdDam)
{
    const std::shared_ptr<TDam> dam = Find(QVariant(AIdDam));
    // Refresh re-reads the row, so the Pix methods test the stored status and reference rather
    // than those of an entity loaded earlier.
    if (dam)
        Refresh(*dam);
    return dam;
}

std::shared_ptr<TConvenio> TDamService::ConvenioPix(const TDam &ADam)
{
    std::shared_ptr<TConvenio> convenio;
    // No agreement id (0) and an id without a row end in the same refusal, so callers never get
    // null.
    if (const int32_t idConvenio = TConvenioDam::IdConvenio(DAO(), ADam))
        convenio = Manager().Find<TConvenio>(idConvenio);
    if (!convenio)
        throw ERecusa(TTipoMensagem::Aviso, SemConvenioMsg);
    return convenio;
}

QString TDamService::CnpjMunicipio()
{
    const auto parametros = DAO().CreateCriteria(typeid(TParametro)).Take(1).List();
    return parametros.empty() ? QString() : std::static_pointer_cast<TParametro>(parametros.front())->Cnpj;
}

void TDamService::AdicionarInfoAdicional(TEnvioGuiaArrecadacao &AEnvio, const std::optional<int32_t> &AIdReceita)
{
    if (!AIdReceita)
        return;
    const auto receita = Manager().Find<TReceita>(*AIdReceita);
    if (receita)
        AEnvio.ListaInformacaoAdicional.emplace_back(receita->Codigo.value_or(QString()), receita->Descricao);
}

TEnvioGuiaArrecadacao TDamService::MontarEnvioGuiaArrecadacao(const TDam &ADam, const QDateTime &ANow)
{
    TEnvioGuiaArrecadacao envio;
    // Without a usable barcode the DAM's id identifies the guide: DAM 1234 is then sent as "1234"
    // with the indicator set to no.
    const bool comCodigoBarras = ADam.CodigoBarras && !ADam.CodigoBarras->isEmpty();
    envio.IndicadorCodigoBarras = comCodigoBarras ? TFlag::Sim : TFlag::Nao;
    envio.CodigoGuiaRecebimento = comCodigoBarras ? *ADam.CodigoBarras : QString::number(ADam.IdDam);
    envio.ValorOriginalSolicitacao = ADam.ValorTotal.value_or(0);
    if (const TContribuinte *contribuinte = ADam.Contribuinte.Get()) {
        envio.CpfCnpjDevedor = contribuinte->CpfCnpj;
        envio.NomeDevedor = contribuinte->Nome;
    }
    if (ADam.DataVencimento) {
        // For example, at 21:00 on the due date 3600 seconds remain.
        const QDateTime expiracao(*ADam.DataVencimento, QTime(22, 0, 0));
        envio.QuantidadeSegundoExpiracao = std::llabs(ANow.secsTo(expiracao));
    }
    // The slot order matters: the first revenue found here also supplies the description of the
    // request below.
    for (const auto *slot : {&ADam.Rec1Id, &ADam.Rec2Id, &ADam.Rec3Id, &ADam.Rec4Id, &ADam.Rec5Id})
        AdicionarInfoAdicional(envio, *slot);
    envio.DescricaoSolicitacaoPagamento = envio.ListaInformacaoAdicional.empty()
                                              ? QStringLiteral("Arrecadação Pix")
                                              : envio.ListaInformacaoAdicional.front().TextoInformacaoAdicional;
    return envio;
}

QString TDamService::ConsultarEstadoQRCode(IPixService &ACliente, const QString &ACnpj, const QString &ANumeroConvenio,
                                           const QString &AReferencia)
{
    return ACliente.GetQRCode(ACnpj, ANumeroConvenio, AReferencia).EstadoSolicitacao;
}

void TDamService::PixGerarQRCode(int32_t IdDam)
{
    const std::shared_ptr<TDam> dam = Carregar(IdDam);
    // A DAM that has a reference must not be sent again, or a second charge would replace the
    // reference of the first.
    if (!dam || dam->Pix != TFlag::Sim || dam->PixReferencia)
        return;
    RecusarSeOutraOpcaoPaga(Connection(), IdDam);
    const std::shared_ptr<TConvenio> convenio = ConvenioPix(*dam);
    const std::unique_ptr<IPixService> cliente = CreatePixClient();
    const TEnvioGuiaArrecadacao envio = MontarEnvioGuiaArrecadacao(*dam, QDateTime::currentDateTime());
    const TQRCode qrCode = cliente->CreateQRCode(CnpjMunicipio(), convenio->NumeroConvenio.value_or(QString()), envio);
    // Without a reference the charge could never be queried or taken down.
    if (qrCode.CodigoConciliacaoSolicitante.isEmpty())
        ERecusa::Erro(QStringLiteral("O serviço Pix não informou a referência da cobrança do DAM %1. "
                          "Cobrança Pix não registrada!")
               .arg(IdDam));
    // This transaction starts only after the service has answered, so it is not held open during
    // the remote call.
    EmTransacao([&] {
        dam->PixReferencia = qrCode.CodigoConciliacaoSolicitante;
        dam->PixQrCode = qrCode.QrCode;
    });
}

void TDamService::PixGerarQRCode(int32_t AIdDocumento, int32_t AIdTipoDam)
{
    const TCondition semCobranca =
        TExpression::Eq<&TDam::Pix>(TFlag::Sim) && TExpression::IsNull<&TDam::PixReferencia>();
    for (const auto &dam : DamsDoDocumento(AIdDocumento, AIdTipoDam, semCobranca))
        PixGerarQRCode(dam->IdDam);
}

QString TDamService::PixQRCodeStatus(int32_t IdDam)
{
    const std::shared_ptr<TDam> dam = Carregar(IdDam);
    if (!dam)
        ERecusa::Erro(QStringLiteral("DAM %1 não encontrado!").arg(IdDam));
    const std::shared_ptr<TConvenio> convenio = ConvenioPix(*dam);
    if (!dam->CodigoBarras)
        throw ERecusa(TTipoMensagem::Aviso, SemCodigoBarrasMsg);
    if (!dam->PixReferencia)
        throw ERecusa(TTipoMensagem::Aviso, QStringLiteral("O DAM não possui cobrança Pix!"));
    const std::unique_ptr<IPixService> cliente = CreatePixClient();
    return ConsultarEstadoQRCode(*cliente, CnpjMunicipio(), convenio->NumeroConvenio.value_or(QString()),
                                 *dam->PixReferencia);
}

bool TDamService::PixDarBaixaQRCode(int32_t IdDam)
{
    const std::shared_ptr<TDam> dam = Carregar(IdDam);
    // False here means that nothing was done, not that the charge is unpaid; a DAM already paid
    // also gives false.
    if (!dam || dam->Status == TDam::StatusPago || dam->Pix != TFlag::Sim || !dam->PixReferencia)
        return false;
    const std::shared_ptr<TConvenio> convenio = ConvenioPix(*dam);
    const std::unique_ptr<IPixService> cliente = CreatePixClient();
    const TQRCode qrCode =
        cliente->GetQRCode(CnpjMunicipio(), convenio->NumeroConvenio.value_or(QString()), *dam->PixReferencia);
    if (qrCode.EstadoSolicitacao != EstadoQRCode::Concluida)
        return false;

    TBaixaDam baixa;
    baixa.IdDam = IdDam;
    baixa.DataPagamento = TPersistenceUtils::getData(NovaQuery());
    // The value is what the service reports as paid, not the DAM's own total.
    baixa.ValorPago = TMoney::Round(qrCode.ValorPagamento);
    baixa.TipoBaixa = TDam::BaixaPix;
    TResultadoBaixaDam resultado = TResultadoBaixaDam::NaoLocalizada;
    // The payment is written straight on the connection and not through entities, so the
    // transaction is driven by hand.
    StartTransaction();
    try {
        TPagamentoDam pagamento(RequireFireDacAdapter(Connection()).Connection());
        resultado = pagamento.Pagar(baixa);
        Commit();
    } catch (...) {
        Rollback();
        throw;
    }
    // The payment write bypassed the entity, which would otherwise still show the DAM as unpaid.
    Refresh(*dam);
    return resultado == TResultadoBaixaDam::Paga;
}

void TDamService::PixCancelarQRCode(int32_t IdDam)
{
    const std::shared_ptr<TDam> dam = Carregar(IdDam);
    if (!dam)
        return;
    // The agreement and barcode are demanded before the reference is looked at, so a DAM without a
    // charge can still be refused here. CancelarDAMComMotivoAceito and
    // AlterarVencimentoGerandoNovoDAM call this only when there is a reference.
    const std::shared_ptr<TConvenio> convenio = ConvenioPix(*dam);
    if (!dam->CodigoBarras)
        throw ERecusa(TTipoMensagem::Aviso, SemCodigoBarrasMsg);
    if (!dam->PixReferencia)
        return; // no charge to take down
    const std::unique_ptr<IPixService> cliente = CreatePixClient();
    const QString cnpj = CnpjMunicipio();
    const QString numeroConvenio = convenio->NumeroConvenio.value_or(QString());
    const QString estado = ConsultarEstadoQRCode(*cliente, cnpj, numeroConvenio, *dam->PixReferencia);
    // A charge already removed counts as success, so a cancellation that failed after this point
    // can be repeated.
    if (estado == EstadoQRCode::RemovidaPeloUsuarioRecebedor)
        return;
    if (estado != EstadoQRCode::Ativa)
        throw ERecusa(TTipoMensagem::Aviso, CancelamentoNaoPermitidoMsg + estado);
    const TContribuinte *contribuinte = dam->Contribuinte.Get();
    cliente->BaixarQRCode(cnpj, numeroConvenio, *dam->PixReferencia, contribuinte ? contribuinte->CpfCnpj : QString());
}
