#pragma once
// The entity model of the tax system's tables (model "Klv"): one plain class per table, each
// declaring its mapping once in Map. Members not required by the schema are std::optional (an
// empty value is NULL); single associations are TLazy, owned child lists TOwnedList.

#include "Tarvik.Persistence.Connection.h"
#include "Tarvik.Persistence.Entity.h"
#include "Tarvik.Persistence.Mapping.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>

namespace Tarvik {
class TObjectManager;
}

// The values of the "S"/"N" flag columns.
struct TFlag {
    static inline const QString Sim = QStringLiteral("S");
    static inline const QString Nao = QStringLiteral("N");
};

struct TCidade;
struct TBairro;
struct TLogradouroTipo;
struct TLogradouro;
struct TGenerica;
struct TUsuarioConf;
struct TImovel;
struct TImovelHistorico;
struct TMotivoCancelamento;
struct TIsencao;
struct TFatorLocalizacao;
struct TFatorLocalizacaoValor;
struct TFator;
struct TFatorItem;
struct TFatorValor;
struct TTbSubtipo;
struct TSubtipoValor;
struct TFatorGleba;
struct TParametroIptu;
struct TIptuRegraAliquota;
struct TIptuRegraParcela;
struct TIptuRegraPrevio;
struct TIptuLote;
struct TIptuLancamento;
struct TDam;
struct TDamTipo;
struct TBanco;
struct TConvenio;
struct TReceita;
struct TValor;
struct TSegmento;
struct TRetornoBancario;
struct TRetornoBancarioRegistro;
struct TContribuinte;
struct TContribuinteSituacaoCadastral;
struct TContribuinteCnae;
struct TContribuinteRepresentante;
struct TSituacaoCadastral;
struct TMotivoSituacaoCadastral;
struct TCnae;
struct TLcp116;
struct TServico;
struct TTomador;
struct TNotaFiscal;
struct TNotaFiscalServico;
struct TNotaNumeracao;
struct TAlvara;
struct TAlvaraCnae;
struct TAlvaraTipo;
struct THabite;
struct TItbi;
struct TItbiContribuinte;
struct TNaturezaItbi;
struct TCartorio;
struct TCertidaoNegativa;
struct TModeloCertidaoNegativa;
struct TParametro;
struct TParametroLogomarca;
struct TIr;
struct TInss;
struct TUfir;
struct TSelic;

// ------------------------------------------------------------------------------------------------
// Addresses, code lists and per-user settings.

struct TCidade : public Tarvik::TEntity {
    int32_t IdCidade = 0; // city number
    QString Codigo; // IBGE municipality code (7 digits); the city service finds a city by it
    QString Descricao; // city name
    QString Uf; // state abbreviation (two letters: "AC" ... "TO")
    std::optional<QString> Cep; // postal-code prefix of the city (up to 5 digits)

    static void Map(Tarvik::TEntityMap<TCidade> &m);
};

struct TBairro : public Tarvik::TEntity {
    int32_t IdBairro = 0; // neighbourhood number
    QString Descricao; // neighbourhood name
    Tarvik::TLazy<TCidade> Cidade; // city of the neighbourhood

    static void Map(Tarvik::TEntityMap<TBairro> &m);
};

struct TLogradouroTipo : public Tarvik::TEntity {
    int32_t IdTipoLogradouro = 0; // street-type number
    QString Descricao; // street type, written before the street name

    static void Map(Tarvik::TEntityMap<TLogradouroTipo> &m);
};

struct TLogradouro : public Tarvik::TEntity {
    int32_t IdLogradouro = 0; // street number
    QString Descricao; // street name without its type
    Tarvik::TLazy<TLogradouroTipo> LogradouroTipo; // street type
    Tarvik::TLazy<TCidade> Cidade; // city of the street

    // The name a street is shown and printed with: its type's description, a blank and its own
    // description; its own description alone when the type has none.
    QString NomeCompleto() const;
    static QString NomeCompleto(const QString &tipo, const QString &descricao);

    static void Map(Tarvik::TEntityMap<TLogradouro> &m);
};

struct TGenerica : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    QString Tabela; // name of the code list the row belongs to ("PORTE_EMPRESA", "REGIME_TRIBUTACAO")
    int32_t Codigo = 0; // code within the list
    QString Descricao; // text of the code

    static void Map(Tarvik::TEntityMap<TGenerica> &m);
};

struct TUsuarioConf : public Tarvik::TEntity {
    QString Usuario; // login name of the user
    QString ConteudoJson; // the user's settings as one JSON document

    static void Map(Tarvik::TEntityMap<TUsuarioConf> &m);
};

// ------------------------------------------------------------------------------------------------
// Property registry (one row per version of a property) and the valuation factor tables.

struct TImovel : public Tarvik::TEntity {
    int32_t Id = 0; // row number of this version of the property record
    int32_t Codigo = 0; // property code (inscription number) shared by all versions of one property
    int32_t Sequencial = 0; // version number within the property code; the current version has the highest number
    QString Comando; // what this version records: "I" inclusion, "A" alteration, "C" cancellation
    int32_t InscricaoDistrito = 0; // cartographic location: district
    int32_t InscricaoSetor = 0; // cartographic location: sector
    int32_t InscricaoQuadra = 0; // cartographic location: block
    int32_t InscricaoLote = 0; // cartographic location: batch
    int32_t InscricaoUnidade = 0; // cartographic location: unit
    QString ProprietarioTipo; // owner's person type: "F" natural person, "J" legal person
    std::optional<QString> ProprietarioCpfCnpj; // owner's CPF or CNPJ, digits only
    QString ProprietarioNome; // owner's name
    std::optional<QString> LogradouroNumero; // number of the property's address
    std::optional<QString> LogradouroComplemento; // complement of the property's address
    std::optional<QString> LogradouroCep; // postal code of the property's address
    std::optional<QString> CorrespondenciaNumero; // number of the mailing address
    std::optional<QString> CorrespondenciaComplemento; // complement of the mailing address
    std::optional<QString> CorrespondenciaCep; // postal code of the mailing address
    std::optional<double> AreaTerreno; // land area (m²)
    std::optional<double> AreaUnidade; // built area of the unit (m²)
    std::optional<double> AreaTotalEdificacao; // total built area of the building (m²)
    std::optional<int32_t> QtdPavimentosEdificacao; // number of floors of the building
    std::optional<double> TestadaImovel; // frontage of the property (m)
    QString SuCalcamento; // urban service: paving present, "S" or "N"
    // paving type: "1" without paving, "2" polyhedral paving, "3" asphalt paving
    std::optional<QString> SuCalcamentoTipo;
    std::optional<double> SuCalcamentoTestada; // frontage served by paving (m)
    QString SuIluminacao; // urban service: public lighting, "S" or "N"
    std::optional<double> SuIluminacaoTestada; // frontage served by lighting (m)
    QString SuLimpeza; // urban service: street cleaning, "S" or "N"
    std::optional<double> SuLimpezaTestada; // frontage served by cleaning (m)
    QString SuAgua; // urban service: water, "S" or "N"
    QString SuColetaLixo; // urban service: refuse collection, "S" or "N"
    QString SuEsgoto; // urban service: sewage, "S" or "N"
    QString SuSarjeta; // urban service: gutter, "S" or "N"
    QString SuGaleriaPluvial; // urban service: storm drain, "S" or "N"
    QString SuTelefone; // urban service: telephone, "S" or "N"
    QString SuFossa; // urban service: septic tank, "S" or "N"
    QString SuPoco; // urban service: well, "S" or "N"
    QDateTime Data; // date and time this version was written (database server clock)
    QString Usuario; // login name of the user who wrote this version
    std::optional<QString> SenhaWeb; // access code of the property for the municipality's web services
    std::optional<QDateTime> ForoDataExpedicao; // ground-rent (foro) registration: date of issue
    std::optional<QString> ForoLivroRegistroNumero; // ground-rent registration: register book number
    std::optional<QString> ForoLivroRegistroFolha; // ground-rent registration: register sheet number
    std::optional<int32_t> ForoProprietarioTipo; // ground-rent owner type: 1 public, 2 private, 3 religious
    // taxpayer (TB_CONTRIBUINTE) who owns the property, when the owner is registered as a taxpayer
    std::optional<int32_t> IdProprietario;
    int32_t IdFatorLocalizacao = 0; // location factor (TB_FATOR_LOCALIZACAO)
    int32_t LogradouroId = 0; // street of the property's address
    int32_t LogradouroIdBairro = 0; // neighbourhood of the property's address
    int32_t CorrespondenciaId = 0; // street of the mailing address
    int32_t CorrespondenciaIdBairro = 0; // neighbourhood of the mailing address
    std::optional<int32_t> FatorOcupacao; // land factor "FT_OCU" (occupation): chosen factor item
    std::optional<int32_t> FatorTopografia; // land factor "FT_TOP" (topography): chosen factor item
    std::optional<int32_t> FatorSituacaoTerreno; // land factor "FT_SIT" (situation of the land): chosen factor item
    std::optional<int32_t> FatorPedologia; // land factor "FT_PED" (pedology): chosen factor item
    std::optional<int32_t> FatorUtilizacao; // land factor "FT_UTI" (use): chosen factor item
    std::optional<int32_t> FatorPatrimonio; // land factor "FT_PAT" (ownership regime): chosen factor item
    std::optional<int32_t> FatorIsentoIptu; // land factor "FT_ISE_IPTU" (IPTU exemption): chosen factor item
    std::optional<int32_t> FatorIsentoTsu; // land factor "FT_ISE_TSU" (urban service fee exemption): chosen factor item
    std::optional<int32_t> FatorUsoImovel; // land factor "FT_USO" (use of the property): chosen factor item
    std::optional<int32_t> FatorLimitacao; // land factor "FT_LIM" (limitation): chosen factor item
    QString Gleba; // the property is a glebe (large undivided land), "S" or "N"
    std::optional<int32_t> FatorCaracterizacao; // building factor "FE_CAR" (characterisation): chosen factor item
    std::optional<int32_t> FatorRevestimentoExterno; // building factor "FE_REV" (external cladding): chosen factor item
    std::optional<int32_t> FatorPiso; // building factor "FE_PIS" (floor): chosen factor item
    std::optional<int32_t> FatorForro; // building factor "FE_FOR" (ceiling): chosen factor item
    std::optional<int32_t> FatorCobertura; // building factor "FE_COB" (roof): chosen factor item
    // building factor "FE_SAN" (sanitary installation): chosen factor item
    std::optional<int32_t> FatorInstalacaoSanitaria;
    std::optional<int32_t> FatorPosicao; // building factor "FE_POS" (position): chosen factor item
    std::optional<int32_t> FatorTipoConstrucao; // building factor "FE_TIP" (construction type): chosen factor item
    std::optional<int32_t> FatorEstrutura; // building factor "FE_EST" (structure): chosen factor item
    std::optional<int32_t> FatorEstadoConservacao; // building factor "FE_CON" (state of repair): chosen factor item
    // building factor "FE_ELE" (electrical installation): chosen factor item
    std::optional<int32_t> FatorInstalacaoEletrica;
    std::optional<int32_t> FatorFachada; // building factor "FE_FAC" (façade): chosen factor item
    std::optional<int32_t> IdIsencao; // exemption type (TB_ISENCAO), the reason for an IPTU or service-fee exemption
    Tarvik::TLazy<TMotivoCancelamento> MotivoCancelamento; // reason of a cancelled version

