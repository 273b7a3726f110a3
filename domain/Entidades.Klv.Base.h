#pragma once
// What every area of the entity model (model "Klv") shares: the "S"/"N" flag values, the names
// of all its classes, and the revenue lines held by DAMs, permits and ITBI.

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
