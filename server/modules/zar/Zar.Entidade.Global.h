#pragma once
// The charts of accounts that the states' audit courts prescribe (model "ZarGlobal"): one derived
// class per state, which names its table and answers its state; the base is never made alone.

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

} // namespace Zar