    static void Map(Tarvik::TEntityMap<TImovel> &m);
};

// A property is never updated in place: each change is a new row of TB_IMOVEL with the same CODIGO
// and the next SEQUENCIAL, and the row with the highest SEQUENCIAL is the property's current state.
// COMANDO tells what a version records. Writing over the loaded version instead (keeping its
// SEQUENCIAL) is a plain flush of that entity. The caller fills DATA and USUARIO of each version.
class TImovelVersoes {
public:
    static inline const QString Inclusao = QStringLiteral("I");
    static inline const QString Alteracao = QStringLiteral("A");
    static inline const QString Cancelamento = QStringLiteral("C");
    // Generator of the code of a new property.
    static inline const QString GeradorCodigo = QStringLiteral("SEQ_TB_IMOVEL_CODIGO");

    // The current version of a property; null when the code has no row.
    static std::shared_ptr<TImovel> Atual(Tarvik::TObjectManager &manager, int32_t codigo);
    // Saves a new property as version 1 with command "I" under the next code of the generator.
    static void Incluir(Tarvik::TObjectManager &manager, const std::shared_ptr<TImovel> &imovel);
    // Saves the state of `editado` as a new row, the next version of its code, with the given
    // command, and returns it. When `editado` is a managed version its own row keeps its values:
    // the edits are read back from the database.
    static std::shared_ptr<TImovel> NovaVersao(Tarvik::TObjectManager &manager, TImovel &editado,
                                               const QString &comando);
};

struct TImovelHistorico : public Tarvik::TEntity {
    int32_t IdHistorico = 0; // row number
    int32_t CodigoImovel = 0; // property code (TB_IMOVEL.CODIGO)
    QString TipoHistorico; // kind of event (for instance "ITBI" when an ITBI changed the owner)
    std::optional<int32_t> IdDocumento; // key of the document that caused the event (the ITBI key for kind "ITBI")
    QString Historico; // text of the event
    QString Usuario; // login name of the user
    QDateTime DataHora; // date and time of the event (database server clock)

    static void Map(Tarvik::TEntityMap<TImovelHistorico> &m);
};

struct TMotivoCancelamento : public Tarvik::TEntity {
    int32_t IdMotivoCancelamento = 0; // reason number
    QString Descricao; // reason for cancelling a property

    static void Map(Tarvik::TEntityMap<TMotivoCancelamento> &m);
};

struct TIsencao : public Tarvik::TEntity {
    int32_t IdIsencao = 0; // exemption type number
    QString Descricao; // exemption type

    static void Map(Tarvik::TEntityMap<TIsencao> &m);
};

struct TFatorLocalizacao : public Tarvik::TEntity {
    int32_t IdFatorLocalizacao = 0; // location factor number
    QString Descricao; // name of the location zone

    static void Map(Tarvik::TEntityMap<TFatorLocalizacao> &m);
};

struct TFatorLocalizacaoValor : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    std::optional<double> ValorFator; // multiplier of the zone in the fiscal year
    int32_t IdFatorLocalizacao = 0; // location factor (TB_FATOR_LOCALIZACAO)
    QDate Data; // fiscal year (the year's DATA_EXERCICIO)

    static void Map(Tarvik::TEntityMap<TFatorLocalizacaoValor> &m);
};

struct TFator : public Tarvik::TEntity {
    // factor code (codes beginning "FT_" for land factors and "FE_" for building factors, "POS_FAC" for position and
    // façade)
    QString Fator;
    QString Descricao; // factor name
    QString Subtipo; // "S" when the factor's value comes from subtype combinations (TB_SUBTIPOS), else "N"

    static void Map(Tarvik::TEntityMap<TFator> &m);
};

struct TFatorItem : public Tarvik::TEntity {
    int32_t IdItem = 0; // item number (referred to by the property's factor columns and by factor values)
    int32_t CodItem = 0; // item code within its factor
    QString Descricao; // item text
    QString Fator; // factor (TI_FATOR.FATOR)

    static void Map(Tarvik::TEntityMap<TFatorItem> &m);
};

struct TFatorValor : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    std::optional<double> ValorFator; // multiplier of the item in the fiscal year
    int32_t IdItem = 0; // factor item (TI_FATOR_ITENS.ID_ITEM)
    QDate Data; // fiscal year (the year's DATA_EXERCICIO)

    static void Map(Tarvik::TEntityMap<TFatorValor> &m);
};

struct TTbSubtipo : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    int32_t CodCombinacao = 0; // combination number: the rows with one number form one combination of items
    QString Fator; // subtype factor (TI_FATOR.FATOR with SUBTIPO = "S")
    int32_t IdItem = 0; // factor item that takes part in the combination

    static void Map(Tarvik::TEntityMap<TTbSubtipo> &m);
};

