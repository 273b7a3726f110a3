/*
 * Carries IPTU batch and launch operations from the screen to the services. The methods are static
 * and keep no state: those that take a batch id read the batch afresh through Lote and decide from
 * that snapshot. They stop short of success in two ways: a refusal is raised and skips the rest,
 * while a plain false ends quietly, so the lines after a check count on it having passed. Where a
 * reason is needed, its box opens after the question and before the service call.
 */
#include "UFluxosIPTU.h"

#include "DataService.Interfaces.Arrecadacao.h"
#include "DataService.Interfaces.Imovel.h"
#include "DataService.IptuLote.h"
#include "UDialogUtils.h"
#include "UMotivoCancelamento.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.UI.Interaction.h"
#include "UFuncoes.h"

using namespace Tarvik;

const QString TFluxosIPTU::TituloMotivoEmissao = QStringLiteral("Cancelamento de Emissão de IPTU");
const QString TFluxosIPTU::TituloMotivoLancamento = QStringLiteral("Cancelamento de Lançamento de IPTU");
const QString TFluxosIPTU::PerguntaMotivo = QStringLiteral("Informe o motivo do cancelamento: ");
const QString TFluxosIPTU::MsgVencimentosAtualizados =
    QStringLiteral("Lote atualizado com sucesso!\rA nova data de vencimento só será utilizada para novos "
                   "processamentos. Caso queira alterar o vencimento de lançamentos já processados/emitidos, você "
                   "deverá cancelar a emissão  e reprocessá-los.");

namespace {

const QString Confirmacao = QStringLiteral("Confirmação");

// A false answer ends the calling operation, except in AtualizarVencimentos, where it still leads
// to a service call.
bool Perguntar(const QString &ATexto) { return UserInteraction().Question(Confirmacao, ATexto, bNo); }

// The month needs capital MM, since mm means minutes in Qt formats: 5 March 2024 becomes
// 05/03/2024. An invalid date gives an empty text.
QString Data(const QDate &AData) { return AData.toString(QStringLiteral("dd/MM/yyyy")); }

} // namespace

std::optional<TResumoLoteIPTU> TFluxosIPTU::Lote(int32_t id_lote)
{
    const IQueryPtr q = TFireDacQuery::New(TFuncoes::Connection());
    // The emitted launches are counted in a subselect, not a join, so a batch without launches
    // still comes back as one row, with qtd_emitido 0.
    q->SQL() << QStringLiteral("select l.id_lote, l.data_exercicio, l.status, "
                               "(select count(*) from tb_iptu_lancamentos x where x.id_lote = l.id_lote and "
                               "x.status = 'E') as qtd_emitido from tb_iptu_lotes l where l.id_lote = :id");
    q->setParamValue(QStringLiteral("id"), id_lote);
    q->Open();
    if (q->getDataset().Eof())
        return std::nullopt;
    TResumoLoteIPTU lote;
    lote.IdLote = q->Fields().FieldByName(QStringLiteral("ID_LOTE")).AsInteger();
    lote.DataExercicio = q->Fields().FieldByName(QStringLiteral("DATA_EXERCICIO")).Value().toDate();
    // Trimmed because Cancelado compares with exactly "C"; a value padded with blanks would pass
    // for a batch that is not cancelled.
    lote.Status = q->Fields().FieldByName(QStringLiteral("STATUS")).AsString().trimmed();
    lote.QtdEmitido = q->Fields().FieldByName(QStringLiteral("QTD_EMITIDO")).AsInteger();
    q->Close();
    return lote;
}

QString TFluxosIPTU::PedirMotivo(const QString &ATitulo, int AMaximo)
{
    // A cancelled box and an empty text look the same to the callers, which pass the result on
    // unchecked.
    return UserInteraction().InputText(ATitulo, PerguntaMotivo, QString(), AMaximo).value_or(QString());
}

void TFluxosIPTU::RecusarExercicioEncerrado(const QDate &AExercicio)
{
    if (GlobalContainer().Resolve<IParametroIptuService>()->ExercicioEncerrado(AExercicio))
        ERecusa::Aviso(TIptuLoteService::MensagemExercicioEncerrado(AExercicio));
}

void TFluxosIPTU::VerificarPermissao(const QString &AChave)
{
    GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(AChave);
}

// The open year is tested before the permission, the reverse of the other operations, so with no
// open year the user gets that message whatever his rights.
void TFluxosIPTU::VerificarCriarLote()
{
    if (!GlobalContainer().Resolve<IParametroIptuService>()->ExisteExercicioAberto())
        ERecusa::Aviso(QStringLiteral("Não existe exercício aberto!"));
    VerificarPermissao(QStringLiteral("LAN_IPTU_LOTE_INS"));
}

