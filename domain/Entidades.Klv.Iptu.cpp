/*
 * Binds the IPTU entities to their tables: the yearly parameters, the three kinds of yearly band
 * rows, the batches and the launches. Each Map names the table and model, declares the key, then
 * ties the fields to columns with their limits. The fiscal-year date links the data: it is the key
 * of the parameters row, bands and batches carry it, and a launch reaches its year through its
 * batch. Outside the keys, a field is Required here exactly when the header does not declare it
 * std::optional, so both sides must change together.
 */
#include "Entidades.Klv.h"

using namespace Tarvik;

void TParametroIptu::Map(TEntityMap<TParametroIptu> &m)
{
    m.Table("TB_PARAMETROS_IMOVEL_IPTU").Model("Klv");
    // The fiscal-year date is itself the key and no sequence supplies it, so the caller must set
    // it before saving, and one date can have only one set of parameters.
    m.Key<&TParametroIptu::DataExercicio>("DATA_EXERCICIO").Natural();
    m.Column<&TParametroIptu::DataVencimentoCotaUnica>("DATA_VENCIMENTO_COTA_UNICA").Required();
    m.Column<&TParametroIptu::DataVencimento1aParcela>("DATA_VENCIMENTO_1A_PARCELA");
    m.Column<&TParametroIptu::DataVencimento2aParcela>("DATA_VENCIMENTO_2A_PARCELA");
    m.Column<&TParametroIptu::DataVencimento3aParcela>("DATA_VENCIMENTO_3A_PARCELA");
    m.Column<&TParametroIptu::ExercicioEncerrado>("EXERCICIO_ENCERRADO").Length(1).Required();
    // Holds a percentage, not a fraction: a ten percent discount is 10.00.
    m.Column<&TParametroIptu::DescontoCotaUnica>("DESCONTO_COTA_UNICA").Precision(5, 2);
    m.Column<&TParametroIptu::ValorM2Terreno>("VALOR_M2_TERRENO").Precision(15, 2);
    m.Column<&TParametroIptu::ValorMinimoIptu>("VALOR_MINIMO_IPTU").Precision(15, 2);
    // The three fee rates keep four decimals and leave one digit before the point, so the largest
    // value that fits is 9.9999.
    m.Column<&TParametroIptu::ValorTcc>("VALOR_TCC").Precision(5, 4);
    m.Column<&TParametroIptu::ValorTip>("VALOR_TIP").Precision(5, 4);
    m.Column<&TParametroIptu::ValorTlp>("VALOR_TLP").Precision(5, 4);
    m.Column<&TParametroIptu::TipoAliquotaIptu>("TIPO_ALIQUOTA_IPTU").Length(1).Required();
    // All eight formulas are mandatory for a year, and none has a length limit here, unlike the
    // copies kept on a launch.
    m.Column<&TParametroIptu::FormulaVvt>("FORMULA_VVT").Required();
    m.Column<&TParametroIptu::FormulaVve>("FORMULA_VVE").Required();
    m.Column<&TParametroIptu::FormulaVvi>("FORMULA_VVI").Required();
    m.Column<&TParametroIptu::FormulaIptu>("FORMULA_IPTU").Required();
    m.Column<&TParametroIptu::FormulaTcl>("FORMULA_TCL").Required();
    m.Column<&TParametroIptu::FormulaTcc>("FORMULA_TCC").Required();
    m.Column<&TParametroIptu::FormulaTip>("FORMULA_TIP").Required();
    m.Column<&TParametroIptu::FormulaTlp>("FORMULA_TLP").Required();
    // Stays nullable because only rate mode "F" selects the rate by a factor item; modes "U" and
    // "V" do not need it.
    m.Column<&TParametroIptu::FatorAliquotaIptu>("FATOR_ALIQUOTA_IPTU").Length(20);
}

