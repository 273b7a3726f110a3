#pragma once
// The IPTU functions of a fiscal year that need no calculation context: default formulas, the
// ideal fraction and subtype value of a property, the year's rates and instalment limit, the
// overlap checks of the band tables, creating a batch with its launches, filling a batch's
// instalment due dates, and the ITBI nature code.
//
// Every statement runs on the calling thread's connection (TFuncoes::Connection) with its values
// bound; a date goes to the database as a date.

#include "Entidades.Klv.h"

#include "Tarvik.Persistence.Connection.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

class TFuncoesCalculoIPTU {
public:
    // The default formula of a kind ("VVT", "VVE", "VVI", "IPTU", "TCL", "TCC", "TIP", "TLP", any
    // case) followed by CR LF; empty text for any other kind.
    static QString getFormulaPadrao(const QString &tipo_formula);

    // ---- Formula lookups ----

    // The unit's built area over the building's total, when both are set and the total is above
    // 0; otherwise 1.
    static double getFracaoIdeal(const TImovel &imovel);
    // The year's value of the subtype factor's combination of which at least two items are the
    // property's position and façade items; 0 when there is none. On the given connection, else
    // on the calling thread's. Where a year holds two rows for one combination, the valued one.
    static double getValorSubtipo(const TImovel &imovel, const QString &fator, const QDate &exercicio,
                                  const Tarvik::IDBConnectionPtr &conexao = nullptr);

    // ---- Rates and limits (0 when nothing matches) ----

    static double getAliquotaUnica(const QDate &data_exercicio);
    // The rate of the year's first band that holds the value.
    static double getAliquotaPorFaixaVVI(double vvi, const QDate &data_exercicio);
    // The same among the bands whose item is one of the property's eight land-factor items.
    static double getAliquotaPorFaixaVVIeFatorTerreno(const TImovel &imovel, double vvi, const QDate &data_exercicio);
    static int32_t getQtdMaximaParcelas(const QDate &data_exercicio);
    // The stored value of a factor item, or of a location factor, in a fiscal year.
    static double getValorFator(std::optional<int32_t> id_item, const QDate &exercicio);
    static double getValorFatorLocalizacao(int32_t id_fator, const QDate &exercicio);

    // ---- Band overlaps: true when another band of the year shares a point with [minimo, maximo]
    // (touching ends included); id > 0 leaves out the band being edited ----

    static bool ExisteConflitoFaixaAliquota(const QDate &data, int32_t id_item, double vvi_minimo, double vvi_maximo,
                                            int32_t id);
    static bool ExisteConflitoFaixaFatorGleba(const QDate &data, double area_minima, double area_maxima, int32_t id);
    static bool ExisteConflitoRegraParcelamento(const QDate &data, double iptu_minimo, double iptu_maximo, int32_t id);
    static bool ExisteConflitoRegraPrevio(const QDate &data, double iptu1, double iptu2, int32_t id);
    // True when a launch that is not cancelled, in a batch of the year, is of a property whose
    // location lies in the range, bounds included.
    static bool ExisteConflitoLote(const QDate &exercicio, int32_t distrito1, int32_t setor1, int32_t quadra1,
                                   int32_t lote1, int32_t unidade1, int32_t distrito2, int32_t setor2, int32_t quadra2,
                                   int32_t lote2, int32_t unidade2);

    // ---- Batches ----

    // Creates a batch and one launch ("N", the owner as taxpayer) for the current version of every
    // property of the range that is not cancelled, ids in location order, and brings the batch's
    // totals up to date: all in one transaction, rolled back whole on any error. The fiscal year
    // and the single-quota due date are required. Returns the batch's id.
    static int32_t IncluirNovoLote(const QString &descricao, const std::optional<QDate> &exercicio,
                                   const std::optional<QDate> &vencimento_cota_unica,
                                   const std::optional<QDate> &vencimento_1a_parcela,
                                   const std::optional<QDate> &vencimento_2a_parcela,
                                   const std::optional<QDate> &vencimento_3a_parcela, int32_t distrito1,
                                   int32_t setor1, int32_t quadra1, int32_t lote1, int32_t unidade1, int32_t distrito2,
                                   int32_t setor2, int32_t quadra2, int32_t lote2, int32_t unidade2);
    // Fills each empty instalment due date of the year's batches from the year's parameters; dates
    // already set stay. One transaction.
    static void AtualizarDataVencimentoParcelasDoLote(const QDate &ADataExercicio);
    static bool ExercicioEncerrado(const QDate &data_exercicio);

    // ---- Batch and launch services ----

    // Forwards to the batch and launch services resolved from the container
    // (UFuncoesCalculoIPTU.Lote.cpp): the same arguments, the service's answer.
    static bool LotePossuiLancamentosEmitidos(int32_t id_lote);
    static bool AtualizarVencimentoLote(int32_t id_lote);
    static bool CancelarLote(int32_t id_lote, const QString &AMotivo);
    static bool CancelarEmissao(int32_t id_lote, const QString &AMotivo);
    static bool CancelarEmissao(int32_t id_lote, int32_t id_lancamento, const QString &AMotivo);
    static void ExecuteProcedureIptuLoteProcessa(int32_t AIdLote);
    // CancelarEmissao of one launch, its answer dropped.
    static void CancelarEmissaoLancamento(int32_t id_lote, int32_t id_lancamento, const QString &AMotivo);
    // The launch service's CancelarLancamento of id_lancamento alone.
    static void CancelarLancamento(int32_t id_lote, int32_t id_lancamento, const QString &AMotivo);
};

class TFuncoesITBI {
public:
    // The highest ITBI nature code as a number; 0 without one or when it is not a number.
    static int32_t getUltimoCodigoNaturezaITBI();
};
