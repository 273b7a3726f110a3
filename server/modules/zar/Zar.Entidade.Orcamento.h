/*
 * Declares the budget records as plain structs derived from Tarvik::TEntity, with a static Map in
 * each that binds its members to columns. Code tables are identified by their number, the other
 * records by a text Id. References to other records are held in TLazy members, and the organ also
 * holds the list of its units. In these structs a std::optional member may stay empty in the
 * database, while the others are required columns.
 */
#pragma once
// The budget of a fiscal year, its funding sources, budget organs and units, the economic
// classification of expense and the chart of accounts.

#include "Zar.Entidade.Comum.h"
#include "Zar.Entidade.Types.h"

#include <QDate>

namespace Zar {

// Code tables of the federal classifications.
struct TFuncaoGoverno : Tarvik::TEntity {
    // The code is the key itself, so there is no separate Id, and other tables point here by this
    // number.
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TFuncaoGoverno> &m);
};

struct TSubFuncaoGoverno : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TSubFuncaoGoverno> &m);
};

struct TDespesaCategoriaEconomica : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TDespesaCategoriaEconomica> &m);
};

struct TDespesaGrupoNatureza : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TDespesaGrupoNatureza> &m);
};

struct TDespesaModalidadeAplicacao : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TDespesaModalidadeAplicacao> &m);
};

struct TDespesaElemento : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TDespesaElemento> &m);
};

// A code occurs once per element.
struct TDespesaSubElemento : Tarvik::TEntity {
    // A key of its own is needed because the code repeats: elements 30 and 39 may both have a
    // sub-element 1.
    QString Id;
    Tarvik::TLazy<TDespesaElemento> DespesaElemento;
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TDespesaSubElemento> &m);
};

struct TDespesaOrcamentaria : Tarvik::TEntity {
    QString Id;
    // Stored beside the four classifications below and not computed from them, so whoever changes
    // one keeps the others in step.
    QString Codigo;
    QString Descricao;
    Tarvik::TLazy<TDespesaCategoriaEconomica> CategoriaEconomica;
    Tarvik::TLazy<TDespesaGrupoNatureza> GrupoNatureza;
    Tarvik::TLazy<TDespesaModalidadeAplicacao> ModalidadeAplicacao;
    Tarvik::TLazy<TDespesaElemento> Elemento;
    static void Map(Tarvik::TEntityMap<TDespesaOrcamentaria> &m);
};

// An account of the chart with its validity period: the same account number may come again for
// another period. The states' chart templates (Zar.Entidade.Global) repeat these members.
struct TContaContabil : Tarvik::TEntity {
    QString Id;
    int32_t Classe = 0;
    int32_t Grupo = 0;
    int32_t Subgrupo = 0;
    int32_t Titulo = 0;
    int32_t Subtitulo = 0;
    int32_t Item = 0;
    int32_t Subitem = 0;
    int32_t Nivel = 0;
    QString Conta;
    QString TituloDescricao;
    QString Funcao;
    TNaturezaSaldo NaturezaSaldo = TNaturezaSaldo::Debito;
    bool PcaspFederacao = false;
    std::optional<TAtributoSuperavitFinanceiro> AtributoSuperFinanceiro;
    TEscrituracao Escrituracao = TEscrituracao::Sintetica;
    std::optional<TEncerramento> Encerramento;
    std::optional<TAtributoContaCorrente> AtributoContaCorrente;
    // A default QDate is null but both columns are required, so both ends must be set before
    // saving; an account without a planned end still needs an end date.
    QDate VigenciaInicio;
    QDate VigenciaFim;
    static void Map(Tarvik::TEntityMap<TContaContabil> &m);
};

// At most one budget per year.
struct TOrcamento : Tarvik::TEntity {
    QString Id;
    Tarvik::TLazy<TExercicio> Exercicio;
    // From here on the members are optional: a budget can be saved with its year alone.
    std::optional<int32_t> LoaAnoVigencia;
    std::optional<QDate> LoaDataPublicacao;
    std::optional<int32_t> LoaNumeroLei;
    std::optional<double> LoaPercentualAutoSupl;
    std::optional<QDate> LdoDataPublicacao;
    std::optional<int32_t> LdoNumero;
    std::optional<int32_t> LdoAno;
    std::optional<int32_t> PpaNumero;
    std::optional<int32_t> PpaAno;
    std::optional<QDate> PpaDataPublicacao;
    std::optional<int32_t> PpaAltNumero;
    std::optional<int32_t> PpaAltAno;
    std::optional<QDate> PpaAltDataPublicacao;
    std::optional<double> MetaResultadoNominal;
    std::optional<double> MetaResultadoPrimario;
    std::optional<double> ValorReceitaPrevista;
    std::optional<double> ValorDespesaFixada;
    static void Map(Tarvik::TEntityMap<TOrcamento> &m);
};

struct TGrupoFonteRecurso : Tarvik::TEntity {
    QString Id;
    QString Codigo;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TGrupoFonteRecurso> &m);
};

struct TAplicacaoFonteRecurso : Tarvik::TEntity {
    QString Id;
    QString Codigo;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TAplicacaoFonteRecurso> &m);
};

// Its code is not unique by itself.
struct TFonteRecurso : Tarvik::TEntity {
    QString Id;
    QString Codigo;
    QString Descricao;
    Tarvik::TLazy<TGrupoFonteRecurso> GrupoFonteRecurso;
    Tarvik::TLazy<TAplicacaoFonteRecurso> AplicacaoFonteRecurso;
    static void Map(Tarvik::TEntityMap<TFonteRecurso> &m);
};

// Declared ahead because organ and unit refer to each other: the organ lists its units and each
// unit points to its organ.
struct TUnidadeOrcamentaria;

class TListUnidadeOrcamentaria : public Comum::TListEntidade<TUnidadeOrcamentaria> {};

// Codes are unique within the year; removing an organ leaves its units.
struct TOrgaoOrcamentario : Tarvik::TEntity {
    QString Id;
    QString Codigo;
    QString Cnpj;
    QString Titulo;
    Tarvik::TLazy<TTipoEntidade> TipoEntidade;
    Tarvik::TLazy<TExercicio> Exercicio;
    // The inverse side of the unit's OrgaoOrcamentario; the link is stored in the unit's table,
    // not in the organ's.
    TListUnidadeOrcamentaria UnidadesOrcamentarias;
    static void Map(Tarvik::TEntityMap<TOrgaoOrcamentario> &m);
};

// Keeps its own year although its organ has one, because its code is unique within the year. The
// mapping does not compare the two years, so callers set them alike.
struct TUnidadeOrcamentaria : Tarvik::TEntity {
    QString Id;
    QString Codigo;
    QString Titulo;
    Tarvik::TLazy<Comum::TTipoPoder> TipoPoder;
    int32_t MesSagres = 0;
    Tarvik::TLazy<Comum::TTipoAdministracao> TipoAdministracao;
    Tarvik::TLazy<TOrgaoOrcamentario> OrgaoOrcamentario;
    Tarvik::TLazy<TExercicio> Exercicio;
    static void Map(Tarvik::TEntityMap<TUnidadeOrcamentaria> &m);
};

} // namespace Zar
