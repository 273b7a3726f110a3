/*
 * Answers questions about stored invoices, emits and prints them, creates the DAMs that collect
 * their revenues, and cancels them or undoes the cancellation. The SQL lookups go through
 * NovaQuery on the service's own connection; SalvarDAM opens a DAO on that same connection and
 * does its loading, saving and transaction through it. Emission and cancellation run in the base
 * TServicoDocumento, which the constructor sets up with the invoice's permission, DAM type and
 * messages. An invoice's status and its DAMs belong together: undoing a cancellation picks the
 * status by whether DAMs exist.
 */
#include "DataService.NotaFiscal.h"

#include "DataService.Dam.h"
#include "DataService.Parametro.h"
#include "DataService.Receita.h"
#include "UCicloDocumento.h"
#include "UFuncoes.h"
#include "UFuncoesCodigoBarra.h"
#include "UMensagemUsuario.h"
#include "UNotaFiscalInss.h"
#include "uGlobalConfig.h"
#include "uProductSettings.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Persistence.Utils.h"
#include "Tarvik.Security.Interfaces.h"
#include "Tarvik.Utils.Money.h"

using namespace Tarvik;

const QString TNotaFiscalService::PermissaoEmitirNota = QStringLiteral("LAN_NF_EMI");

namespace {

// One revenue line of an invoice as a DAM slot takes it.
struct TLinhaReceitaNota {
    // The members are references into the loaded invoice, so a line copies nothing and must not
    // outlive that invoice.
    const std::optional<int32_t> &Id;
    const std::optional<QString> &TipoValor;
    const std::optional<double> &BaseCalculo;
    const std::optional<double> &Referencia;
    const std::optional<double> &Valor;
};

// The slots of a DAM's revenue lines, 1 to 5.
constexpr std::optional<int32_t> TLinhasReceita::*SlotId[] = {&TLinhasReceita::Rec1Id, &TLinhasReceita::Rec2Id,
                                                              &TLinhasReceita::Rec3Id, &TLinhasReceita::Rec4Id,
                                                              &TLinhasReceita::Rec5Id};
// Index 0 is Rec1 and index 4 is Rec5 in all five tables. They must keep the same order, because
// SalvarDAM fills one revenue line by using a single index in each of them.
constexpr std::optional<QString> TLinhasReceita::*SlotTipoValor[] = {
    &TLinhasReceita::Rec1TipoValor, &TLinhasReceita::Rec2TipoValor, &TLinhasReceita::Rec3TipoValor,
    &TLinhasReceita::Rec4TipoValor, &TLinhasReceita::Rec5TipoValor};
constexpr std::optional<double> TLinhasReceita::*SlotBaseCalculo[] = {
    &TLinhasReceita::Rec1BaseCalculo, &TLinhasReceita::Rec2BaseCalculo, &TLinhasReceita::Rec3BaseCalculo,
    &TLinhasReceita::Rec4BaseCalculo, &TLinhasReceita::Rec5BaseCalculo};
constexpr std::optional<double> TLinhasReceita::*SlotReferencia[] = {
    &TLinhasReceita::Rec1Referencia, &TLinhasReceita::Rec2Referencia, &TLinhasReceita::Rec3Referencia,
    &TLinhasReceita::Rec4Referencia, &TLinhasReceita::Rec5Referencia};
constexpr std::optional<double> TLinhasReceita::*SlotValor[] = {&TLinhasReceita::Rec1Valor, &TLinhasReceita::Rec2Valor,
                                                                &TLinhasReceita::Rec3Valor, &TLinhasReceita::Rec4Valor,
                                                                &TLinhasReceita::Rec5Valor};

} // namespace

const QString TNotaFiscalService::NotaNaoEncontradaMsg = QStringLiteral("Nota fiscal não encontrada!");

TNotaFiscalService::TNotaFiscalService(std::shared_ptr<IDAO<TNotaFiscal>> ADAO)
    : TServicoDocumento(std::move(ADAO), {PermissaoEmitirNota, TDamTipo::NotaFiscal, NotaNaoEncontradaMsg, TTipoMensagem::Erro,
                                          {TTipoMensagem::Erro, QString::fromUtf16(NotaComDamPagoMsg)}})
{
}

