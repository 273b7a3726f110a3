#pragma once
// The launchers of the management reports. Every launcher fills a TLancamentoRelatorio and hands it
// to Lancar, the one launch sequence: permission, query texts, parameters by name, logos cleared
// and set again, the period, the launcher's own variables, the login and the server's time, a new
// preparation and the preview tab. The municipality header of every template is the fragment
// "cabecalho_relatorio" (or "cabecalho_relatorio_paisagem") over the documents' parameters query.
//
//   TFuncoesRelatorios::ImprimirINSS(QDate(2024, 3, 1), QDate(2024, 3, 31));
//
// Not the state-name helper of UFuncoesRelatorios.h, which lives in its own namespace.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace Tarvik {
class TPreparedReport;
class TReportPreview;
} // namespace Tarvik

// What one launch prints.
struct TLancamentoRelatorio {
    QString Relatorio;                 // the template's name under reports/
    QString Permissao;                 // checked first when set
    QDate Data1, Data2;                // the period variables, when valid
    QVariantHash Parametros;           // by parameter name, on every data set that takes it
    QHash<QString, QString> Consultas; // statements built here, by data set
    QVariantHash Variaveis;            // the launcher's own variables
    QHash<QString, bool> Visiveis;     // objects shown or hidden, by name
    bool UsuarioEDataHora = true;      // "usuario" and "data_hora_atual" set (templates without them: false)
};

class TFuncoesRelatorios {
public:
    static void ImprimirReceitasApuradas(const QDate &_D1, const QDate &_D2);
    static void ImprimirINSS(const QDate &_D1, const QDate &_D2);
    static void ImprimirIRRF(const QDate &_D1, const QDate &_D2);
    static void ImprimirDIRF(int _Ano, bool _ImprimirSomenteContribuintesComIRRF);
    static void ImprimirDIRFPorTomador(int _Ano, int ATomadorId, bool _ImprimirSomenteContribuintesComIRRF);
    static void ImprimirNotasEmitidas(const QDate &_D1, const QDate &_D2);
    // _Operador one of "=", "<>", "<", "<=", ">", ">="; anything else raises EBusinessException
    // before any statement runs.
    static void ImprimirNotasEmitidasValor(const QDate &_D1, const QDate &_D2, const QString &_Operador, double _Valor);
    // 0: every provider (taker).
    static void ImprimirNotasPrestador(const QDate &_D1, const QDate &_D2, int _id_prestador);
    static void ImprimirNotasTomador(const QDate &_D1, const QDate &_D2, int _id_tomador);
    static void ImprimirNotasServicos(const QDate &_D1, const QDate &_D2);
    static void ImprimirNotasCanceladas(const QDate &_D1, const QDate &_D2);

    // Permits, ITBI records and occupancy permits of a period (UFuncoes.Relatorios.Cadastros.cpp).
    static void ImprimirAlvarasEmitidos(const QDate &_D1, const QDate &_D2);
    static void ImprimirAlvarasCancelados(const QDate &_D1, const QDate &_D2);
    // Both by transaction date, the cancelled ones too.
    static void ImprimirITBIsEmitidos(const QDate &_D1, const QDate &_D2);
    static void ImprimirITBIsCancelados(const QDate &_D1, const QDate &_D2);
    static void ImprimirHabiteSeEmitidos(const QDate &_D1, const QDate &_D2);
    static void ImprimirHabiteSeCancelados(const QDate &_D1, const QDate &_D2);
    // Empty: taxpayers that never answered the option; "S" or "N": that answer; anything else:
    // every taxpayer.
    static void ImprimirContribuinteTipoRegime(const QString &_simples_nacional);
    static void ImprimirCadastroEconomico(int _contribuinte_id);
    static void ImprimirInscricaoMunicipal(int _contribuinte_id);
    // The streets and districts of the municipality's city; keys "REL_IMO_LOGR", "REL_IMO_BAIR".
    static void ImprimirLogradouros();
    static void ImprimirBairros();
    // Key "REL_IMO_FAT".
    static void ImprimirImovelFator();

    // The revenue lines of a permit, ITBI or occupancy-permit table: one row per slot in use
    // (ID_DOCUMENTO, SLOT, CODIGO, DESCRICAO, BASE_CALCULO, TIPO_VALOR, REFERENCIA, VALOR). ATabela
    // and AChave are this program's names; ACondicao, over the document "d", binds its values.
    static QString SqlReceitasDocumento(const QString &ATabela, const QString &AChave, const QString &ACondicao);
    // The taxpayer select of the taxpayer reports, without order; ACondicao as above, over "c".
    static QString SqlContribuinte(const QString &ACondicao);