void TIptuRegraAliquota::Map(TEntityMap<TIptuRegraAliquota> &m)
{
    m.Table("TB_IPTU_REGRA_ALIQUOTA").Model("Klv");
    m.Key<&TIptuRegraAliquota::Id>("ID").Sequence("TB_IPTU_REGRA_ALIQUOTA_PK");
    // Can be Required because a band for every property stores -1 instead of null. The column
    // therefore does not always hold an existing factor item, which matters for joins and foreign
    // keys.
    m.Column<&TIptuRegraAliquota::IdItem>("ID_ITEM").Required();
    // A percentage with two decimals: a rate of one and a half percent is 1.50, not 0.015.
    m.Column<&TIptuRegraAliquota::Aliquota>("ALIQUOTA").Precision(5, 2).Required();
    m.Column<&TIptuRegraAliquota::ValorVenalMinimo>("VALOR_VENAL_MINIMO").Precision(15, 2).Required();
    // Both bounds are mandatory, so a band without an upper limit has to be written with a large
    // number; 9999999999999.99 is the largest that fits.
    m.Column<&TIptuRegraAliquota::ValorVenalMaximo>("VALOR_VENAL_MAXIMO").Precision(15, 2).Required();
    m.Column<&TIptuRegraAliquota::Data>("DATA").Required();
}

// Unlike the rate bands, these are bounded by the IPTU amount, not by the assessed value, and they
// yield a number of instalments.
void TIptuRegraParcela::Map(TEntityMap<TIptuRegraParcela> &m)
{
    m.Table("TB_IPTU_REGRA_PARCELAS").Model("Klv");
    m.Key<&TIptuRegraParcela::Id>("ID").Sequence("TB_IPTU_REGRA_PARCELAS_PK");
    m.Column<&TIptuRegraParcela::QtdParcelas>("QTD_PARCELAS").Required();
    m.Column<&TIptuRegraParcela::ValorIptuMinimo>("VALOR_IPTU_MINIMO").Precision(15, 2).Required();
    m.Column<&TIptuRegraParcela::ValorIptuMaximo>("VALOR_IPTU_MAXIMO").Precision(15, 2).Required();
    m.Column<&TIptuRegraParcela::Data>("DATA").Required();
}

void TIptuRegraPrevio::Map(TEntityMap<TIptuRegraPrevio> &m)
{
    m.Table("TB_IPTU_REGRA_PREVIO").Model("Klv");
    m.Key<&TIptuRegraPrevio::Id>("ID").Sequence("TB_IPTU_REGRA_PREVIO_PK");
    m.Column<&TIptuRegraPrevio::ValorIptu1>("VALOR_IPTU1").Precision(15, 2).Required();
    m.Column<&TIptuRegraPrevio::ValorIptu2>("VALOR_IPTU2").Precision(15, 2).Required();
    // Plain column, not part of the key: several bands share one fiscal-year date and together
    // form that year's set.
    m.Column<&TIptuRegraPrevio::Data>("DATA").Required();
}

