#include "UEmissorIPTU.h"

#include "DataService.Dam.h"
#include "UFuncoes.h"
#include "UFuncoesCalculoIPTU.h"
#include "UFuncoesCodigoBarra.h"
#include "UMensagemUsuario.h"
#include "UUsuarioLogado.h"

#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Utils.Money.h"

using namespace Tarvik;

namespace {

// The DAMs of a launch are written as one unit inside the launch's transaction.
const QString SavepointDams = QStringLiteral("DAMS_LANCAMENTO");

QString TextoVencimentoAusente(int parcela)
{
    return QStringLiteral("Data de Vencimento da %1a parcela não está definido na tabela de parâmetros do IPTU.")
        .arg(parcela);
}

} // namespace

TEmissorIPTU::TEmissorIPTU(int32_t id_lote, int32_t id_lancamento, QObject *parent)
    : TExecucaoLoteIPTU(id_lote, id_lancamento, parent)
{
}

TEmissorIPTU::~TEmissorIPTU() { Parar(); }

TEmissorIPTU::TValoresLinha TEmissorIPTU::ValoresDaLinha(double valor, bool isento, int32_t parcelas,
                                                          double desconto)
{
    TValoresLinha linha;
    if (isento)
        return linha;
    linha.CotaUnica = TMoney::Round(valor * (1 - desconto / 100));
    if (parcelas > 0) {
        linha.Parcela = TMoney::Truncate(valor / parcelas);
        linha.PrimeiraParcela = TMoney::Round(valor - (parcelas - 1) * linha.Parcela);
    }
    return linha;
}

void TEmissorIPTU::InicializarExecucao()
{
    // Committed on the run's connection before its first launch, so the DAMs carry the dates.
    TFuncoesCalculoIPTU::AtualizarDataVencimentoParcelasDoLote(FLote->DataExercicio);
    FDAO->Refresh(*FLote);
    // The DAMs go to the launches' manager, cleared after each launch with them.
    FDamService = std::make_shared<TDamService>(
        std::make_shared<TGenericDAO<TDam>>(false, &FLancamentoDAO->Manager()));
}

QString TEmissorIPTU::StatusListado() const { return TIptuLancamento::StatusProcessado; }

void TEmissorIPTU::ValidarParametros()
{
    ValidarReceitas();
    if (!FParametrosIPTU->DescontoCotaUnica)
        ErroParametro(QStringLiteral("Desconto da cota única não definido nos parâmetros do exercício."));
    const int32_t maximo = TFuncoesCalculoIPTU::getQtdMaximaParcelas(FLote->DataExercicio);
    if (maximo > 0 && !FParametrosIPTU->DataVencimento1aParcela)
        ErroParametro(TextoVencimentoAusente(1));
    if (maximo > 1 && !FParametrosIPTU->DataVencimento2aParcela)
        ErroParametro(TextoVencimentoAusente(2));
    if (maximo > 2 && !FParametrosIPTU->DataVencimento3aParcela)
        ErroParametro(TextoVencimentoAusente(3));
}

bool TEmissorIPTU::Tratar(const TIptuLancamento &lancamento) const
{
    return lancamento.Status == TIptuLancamento::StatusProcessado;
}

QString TEmissorIPTU::TextoProgresso() const { return QStringLiteral("Emitindo lançamento "); }

void TEmissorIPTU::ReservarLancamento(const TIptuLancamento &lancamento)
{
    IQueryPtr query = TFireDacQuery::New(FLancamentoDAO->Connection());
    query->SQL() << QStringLiteral("select status from tb_iptu_lancamentos where id_lancamento = :id with lock");
    query->setParamValue(QStringLiteral("id"), lancamento.IdLancamento);
    query->Open();
    const QString status = query->getDataset().IsEmpty() ? QString() : query->Fields()[0].Value().toString();
    query->Close();
    if (status != TIptuLancamento::StatusProcessado)
        ERecusa::Erro(QStringLiteral("O lançamento ") + QString::number(lancamento.IdLancamento) +
                      QStringLiteral(" não está mais processado: outra emissão ou um novo cálculo o "
                                     "alterou."));
}