// Works in the order permission, state of the batch, emitted launches, closed year, question,
// reason. The service runs last and its false suppresses the success message.
bool TFluxosIPTU::CancelarLote(int32_t id_lote)
{
    VerificarPermissao(QStringLiteral("LAN_IPTU_LOTE_CAN"));
    const auto lote = Lote(id_lote);
    // An unknown or already cancelled batch ends without a message, as there is nothing left to
    // cancel.
    if (!lote || lote->Cancelado())
        return false;
    // A single emitted launch blocks the whole batch: with QtdEmitido 1 the operation stops here,
    // before any question.
    if (lote->QtdEmitido > 0)
        ERecusa::Aviso(QStringLiteral("O lote não pode ser cancelado pois possui lançamentos emitidos!"));
    RecusarExercicioEncerrado(lote->DataExercicio);
    if (!Perguntar(QStringLiteral("DESEJA CANCELAR O LOTE ABAIXO?\rCód. Lote: ") + QString::number(id_lote) +
                   QStringLiteral("\rExercício: ") + Data(lote->DataExercicio) + QStringLiteral("\r")))
        return false;
    if (!GlobalContainer().Resolve<IIptuLoteService>()->CancelarLote(id_lote, PedirMotivo(TituloMotivoEmissao)))
        return false;
    Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Lote cancelado com sucesso!"));
    return true;
}

// Covers the whole batch; for a single launch there is CancelarEmissaoLancamento, under the same
// permission key.
bool TFluxosIPTU::CancelarEmissaoLote(int32_t id_lote)
{
    VerificarPermissao(QStringLiteral("LAN_IPTU_LANC_CAN_EMI"));
    const auto lote = Lote(id_lote);
    if (!lote)
        return false;
    RecusarExercicioEncerrado(lote->DataExercicio);
    if (!Perguntar(QStringLiteral("Cancelar a emissão de todos os lançamentos do lote ") + QString::number(id_lote) +
                   QStringLiteral("?")))
        return false;
    const auto servico = GlobalContainer().Resolve<IIptuLoteService>();
    // Tested before the reason box opens, so that nobody types a reason for a batch with nothing
    // to cancel.
    if (!servico->LotePossuiLancamentosEmitidos(id_lote))
        ERecusa::Erro(QStringLiteral("O lote não possui lançamentos emitidos. Cancelamento não realizado!"));
    if (!servico->CancelarEmissao(id_lote, PedirMotivo(TituloMotivoEmissao)))
        return false;
    // The closing message counts the launches left emitted by a paid DAM.
    const TMensagem mensagem =
        TIptuLoteService::MensagemCancelamentoEmissao(GlobalContainer().Resolve<IDamService>()->QtdDAMsPagosIPTULote(id_lote));
    // The box type is derived from the message itself, so icon and text agree whichever message
    // the count led to.
    Tarvik::UserInteraction().ShowMessage(TipoDeCaixa(mensagem.Tipo), mensagem.Texto);
    return true;
}

// The launch is looked up by its own id alone, while the closed year is judged by id_lote. The
// caller must pass the batch the launch belongs to. No closing message is shown here; the
// service's answer is returned as it is.
bool TFluxosIPTU::CancelarEmissaoLancamento(int32_t id_lote, int32_t id_lancamento)
{
    VerificarPermissao(QStringLiteral("LAN_IPTU_LANC_CAN_EMI"));
    const auto lote = Lote(id_lote);
    if (!lote)
        return false;
    RecusarExercicioEncerrado(lote->DataExercicio);
    const IQueryPtr q = TFireDacQuery::New(TFuncoes::Connection());
    q->SQL() << QStringLiteral("select id_imovel from tb_iptu_lancamentos where id_lancamento = :id");
    q->setParamValue(QStringLiteral("id"), id_lancamento);
    q->Open();
    if (q->getDataset().Eof())
        return false;
    const int32_t id_imovel = q->Fields().FieldByName(QStringLiteral("ID_IMOVEL")).AsInteger();
    q->Close();
    const QString localizacao = GlobalContainer().Resolve<IImovelService>()->LocalizacaoCartografica(id_imovel);
    if (!Perguntar(QStringLiteral("Cancelar a emissão do lançamento de IPTU do imóvel ") + localizacao +
                   QStringLiteral("?")))
        return false;
    // Refused before the reason is asked.
    RecusarDamPago(*GlobalContainer().Resolve<IDamService>(), id_lancamento, TDamTipo::Iptu,
                   {TTipoMensagem::Erro, QString::fromUtf16(LancamentoComDamPagoMsg)});
    return GlobalContainer().Resolve<IIptuLoteService>()->CancelarEmissao(id_lote, id_lancamento, PedirMotivo(TituloMotivoEmissao));
}