struct TSubtipoValor : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    int32_t CodCombinacao = 0; // combination number (TB_SUBTIPOS.COD_COMBINACAO)
    std::optional<double> Valor; // multiplier of the combination in the fiscal year
    QString Fator; // subtype factor
    QDate Data; // fiscal year (the year's DATA_EXERCICIO)

    static void Map(Tarvik::TEntityMap<TSubtipoValor> &m);
};

struct TFatorGleba : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    QDate Data; // fiscal year (the year's DATA_EXERCICIO)
    double AreaTerrenoMinimo = 0; // lower bound of the land-area band (m²)
    double AreaTerrenoMaximo = 0; // upper bound of the land-area band (m²)
    double ValorFator = 0; // glebe multiplier for land areas in the band

    static void Map(Tarvik::TEntityMap<TFatorGleba> &m);
};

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

// ------------------------------------------------------------------------------------------------
// Collection documents (DAM), banks, agreements, revenue codes and bank return files.

// The five revenue lines that make up a charge (columns REC1_... to REC5_...): the value type of
// the line ("I" index, a rate in percent on the base; "V" a fixed value; "U" a number of UFM/UFIR
// units), its base, the rate, value or units applied, the resulting amount and the revenue code
// (TB_RECEITA.ID_RECEITA).
struct TLinhasReceita {
    std::optional<QString> Rec1TipoValor;
    std::optional<QString> Rec2TipoValor;
    std::optional<QString> Rec3TipoValor;
    std::optional<QString> Rec4TipoValor;
    std::optional<QString> Rec5TipoValor;
    std::optional<double> Rec1BaseCalculo;
    std::optional<double> Rec2BaseCalculo;
    std::optional<double> Rec3BaseCalculo;
    std::optional<double> Rec4BaseCalculo;
    std::optional<double> Rec5BaseCalculo;
    std::optional<double> Rec1Referencia;
    std::optional<double> Rec2Referencia;
    std::optional<double> Rec3Referencia;
    std::optional<double> Rec4Referencia;
    std::optional<double> Rec5Referencia;
    std::optional<double> Rec1Valor;
    std::optional<double> Rec2Valor;
    std::optional<double> Rec3Valor;
    std::optional<double> Rec4Valor;
    std::optional<double> Rec5Valor;
    std::optional<int32_t> Rec1Id;
    std::optional<int32_t> Rec2Id;
    std::optional<int32_t> Rec3Id;
    std::optional<int32_t> Rec4Id;
    std::optional<int32_t> Rec5Id;
protected:
    template <class E> static void MapLinhasReceita(Tarvik::TEntityMap<E> &m);
};

// Permits, occupancy permits and ITBI also record each line's tax kind, as their screens set it.
struct TLinhasReceitaDocumento : public TLinhasReceita {
    std::optional<QString> Rec1TipoReceita;
    std::optional<QString> Rec2TipoReceita;
    std::optional<QString> Rec3TipoReceita;
    std::optional<QString> Rec4TipoReceita;
    std::optional<QString> Rec5TipoReceita;
protected:
    template <class E> static void MapLinhasReceitaDocumento(Tarvik::TEntityMap<E> &m);
};

struct TDam : public Tarvik::TEntity, public TLinhasReceita {
    int32_t IdDam = 0; // DAM number; part of the DAM's bar code
    std::optional<QDate> DataLancamento; // issue date
    std::optional<QDate> DataPagamento; // payment date
    std::optional<QDate> DataVencimento; // due date
    std::optional<QDate> DataVencimentoOriginal; // due date as typed when the DAM was written in the DAM registry form
    // key of the document the DAM collects, in the table its DAM type names (empty or 0 for a stand-alone DAM)
    std::optional<int32_t> IdDocumento;
    std::optional<int32_t> CodigoImovel; // property code (TB_IMOVEL.CODIGO) of a DAM tied to a property
    std::optional<QString> Observacao; // free remarks printed on the DAM
    int32_t ParcelaNum = 0; // instalment number: 0 the single instalment, 1 ... n the instalments
    int32_t ParcelaQtd = 0; // number of instalments of the charge
    double BaseCalculoValor = 0; // calculation base
    double BaseCalculoAliquota = 0; // rate applied to the base
    std::optional<double> ValorTotal; // total amount of the DAM
    std::optional<double> ValorParcela; // amount of this instalment
    std::optional<double> Juros; // interest amount
    std::optional<double> Multa; // fine amount
    std::optional<double> MultaAplicada; // additional fine applied when the due date was changed
    std::optional<double> Desconto; // discount amount
    std::optional<double> ValorPago; // amount paid
    std::optional<QString> CodigoBarras; // bar-code digits
    std::optional<QString> LinhaDigitavel; // typeable line (the bar code's digits grouped with their check digits)
    std::optional<int32_t> QtdImpressao; // number of times the DAM was printed
    std::optional<QString> Status; // StatusLancado, StatusPago or StatusCancelado
    std::optional<QDateTime> CancelamentoData; // when the DAM was cancelled
    std::optional<QString> CancelamentoMotivo; // reason typed at cancellation
    std::optional<QString> TipoBaixa; // how the payment was posted: BaixaManual, BaixaRetornoBancario or BaixaPix
    std::optional<int32_t> RetornoId; // bank return file that posted the payment (TB_RETORNO_BANCARIO.ID)
    std::optional<int32_t> RetornoSequencialRegistro; // record of that file that posted the payment
    Tarvik::TLazy<TDamTipo> TipoDam; // DAM type
    Tarvik::TLazy<TContribuinte> Contribuinte; // taxpayer who owes the DAM
    Tarvik::TLazy<TConvenio> Convenio; // bank collection agreement whose layout the bar code follows
    // TFlag::Sim when the DAM is collected with a Pix charge: copied from its agreement's PIX when the DAM is
    // written, TFlag::Nao without agreement; a new DAM starts without Pix
    QString Pix = TFlag::Nao;
    std::optional<QString> PixReferencia; // reference of the Pix charge at the collection service
    std::optional<QString> PixQrCode; // Pix QR-code text of the charge

    // Codes of Status.
    static inline const QString StatusLancado = QStringLiteral("L");
    static inline const QString StatusPago = QStringLiteral("P");
    static inline const QString StatusCancelado = QStringLiteral("C");
    // Codes of TipoBaixa.
    static inline const QString BaixaManual = QStringLiteral("M");
    static inline const QString BaixaRetornoBancario = QStringLiteral("R");
    static inline const QString BaixaPix = QStringLiteral("P");

    static void Map(Tarvik::TEntityMap<TDam> &m);
};

struct TDamTipo : public Tarvik::TEntity {
    // DAM type code: 1 service invoice, 2 business permit, 3 IPTU, 4 ITBI, 5 stand-alone DAM, 6 occupancy permit
    int32_t CodDamTipo = 0;
    QString Descricao; // type name

    // Codes of CodDamTipo.
    static constexpr int32_t NotaFiscal = 1;
    static constexpr int32_t Alvara = 2;
    static constexpr int32_t Iptu = 3;
    static constexpr int32_t Itbi = 4;
    static constexpr int32_t Avulso = 5;
    static constexpr int32_t Habite = 6;

    static void Map(Tarvik::TEntityMap<TDamTipo> &m);
};

struct TBanco : public Tarvik::TEntity {
    int32_t IdBanco = 0; // bank number
    QString Codigo; // bank code (for instance 001, 237)
    QString Descricao; // bank name

    static void Map(Tarvik::TEntityMap<TBanco> &m);
};

