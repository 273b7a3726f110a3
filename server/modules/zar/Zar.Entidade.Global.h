#pragma once
// The reference models shared by every tenant (model "ZarGlobal"): the charts of accounts that the
// states' audit courts prescribe, one derived class per state, and the revenue natures, one
// derived class per fiscal year. The bases are never made alone.

#include "Zar.Entidade.Orcamento.h"

namespace Zar {

struct TPlanoModelo : Tarvik::TEntity {
    QString Id;
    // The state, fixed at construction.
    const QString &GetUf() const { return Uf; }
    // The two-letter code of the state whose chart the class holds.
    virtual QString UfDoPlano() const = 0;
    // As in TContaContabil.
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
    QDate VigenciaInicio;
    QDate VigenciaFim;
    static void Map(Tarvik::TEntityMap<TPlanoModelo> &m);

protected:
    TPlanoModelo() = default;
    QString Uf;
};

struct TPlanoModelo_TCE_PI : TPlanoModelo {
    TPlanoModelo_TCE_PI() { Uf = UfDoPlano(); }
    QString UfDoPlano() const override { return QStringLiteral("PI"); }
    static void Map(Tarvik::TEntityMap<TPlanoModelo_TCE_PI> &m);
};

// A revenue nature of one fiscal year's model: code = category, origin, kind, heading (one digit
// each), sub-heading and sub-sub-heading (two digits each); the six integers repeat the parts.
struct TReceitaModelo : Tarvik::TEntity {
    QString Id;
    // The year, fixed at construction.
    int32_t GetExercicio() const { return Exercicio; }
    // The fiscal year whose model the class holds.
    virtual int32_t ExercicioDoModelo() const = 0;
    QString Codigo;
    int32_t Categoria = 0;
    int32_t Origem = 0;
    int32_t Especie = 0;
    int32_t Rubrica = 0;
    int32_t Alinea = 0;
    int32_t Subalinea = 0;
    QString Especificacao;
    std::optional<QString> Descricao;
    static void Map(Tarvik::TEntityMap<TReceitaModelo> &m);

protected:
    TReceitaModelo() = default;
    int32_t Exercicio = 0;
};

struct TReceitaModelo2016 : TReceitaModelo {
    TReceitaModelo2016() { Exercicio = ExercicioDoModelo(); }
    int32_t ExercicioDoModelo() const override { return 2016; }
    static void Map(Tarvik::TEntityMap<TReceitaModelo2016> &m);
};

} // namespace Zar
