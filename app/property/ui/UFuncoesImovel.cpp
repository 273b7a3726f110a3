/*
 * Builds and shows the property and IPTU reports. A print starts with Lancamento or
 * LancamentoLote, which check the permission and collect parameters and variables; Lancar then
 * prepares the report and shows it. The booklet and DAM prints also run their own query and place
 * the rows in the template through CarregarDados. Templates are shared through dmDocumentos and
 * keep what was put in them, so rows must be loaded before Lancar, and variables are reset on each
 * preparation.
 */
#include "UFuncoesImovel.h"

#include "DataService.Interfaces.Imovel.h"
#include "UDMDocumentos.Tela.h"
#include "UDMDocumentos.h"
#include "UFIPTU_Carne_Linhas_1_e_2.h"
#include "UFuncoes.h"
#include "UMensagemUsuario.h"
#include "UOpcoesPagamentoIPTU.h"

#include "Tarvik.Core.Container.h"
#include "Tarvik.Exceptions.h"
#include "Tarvik.Persistence.Drivers.FireDAC.h"
#include "Tarvik.Report.Engine.h"
#include "Tarvik.Security.Interfaces.h"

#include <QApplication>
#include <QFile>
#include <QRegularExpression>

using namespace Tarvik;

namespace {

// An empty key means no check, for callers that have already made it themselves.
void verificarPermissao(const QString &APermissao)
{
    if (!APermissao.isEmpty())
        GlobalContainer().Resolve<IAccessControl>()->VerificarPermissao(APermissao);
}

} // namespace

TLancamentoRelatorio TFuncoesImovel::Lancamento(const QString &ARelatorio, const QString &APermissao)
{
    verificarPermissao(APermissao);
    // The templates use the report functions (CPFCNPJ) when they load.
    TFuncoesRelatorios::RegistrarFuncoesRelatorios();
    TLancamentoRelatorio lancamento;
    lancamento.Relatorio = ARelatorio; // the key was checked here, before anything is read
    return lancamento;
}

// Adds what a batch report needs to the plain launch: the id for the queries, and the batch, year
// and location range as variables. The refusal for a missing batch must leave the method, since
// lote is dereferenced right after it.
TLancamentoRelatorio TFuncoesImovel::LancamentoLote(const QString &ARelatorio, const QString &APermissao, int32_t AIdLote)
{
    TLancamentoRelatorio lancamento = Lancamento(ARelatorio, APermissao);
    const std::shared_ptr<TIptuLote> lote = GlobalContainer().Resolve<IIptuLoteService>()->Find(QVariant(AIdLote));
    if (!lote)
        ERecusa::Erro(QStringLiteral("Lote %1 não encontrado!").arg(AIdLote));
    auto imoveis = GlobalContainer().Resolve<IImovelService>();
    lancamento.Parametros.insert(QStringLiteral("id_lote"), AIdLote);
    lancamento.Variaveis.insert(QStringLiteral("lote"), AIdLote);
    lancamento.Variaveis.insert(QStringLiteral("exercicio"),
                                lote->DataExercicio.isValid() ? QString::number(lote->DataExercicio.year()) : QString());
    // Range levels left open are passed as 0: a start with only district 1 goes in as 1, 0, 0, 0,
    // 0.
    lancamento.Variaveis.insert(QStringLiteral("faixa1"),
                                imoveis->LocalizacaoCartografica(lote->FaixaInicialDistrito, lote->FaixaInicialSetor.value_or(0),
                                                                 lote->FaixaInicialQuadra.value_or(0), lote->FaixaInicialLote.value_or(0),
                                                                 lote->FaixaInicialUnidade.value_or(0)));
    lancamento.Variaveis.insert(QStringLiteral("faixa2"),
                                imoveis->LocalizacaoCartografica(lote->FaixaFinalDistrito, lote->FaixaFinalSetor.value_or(0),
                                                                 lote->FaixaFinalQuadra.value_or(0), lote->FaixaFinalLote.value_or(0),
                                                                 lote->FaixaFinalUnidade.value_or(0)));
    return lancamento;
}