// Only enters the statement; the caller binds the parameters and runs it.
IQueryPtr TNotaFiscalService::NovaQuery(const QString &ASql)
{
    IQueryPtr query = TFireDacQuery::New(Connection());
    query->SQL() << ASql;
    return query;
}

// ---- INSS of a month ----

double TNotaFiscalService::GetTotalContribuicaoInss(int32_t AIdContribuinte, int32_t AAno, int32_t AMes)
{
    return TNotaFiscalInss::GetTotalContribuicaoInss(Manager(), AIdContribuinte, AAno, AMes);
}

std::vector<std::shared_ptr<TNotaFiscal>> TNotaFiscalService::GetNotasComInss(int32_t AIdContribuinte, int32_t AAno,
                                                                              int32_t AMes)
{
    return TNotaFiscalInss::GetNotasComInss(Manager(), AIdContribuinte, AAno, AMes);
}

// ---- Numbering ----

int32_t TNotaFiscalService::getIdNotaFiscal(int32_t _codigo)
{
    IQueryPtr query =
        NovaQuery(QStringLiteral("select id_nota_fiscal from tb_nota_fiscal where codigo_automatico = :codigo"));
    query->setParamValue(QStringLiteral("codigo"), _codigo);
    return PrimeiroInteiro(query);
}

int32_t TNotaFiscalService::getCodigoNotaFiscal(int32_t _id)
{
    IQueryPtr query = NovaQuery(QStringLiteral("select codigo_automatico from tb_nota_fiscal where id_nota_fiscal = :id"));
    query->setParamValue(QStringLiteral("id"), _id);
    return PrimeiroInteiro(query);
}

int32_t TNotaFiscalService::getProxCodigoNotaFiscal(const QDate &ADataEmissao)
{
    IQueryPtr query = NovaQuery(QStringLiteral("SELECT PROX_CODIGO FROM NOTA_FISCAL_PROX_CODIGO(:DATA_EMISSAO)"));
    // The date goes to the procedure as text, for instance "2024-03-05", independent of the
    // locale.
    query->setParamValue(QStringLiteral("DATA_EMISSAO"), ADataEmissao.toString(QStringLiteral("yyyy-MM-dd")));
    return PrimeiroInteiro(query);
}

bool TNotaFiscalService::ExisteCodigoAutomatico(int32_t ACodigoAutomatico)
{
    IQueryPtr query =
        NovaQuery(QStringLiteral("select count(*) from tb_nota_fiscal where codigo_automatico = :codigo"));
    query->setParamValue(QStringLiteral("codigo"), ACodigoAutomatico);
    return PrimeiroInteiro(query) > 0;
}

bool TNotaFiscalService::ExisteNota(const QString &ACondicao, const QDate &AData, int32_t ACodigoAutomatico)
{
    // ACondicao becomes part of the statement, so it must be fixed text written in the code and
    // must name both :codigo and :data, which are bound below. The select yields the constant 1
    // for the first match, so the test needs no count.
    IQueryPtr query = NovaQuery(QStringLiteral("select first 1 1 from tb_nota_fiscal where ") + ACondicao);
    query->setParamValue(QStringLiteral("codigo"), ACodigoAutomatico);
    query->setParamValue(QStringLiteral("data"), AData);
    return PrimeiroInteiro(query) > 0;
}

bool TNotaFiscalService::ExisteNotaComDataMenorECodigoMaior(const QDate &AData, int32_t ACodigoAutomatico)
{
    return ExisteNota(QStringLiteral("codigo_automatico > :codigo and data_lancamento < :data"), AData,
                      ACodigoAutomatico);
}

bool TNotaFiscalService::ExisteNotaComDataMaiorECodigoMenor(const QDate &AData, int32_t ACodigoAutomatico)
{
    return ExisteNota(QStringLiteral("codigo_automatico < :codigo and data_lancamento > :data"), AData,
                      ACodigoAutomatico);
}

// Codes must rise with the dates. For code 10 on 5 March, a stored code 12 on 3 March fails the
// first test and a stored code 8 on 7 March the second. Both comparisons are strict, so invoices
// of the same day never conflict, and neither does the invoice that already holds the code.
bool TNotaFiscalService::CodigoAutomaticoForaDeOrdem(const QDate &AData, int32_t ACodigoAutomatico)
{
    return ExisteNotaComDataMenorECodigoMaior(AData, ACodigoAutomatico) ||
           ExisteNotaComDataMaiorECodigoMenor(AData, ACodigoAutomatico);
}