void TEmissorIPTU::TratarLancamento(TIptuLancamento &lancamento)
{
    // Read in this transaction a moment ago: the lock finds it as it was read, or fails.
    ReservarLancamento(lancamento);
    if (!lancamento.QtdParcelas || *lancamento.QtdParcelas == 0)
        lancamento.QtdParcelas = getQtdParcelas(SomaDosValores(lancamento));
    if (!lancamento.IptuValorTotal)
        ERecusa::Erro(QStringLiteral("O lançamento ") + QString::number(lancamento.IdLancamento) +
                      QStringLiteral(" não tem o valor total calculado."));
    if (!FParametrosIPTU->ValorMinimoIptu)
        ERecusa::Erro(QStringLiteral("Valor mínimo do IPTU não definido nos parâmetros do exercício."));
    if (*lancamento.IptuValorTotal <= *FParametrosIPTU->ValorMinimoIptu)
        lancamento.QtdParcelas = 0;

    GerarDAMs(lancamento);

    QDateTime agora = DataHoraDoServidor();
    agora.setTime(QTime(agora.time().hour(), agora.time().minute(), agora.time().second()));
    lancamento.Status = TIptuLancamento::StatusEmitido;
    lancamento.StatusDatahora = agora;
    lancamento.StatusUsuario = TUsuarioLogado::Login();
    lancamento.StatusMotivo.reset();
}

void TEmissorIPTU::LancamentoConcluido(const TIptuLancamento &lancamento)
{
    NotificationInterceptor(TProcessadorTipoMensagem::pmValidado, 0, QStringLiteral("Emissão OK"), &lancamento, 0);
}