// Completes a copy, so the caller's launch stays as it was. Values set by the launch win over
// template defaults; usuario and data_hora_atual are left out of the reset, so a default does not
// take their place in the launch.
std::shared_ptr<const TPreparedReport> TFuncoesImovel::Preparar(const TLancamentoRelatorio &ALancamento)
{
    TFuncoesRelatorios::RegistrarFuncoesRelatorios();
    TLancamentoRelatorio lancamento = ALancamento;
    // A template keeps its variables between prints: a print without a batch must not show the
    // last batch's line, so what this launch does not set goes back to its default.
    for (const TReportVariable &variavel : dmDocumentos().Relatorio(lancamento.Relatorio).Template().Variables)
        if (!lancamento.Variaveis.contains(variavel.Name) && variavel.Name != QLatin1String("usuario") &&
            variavel.Name != QLatin1String("data_hora_atual"))
            lancamento.Variaveis.insert(variavel.Name, variavel.Default);
    return TFuncoesRelatorios::Preparar(lancamento);
}

TReportPreview *TFuncoesImovel::Lancar(const TLancamentoRelatorio &ALancamento)
{
    return MostrarDocumento(Preparar(ALancamento));
}

void TFuncoesImovel::ImprimirBCI(int32_t id_imovel)
{
    TLancamentoRelatorio lancamento = Lancamento(QStringLiteral("frxBCI"), QStringLiteral("LAN_IMO_BCI"));
    lancamento.Parametros.insert(QStringLiteral("id_imovel"), id_imovel);
    Lancar(lancamento);
}

void TFuncoesImovel::ImprimirRequerimentoIsencao(int32_t id_imovel)
{
    TLancamentoRelatorio lancamento = Lancamento(QStringLiteral("frxIsencao"), QStringLiteral("LAN_IMO_ISE"));
    lancamento.Parametros.insert(QStringLiteral("id_imovel"), id_imovel);
    lancamento.UsuarioEDataHora = false; // the request prints no user or time
    Lancar(lancamento);
}

// Runs the query and stores the whole result in the template's data set, detached from the
// connection. The launch object itself does not carry these rows.
void TFuncoesImovel::CarregarDados(const QString &ARelatorio, const QString &ADataSet, const QString &ASql, const TSqlParams &AParams)
{
    IQueryPtr consulta = TFireDacQuery::New(TFuncoes::Connection());
    consulta->SetSQL(QStringList{ASql});
    for (const auto &[nome, valor] : AParams)
        consulta->setParamValue(nome, valor);
    consulta->Open();
    TDataSet &dados = consulta->getDataset();
    // All rows are fetched before RecordCount is used, since both the reserve and the loop rely on
    // the full count.
    dados.FetchAll();
    TReportRows linhas;
    linhas.Fields = dados.FieldNames();
    linhas.Rows.reserve(dados.RecordCount());
    for (int r = 0; r < dados.RecordCount(); ++r) {
        // Cells are copied by position: value c of a row belongs to name c in linhas.Fields, so
        // both must keep the query's column order.
        QVector<QVariant> linha(dados.FieldCount());
        for (int c = 0; c < dados.FieldCount(); ++c)
            linha[c] = dados.Value(r, c);
        linhas.Rows << std::move(linha);
    }
    dmDocumentos().Relatorio(ARelatorio).SetRows(ADataSet, linhas);
}

