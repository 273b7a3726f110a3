#pragma once

#include "Entidades.Klv.Base.h"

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
