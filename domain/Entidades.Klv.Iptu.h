#pragma once

#include "Entidades.Klv.Base.h"

// ------------------------------------------------------------------------------------------------
// IPTU: yearly parameters and bands, batches and launches.

struct TParametroIptu : public Tarvik::TEntity {
    // the date that identifies the fiscal year; key of the year's parameters and the DATA of every yearly table
    QDate DataExercicio;
    QDate DataVencimentoCotaUnica; // due date of the single-instalment payment
    std::optional<QDate> DataVencimento1aParcela; // due date of the first instalment
    std::optional<QDate> DataVencimento2aParcela; // due date of the second instalment
    std::optional<QDate> DataVencimento3aParcela; // due date of the third instalment
    QString ExercicioEncerrado; // "S" when the fiscal year is closed, "N" while it is open
    std::optional<double> DescontoCotaUnica; // discount in percent for the single-instalment payment
    std::optional<double> ValorM2Terreno; // value of one square metre of land
    std::optional<double> ValorMinimoIptu; // minimum IPTU amount of a launch
    std::optional<double> ValorTcc; // rate of the TCC fee (paving maintenance)
    std::optional<double> ValorTip; // rate of the TIP fee (public lighting)
    std::optional<double> ValorTlp; // rate of the TLP fee (street cleaning)
    // how the IPTU rate is chosen: "U" one rate for every property, "V" by band of the property's assessed value
    // (VVI), "F" by VVI band and land-factor item
    QString TipoAliquotaIptu;
    QString FormulaVvt; // formula of the land value (VVT)
    QString FormulaVve; // formula of the building value (VVE)
    QString FormulaVvi; // formula of the property's assessed value (VVI)
    QString FormulaIptu; // formula of the IPTU amount
    QString FormulaTcl; // formula of the TCL fee (refuse collection)
    QString FormulaTcc; // formula of the TCC fee (paving maintenance)
    QString FormulaTip; // formula of the TIP fee (public lighting)
    QString FormulaTlp; // formula of the TLP fee (street cleaning)
    // land-factor code (one of the eight "FT_" factors other than the two exemption factors) whose item selects the
    // rate band in mode "F"
    std::optional<QString> FatorAliquotaIptu;

    static void Map(Tarvik::TEntityMap<TParametroIptu> &m);
};

struct TIptuRegraAliquota : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    int32_t IdItem = 0; // factor item the band applies to in mode "F"; -1 when the band applies to every property
    double Aliquota = 0; // IPTU rate in percent
    double ValorVenalMinimo = 0; // lower bound of the VVI band
    double ValorVenalMaximo = 0; // upper bound of the VVI band
    QDate Data; // fiscal year

    static void Map(Tarvik::TEntityMap<TIptuRegraAliquota> &m);
};

struct TIptuRegraParcela : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    int32_t QtdParcelas = 0; // number of instalments allowed for IPTU amounts in the band
    double ValorIptuMinimo = 0; // lower bound of the IPTU amount band
    double ValorIptuMaximo = 0; // upper bound of the IPTU amount band
    QDate Data; // fiscal year

    static void Map(Tarvik::TEntityMap<TIptuRegraParcela> &m);
};

struct TIptuRegraPrevio : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    double ValorIptu1 = 0; // lower bound of an IPTU amount band of the preview report
    double ValorIptu2 = 0; // upper bound of the band
    QDate Data; // fiscal year

    static void Map(Tarvik::TEntityMap<TIptuRegraPrevio> &m);
};

struct TIptuLote : public Tarvik::TEntity {
    int32_t IdLote = 0; // batch number
    std::optional<QString> Descricao; // description of the batch
    QDate DataLancamento; // launch date of the batch
    QDate DataVencimentoCotaUnica; // due date of the single-instalment DAMs
    // due date of the first instalment (taken from the year's parameters when empty)
    std::optional<QDate> DataVencimento1aParcela;
    std::optional<QDate> DataVencimento2aParcela; // due date of the second instalment (idem)
    std::optional<QDate> DataVencimento3aParcela; // due date of the third instalment (idem)
    int32_t FaixaInicialDistrito = 0; // first cartographic location of the batch's range: district
    std::optional<int32_t> FaixaInicialSetor; // first location: sector
    std::optional<int32_t> FaixaInicialQuadra; // first location: block
    std::optional<int32_t> FaixaInicialLote; // first location: batch
    std::optional<int32_t> FaixaInicialUnidade; // first location: unit
    int32_t FaixaFinalDistrito = 0; // last cartographic location of the range: district
    std::optional<int32_t> FaixaFinalSetor; // last location: sector
    std::optional<int32_t> FaixaFinalQuadra; // last location: block
    std::optional<int32_t> FaixaFinalLote; // last location: batch
    std::optional<int32_t> FaixaFinalUnidade; // last location: unit
    QString Status; // "C" when the batch is cancelled; any other value is an active batch (listed as launched)
    QDateTime StatusDatahora; // when the status was last set (database server clock)
    QString StatusUsuario; // login name of the user who set the status
    std::optional<int32_t> QtdLancamentos; // number of launches of the batch
    std::optional<double> ValorProcessado; // total amount of the processed launches
    std::optional<double> ValorEmitido; // total amount of the emitted launches
    std::optional<double> ValorIsento; // total amount of the exempt launches
    std::optional<int32_t> QtdNovo; // launches in status "N"
    std::optional<int32_t> QtdProcessado; // launches in status "P"
    std::optional<int32_t> QtdEmitido; // launches in status "E"
    std::optional<int32_t> QtdInconsistente; // launches in status "I"
    std::optional<int32_t> QtdIsento; // launches in status "Z"
    std::optional<int32_t> QtdCancelado; // launches in status "C"
    QDate DataExercicio; // fiscal year of the batch (TB_PARAMETROS_IMOVEL_IPTU.DATA_EXERCICIO)
    std::optional<QString> DamLinha1; // first free text line printed on the batch's DAMs and carnets
    std::optional<QString> DamLinha2; // second free text line printed on the batch's DAMs and carnets