struct TConvenio : public Tarvik::TEntity {
    int32_t IdConvenio = 0; // agreement number in the system
    QDate Data; // date of the agreement
    std::optional<QString> BancoAgencia; // place of payment printed on the DAM (bank and branch)
    // layout of the agreement: "FEBRABAN" (collection bar code) or "BACEN" (bank payment form)
    std::optional<QString> Tipo;
    std::optional<QString> FebrabanProduto; // FEBRABAN product identifier ("8" collection)
    std::optional<QString> FebrabanSegmento; // FEBRABAN segment identifier (TI_SEGMENTOS.CODIGO)
    std::optional<QString> FebrabanValor; // FEBRABAN value-type identifier (TI_VALOR.CODIGO)
    std::optional<QString> FebrabanEmpresa; // company code assigned by the bank (4 digits)
    std::optional<QString> NumeroConvenio; // agreement number at the bank
    std::optional<QString> BacenAgencia; // branch number (payment-form agreements)
    std::optional<QString> BacenAgenciaDv; // branch check digit
    std::optional<QString> BacenConta; // account number
    std::optional<QString> BacenContaDv; // account check digit
    std::optional<QString> BacenCedente; // beneficiary code at the bank
    std::optional<QString> BacenCedenteDv; // beneficiary code check digit
    std::optional<QString> BacenCarteira; // wallet (carteira) of the payment form
    Tarvik::TLazy<TBanco> Banco; // bank of the agreement
    QString Pix; // "S" when the agreement issues Pix charges, else "N"

    static void Map(Tarvik::TEntityMap<TConvenio> &m);
};

struct TReceita : public Tarvik::TEntity {
    int32_t IdReceita = 0; // revenue code number (shown as the code)
    std::optional<QString> Codigo; // budget code (digits of the mask 9999.99.99)
    QString Descricao; // revenue name
    // value type: "I" index (rate in percent), "V" fixed value, "U" number of UFM/UFIR units
    std::optional<QString> ValorTipo;
    double Valor = 0; // rate, value or number of units, as the value type says
    QString PossuiTeto; // "S" when the amount is capped by a ceiling, else "N"
    std::optional<double> ValorTeto; // ceiling amount
    Tarvik::TLazy<TConvenio> Convenio; // bank collection agreement used for DAMs of this revenue

    static void Map(Tarvik::TEntityMap<TReceita> &m);
};

struct TValor : public Tarvik::TEntity {
    QString Codigo; // FEBRABAN value-type identifier (one character)
    QString Descricao; // meaning of the identifier

    static void Map(Tarvik::TEntityMap<TValor> &m);
};

struct TSegmento : public Tarvik::TEntity {
    QString Codigo; // FEBRABAN segment identifier (one character)
    QString Descricao; // segment name

    static void Map(Tarvik::TEntityMap<TSegmento> &m);
};

struct TRetornoBancario : public Tarvik::TEntity {
    int32_t Id = 0; // file number
    QString Banco; // bank code read from the file header
    QString NumeroConvenio; // agreement code read from the file header
    // file sequence number read from the header; bank, agreement and sequence identify a file
    QString SequencialArquivo;
    QString NomeArquivo; // name of the imported file
    QString LeiauteArquivo; // name of the layout the file was read with
    int32_t QtdRegistros = 0; // number of detail records
    QString Status; // status of the file; "I" when imported
    QDateTime DataHora; // when the file was imported (database server clock)
    QString Usuario; // login name of the importing user
    std::optional<QString> Conteudo; // whole text of the file

    static void Map(Tarvik::TEntityMap<TRetornoBancario> &m);
};

struct TRetornoBancarioRegistro : public Tarvik::TEntity {
    int32_t Id = 0; // record number
    int32_t SequencialRegistro = 0; // record sequence number (NSR) in the file
    QString TipoRegistro; // record code of the layout
    std::optional<int32_t> IdDam; // DAM number read back from the record's bar code
    QString TipoDam; // DAM type name of the located DAM
    QDateTime DataVencimento; // due date read from the record
    QDateTime DataPagamento; // payment date read from the record
    double ValorDam = 0; // DAM value read from the record's bar code
    double ValorRecebido = 0; // amount received by the bank
    QString Status; // "I" imported, "L" DAM located, "B" DAM paid off, "E" error
    std::optional<QString> Erro; // error text of a record in status "E" (for instance "DAM não localizado")
    QDateTime DataHora; // when the record was written (database server clock)
    QString Usuario; // login name of the user
    std::optional<QString> Conteudo; // text of the record line
    int32_t IdRetorno = 0; // file (TB_RETORNO_BANCARIO.ID)

    static void Map(Tarvik::TEntityMap<TRetornoBancarioRegistro> &m);
};

// ------------------------------------------------------------------------------------------------
// Taxpayers with their status history, CNAE lines and representatives; the CNAE and service
// lists, services, service takers and service invoices.

struct TContribuinte : public Tarvik::TEntity {
    int32_t IdContribuinte = 0; // taxpayer number
    Tarvik::TLazy<TSituacaoCadastral> Status; // current registration status (TI_SITUACAO_CADASTRAL.CODIGO)
    QString Tipo; // person type: "F" natural person (CPF), "J" legal person (CNPJ)
    QString CpfCnpj; // CPF (11 digits) or CNPJ (14 digits), digits only
    std::optional<QDate> DataAbertura; // opening date of the company, or birth date of a natural person
    int32_t RegimeTributacao = 0; // tax regime: code of the list "REGIME_TRIBUTACAO" of TI_GENERICA
    std::optional<int32_t> PorteEmpresa; // company size: code of the list "PORTE_EMPRESA" of TI_GENERICA
    QString Nome; // name or corporate name
    std::optional<QString> NomeFantasia; // trade name
    std::optional<QString> InscricaoMunicipal; // municipal registration number
    std::optional<QString> InscricaoEstadual; // state registration number
    std::optional<QString> InscricaoCadastroImob; // real-estate registration number
    std::optional<QString> OutroDocumento; // other identity document
    std::optional<QString> NitPis; // NIT/PIS number of a natural person (11 digits)
    // "S" when the company opts for the federal Simples Nacional regime, "N" otherwise
    std::optional<QString> SimplesNacional;
    // "S" for a self-employed provider who pays the licence fee (TLL), "N" otherwise
    std::optional<QString> AutonomoComTll;
    std::optional<QString> Observacao; // free remarks
    QString Cep; // postal code of the address
    QString EnderecoNumero; // house number of the address
    std::optional<QString> EnderecoComplemento; // address complement
    // bank for payments to the provider (shown on invoices when the parameters ask for it)
    std::optional<QString> PagamentoBanco;
    std::optional<QString> PagamentoAgencia; // branch for payments to the provider
    std::optional<QString> PagamentoConta; // account for payments to the provider
    std::optional<double> TllAreaComercial; // licence-fee basis: commercial area of the establishment (m²)
    std::optional<double> TllNumeroEmpregados; // licence-fee basis: number of employees
    std::optional<double> TllHoteisNumeroQuartos; // licence-fee basis: hotel rooms
    std::optional<double> TllHospitaisNumeroLeitos; // licence-fee basis: hospital beds
    std::optional<double> TllBarbeiroNumeroCadeiras; // licence-fee basis: barber chairs
    std::optional<double> TllCinemaTeatroNumLugares; // licence-fee basis: cinema or theatre seats
    std::optional<double> TllEnsinoNumeroSalas; // licence-fee basis: classrooms
    std::optional<double> TllJogosNumeroMesas; // licence-fee basis: game tables
    std::optional<double> TllJogosNumeroPistas; // licence-fee basis: game lanes
    std::optional<double> TllJogosNumeroAparelhos; // licence-fee basis: game machines
    Tarvik::TLazy<TLogradouro> Logradouro; // street of the address
    Tarvik::TLazy<TBairro> Bairro; // neighbourhood of the address
    Tarvik::TLazy<TServico> Servico; // main service (activity) of the taxpayer
    // registration-status history, newest first
    Tarvik::TOwnedList<TContribuinteSituacaoCadastral> HistoricoSituacaoCadastral;
    Tarvik::TOwnedList<TContribuinteCnae> Cnaes; // CNAE activities of the taxpayer
    Tarvik::TOwnedList<TContribuinteRepresentante> Representantes; // partners and legal representatives

    static void Map(Tarvik::TEntityMap<TContribuinte> &m);
};

struct TContribuinteSituacaoCadastral : public Tarvik::TEntity {
    int32_t Id = 0; // entry number
    Tarvik::TLazy<TSituacaoCadastral> Situacao; // status set by the entry
    Tarvik::TLazy<TMotivoSituacaoCadastral> MotivoSituacao; // reason of the status
    QDate Data; // date of the status
    QString Observacao; // remarks on the change