void TIptuLote::Map(TEntityMap<TIptuLote> &m)
{
    m.Table("TB_IPTU_LOTES").Model("Klv");
    m.Key<&TIptuLote::IdLote>("ID_LOTE").Sequence("TB_IPTU_LOTES_PK");
    m.Column<&TIptuLote::Descricao>("DESCRICAO").Length(100);
    m.Column<&TIptuLote::DataLancamento>("DATA_LANCAMENTO").Required();
    m.Column<&TIptuLote::DataVencimentoCotaUnica>("DATA_VENCIMENTO_COTA_UNICA").Required();
    // Instalment dates must stay nullable, since an empty one means that the date of the year's
    // parameters applies.
    m.Column<&TIptuLote::DataVencimento1aParcela>("DATA_VENCIMENTO_1A_PARCELA");
    m.Column<&TIptuLote::DataVencimento2aParcela>("DATA_VENCIMENTO_2A_PARCELA");
    m.Column<&TIptuLote::DataVencimento3aParcela>("DATA_VENCIMENTO_3A_PARCELA");
    // Only the district is mandatory at each end of the range; sector, block, batch and unit may
    // be left empty, so code that compares locations must handle nulls.
    m.Column<&TIptuLote::FaixaInicialDistrito>("FAIXA_INICIAL_DISTRITO").Required();
    m.Column<&TIptuLote::FaixaInicialSetor>("FAIXA_INICIAL_SETOR");
    m.Column<&TIptuLote::FaixaInicialQuadra>("FAIXA_INICIAL_QUADRA");
    m.Column<&TIptuLote::FaixaInicialLote>("FAIXA_INICIAL_LOTE");
    m.Column<&TIptuLote::FaixaInicialUnidade>("FAIXA_INICIAL_UNIDADE");
    m.Column<&TIptuLote::FaixaFinalDistrito>("FAIXA_FINAL_DISTRITO").Required();
    m.Column<&TIptuLote::FaixaFinalSetor>("FAIXA_FINAL_SETOR");
    m.Column<&TIptuLote::FaixaFinalQuadra>("FAIXA_FINAL_QUADRA");
    m.Column<&TIptuLote::FaixaFinalLote>("FAIXA_FINAL_LOTE");
    m.Column<&TIptuLote::FaixaFinalUnidade>("FAIXA_FINAL_UNIDADE");
    m.Column<&TIptuLote::Status>("STATUS").Length(1).Required();
    m.Column<&TIptuLote::StatusDatahora>("STATUS_DATAHORA").Required();
    m.Column<&TIptuLote::StatusUsuario>("STATUS_USUARIO").Length(20).Required();
    // The counts and totals from here on summarise the batch's launches by status and are stored
    // values, so code that changes a launch's status has to keep them in step. Null means not
    // filled in, which differs from zero.
    m.Column<&TIptuLote::QtdLancamentos>("QTD_LANCAMENTOS");
    m.Column<&TIptuLote::ValorProcessado>("VALOR_PROCESSADO").Precision(15, 2);
    m.Column<&TIptuLote::ValorEmitido>("VALOR_EMITIDO").Precision(15, 2);
    m.Column<&TIptuLote::ValorIsento>("VALOR_ISENTO").Precision(15, 2);
    m.Column<&TIptuLote::QtdNovo>("QTD_NOVO");
    m.Column<&TIptuLote::QtdProcessado>("QTD_PROCESSADO");
    m.Column<&TIptuLote::QtdEmitido>("QTD_EMITIDO");
    m.Column<&TIptuLote::QtdInconsistente>("QTD_INCONSISTENTE");
    m.Column<&TIptuLote::QtdIsento>("QTD_ISENTO");
    m.Column<&TIptuLote::QtdCancelado>("QTD_CANCELADO");
    m.Column<&TIptuLote::DataExercicio>("DATA_EXERCICIO").Required();
    m.Column<&TIptuLote::DamLinha1>("DAM_LINHA1").Length(40);
    m.Column<&TIptuLote::DamLinha2>("DAM_LINHA2").Length(100);
}