int32_t TNotaFiscalService::getIdTomador(int32_t _id_nota_fiscal)
{
    IQueryPtr query = NovaQuery(QStringLiteral("select id_tomador from tb_nota_fiscal where id_nota_fiscal = :id"));
    query->setParamValue(QStringLiteral("id"), _id_nota_fiscal);
    return PrimeiroInteiro(query);
}

// ---- Status counts ----

int32_t TNotaFiscalService::getQtdNotasEmitidas(const TListingSql &ALista)
{
    // This count and the two below differ only in the status they pass on.
    return QtdDaLista(ALista, StatusDocumentoEmitido);
}

int32_t TNotaFiscalService::getQtdNotasLancadas(const TListingSql &ALista)
{
    return QtdDaLista(ALista, StatusDocumentoLancado);
}

int32_t TNotaFiscalService::getQtdNotasCanceladas(const TListingSql &ALista)
{
    return QtdDaLista(ALista, StatusDocumentoCancelado);
}

// ---- Service lines ----

void TNotaFiscalService::deletarServicos(int32_t _id_nota_fiscal)
{
    // Opens no transaction of its own, so a caller that replaces the lines has to put the deletion
    // and the new lines in one.
    IQueryPtr query = NovaQuery(QStringLiteral("delete from tb_nota_fiscal_item where id_nota_fiscal = :id_nota"));
    query->setParamValue(QStringLiteral("id_nota"), _id_nota_fiscal);
    query->ExecSQL();
}

// ---- Emission ----

QString TNotaFiscalService::getTipoReciboNotaFiscal(int32_t _id)
{
    IQueryPtr query = NovaQuery(QStringLiteral("select tipo_recibo from tb_nota_fiscal where id_nota_fiscal = :id"));
    query->setParamValue(QStringLiteral("id"), _id);
    query->Open();
    // A missing invoice and an invoice without a receipt type both give an empty text; the caller
    // cannot tell them apart.
    if (query->getDataset().Eof() || query->Fields()[0].IsNull())
        return QString();
    return query->Fields()[0].AsString();
}

TOpcoesIniciaisEmissaoNota TNotaFiscalService::OpcoesIniciaisEmissao(int32_t AId, bool AMostrarDocumento)
{
    TOpcoesIniciaisEmissaoNota opcoes;
    opcoes.TipoRecibo = getTipoReciboNotaFiscal(AId);
    // When the document is not to be offered, the parameters are not read and both print options
    // keep their defaults.
    if (AMostrarDocumento) {
        TParametroService parametros(GlobalConfig().GenericDAO<TParametro>(true, Connection()));
        const std::shared_ptr<TParametro> parametro = parametros.getParametroFromDB();
        opcoes.ImprimirNota = true;
        // Without a parameter record the option starts switched on.
        opcoes.ImprimirOp = !parametro || ImprimirOp(*parametro);
    }
    return opcoes;
}

std::shared_ptr<const TPreparedReport> TNotaFiscalService::PrepararImpressao(int32_t AIdNota,
                                                                           const TOpcoesImpressaoNotaFiscal &AOpcoes)
{
    TReceitaService receitas(GlobalConfig().GenericDAO<TReceita>(true, Connection()));
    // The callback borrows the local receitas, so it may be called only while this call runs.
    return PrepararImpressaoNotaFiscal(dmDocumentos(), AIdNota, AOpcoes,
                                       [&receitas](int32_t AIdReceita) { return receitas.getNome(AIdReceita); });
}