    // DAM lists. The kinds are the descriptions of ti_dam_tipo, bound one parameter each; none
    // chosen gives an empty list.
    static void ImprimirDAMsEmitidosReceita(const QDate &_D1, const QDate &_D2, const QStringList &_ListReceita);
    static void ImprimirDAMsEmitidos(const QDate &_D1, const QDate &_D2);
    static void ImprimirDAMsPagos(const QDate &_D1, const QDate &_D2);
    static void ImprimirDAMsCancelados(const QDate &_D1, const QDate &_D2);
    // _status "L", "P" or "C" picks the list; any other prints nothing. An empty taxpayer code
    // lists every taxpayer's DAMs.
    static void ImprimirDAMsStatusContribuinte(const QDate &_D1, const QDate &_D2, const QString &_contribuinte,
                                               const QString &_status);
    // IPTU DAMs by the fiscal year of their lot; codes are digits (the dialog's mask), anything
    // else raises EBusinessException before any statement runs.
    static void ImprimirDAMsIPTU(const QDate &_D1, const QDate &_D2, const QString &_status_dam);
    static void ImprimirDAMsIPTUContribuinte(const QDate &_D1, const QDate &_D2, const QString &_contribuinte_id,
                                             const QString &_status_dam);
    static void ImprimirDAMsIPTUImovel(const QDate &_D1, const QDate &_D2, const QString &_imovel_id,
                                       const QString &_status_dam);
    // The IPTU choice of the filter dialog: a property wins over a taxpayer, neither lists all.
    static void ImprimirDAMsIPTUEscolha(const QDate &_D1, const QDate &_D2, const QString &_imovel_id,
                                        const QString &_contribuinte_id, const QString &_status_dam);
    // The launch of each DAM list, for callers that write the pages elsewhere; the status list
    // answers no launch (Relatorio empty) for an unknown status.
    static TLancamentoRelatorio LancamentoDAMsEmitidosReceita(const QDate &_D1, const QDate &_D2, const QStringList &_ListReceita);
    static TLancamentoRelatorio LancamentoDAMsStatusContribuinte(const QDate &_D1, const QDate &_D2, const QString &_contribuinte,
                                                                 const QString &_status);
    static TLancamentoRelatorio LancamentoDAMsIPTU(const QDate &_D1, const QDate &_D2, const QString &_imovel_id,
                                                   const QString &_contribuinte_id, const QString &_status_dam);

    // The common launch sequence; answers the preview shown.
    static Tarvik::TReportPreview *Lancar(const TLancamentoRelatorio &ALancamento);
    // Its steps up to the preparation, for callers that write the pages elsewhere.
    static std::shared_ptr<const Tarvik::TPreparedReport> Preparar(const TLancamentoRelatorio &ALancamento);

    // The total per revenue of the invoices an invoice report lists: the period and ACondicao,
    // the list's own condition over "n" (its parameters bound by the caller), into the data set
    // "frxNotasEmitidasTotalReceitas".
    static void AbrirTotalReceitas(TLancamentoRelatorio &ALancamento, const QString &ACondicao);
    // The invoices with status "E" launched between :data1 and :data2, with provider, taker and
    // service; ACondicao adds conditions on bound parameters only.
    static QString SqlNotasEmitidas(const QString &ACondicao, const QString &AOrdem);
    // The ISS, INSS, IR and fee lines of those invoices, each with its revenue and its invoice's
    // ID_NOTA_FISCAL, in that order within an invoice: read once, each invoice picks its own.
    static QString SqlNotasEmitidasReceitas(const QString &ACondicao);
    // The comparison of ImprimirNotasEmitidasValor as SQL; raises EBusinessException for any
    // other text.
    static QString OperadorComparacao(const QString &AOperador);

    // The report functions and calculated fields of the management templates: CPFCNPJ(type,
    // number), REFERENCIA(value type, reference) and the month "03-Março" of the DIRF rows. A
    // second call changes nothing.
    static void RegistrarFuncoesRelatorios();
    // "03-Março"; empty outside 1..12.
    static QString DescricaoMes(int AMes);
};