void TIptuLancamento::Map(TEntityMap<TIptuLancamento> &m)
{
    m.Table("TB_IPTU_LANCAMENTOS").Model("Klv");
    m.Key<&TIptuLancamento::IdLancamento>("ID_LANCAMENTO").Sequence("TB_IPTU_LANCAMENTOS_PK");
    m.Column<&TIptuLancamento::Status>("STATUS").Length(1).Required();
    m.Column<&TIptuLancamento::StatusDatahora>("STATUS_DATAHORA").Required();
    m.Column<&TIptuLancamento::StatusUsuario>("STATUS_USUARIO").Length(20).Required();
    m.Column<&TIptuLancamento::StatusMotivo>("STATUS_MOTIVO").Length(255);
    m.Column<&TIptuLancamento::SequencialProcessamento>("SEQUENCIAL_PROCESSAMENTO");
    m.Column<&TIptuLancamento::QtdParcelas>("QTD_PARCELAS");
    m.Column<&TIptuLancamento::IsentoIptu>("ISENTO_IPTU").Length(1);
    m.Column<&TIptuLancamento::IsentoTsu>("ISENTO_TSU").Length(1);
    // Results stay nullable so that a launch can exist before its calculation has run.
    m.Column<&TIptuLancamento::VvtValor>("VVT_VALOR").Precision(15, 2);
    m.Column<&TIptuLancamento::VveValor>("VVE_VALOR").Precision(15, 2);
    m.Column<&TIptuLancamento::VviValor>("VVI_VALOR").Precision(15, 2);
    m.Column<&TIptuLancamento::IptuValor>("IPTU_VALOR").Precision(15, 2);
    // Keeps the formula's result apart from the amount charged: with a minimum of 25.00 and a
    // result of 18.40, this column holds 18.40 and IPTU_VALOR holds 25.00.
    m.Column<&TIptuLancamento::IptuValorOriginal>("IPTU_VALOR_ORIGINAL").Precision(15, 2);
    m.Column<&TIptuLancamento::TclValor>("TCL_VALOR").Precision(15, 2);
    m.Column<&TIptuLancamento::TccValor>("TCC_VALOR").Precision(15, 2);
    m.Column<&TIptuLancamento::TipValor>("TIP_VALOR").Precision(15, 2);
    m.Column<&TIptuLancamento::TlpValor>("TLP_VALOR").Precision(15, 2);
    m.Column<&TIptuLancamento::IptuValorTotal>("IPTU_VALOR_TOTAL").Precision(15, 2);
    // Each result has its formula text and variables stored with the launch, so its calculation
    // can be retraced after the year's formulas change. Each text has to fit in 500 characters.
    m.Column<&TIptuLancamento::VvtFormula>("VVT_FORMULA").Length(500);
    m.Column<&TIptuLancamento::VvtVariaveis>("VVT_VARIAVEIS").Length(500);
    m.Column<&TIptuLancamento::VveFormula>("VVE_FORMULA").Length(500);
    m.Column<&TIptuLancamento::VveVariaveis>("VVE_VARIAVEIS").Length(500);
    m.Column<&TIptuLancamento::VviFormula>("VVI_FORMULA").Length(500);
    m.Column<&TIptuLancamento::VviVariaveis>("VVI_VARIAVEIS").Length(500);
    m.Column<&TIptuLancamento::IptuFormula>("IPTU_FORMULA").Length(500);
    m.Column<&TIptuLancamento::IptuVariaveis>("IPTU_VARIAVEIS").Length(500);
    m.Column<&TIptuLancamento::TclFormula>("TCL_FORMULA").Length(500);
    m.Column<&TIptuLancamento::TclVariaveis>("TCL_VARIAVEIS").Length(500);
    m.Column<&TIptuLancamento::TccFormula>("TCC_FORMULA").Length(500);
    m.Column<&TIptuLancamento::TccVariaveis>("TCC_VARIAVEIS").Length(500);
    m.Column<&TIptuLancamento::TipFormula>("TIP_FORMULA").Length(500);
    m.Column<&TIptuLancamento::TipVariaveis>("TIP_VARIAVEIS").Length(500);
    m.Column<&TIptuLancamento::TlpFormula>("TLP_FORMULA").Length(500);
    m.Column<&TIptuLancamento::TlpVariaveis>("TLP_VARIAVEIS").Length(500);
    m.Column<&TIptuLancamento::IdLote>("ID_LOTE").Required();
    // Refers to the row of one property version, not to the property code. A later alteration adds
    // another row, and the launch keeps pointing to the version it was created from.
    m.Column<&TIptuLancamento::IdImovel>("ID_IMOVEL").Required();
    // Nullable because a property's owner need not be registered as a taxpayer.
    m.Column<&TIptuLancamento::IdContribuinte>("ID_CONTRIBUINTE");
    m.Column<&TIptuLancamento::IptuId>("IPTU_ID");
    m.Column<&TIptuLancamento::TclId>("TCL_ID");
    m.Column<&TIptuLancamento::TccId>("TCC_ID");
    m.Column<&TIptuLancamento::TipId>("TIP_ID");
    m.Column<&TIptuLancamento::TlpId>("TLP_ID");
}