void TNotaFiscalService::EmitirNotaFiscal(int32_t _id_nota, bool _imprimir_nota, bool _imprimir_op, bool _imprimir_dam,
                                          bool _vias_dam_separadas, const QString &_imprimir_tipo_recibo)
{
    TOpcoesImpressaoNotaFiscal opcoes;
    opcoes.ImprimirNota = _imprimir_nota;
    opcoes.ImprimirOp = _imprimir_op;
    opcoes.ImprimirDam = _imprimir_dam;
    opcoes.ViasDamSeparadas = _vias_dam_separadas;
    opcoes.TipoRecibo = _imprimir_tipo_recibo;
    opcoes.EnderecoWebRodape = ProductSettings().EnderecoWebRodapeDocumentos;

    // The callback set below holds opcoes and _id_nota by reference, so the options must be
    // complete by now and Emitir has to use it before this method returns.
    TEmissaoDocumento emissao = NovaEmissao(_id_nota);
    // Filled before the status turns "E": the stored status tells a re-emission.
    emissao.PrepararImpressao = [&] { return PrepararImpressao(_id_nota, opcoes); };
    emissao.StatusAntesDaImpressao = false;
    Emitir(emissao);
}

// Creates the invoice's DAMs in one transaction. Receipt type "S" splits the revenues: the first
// DAM takes ISS, taxa and the extra line, the second takes IR alone. With another type one DAM
// takes all four.
void TNotaFiscalService::SalvarDAM(int32_t _id_nota_fiscal)
{
    const std::shared_ptr<IDAO<TDam>> dao = GlobalConfig().GenericDAO<TDam>(true, Connection());
    const std::shared_ptr<TNotaFiscal> nota = dao->Manager().Find<TNotaFiscal>(QVariant(_id_nota_fiscal));
    // An unknown id creates nothing and raises nothing.
    if (!nota)
        return;
    // Both values are dereferenced in the loop below, so the refusal has to come first; here it
    // also comes before the transaction opens.
    if (!nota->ValorBaseCalculo || !nota->AliquotaBaseCalculo)
        ERecusa::Erro(
 QStringLiteral("A nota fiscal %1 não tem base de cálculo e alíquota: o DAM não foi gerado!").arg(nota->CodigoAutomatico));
    const std::shared_ptr<IDamService> dams = DamService();

    const QVariant idPrestador = ChaveContribuinte(nota->Prestador);
    // The DAMs are collected through the agreement of the ISS revenue.
    std::shared_ptr<TConvenio> convenio;
    // Each link may be missing: the invoice's ISS, its provider, the revenue, or the agreement (id
    // 0). The agreement then stays null, and the DAM is made without one and with Pix off.
    if (nota->IssId && !idPrestador.isNull())
        if (const auto receita = dao->Manager().Find<TReceita>(QVariant(*nota->IssId)))
            if (const int32_t idConvenio = TFuncoesConvenio::id_convenio(receita->Convenio))
                convenio = dao->Manager().Find<TConvenio>(QVariant(idConvenio));

    const TLinhaReceitaNota iss{nota->IssId, nota->IssTipoValor, nota->IssBaseCalculo, nota->IssReferencia, nota->IssValor};
    const TLinhaReceitaNota taxa{nota->TaxaId, nota->TaxaTipoValor, nota->TaxaBaseCalculo, nota->TaxaReferencia,
                                 nota->TaxaValor};
    const TLinhaReceitaNota extra{nota->Rec1Id, nota->Rec1TipoValor, nota->Rec1BaseCalculo, nota->Rec1Referencia,
                                  nota->Rec1Valor};
    const TLinhaReceitaNota ir{nota->IrId, nota->IrTipoValor, nota->IrBaseCalculo, nota->IrReferencia, nota->IrValor};

    const int qtdDams = nota->TipoRecibo == QLatin1String("S") ? 2 : 1;
    dao->StartTransaction();
    try {
        for (int i = 1; i <= qtdDams; ++i) {
            auto dam = std::make_shared<TDam>();
            dam->DataLancamento = nota->DataLancamento;
            dam->DataVencimento = nota->DataVencimento;
            dam->DataVencimentoOriginal = nota->DataVencimento;
            dam->TipoDam.SetKey(TDamTipo::NotaFiscal);
            dam->IdDocumento = nota->IdNotaFiscal;
            if (!idPrestador.isNull())
                dam->Contribuinte.SetKey(idPrestador);
            dam->ParcelaNum = 0;
            dam->ParcelaQtd = 1;
            dam->BaseCalculoValor = *nota->ValorBaseCalculo;
            dam->BaseCalculoAliquota = *nota->AliquotaBaseCalculo;

            // Slots and values start afresh for each DAM, so the IR line of a second DAM lands in
            // slot 1.
            int slot = 0;
            std::vector<double> valores;
            auto lancar = [&](const TLinhaReceitaNota &ALinha) {
                // A line without a revenue takes no slot, which leaves no gaps: with ISS and extra
                // but no taxa, they fill slots 1 and 2. At most four lines are entered, so the
                // index stays within the five slots.
                if (!ALinha.Id)
                    return;
                TLinhasReceita &linhas = *dam;
                linhas.*SlotId[slot] = ALinha.Id;
                linhas.*SlotTipoValor[slot] = ALinha.TipoValor;
                linhas.*SlotBaseCalculo[slot] = ALinha.BaseCalculo;
                linhas.*SlotReferencia[slot] = ALinha.Referencia;
                linhas.*SlotValor[slot] = ALinha.Valor;
                // A revenue without a value still takes its slot and adds 0 to the total.
                valores.push_back(ALinha.Valor.value_or(0));
                ++slot;
            };
            if (i == 1) {
                lancar(iss);
                lancar(taxa);
                lancar(extra);
            }
            // With a single DAM this holds in the same pass as the test above, so IR follows the
            // other lines on it. With two it holds only for the second.
            if (i == qtdDams)
                lancar(ir);
            dam->ValorTotal = TMoney::Sum(valores);
            // The DAM is a single payment, so the instalment equals the total: lines of 100.00 and
            // 5.50 give 105.50 in both fields.
            dam->ValorParcela = dam->ValorTotal;
            dam->QtdImpressao = 0;
            dam->Status = TDam::StatusLancado;
            dam->Pix = TFlag::Nao;
            if (convenio) {
                dam->Convenio.SetKey(convenio->IdConvenio);
                // The agreement's own setting replaces the "no" set above.
                dam->Pix = convenio->Pix;
            }
            // A DAM that fails this test is never saved, so an "S" invoice can end with one DAM,
            // or none.
            if (!dams->PossuiReceita(*dam))
                continue;
            dao->Save(dam);
            // Both codes are computed from the finished DAM once it has been saved, so total, due
            // date and agreement must be set before this point. The flush then writes the two
            // fields.
            dam->CodigoBarras = TFuncoesCodigoBarra::CodigoBarra(*dam, *dao);
            dam->LinhaDigitavel = TFuncoesCodigoBarra::LinhaDigitavel(*dam, QStringLiteral("  "), *dao);
            dao->Flush();
        }
        dao->Commit();
    } catch (...) {
        // A failure in the second DAM also discards the first, so the invoice never keeps half of
        // its set.
        dao->Rollback();
        throw;
    }
}

