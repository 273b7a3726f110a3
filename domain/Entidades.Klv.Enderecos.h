#pragma once

#include "Entidades.Klv.Base.h"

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
