/*
 * Declares lookup rows that other entities reach through lazy references, as TParametro does with
 * its report periodicity and kind of legal act. The structs share one shape but stay separate
 * types, each with its own Map, so a reference to one table cannot take a row of another.
 */
#pragma once
// The small code tables of the accounting product: a code supplied with the row and its text.

#include "Tarvik.Persistence.Mapping.h"

#include <QString>

namespace Zar {

struct TPeriodicidadeRelLrf : Tarvik::TEntity {
    // Starts at 0, so a code left unset reads as 0, not as missing.
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TPeriodicidadeRelLrf> &m);
};

struct TTipoAtoJuridico : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoAtoJuridico> &m);
};

struct TTipoCredor : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoCredor> &m);
};

struct TTipoEntidade : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoEntidade> &m);
};

struct TTipoAgentePolitico : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoAgentePolitico> &m);
};

struct TTipoRegimePrevidenciario : Tarvik::TEntity {
    int32_t Codigo = 0;
    QString Descricao;
    static void Map(Tarvik::TEntityMap<TTipoRegimePrevidenciario> &m);
};

} // namespace Zar
