#pragma once
// The core of the accounting model: fiscal years with their months, each user's working year and
// month, the public body's parameters row and the creditors it pays.

#include "Comum.Entidades.h"
#include "Zar.Entidade.Interna.h"

#include <optional>

namespace Zar {

struct TCompetencia;

class TListCompetencia : public Comum::TListEntidade<TCompetencia> {};

struct TExercicio : Tarvik::TEntity {
    QString Id;
    int32_t Ano = 0;
    bool Encerrado = false;
    // Removing the year removes its months; a month taken out of the list is deleted.
    TListCompetencia Competencias;
    static void Map(Tarvik::TEntityMap<TExercicio> &m);
};

struct TCompetencia : Tarvik::TEntity {
    QString Id;
    int32_t Mes = 0;
    bool Encerrado = false;
    Tarvik::TLazy<TExercicio> Exercicio;
    static void Map(Tarvik::TEntityMap<TCompetencia> &m);
};

// Keyed by the user's id; year and month are plain numbers.
struct TUsuarioPreferencia : Tarvik::TEntity {
    QString Id;
    std::optional<int32_t> ExercicioAtual;
    std::optional<int32_t> CompetenciaAtual;
    static void Map(Tarvik::TEntityMap<TUsuarioPreferencia> &m);
};

struct TParametroEndereco : Comum::TEndereco {
    static void Map(Tarvik::TEntityMap<TParametroEndereco> &m);
};

struct TParametro : Tarvik::TEntity {
    QString Id;
    QString Cnpj;
    QString RazaoSocial;
    QString SagresCodigo;
    QString ResolucaoTce;
    QString NomeEscritorio;
    bool NumeracaoAutomatica = false;
    Tarvik::TLazy<TPeriodicidadeRelLrf> PeriodicidadeRelLrf;
    Tarvik::TLazy<Comum::TTipoPoder> TipoPoder;
    Tarvik::TLazy<TTipoAtoJuridico> TipoAtoJuridicoPosse;
    Tarvik::TBlob Logomarca1;
    Tarvik::TBlob Logomarca2;
    Tarvik::TLazy<TParametroEndereco> Endereco;
    static void Map(Tarvik::TEntityMap<TParametro> &m);
};

struct TCredorContaBancaria : Comum::TContaBancaria {
    static void Map(Tarvik::TEntityMap<TCredorContaBancaria> &m);
};

// A person the body pays. Its own required id is CredorId, column CREDOR_ID (the person's key
// stays Id, which routes use); a new creditor gets a fresh one, which a client may replace.
struct TCredor : Comum::TPessoa {
    TCredor();
    QString CredorId;
    bool FolhaPagamento = false;
    Tarvik::TLazy<TCredorContaBancaria> ContaBancariaPagamento;
    static void Map(Tarvik::TEntityMap<TCredor> &m);
};

} // namespace Zar