// Handles launches that are processed but not emitted: the status read here decides between
// refusal, quiet end and question. The reason box accepts 8 characters fewer than the maximum, the
// length of "Motivo: ", so that prefix and text fit the column together.
bool TFluxosIPTU::CancelarLancamento(int32_t id_lote, int32_t id_lancamento)
{
    VerificarPermissao(QStringLiteral("LAN_IPTU_LANC_CAN_PRO"));
    const auto lote = Lote(id_lote);
    if (!lote)
        return false;
    RecusarExercicioEncerrado(lote->DataExercicio);
    const IQueryPtr q = TFireDacQuery::New(TFuncoes::Connection());
    q->SQL() << QStringLiteral("select id_imovel, status from tb_iptu_lancamentos where id_lancamento = :id");
    q->setParamValue(QStringLiteral("id"), id_lancamento);
    q->Open();
    if (q->getDataset().Eof())
        return false;
    const int32_t id_imovel = q->Fields().FieldByName(QStringLiteral("ID_IMOVEL")).AsInteger();
    const QString status = q->Fields().FieldByName(QStringLiteral("STATUS")).AsString();
    q->Close();
    if (status == QLatin1String("E"))
        ERecusa::Aviso(QStringLiteral("Não é possível cancelar o lançamento selecionado, pois o mesmo já foi emitido!"));
    // Already cancelled: ends quietly, unlike the emitted case above, which explains itself to the
    // user.
    if (status == QLatin1String("C"))
        return false;
    const QString localizacao = GlobalContainer().Resolve<IImovelService>()->LocalizacaoCartografica(id_imovel);
    if (!Perguntar(QStringLiteral("Cancelar o lançamento de IPTU do imóvel ") + localizacao + QStringLiteral("?")))
        return false;
    // The service stores "Motivo: " before it.
    GlobalContainer().Resolve<IIptuLancamentoService>()->CancelarLancamento(
        id_lancamento, PedirMotivo(TituloMotivoLancamento, TamanhoMaximoMotivo - 8));
    Tarvik::UserInteraction().ShowMessage(mtInformation, QStringLiteral("Cancelamento realizado com sucesso!"));
    return true;
}

// Has three outcomes: true to go on, false for a batch that is unknown or cancelled, and a raised
// refusal for a missing permission or a closed year. Callers need to handle the last apart from
// false.
bool TFluxosIPTU::PodeExecutar(const QString &AChave, int32_t id_lote)
{
    VerificarPermissao(AChave);
    const auto lote = Lote(id_lote);
    if (!lote || lote->Cancelado())
        return false;
    RecusarExercicioEncerrado(lote->DataExercicio);
    return true;
}

bool TFluxosIPTU::AtualizarVencimentos(int32_t id_lote)
{
    VerificarPermissao(QStringLiteral("LAN_IPTU_LOTE_EDI"));
    const auto lote = Lote(id_lote);
    if (!lote)
        return false;
    // Unlike CancelarLote, a cancelled batch is answered with a warning here, not a silent false.
    if (lote->Cancelado())
        ERecusa::Aviso(QStringLiteral("O lote já está cancelado! Impossível realizar atualização de data de vencimento."));
    RecusarExercicioEncerrado(lote->DataExercicio);
    const auto servico = GlobalContainer().Resolve<IIptuLoteService>();
    if (!Perguntar(QStringLiteral("Deseja atualizar as datas de vencimento de acordo com os parâmetros do exercício?"
                                  "\rCód. Lote: ") +
                   QString::number(id_lote) + QStringLiteral("\rExercício: ") + Data(lote->DataExercicio) +
                   QStringLiteral("\r"))) {
        // Answering No still runs the batch procedure, but the due dates are left alone and the
        // result is false, as for an operation that was turned down.
        servico->ExecuteProcedureIptuLoteProcessa(id_lote);
        return false;
    }
    if (!servico->AtualizarVencimentoLote(id_lote))
        return false;
    Tarvik::UserInteraction().ShowMessage(mtInformation, MsgVencimentosAtualizados);
    return true;
}