namespace {

const QString DadosCarne = QStringLiteral("frCarneIPTU");
const QString DadosDAMs = QStringLiteral("frDAMsIPTU");
const QString DadosDobravel = QStringLiteral("frIPTUDobravel");

// The select of the DAMs the IPTU prints read; every condition and order goes around it.
QString sqlDAMsImpressao()
{
    // Read once, on the first call, and kept. If the resource cannot be opened the exception
    // leaves the variable uninitialised, and the next call tries again.
    static const QString texto = [] {
        QFile arquivo(QStringLiteral(":/reports/sql/qIPTUDAMsImpressao.sql"));
        if (!arquivo.open(QIODevice::ReadOnly))
            throw ETarvikCoreException(QStringLiteral("Consulta qIPTUDAMsImpressao não encontrada."));
        return QString::fromUtf8(arquivo.readAll());
    }();
    return texto;
}

// The prints leave out the open DAMs of a launch the other option has paid.
QString semOutraOpcaoPaga()
{
    // Expects the outer query to name the DAM select x. Only DAMs not paid themselves are dropped;
    // "is distinct from" also counts a null status as unpaid, where "<>" would yield null and let
    // the row through.
    return QStringLiteral(" and not exists (select 1 from tb_dam d_op where d_op.id_dam = x.id_dam "
                          "and d_op.status is distinct from 'P' and %1 is not null)")
        .arg(UOpcoesPagamentoIPTU::SqlDamPagoOutraOpcao(QStringLiteral("d_op"), false));
}

// The grid's condition joined to ours; its parameters must not take the names of ours.
void acrescentarFiltro(QString &AWhere, TSqlParams &AParams, const TSqlCondition &AFiltro)
{
    // With no filter, text and parameters stay untouched. Otherwise AWhere must already hold a
    // condition, as the addition starts with "and".
    if (AFiltro.IsEmpty())
        return;
    // Names are compared without regard to case, so a filter parameter ID_LOTE is refused beside
    // our id_lote; one value would otherwise serve both conditions.
    for (const auto &[nome, valor] : AFiltro.Params)
        for (const auto &[nosso, v] : AParams)
            if (nome.compare(nosso, Qt::CaseInsensitive) == 0)
                ERecusa::Erro(QStringLiteral("Parâmetro do filtro repetido: \"%1\".").arg(nome));
    // The parentheses keep an "or" in the filter from widening the batch condition: "a or b"
    // becomes "and (a or b)".
    AWhere += QStringLiteral(" and (") + AFiltro.Text + QLatin1Char(')');
    AParams += AFiltro.Params;
}

// The sort columns as SQL, each checked against the data set's fields.
QString ordemDasColunas(const QString &ARelatorio, const QString &ADataSet, const QList<ROrderInfo> &AOrdem)
{
    static const QRegularExpression identificador(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    const TReportTemplate &modelo = dmDocumentos().Relatorio(ARelatorio).Template();
    // ADataSet must exist in the template, as its index is used directly.
    const QStringList campos = modelo.DataSets[size_t(modelo.DataSetIndex(ADataSet))].Fields;
    QStringList partes;
    for (const ROrderInfo &ordem : AOrdem) {
        const QString coluna = ordem.Column.trimmed();
        // Column names go into the SQL as text and cannot be bound like values, so each must look
        // like an identifier and also be a field of the data set.
        if (!identificador.match(coluna).hasMatch() || !campos.contains(coluna, Qt::CaseInsensitive))
            ERecusa::Erro(QStringLiteral("Coluna de ordenação inválida: \"%1\".").arg(ordem.Column));
        // "Parcela_Num" with odDescending becomes "parcela_num desc"; any other direction sorts
        // ascending. An empty list yields an empty text, which LancamentoCarne allows for.
        partes << coluna.toLower() + (ordem.Direction == odDescending ? QStringLiteral(" desc") : QStringLiteral(" asc"));
    }
    return partes.join(QStringLiteral(", "));
}

} // namespace

// Besides building the launch, this replaces the rows of the shared booklet template, so another
// call before Lancar would change what is printed.
TLancamentoRelatorio TFuncoesImovel::LancamentoCarne(int32_t id_lote, int32_t id_lancamento, const TSqlCondition &Filtros,
                                                     const QList<ROrderInfo> &OrderBy)
{
    TLancamentoRelatorio lancamento = Lancamento(QStringLiteral("frxCarneIPTU"), QStringLiteral("LAN_IPTU_LANC_IMP_CARN"));
    lancamento.UsuarioEDataHora = false;
    TSqlParams params{{QStringLiteral("id_lote"), id_lote}};
    QString where = QStringLiteral(" where x.id_lote = :id_lote") + semOutraOpcaoPaga();
    // Zero or a negative id means the whole batch.
    if (id_lancamento > 0) {
        where += QStringLiteral(" and x.id_lancamento = :id_lancamento");
        params << qMakePair(QStringLiteral("id_lancamento"), QVariant(id_lancamento));
    }
    // Called once our own parameters are all in the list, because the clash test sees only those
    // already there.
    acrescentarFiltro(where, params, Filtros);
    QString ordem = ordemDasColunas(lancamento.Relatorio, DadosCarne, OrderBy);
    // The fixed tail follows the user's columns, so the instalments of a launch stay in order when
    // those columns tie. Without user columns the tail stands alone.
    ordem += (ordem.isEmpty() ? QString() : QStringLiteral(", ")) + QStringLiteral("id_lancamento asc, parcela_num desc");
    CarregarDados(lancamento.Relatorio, DadosCarne,
                  QStringLiteral("select * from (") + sqlDAMsImpressao() + QStringLiteral(") x") + where + QStringLiteral(" order by ") + ordem,
                  params);
    return lancamento;
}

void TFuncoesImovel::ImprimirCarne(int32_t id_lote, int32_t id_lancamento, const TSqlCondition &Filtros, const QList<ROrderInfo> &OrderBy)
{
    // Checked here as well as in LancamentoCarne, so that a user without the right does not get
    // the dialog first.
    verificarPermissao(QStringLiteral("LAN_IPTU_LANC_IMP_CARN"));
    TFIPTU_Carne_Linhas_1_e_2 dialogo(QApplication::activeWindow());
    dialogo.LoteId = id_lote;
    if (dialogo.exec() != QDialog::Accepted)
        return;
    Lancar(LancamentoCarne(id_lote, id_lancamento, Filtros, OrderBy));
}

// QtdDamFolha picks the layout, and with it the template and data set to fill. The query is then
// put together from the batch list, the single-quota option, the paid-option rule and the grid's
// filter, in that order.
TLancamentoRelatorio TFuncoesImovel::LancamentoDAMsIPTU(const QList<int32_t> &Lotes, bool ImprimirSomenteCotaUnica, bool QuebrarPagina,
                                                        int QtdDamFolha, const TSqlCondition &Filtros)
{
    // The report name is still empty here and stays so for an unknown layout; that is how
    // ImprimirDAMsIPTU learns there is nothing to print.
    TLancamentoRelatorio lancamento = Lancamento(QString(), QStringLiteral("LAN_IPTU_LANC_IMP_CARN"));
    QString dados;
    switch (QtdDamFolha) {
    case 0:
        lancamento.Relatorio = QStringLiteral("dams_iptu_impressao");
        dados = DadosDAMs;
        break;
    case 1:
        lancamento.Relatorio = QStringLiteral("dams_iptu_impressao_2");
        dados = DadosDAMs;
        break;
    case 2:
        lancamento.Relatorio = QStringLiteral("frxIPTUDobravel");
        dados = DadosDobravel;
        lancamento.UsuarioEDataHora = false; // starts a page per launch itself, takes no variables
        break;
    default:
        return lancamento;
    }
    TSqlParams params;
    QStringList lotes;
    for (int i = 0; i < Lotes.size(); ++i) {
        // Each batch gets its own parameter: two batches give "x.id_lote = :lote_1 or x.id_lote =
        // :lote_2".
        const QString nome = QStringLiteral("lote_%1").arg(i + 1);
        lotes << QStringLiteral("x.id_lote = :") + nome;
        params << qMakePair(nome, QVariant(Lotes[i]));
    }
    // An empty batch list becomes "1 = 2", which selects no row and keeps the SQL valid. The
    // parentheses hold the "or" list together against the conditions added after it.
    QString where = QStringLiteral(" where (") + (lotes.isEmpty() ? QStringLiteral("1 = 2") : lotes.join(QStringLiteral(" or "))) +
                    QLatin1Char(')');
    // Instalment number 0 is the single quota; in the descending order below it comes after the
    // numbered instalments of its launch.
    if (ImprimirSomenteCotaUnica)
        where += QStringLiteral(" and x.parcela_num = 0");
    where += semOutraOpcaoPaga();
    acrescentarFiltro(where, params, Filtros);
    CarregarDados(lancamento.Relatorio, dados,
                  QStringLiteral("select * from (") + sqlDAMsImpressao() + QStringLiteral(") x") + where +
                      QStringLiteral(" order by localizacao_cartografica asc, data_exercicio desc, id_lancamento asc, parcela_num desc"),
                  params);
    if (QtdDamFolha != 2)
        lancamento.Variaveis.insert(QStringLiteral("quebrar_pagina"), QuebrarPagina);
    return lancamento;
}

void TFuncoesImovel::ImprimirDAMsIPTU(const QList<int32_t> &Lotes, bool ImprimirSomenteCotaUnica, bool QuebrarPagina, int QtdDamFolha,
                                      const TSqlCondition &Filtros)
{
    const TLancamentoRelatorio lancamento = LancamentoDAMsIPTU(Lotes, ImprimirSomenteCotaUnica, QuebrarPagina, QtdDamFolha, Filtros);
    // Preparing a report with an empty name would look up a template that was not chosen, so the
    // print ends here without a message.
    if (!lancamento.Relatorio.isEmpty())
        Lancar(lancamento);
}