// ---- Cancellation and its undo ----

void TNotaFiscalService::CancelarNota(int32_t _id_nota_fiscal, const QString &AMotivo)
{
    CancelarComDAM(_id_nota_fiscal, AMotivo);
}

void TNotaFiscalService::DesfazerCancelamentoNota(int32_t _id_nota_fiscal, const QString &AMotivo)
{
    // The reason is checked before anything is loaded or changed.
    ValidarMotivo(AMotivo);
    const std::shared_ptr<IDamService> dams = DamService();
    const std::shared_ptr<TNotaFiscal> nota = CarregarDocumento(_id_nota_fiscal);
    // The invoice's status and its DAMs change in one transaction, so they cannot end up
    // disagreeing.
    EmTransacao([&] {
        // Existing DAMs show that the invoice had been emitted, so it returns to emitted and its
        // DAMs are restored with it. Without any it returns to the entered state.
        if (dams->QtdDAM(_id_nota_fiscal, TDamTipo::NotaFiscal) > 0) {
            nota->Status = StatusDocumentoEmitido;
            dams->DesfazerCancelamentoDAM(_id_nota_fiscal, TDamTipo::NotaFiscal, AMotivo);
        } else {
            nota->Status = StatusDocumentoLancado;
        }
        // The reason for the undo replaces that of the cancellation, and the date is taken from
        // the database server, not from this machine's clock.
        nota->CancelamentoMotivo = AMotivo;
        DefinirDataCancelamento(nota->CancelamentoData, DataDoServidor(Connection()));
    });
}