    static void Map(Tarvik::TEntityMap<TContribuinteSituacaoCadastral> &m);
};

struct TContribuinteCnae : public Tarvik::TEntity {
    int32_t Id = 0; // line number
    QString Cnae; // CNAE subclass code as printed (TI_CNAE.SUBCLASSE)
    QString Denominacao; // CNAE denomination
    std::optional<QString> Principal; // "S" for the taxpayer's principal activity (one per taxpayer), else "N"
    Tarvik::TLazy<TContribuinte> Contribuinte; // owning taxpayer

    static void Map(Tarvik::TEntityMap<TContribuinteCnae> &m);
};

struct TContribuinteRepresentante : public Tarvik::TEntity {
    int32_t Id = 0; // line number
    QString CpfCnpj; // CPF or CNPJ of the representative, digits only
    QString NomeRazaoSocial; // name or corporate name of the representative
    QString Tipo; // "S" partner, "R" legal representative
    Tarvik::TLazy<TContribuinte> Contribuinte; // represented taxpayer

    static void Map(Tarvik::TEntityMap<TContribuinteRepresentante> &m);
};

struct TSituacaoCadastral : public Tarvik::TEntity {
    QString Codigo; // registration status code (2 characters)
    QString Descricao; // status name

    static void Map(Tarvik::TEntityMap<TSituacaoCadastral> &m);
};

struct TMotivoSituacaoCadastral : public Tarvik::TEntity {
    QString Codigo; // status reason code (2 characters)
    QString Descricao; // reason text

    static void Map(Tarvik::TEntityMap<TMotivoSituacaoCadastral> &m);
};

struct TCnae : public Tarvik::TEntity {
    int32_t Codigo = 0; // row number of the CNAE table (rows are numbered in table order)
    QString Sessao; // CNAE section letter
    std::optional<QString> Divisao; // division, 2 digits (for instance 31); empty on a section row
    std::optional<QString> Grupo; // group as printed (for instance 31.0); empty above group level
    std::optional<QString> Classe; // class as printed (for instance 31.01-2); empty above class level
    std::optional<QString> Subclasse; // subclass as printed (for instance 3101-2/00); empty above subclass level
    QString Denominacao; // denomination of the row's level (the deepest filled code)
    std::optional<QString> NotaExplicativa; // explanatory note
    std::optional<QString> Versao; // CNAE version of the row
    std::optional<QString> Ativo; // "S" when the row is in use, else "N"

    static void Map(Tarvik::TEntityMap<TCnae> &m);
};

struct TLcp116 : public Tarvik::TEntity {
    QString Codigo; // item code of the service list of Complementary Law 116/2003
    QString Descricao; // item text (the schema widens the column to 1000 characters)

    static void Map(Tarvik::TEntityMap<TLcp116> &m);
};

struct TServico : public Tarvik::TEntity {
    int32_t IdServico = 0; // service number
    QString Descricao; // service description
    double IssAliquota = 0; // ISS rate in percent (at most 5)
    QString InssCobranca; // "S" when INSS is withheld on the service, else "N"
    std::optional<double> InssDeducao; // reduction of the INSS base in percent
    std::optional<double> IrDeducao; // reduction of the income-tax (IRRF) base in percent
    QString TaxaCobranca; // "S" when the service fee (TAXA) is charged on invoices, else "N"
    double ReducaoBaseCalculo = 0; // reduction of the invoice's calculation base in percent
    std::optional<QString> Observacao; // free remarks
    Tarvik::TLazy<TLcp116> Lcp116; // item of the service list (Complementary Law 116/2003)

    static void Map(Tarvik::TEntityMap<TServico> &m);
};

struct TTomador : public Tarvik::TEntity {
    int32_t IdTomador = 0; // service-taker number
    QString Tipo; // "F" natural person, "J" legal person, "E" foreign
    QString Nome; // name or corporate name
    QString EnderecoNumero; // house number
    std::optional<QString> EnderecoComplemento; // address complement
    QString Cep; // postal code
    QString CpfCnpj; // CPF or CNPJ, digits only (unique among service takers)
    std::optional<QString> Email; // e-mail address
    // "S" when the taker is a public body (its withholdings enter the yearly declaration), else "N"
    QString OrgaoPublico;
    std::optional<QString> GestorNome; // name of the public body's manager
    std::optional<QString> GestorCargo; // position of the manager
    Tarvik::TLazy<TLogradouro> Logradouro; // street of the address
    Tarvik::TLazy<TBairro> Bairro; // neighbourhood of the address
    std::optional<QString> EnderecoEstrangeiro; // free-text address of a foreign taker

    static void Map(Tarvik::TEntityMap<TTomador> &m);
};

struct TNotaFiscal : public Tarvik::TEntity {
    int32_t IdNotaFiscal = 0; // invoice key
    // invoice number shown to users (unique); numbered as the parameters' numbering code says
    int32_t CodigoAutomatico = 0;
    QString NotaSerie; // invoice series (3 characters, from the parameters)
    QDate DataLancamento; // issue date
    QDate DataVencimento; // due date of the invoice's DAM
    std::optional<QString> Historico; // free text printed on the invoice
    int32_t QtdEmitida = 0; // number of times the invoice was emitted
    // receipt type: "B" gross receipt, "L" net receipt, "S" net receipt with ISS and IR in separate DAMs
    QString TipoRecibo;
    std::optional<double> ValorTotal; // total of the services
    std::optional<double> AliquotaBaseCalculo; // rate applied to the calculation base (written to the DAM's base rate)
    std::optional<double> ValorBaseCalculo; // calculation base after the service's reduction
    std::optional<QString> IssTipoValor; // ISS line: value type ("I", "V", "U")
    std::optional<double> IssBaseCalculo; // ISS line: base
    std::optional<double> IssReferencia; // ISS line: rate, value or units
    std::optional<double> IssValor; // ISS line: amount
    std::optional<QString> TaxaTipoValor; // service-fee line: value type
    std::optional<double> TaxaBaseCalculo; // service-fee line: base
    std::optional<double> TaxaReferencia; // service-fee line: rate, value or units
    std::optional<double> TaxaValor; // service-fee line: amount
    std::optional<QString> InssTipoValor; // INSS line: value type
    std::optional<double> InssBaseCalculo; // INSS line: base
    std::optional<double> InssReferencia; // INSS line: rate
    std::optional<double> InssValor; // INSS line: amount withheld
    std::optional<QString> IrTipoValor; // income-tax line: value type
    std::optional<double> IrBaseCalculo; // income-tax line: base
    std::optional<double> IrReferencia; // income-tax line: rate
    std::optional<double> IrValor; // income-tax line: amount withheld
    std::optional<QString> Rec1TipoValor; // additional revenue line: value type ("I", "V", "U")
    std::optional<double> Rec1BaseCalculo; // additional revenue line: base
    std::optional<double> Rec1Referencia; // additional revenue line: rate, value or units
    std::optional<double> Rec1Valor; // additional revenue line: amount
    QString Status; // "L" launched, "E" emitted, "C" cancelled
    std::optional<QDateTime> CancelamentoData; // when the invoice was cancelled
    std::optional<QString> CancelamentoMotivo; // reason typed at cancellation
    std::optional<QString> DetalheCalculoIss; // text explaining the ISS calculation (or why it was not charged)
    std::optional<QString> DetalheCalculoInss; // text explaining the INSS calculation
    std::optional<QString> DetalheCalculoIr; // text explaining the income-tax calculation
    std::optional<QString> DetalheCalculoTaxa; // text explaining the service-fee calculation
    std::optional<QString> InssComplemento; // "S" when the invoice prints the INSS complement note, else "N"
    std::optional<QString> InssComplementoDescricao; // text of the INSS complement note
    std::optional<int32_t> IssId; // revenue code of the ISS line
    std::optional<int32_t> TaxaId; // revenue code of the service-fee line
    std::optional<int32_t> InssId; // revenue code of the INSS line
    std::optional<int32_t> IrId; // revenue code of the income-tax line
    std::optional<int32_t> Rec1Id; // additional revenue line: revenue code
    Tarvik::TLazy<TContribuinte> Prestador; // service provider (a taxpayer)
    Tarvik::TLazy<TTomador> Tomador; // service taker
    Tarvik::TLazy<TServico> Servico; // service provided

