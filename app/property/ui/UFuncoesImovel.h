#pragma once
// The print launchers of the property registry and the IPTU. Each launcher checks its permission
// first (a refusal raises the access control's error and opens nothing), loads the batch of a
// batch report for its cartographic range, builds its statements anew with every value bound by
// name, and hands the launch to the one report launch sequence of TFuncoesRelatorios (logos
// cleared and loaded again, "usuario" as a value, the server's "data_hora_atual", a new
// preparation, the preview tab).
//
// The listings and the two DAM layouts print the page header fragment "cabecalho_imovel": state,
// municipality, CNPJ, address, "Usuário: … | Impresso em: … | Página: n de m" and the variable
// "titulo"; when the variable "lote" is above 0 a line with "EXERCÍCIO", "CÓD. LOTE" and the
// range ("faixa1" : "faixa2") follows. Such a template declares the variables usuario,
// data_hora_atual, titulo, exercicio, lote, faixa1 and faixa2.
//
//   TFuncoesImovel::ImprimirBCI(idImovel);
//   auto lancamento = TFuncoesImovel::LancamentoLote("protocolo_entrega", "LAN_IPTU_LOTE_IMP_PROT", idLote);
//   TFuncoesImovel::Lancar(lancamento);

#include "UFuncoes.Relatorios.h"

#include "Tarvik.Persistence.SqlCondition.h"
#include "uCxGridManager.h"

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace Tarvik {
class TPreparedReport;
class TReportPreview;
} // namespace Tarvik

class TFuncoesImovel {
public:
    // The property bulletin (frxBCI) of one property version; key "LAN_IMO_BCI".
    static void ImprimirBCI(int32_t id_imovel);
    // The exemption request (frxIsencao) of one property version, logos only; key "LAN_IMO_ISE".
    static void ImprimirRequerimentoIsencao(int32_t id_imovel);

    // The carnet of the batch (only launch id_lancamento's when above 0), after the dialog of its
    // DAM lines ("Cancelar" prints nothing); key "LAN_IPTU_LANC_IMP_CARN". Filtros: the launch
    // grid's condition over the carnet's columns, with its values; OrderBy: the grid's sort
    // columns, each one of the carnet's columns (EBusinessException otherwise). Then by launch
    // and instalment descending, the single quota last.
    static void ImprimirCarne(int32_t id_lote, int32_t id_lancamento, const Tarvik::TSqlCondition &Filtros = {},
                              const QList<Tarvik::ROrderInfo> &OrderBy = {});
    // The DAMs of the batches; key "LAN_IPTU_LANC_IMP_CARN". QtdDamFolha 0: four a page
    // (dams_iptu_impressao), 1: three a page (dams_iptu_impressao_2), both with a new page at
    // each change of location when QuebrarPagina; 2: the folded carnet (frxIPTUDobravel), a page
    // per launch; any other: nothing. Filtros as the carnet's.
    static void ImprimirDAMsIPTU(const QList<int32_t> &Lotes, bool ImprimirSomenteCotaUnica, bool QuebrarPagina,
                                 int QtdDamFolha, const Tarvik::TSqlCondition &Filtros = {});

    // The launches behind them, for callers that write the pages elsewhere; the carnet's without
    // its dialog. The DAM launch answers an empty Relatorio for an unknown QtdDamFolha.
    static TLancamentoRelatorio LancamentoCarne(int32_t id_lote, int32_t id_lancamento, const Tarvik::TSqlCondition &Filtros = {},
                                                const QList<Tarvik::ROrderInfo> &OrderBy = {});
    static TLancamentoRelatorio LancamentoDAMsIPTU(const QList<int32_t> &Lotes, bool ImprimirSomenteCotaUnica,
                                                   bool QuebrarPagina, int QtdDamFolha, const Tarvik::TSqlCondition &Filtros = {});

    // A launch of ARelatorio after the permission check (an empty key checks nothing).
    static TLancamentoRelatorio Lancamento(const QString &ARelatorio, const QString &APermissao);
    // A batch report's launch: the permission checked, then the batch loaded (EBusinessException
    // when there is none), "id_lote" bound, and the variables "lote", "exercicio" (yyyy), "faixa1"
    // and "faixa2" (the range's first and last cartographic location) set.
    static TLancamentoRelatorio LancamentoLote(const QString &ARelatorio, const QString &APermissao, int32_t AIdLote);

    // The rows of a statement with its values, read now into the memory data set ADataSet of
    // ARelatorio (the statement is the launcher's, built anew on every print).
    static void CarregarDados(const QString &ARelatorio, const QString &ADataSet, const QString &ASql,
                              const Tarvik::TSqlParams &AParams);

    // The common sequence from the statements on: parameters, logos, variables (the template's
    // variables this launch does not set back to their defaults, so no print shows the last
    // one's batch), preparation (Preparar) and the preview tab (Lancar).
    static std::shared_ptr<const Tarvik::TPreparedReport> Preparar(const TLancamentoRelatorio &ALancamento);
    static Tarvik::TReportPreview *Lancar(const TLancamentoRelatorio &ALancamento);

    // The batch listings (UFuncoesImovel.Relatorios.cpp), each on LancamentoLote: the register
    // listing and the launches by owner (launches not cancelled), the exempt launches (after the
    // key, a batch without "Z" launches warns "O Lote n não possui lançamentos isentos!" and
    // prints nothing), the delivery protocol (emitted launches, a page per block) and the
    // write-off roll (the DAMs not cancelled of the emitted launches).
    static void ImprimirCadastroImobiliario(int32_t id_lote);
    static void ImprimirImoveisIsentos(int32_t id_lote);
    static void ImprimirProtocoloEntrega(int32_t id_lote);
    static void ImprimirRelatorioBaixas(int32_t id_lote);
    static void ImprimirRelatorioProprietario(int32_t id_lote);
    // The calculation memory of one launch; key "LAN_IPTU_LANC_IMP_MEMO".
    static void ImprimirMemoriaCalculoIPTU(int32_t id_lancamento);
    // The fiscal year's parameters ("PAR_IPTU_IMP") and the preview report ("LAN_IPTU_IMP_PREV")
    // of the year of exercise date data.
    static void ImprimirParametrosIPTU(const QDate &data);
    static void ImprimirRelatorioPrevio(const QDate &data);
};