    // Code of Status for a cancelled batch.
    static inline const QString StatusCancelado = QStringLiteral("C");

    static void Map(Tarvik::TEntityMap<TIptuLote> &m);
};

struct TIptuLancamento : public Tarvik::TEntity {
    int32_t IdLancamento = 0; // launch number
    QString Status; // launch status: "N" new, "P" processed, "Z" exempt, "I" inconsistent, "E" emitted, "C" cancelled
    QDateTime StatusDatahora; // when the status was last set (database server clock)
    QString StatusUsuario; // login name of the user who set the status
    // reason of the status: the error text of an inconsistent launch or the cancellation reason
    std::optional<QString> StatusMotivo;
    // number of the calculation run that processed the launch (next value of the generator SEQ_PROCESSAMENTO_IPTU,
    // drawn once per run)
    std::optional<int32_t> SequencialProcessamento;
    std::optional<int32_t> QtdParcelas; // number of instalments of the launch
    std::optional<QString> IsentoIptu; // "S" when the property is exempt from IPTU
    std::optional<QString> IsentoTsu; // "S" when the property is exempt from the urban service fees
    std::optional<double> VvtValor; // land value (VVT)
    std::optional<double> VveValor; // building value (VVE)
    std::optional<double> VviValor; // assessed value of the property (VVI)
    // IPTU amount charged: the formula's result, raised to the year's minimum when below it
    std::optional<double> IptuValor;
    std::optional<double> IptuValorOriginal; // IPTU amount as the formula computed it
    std::optional<double> TclValor; // TCL fee amount
    std::optional<double> TccValor; // TCC fee amount
    std::optional<double> TipValor; // TIP fee amount
    std::optional<double> TlpValor; // TLP fee amount
    std::optional<double> IptuValorTotal; // total of IPTU and fees
    std::optional<QString> VvtFormula; // formula text used for VVT
    std::optional<QString> VvtVariaveis; // variables and their values used for VVT (calculation memory)
    std::optional<QString> VveFormula; // formula text used for VVE
    std::optional<QString> VveVariaveis; // variables and values used for VVE
    std::optional<QString> VviFormula; // formula text used for VVI
    std::optional<QString> VviVariaveis; // variables and values used for VVI
    std::optional<QString> IptuFormula; // formula text used for IPTU
    std::optional<QString> IptuVariaveis; // variables and values used for IPTU
    std::optional<QString> TclFormula; // formula text used for TCL
    std::optional<QString> TclVariaveis; // variables and values used for TCL
    std::optional<QString> TccFormula; // formula text used for TCC
    std::optional<QString> TccVariaveis; // variables and values used for TCC
    std::optional<QString> TipFormula; // formula text used for TIP
    std::optional<QString> TipVariaveis; // variables and values used for TIP
    std::optional<QString> TlpFormula; // formula text used for TLP
    std::optional<QString> TlpVariaveis; // variables and values used for TLP
    int32_t IdLote = 0; // batch (TB_IPTU_LOTES.ID_LOTE)
    int32_t IdImovel = 0; // property version (TB_IMOVEL.ID) current when the batch was created
    std::optional<int32_t> IdContribuinte; // owner registered as taxpayer (TB_IMOVEL.ID_PROPRIETARIO of that version)
    // revenue code of the IPTU line (TB_RECEITA.ID_RECEITA, from the municipality's parameters)
    std::optional<int32_t> IptuId;
    std::optional<int32_t> TclId; // revenue code of the TCL line
    std::optional<int32_t> TccId; // revenue code of the TCC line
    std::optional<int32_t> TipId; // revenue code of the TIP line
    std::optional<int32_t> TlpId; // revenue code of the TLP line

    // Codes of Status.
    static inline const QString StatusNovo = QStringLiteral("N");
    static inline const QString StatusProcessado = QStringLiteral("P");
    static inline const QString StatusIsento = QStringLiteral("Z");
    static inline const QString StatusInconsistente = QStringLiteral("I");
    static inline const QString StatusEmitido = QStringLiteral("E");
    static inline const QString StatusCancelado = QStringLiteral("C");

    static void Map(Tarvik::TEntityMap<TIptuLancamento> &m);
};

// Generator of the run number of an IPTU calculation (TB_IPTU_LANCAMENTOS.SEQUENCIAL_PROCESSAMENTO).
inline const QString SeqProcessamentoIptu = QStringLiteral("SEQ_PROCESSAMENTO_IPTU");