    static void Map(Tarvik::TEntityMap<TNotaFiscal> &m);
};

struct TNotaFiscalServico : public Tarvik::TEntity {
    int32_t IdNfLancamento = 0; // line key
    int32_t Ordem = 0; // position of the line in the invoice
    std::optional<QString> Unidade; // unit of measure
    QString Descricao; // description of the service line
    double Quantidade = 0; // quantity (three decimals)
    double ValorUnitario = 0; // unit price
    std::optional<double> ValorTotal; // line total
    int32_t IdNotaFiscal = 0; // invoice (TB_NOTA_FISCAL.ID_NOTA_FISCAL)

    static void Map(Tarvik::TEntityMap<TNotaFiscalServico> &m);
};

struct TNotaNumeracao : public Tarvik::TEntity {
    QString CodNumeracao; // invoice numbering code (one character)
    QString Descricao; // name of the numbering mode

    static void Map(Tarvik::TEntityMap<TNotaNumeracao> &m);
};

// ------------------------------------------------------------------------------------------------
// Business permits, occupancy permits, ITBI and clearance certificates.

struct TAlvara : public Tarvik::TEntity, public TLinhasReceitaDocumento {
    int32_t IdAlvara = 0; // permit number (shown and printed as the permit's number)
    QDate DataLancamento; // issue date
    QDate DataVencimento; // due date of the permit's DAM
    QDate DataInicio; // first day of validity
    QDate DataFim; // last day of validity
    std::optional<QString> Observacao; // free remarks printed on the permit
    std::optional<double> BaseCalculo; // calculation base
    std::optional<int32_t> QtdImpressao; // number of times the permit was emitted
    std::optional<QString> HorarioFuncionamentoSem; // opening hours on working days (format below)
    std::optional<QString> HorarioFuncionamentoSab; // opening hours on Saturdays (format below)
    std::optional<QString> HorarioFuncionamentoDom; // opening hours on Sundays (format below)
    std::optional<QString> Status; // "L" launched, "E" emitted, "C" cancelled
    std::optional<QDate> CancelamentoData; // when the document was cancelled
    std::optional<QString> CancelamentoMotivo; // reason typed at cancellation
    std::optional<double> ValorTotalReceitas; // sum of the amounts of the revenue lines
    Tarvik::TLazy<TAlvaraTipo> TipoAlvara; // permit type
    Tarvik::TLazy<TContribuinte> Contribuinte; // taxpayer holding the permit
    Tarvik::TOwnedList<TAlvaraCnae> Cnaes; // CNAE activities licensed by the permit

    static void Map(Tarvik::TEntityMap<TAlvara> &m);
};

// Opening hours of a permit for one kind of day as HORARIO_FUNCIONAMENTO_SEM/SAB/DOM hold them:
// "|" and then six fields, each followed by "|", for the morning, afternoon and night start and
// end; a field is the typed time without its colon ("0800") or four blanks when none was typed.
// The text is always 31 characters long.
struct THorarioFuncionamento {
    static constexpr int Campos = 6;
    static constexpr int Tamanho = 31;

    // From the six typed times ("08:00", or empty); missing ones count as not typed.
    static QString Texto(const QStringList &horarios);
    // Back to the six times ("08:00", or empty where the field is blank).
    static QStringList Horarios(const QString &texto);
};

struct TAlvaraCnae : public Tarvik::TEntity {
    int32_t Id = 0; // line number
    QString Cnae; // CNAE subclass code as printed
    QString Descricao; // CNAE denomination
    QString Principal; // "S" for the principal activity, else "N"
    Tarvik::TLazy<TAlvara> Alvara; // owning permit

    static void Map(Tarvik::TEntityMap<TAlvaraCnae> &m);
};

struct TAlvaraTipo : public Tarvik::TEntity {
    int32_t IdTipoAlvara = 0; // permit-type number
    QString Descricao; // permit-type name

    static void Map(Tarvik::TEntityMap<TAlvaraTipo> &m);
};

struct THabite : public Tarvik::TEntity, public TLinhasReceitaDocumento {
    // occupancy-permit number: taken from the generator TB_HABITE_PK, whose current value the parameters screen can
    // move
    int32_t IdHabite = 0;
    QString Tipo; // "T" total, "P" partial occupancy permit
    QDate DataEmissao; // issue date
    QDate DataVencimento; // due date of the DAM
    QString ObraNome; // name of the construction
    std::optional<QString> ObraArt; // technical responsibility record (ART) of the construction
    double ObraAreaTotal = 0; // total built area (m²)
    int32_t ObraQtdUnidades = 0; // number of units built
    QDateTime ObraDataInicial; // start of the construction
    std::optional<QDateTime> ObraDataFinal; // end of the construction
    QString NumeroAlvara; // number of the construction licence, as text
    QString EnderecoNumero; // house number of the construction's address
    std::optional<QString> EnderecoComplemento; // address complement
    QString Cep; // postal code
    QString ResponsavelTecnico; // name of the technical manager
    QString CreaNum; // technical manager's professional registration number (CREA)
    QString CreaUf; // state of the registration
    QString Especificacao; // description of the construction, printed on the permit
    std::optional<QString> Observacao; // free remarks
    std::optional<double> BaseCalculo; // calculation base
    std::optional<double> ValorTotalReceitas; // sum of the amounts of the revenue lines
    std::optional<int32_t> QtdImpressao; // number of times the permit was emitted
    std::optional<QString> Status; // "L" launched, "E" emitted, "C" cancelled
    std::optional<QDateTime> CancelamentoData; // when the document was cancelled
    std::optional<QString> CancelamentoMotivo; // reason typed at cancellation
    Tarvik::TLazy<TContribuinte> Contribuinte; // taxpayer who requested the permit
    Tarvik::TLazy<TLogradouro> Logradouro; // street of the construction
    Tarvik::TLazy<TBairro> Bairro; // neighbourhood of the construction

    static void Map(Tarvik::TEntityMap<THabite> &m);
};

struct TItbi : public Tarvik::TEntity, public TLinhasReceitaDocumento {
    int32_t IdItbi = 0; // ITBI number
    QDate DataTransacao; // date of the transaction
    QDate DataVencimento; // due date of the DAM
    std::optional<QString> Observacao; // free remarks
    QString Financiado; // "S" when the purchase is financed, else "N"
    // financing scheme: empty for none, 1 "SFH", 2 "Minha Casa Minha Vida", 3 "SFI, Carteira Hipotecária, Consórcio"
    std::optional<int32_t> TipoFinanciamento;
    int32_t TipoInstrumento = 0; // instrument of the transaction: 1 private, 2 public
    std::optional<QString> CartorioNotas; // notary's office where the deed was drawn
    std::optional<QString> CartorioNotasUf; // state of the notary's office
    std::optional<QString> CartorioNotasMunicipio; // municipality of the notary's office
    QString TransmitidaTotalidade; // "S" when the whole property is transferred, else "N"
    std::optional<double> PorcaoTransmitida; // transferred proportion when not the whole property
    QString HouveCorretagem; // "S" when a broker took part, else "N"
    std::optional<QString> MatriculaCartorio; // registration number of the property at the registry office
    std::optional<double> ValorTransacao; // declared value of the transaction
    std::optional<double> ValorFinanciado; // financed value
    std::optional<double> BaseCalculo; // calculation base of the tax
    std::optional<double> ValorTotalReceitas; // sum of the amounts of the revenue lines
    std::optional<int32_t> QtdImpressao; // number of times the ITBI was emitted
    std::optional<QString> Status; // "L" launched, "E" emitted, "C" cancelled
    std::optional<QDateTime> CancelamentoData; // when the document was cancelled
    std::optional<QString> CancelamentoMotivo; // reason typed at cancellation
    Tarvik::TLazy<TImovel> Imovel; // property version (TB_IMOVEL.ID) transferred
    // acquirer: the taxpayer who owes the tax and makes the declaration (TB_CONTRIBUINTE.ID_CONTRIBUINTE)
    int32_t IdAdquirente = 0;
    std::optional<int32_t> IdTransmitente; // transmitter (taxpayer), when the nature allows one
    QString NaturezaTransacao; // nature of the transaction (TB_NATUREZA_ITBI.CODIGO)
    int32_t IdCartorio = 0; // registry office (TB_CARTORIO.ID_CARTORIO)

