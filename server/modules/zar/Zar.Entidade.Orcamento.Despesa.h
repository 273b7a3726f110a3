#pragma once
// The expense side of the budget: government programs and actions, the sheets of the expense
// detail table and the commitments drawn against them.

#include "Zar.Entidade.Orcamento.h"

namespace Zar {

// Both stored as the ordinal.
enum class TTipoAcaoGoverno { OperacaoEspecial, Projeto, Atividade };
enum class TTipoEnsinoInfantil { Creche, PreEscola };

struct TProgramaGoverno : Tarvik::TEntity {
    QString Id;
    QString Codigo;
    QString Descricao;
    QString Objetivo;
    static void Map(Tarvik::TEntityMap<TProgramaGoverno> &m);
};

struct TFichaQdd;

class TListFichaQdd : public Comum::TListEntidade<TFichaQdd> {};

// A code is unique per kind of action; removing an action leaves its sheets.
struct TAcaoGoverno : Tarvik::TEntity {
    QString Id;
    TTipoAcaoGoverno TipoAcao = TTipoAcaoGoverno::OperacaoEspecial;
    QString Codigo;
    QString Descricao;
    int32_t MesInclusao = 0;
    Tarvik::TLazy<TUnidadeOrcamentaria> UnidadeOrcamentaria;
    Tarvik::TLazy<TFuncaoGoverno> FuncaoGoverno;
    Tarvik::TLazy<TSubFuncaoGoverno> SubFuncaoGoverno;
    std::optional<TTipoEnsinoInfantil> TipoEnsinoInfantil;
    Tarvik::TLazy<TProgramaGoverno> ProgramaGoverno;
    Tarvik::TLazy<TAplicacaoFonteRecurso> AplicacaoFonteRecurso;
    bool ParticipaPpa = false;
    std::optional<QString> ProdutoDescricao;
    std::optional<QString> ProdutoUnidade;
    std::optional<double> MetaAno1;
    std::optional<double> MetaAno2;
    std::optional<double> MetaAno3;
    std::optional<double> MetaAno4;
    std::optional<QString> Observacoes;
    TListFichaQdd FichasQdd;
    static void Map(Tarvik::TEntityMap<TAcaoGoverno> &m);
};

// One expense nature and funding source per sheet, across actions.
struct TFichaQdd : Tarvik::TEntity {
    QString Id;
    QString Codigo;
    Tarvik::TLazy<TAcaoGoverno> AcaoGoverno;
    Tarvik::TLazy<TDespesaOrcamentaria> NaturezaDespesa;
    Tarvik::TLazy<TGrupoFonteRecurso> GrupoFonteRecurso;
    Tarvik::TLazy<TFonteRecurso> FonteRecurso;
    Tarvik::TLazy<TAplicacaoFonteRecurso> AplicacaoFonteRecurso;
    Tarvik::TLazy<TContaContabil> ContaALiquidar;
    double ValorFixado = 0;
    static void Map(Tarvik::TEntityMap<TFichaQdd> &m);
};

struct TEmpenho : Tarvik::TEntity {
    QString Id;
    QString Acesso;
    QString NumeroEmpenho;
    QDate DataLancamento;
    Tarvik::TLazy<TFichaQdd> FichaQdd;
    Tarvik::TLazy<TGrupoFonteRecurso> GrupoFonteRecurso;
    Tarvik::TLazy<TFonteRecurso> FonteRecurso;
    Tarvik::TLazy<TAplicacaoFonteRecurso> AplicacaoFonteRecurso;
    Tarvik::TLazy<TDespesaSubElemento> DespesaSubElemento;
    Tarvik::TLazy<TTipoRegimePrevidenciario> TipoRegimePrevidenciario;
    Tarvik::TLazy<TContaContabil> ContaVpd;
    static void Map(Tarvik::TEntityMap<TEmpenho> &m);
};

} // namespace Zar