void TEmissorIPTU::GerarDAMs(const TIptuLancamento &lancamento)
{
    const int32_t n = lancamento.QtdParcelas.value_or(0);
    const double desconto = *FParametrosIPTU->DescontoCotaUnica;
    const double minimo = *FParametrosIPTU->ValorMinimoIptu;
    const bool isentoIptu = lancamento.IsentoIptu == QStringLiteral("S");
    const bool isentoTsu = lancamento.IsentoTsu == QStringLiteral("S");
    const TValoresLinha linhas[5] = {
        ValoresDaLinha(lancamento.IptuValor.value_or(0), isentoIptu, n, desconto),
        ValoresDaLinha(lancamento.TclValor.value_or(0), isentoTsu, n, desconto),
        ValoresDaLinha(lancamento.TccValor.value_or(0), isentoTsu, n, desconto),
        ValoresDaLinha(lancamento.TipValor.value_or(0), isentoTsu, n, desconto),
        ValoresDaLinha(lancamento.TlpValor.value_or(0), isentoTsu, n, desconto)};
    const std::optional<QDate> vencimentos[] = {FLote->DataVencimentoCotaUnica, FLote->DataVencimento1aParcela,
                                                FLote->DataVencimento2aParcela, FLote->DataVencimento3aParcela};

    IQueryPtr imovel = TFireDacQuery::New(FLancamentoDAO->Connection());
    imovel->SQL() << QStringLiteral("select codigo from tb_imovel where id = :id");
    imovel->setParamValue(QStringLiteral("id"), lancamento.IdImovel);
    imovel->Open();
    if (imovel->getDataset().IsEmpty())
        ERecusa::Erro(QStringLiteral("Imóvel ") + QString::number(lancamento.IdImovel) +
                      QStringLiteral(" não encontrado."));
    const int32_t codigoImovel = imovel->Fields()[0].Value().toInt();
    imovel->Close();

    auto savepoint = [this](const QString &comando) {
        TFireDacQuery::New(FLancamentoDAO->Connection())->ExecSQL(comando + QStringLiteral(" ") + SavepointDams);
    };
    savepoint(QStringLiteral("savepoint"));
    try {
        for (int32_t k = 0; k <= n; ++k) {
            if (k >= 4 || !vencimentos[k])
                ERecusa::Erro(QStringLiteral("Data de vencimento da parcela %1 não definida no lote %2.")
                                  .arg(k)
                                  .arg(FLote->IdLote));
            auto dam = std::make_shared<TDam>();
            dam->DataLancamento = FLote->DataLancamento;
            dam->DataVencimento = vencimentos[k];
            dam->TipoDam.SetKey(TDamTipo::Iptu);
            dam->IdDocumento = lancamento.IdLancamento;
            dam->Contribuinte.SetKey(lancamento.IdContribuinte ? QVariant(*lancamento.IdContribuinte) : QVariant());
            dam->CodigoImovel = codigoImovel;
            dam->ParcelaNum = k;
            dam->ParcelaQtd = n;

            auto valor = [&](int linha) {
                return k == 0 ? linhas[linha].CotaUnica
                              : (k == 1 ? linhas[linha].PrimeiraParcela : linhas[linha].Parcela);
            };
            const std::optional<int32_t> ids[] = {lancamento.IptuId, lancamento.TclId, lancamento.TccId,
                                                  lancamento.TipId, lancamento.TlpId};
            std::optional<int32_t> *recId[] = {&dam->Rec1Id, &dam->Rec2Id, &dam->Rec3Id, &dam->Rec4Id, &dam->Rec5Id};
            std::optional<QString> *recTipo[] = {&dam->Rec1TipoValor, &dam->Rec2TipoValor, &dam->Rec3TipoValor,
                                                 &dam->Rec4TipoValor, &dam->Rec5TipoValor};
            std::optional<double> *recBase[] = {&dam->Rec1BaseCalculo, &dam->Rec2BaseCalculo, &dam->Rec3BaseCalculo,
                                                &dam->Rec4BaseCalculo, &dam->Rec5BaseCalculo};
            std::optional<double> *recReferencia[] = {&dam->Rec1Referencia, &dam->Rec2Referencia,
                                                      &dam->Rec3Referencia, &dam->Rec4Referencia,
                                                      &dam->Rec5Referencia};
            std::optional<double> *recValor[] = {&dam->Rec1Valor, &dam->Rec2Valor, &dam->Rec3Valor, &dam->Rec4Valor,
                                                 &dam->Rec5Valor};
            double soma = 0;
            for (int linha = 0; linha < 5; ++linha) {
                *recId[linha] = ids[linha];
                *recTipo[linha] = QStringLiteral("V");
                *recBase[linha] = 0.0;
                *recReferencia[linha] = 0.0;
                *recValor[linha] = valor(linha);
                soma += valor(linha);
            }
            soma = TMoney::Round(soma);
            dam->BaseCalculoValor = SomaDosValores(lancamento);
            dam->BaseCalculoAliquota = 0;
            // A single instalment below the minimum charges the launch's whole total.
            if (soma < minimo && n == 1)
                soma = k == 0 ? *lancamento.IptuValorTotal * (1 - desconto / 100) : *lancamento.IptuValorTotal;
            dam->ValorParcela = TMoney::Round(soma);
            dam->ValorTotal = TMoney::Round(soma);
            dam->QtdImpressao = 0;
            const int32_t convenio = TFuncoesConvenio::id_convenio(*FDAO, *dam);
            dam->Convenio.SetKey(convenio != 0 ? QVariant(convenio) : QVariant());
            dam->Status = TDam::StatusLancado;

            // The bar code carries the DAM's id: built after the insert.
            FDamService->Save(dam);
            dam->CodigoBarras = TFuncoesCodigoBarra::CodigoBarra(*dam, *FDAO);
            dam->LinhaDigitavel = TFuncoesCodigoBarra::LinhaDigitavel(*dam, QStringLiteral("  "), *FDAO);
            FDamService->Flush();
        }
        savepoint(QStringLiteral("release savepoint"));
    } catch (...) {
        try {
            savepoint(QStringLiteral("rollback to savepoint"));
        } catch (...) {
            // The launch's own rollback follows; the first error is the one to report.
        }
        throw;
    }
}