    static void Map(Tarvik::TEntityMap<TItbi> &m);
};

struct TItbiContribuinte : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    QString Tipo; // "A" further acquirer, "T" further transmitter, "C" broker
    QString CpfCnpj; // CPF or CNPJ of the party, digits only
    QString Nome; // name of the party
    std::optional<double> ValorPagoCorretagem; // brokerage paid (brokers only)
    int32_t IdItbi = 0; // ITBI (TB_ITBI.ID_ITBI)

    static void Map(Tarvik::TEntityMap<TItbiContribuinte> &m);
};

struct TNaturezaItbi : public Tarvik::TEntity {
    QString Codigo; // nature code (two digits)
    QString Descricao; // nature name
    QString PermitirTransmitente; // "S" when an ITBI of this nature may name a transmitter, else "N"
    double FracaoSobreValorVenal = 0; // percentage of the value that forms the tax base

    static void Map(Tarvik::TEntityMap<TNaturezaItbi> &m);
};

struct TCartorio : public Tarvik::TEntity {
    int32_t IdCartorio = 0; // registry-office number
    QString Nome; // registry-office name

    static void Map(Tarvik::TEntityMap<TCartorio> &m);
};

struct TCertidaoNegativa : public Tarvik::TEntity {
    int32_t IdCertidao = 0; // certificate key
    int32_t NumeroCertidao = 0; // certificate number, taken from the parameters' next certificate number
    std::optional<QDate> Validade; // last day of validity (negative certificates)
    QString Resultado; // "P" positive (debts found), "N" negative (no debts)
    std::optional<QString> Titulo; // title printed on the certificate (copied from its text model)
    std::optional<QString> Legislacao; // legal text printed on the certificate (copied from its text model)
    QString CodigoAutenticidade; // authenticity code of the certificate
    QDateTime DataHoraEmissao; // date and time of issue (database server clock)
    QString Usuario; // login name of the issuing user
    int32_t VersaoRelatorio = 0; // version of the certificate's print layout; new certificates are written with 2
    Tarvik::TLazy<TContribuinte> Contribuinte; // taxpayer the certificate is about

    static void Map(Tarvik::TEntityMap<TCertidaoNegativa> &m);
};

struct TModeloCertidaoNegativa : public Tarvik::TEntity {
    int32_t Id = 0; // text-model number
    QString Titulo; // title of the certificate text
    QString Legislacao; // legal text of the certificate, with placeholders

    static void Map(Tarvik::TEntityMap<TModeloCertidaoNegativa> &m);
};

// ------------------------------------------------------------------------------------------------
// The municipality's parameters and the index tables (income tax, INSS, UFM/UFIR, SELIC).

struct TParametro : public Tarvik::TEntity {
    QString Id; // key of the single parameters row (36-character GUID text)
    QString Cnpj; // CNPJ of the municipality, digits only
    QString Nome; // name of the municipality as printed on documents
    std::optional<QString> SloganPrefeito; // slogan of the administration printed on documents
    std::optional<QString> Email; // e-mail address of the tax department
    std::optional<QString> Site; // web address of the municipality
    std::optional<QString> Fone; // telephone number
    std::optional<QString> Mes; // month (two characters) kept with the parameters; no screen writes it
    std::optional<QString> Ano; // year (four characters) kept with the parameters; no screen writes it
    std::optional<QString> EnderecoNumero; // house number of the municipality's address
    std::optional<QString> EnderecoComplemento; // address complement
    QString Cep; // postal code
    std::optional<QString> ImprimirOp; // "S" when the payment order is printed with the service invoice, else "N"
    QString PreencherDataNaOp; // "S" when the payment order is printed with its date filled in, else "N"
    // "S" when the payment order shows the current-account credit information, else "N"
    QString ExibirInformacaoCreditoContaCorrenteNaOp;
    std::optional<QString> UsaCalendario; // written empty by the parameters screen on every save
    std::optional<QString> GestorNome; // name of the mayor (signature block)
    std::optional<QString> GestorCargo; // position of the mayor
    std::optional<QString> SecretarioNome; // name of the secretary or treasurer (signature block)
    std::optional<QString> SecretarioCargo; // position of the secretary or treasurer
    std::optional<QString> AssinaturaNota1; // signature line 1 of the service invoice
    std::optional<QString> AssinaturaNota2; // signature line 2 of the service invoice
    std::optional<QString> AssinaturaOp1; // signature line 1 of the payment order
    std::optional<QString> AssinaturaOp2; // signature line 2 of the payment order
    std::optional<QString> AssinaturaAlvara1; // signature line 1 of the business permit
    std::optional<QString> AssinaturaAlvara2; // signature line 2 of the business permit
    std::optional<QString> AssinaturaItbi1; // signature line 1 of the ITBI
    std::optional<QString> AssinaturaItbi2; // signature line 2 of the ITBI
    std::optional<QString> AssinaturaHabite1; // signature line 1 of the occupancy permit
    std::optional<QString> AssinaturaHabite2; // signature line 2 of the occupancy permit
    std::optional<QString> AssinaturaCertidao1; // signature line 1 of the clearance certificate
    std::optional<QString> AssinaturaCertidao2; // signature line 2 of the clearance certificate
    std::optional<double> MultaDiaria; // late-payment fine per day late, in percent
    std::optional<double> MultaTeto; // ceiling of the late-payment fine, in percent
    QString ExibirMultaJuros; // "S" when DAMs show the fine and interest, else "N"
    int32_t CertidaoValidade = 0; // validity of a negative certificate, in days
    int32_t CertidaoProxNumero = 0; // next clearance-certificate number
    Tarvik::TLazy<TModeloCertidaoNegativa> CertidaoModelo; // default text model of clearance certificates
    QString HabiteTipoCalculo; // how the occupancy-permit charge is computed: "A" automatic, "M" manual
    QString HabiteCobrarTxExpediente; // "S" when occupancy permits charge the processing fee, else "N"
    std::optional<QString> HabiteTexto1; // initial text printed on occupancy permits
    std::optional<QString> HabiteTexto2; // final text printed on occupancy permits
    // where the provider's bank data is shown: "NF" on the invoice, "OP" on the payment order, both joined by "|" when
    // on both, empty on neither
    std::optional<QString> ExibirBancoPrestador;
    QString ImpNotaAposPagamento; // "S" when an invoice prints as valid only after its DAM is paid, else "N"
    QString ImpNotaAposPagamentoTe; // watermark text printed on an invoice whose DAM is unpaid
    QString ImpAlvAposPagamento; // "S" when a business permit prints as valid only after payment, else "N"
    QString ImpAlvAposPagamentoTe; // watermark text of an unpaid permit
    QString ImpItbiAposPagamento; // "S" when an ITBI prints as valid only after payment, else "N"
    QString ImpItbiAposPagamentoTe; // watermark text of an unpaid ITBI
    QString ImpHabAposPagamento; // "S" when an occupancy permit prints as valid only after payment, else "N"
    QString ImpHabAposPagamentoTe; // watermark text of an unpaid occupancy permit
    // stamp on the payment order, stored as the opposite of the screen's choice: "N" when the stamp is shown, "S" when
    // it is not
    QString ExibirCarimboOpNota;
    QString AlvaraCobrarTaxa; // "S" when business permits charge the processing fee, else "N"
    std::optional<int32_t> IdReceitaIss; // revenue code of ISS (TB_RECEITA.ID_RECEITA)
    std::optional<int32_t> IdReceitaTaxa; // revenue code of the processing fee
    std::optional<int32_t> IdReceitaTll; // revenue code of the business licence fee (TLL)
    std::optional<int32_t> IdReceitaIrpf; // revenue code of income tax withheld from natural persons
    std::optional<int32_t> IdReceitaIrpj; // revenue code of income tax withheld from legal persons
    std::optional<int32_t> IdReceitaInss; // revenue code of INSS
    std::optional<int32_t> IdReceitaHabite; // revenue code of the occupancy-permit charge
    std::optional<int32_t> IdReceitaIptu; // revenue code of IPTU
    std::optional<int32_t> IdReceitaItbi; // revenue code of ITBI
    std::optional<int32_t> IdReceitaTcc; // revenue code of the TCC fee
    std::optional<int32_t> IdReceitaTcl; // revenue code of the TCL fee
    std::optional<int32_t> IdReceitaTip; // revenue code of the TIP fee
    std::optional<int32_t> IdReceitaTlp; // revenue code of the TLP fee
    std::optional<int32_t> IdReceitaJuros; // revenue code of late-payment interest
    std::optional<int32_t> IdReceitaMulta; // revenue code of late-payment fines
    QString NotaSerie; // series of service invoices (3 characters)
    Tarvik::TLazy<TLogradouro> Logradouro; // street of the municipality's address
    Tarvik::TLazy<TBairro> Bairro; // neighbourhood of the municipality's address
    Tarvik::TLazy<TNotaNumeracao> NotaNumeracao; // numbering mode of service invoices (TI_NOTA_NUMERACAO.COD_NUMERACAO)

    static void Map(Tarvik::TEntityMap<TParametro> &m);
};

struct TParametroLogomarca : public Tarvik::TEntity {
    QString Id; // the parameters row's key
    QString Cnpj; // CNPJ of the municipality
    Tarvik::TBlob Logomarca1; // first logo image printed on documents
    Tarvik::TBlob Logomarca2; // second logo image
    std::optional<QString> Logomarca1Hash; // digest text of the first logo (32 characters)
    std::optional<QString> Logomarca2Hash; // digest text of the second logo (32 characters)
    Tarvik::TBlob AssinaturaNotaImg; // image of the signature printed on service invoices
    std::optional<QString> AssinaturaNotaImgHash; // digest text of the signature image (32 characters)

    static void Map(Tarvik::TEntityMap<TParametroLogomarca> &m);
};

struct TIr : public Tarvik::TEntity {
    int32_t IdIr = 0; // table number
    QDate Data; // first day the table applies (unique)
    double DeducaoSimplificada = 0; // simplified deduction amount
    double Faixa1 = 0; // bracket 1: lower limit; the bracket applies to amounts above it
    double Aliquota1 = 0; // bracket 1: rate in percent
    double Deducao1 = 0; // bracket 1: amount to deduct
    std::optional<double> Faixa2; // bracket 2: lower limit
    std::optional<double> Aliquota2; // bracket 2: rate in percent
    std::optional<double> Deducao2; // bracket 2: amount to deduct
    std::optional<double> Faixa3; // bracket 3: lower limit
    std::optional<double> Aliquota3; // bracket 3: rate in percent
    std::optional<double> Deducao3; // bracket 3: amount to deduct
    std::optional<double> Faixa4; // bracket 4: lower limit
    std::optional<double> Aliquota4; // bracket 4: rate in percent
    std::optional<double> Deducao4; // bracket 4: amount to deduct
    double AliquotaIrpj = 0; // income-tax rate withheld from legal persons, in percent

    static void Map(Tarvik::TEntityMap<TIr> &m);
};

struct TInss : public Tarvik::TEntity {
    int32_t IdInss = 0; // row number
    std::optional<QDate> Data; // first day the rate applies (unique)
    double Aliquota = 0; // INSS rate in percent
    double ValorTeto = 0; // ceiling of the INSS contribution

    static void Map(Tarvik::TEntityMap<TInss> &m);
};

struct TUfir : public Tarvik::TEntity {
    int32_t IdUfir = 0; // row number
    std::optional<QDateTime> Data; // first day the value applies (unique)
    double Valor = 0; // value of one UFM/UFIR unit

    static void Map(Tarvik::TEntityMap<TUfir> &m);
};

struct TSelic : public Tarvik::TEntity {
    int32_t Id = 0; // row number
    int32_t Ano = 0; // year
    int32_t Mes = 0; // month (1 to 12)
    std::optional<double> Valor; // SELIC rate of the month in percent

    static void Map(Tarvik::TEntityMap<TSelic> &m);
};

// ------------------------------------------------------------------------------------------------
// Mapping of the revenue lines, called from the Map of each class that holds them.

template <class E> void TLinhasReceita::MapLinhasReceita(Tarvik::TEntityMap<E> &m)
{
    m.template Column<&E::Rec1TipoValor>("REC1_TIPO_VALOR").Length(1);
    m.template Column<&E::Rec2TipoValor>("REC2_TIPO_VALOR").Length(1);
    m.template Column<&E::Rec3TipoValor>("REC3_TIPO_VALOR").Length(1);
    m.template Column<&E::Rec4TipoValor>("REC4_TIPO_VALOR").Length(1);
    m.template Column<&E::Rec5TipoValor>("REC5_TIPO_VALOR").Length(1);
    m.template Column<&E::Rec1BaseCalculo>("REC1_BASE_CALCULO").Precision(10, 2);
    m.template Column<&E::Rec2BaseCalculo>("REC2_BASE_CALCULO").Precision(10, 2);
    m.template Column<&E::Rec3BaseCalculo>("REC3_BASE_CALCULO").Precision(10, 2);
    m.template Column<&E::Rec4BaseCalculo>("REC4_BASE_CALCULO").Precision(10, 2);
    m.template Column<&E::Rec5BaseCalculo>("REC5_BASE_CALCULO").Precision(10, 2);
    m.template Column<&E::Rec1Referencia>("REC1_REFERENCIA").Precision(10, 2);
    m.template Column<&E::Rec2Referencia>("REC2_REFERENCIA").Precision(10, 2);
    m.template Column<&E::Rec3Referencia>("REC3_REFERENCIA").Precision(10, 2);
    m.template Column<&E::Rec4Referencia>("REC4_REFERENCIA").Precision(10, 2);
    m.template Column<&E::Rec5Referencia>("REC5_REFERENCIA").Precision(10, 2);
    m.template Column<&E::Rec1Valor>("REC1_VALOR").Precision(15, 2);
    m.template Column<&E::Rec2Valor>("REC2_VALOR").Precision(15, 2);
    m.template Column<&E::Rec3Valor>("REC3_VALOR").Precision(15, 2);
    m.template Column<&E::Rec4Valor>("REC4_VALOR").Precision(15, 2);
    m.template Column<&E::Rec5Valor>("REC5_VALOR").Precision(15, 2);
    m.template Column<&E::Rec1Id>("REC1_ID");
    m.template Column<&E::Rec2Id>("REC2_ID");
    m.template Column<&E::Rec3Id>("REC3_ID");
    m.template Column<&E::Rec4Id>("REC4_ID");
    m.template Column<&E::Rec5Id>("REC5_ID");
}

template <class E> void TLinhasReceitaDocumento::MapLinhasReceitaDocumento(Tarvik::TEntityMap<E> &m)
{
    MapLinhasReceita(m);
    m.template Column<&E::Rec1TipoReceita>("REC1_TIPO_RECEITA").Length(10);
    m.template Column<&E::Rec2TipoReceita>("REC2_TIPO_RECEITA").Length(10);
    m.template Column<&E::Rec3TipoReceita>("REC3_TIPO_RECEITA").Length(10);
    m.template Column<&E::Rec4TipoReceita>("REC4_TIPO_RECEITA").Length(10);
    m.template Column<&E::Rec5TipoReceita>("REC5_TIPO_RECEITA").Length(10);
}

// Generator of the run number of an IPTU calculation (TB_IPTU_LANCAMENTOS.SEQUENCIAL_PROCESSAMENTO).
inline const QString SeqProcessamentoIptu = QStringLiteral("SEQ_PROCESSAMENTO_IPTU");

// Registers every class of the model "Klv" and TParametroLogomarca (which belongs to no model).
void RegisterKlvEntities();

// The generators of the model that number something other than a table's key; a database made
// from the mapping alone gets them here (the schema creator only makes the keys' generators).
QStringList KlvSequences();
void CreateKlvSequences(const Tarvik::IDBConnectionPtr &connection);
