#pragma once
// A range of cartographic locations (district, sector, block, lot, unit), bounds included, as
// the batch and property screens give it. Every range test compares through the database's
// localizacao_cartografica, whose order is the order of locations.

#include "Tarvik.Persistence.Drivers.Interfaces.h"

#include <QStringList>

#include <cstdint>

struct TFaixaCartografica {
    int32_t Distrito1 = 0, Setor1 = 0, Quadra1 = 0, Lote1 = 0, Unidade1 = 0;
    int32_t Distrito2 = 0, Setor2 = 0, Quadra2 = 0, Lote2 = 0, Unidade2 = 0;

    // The location of the property row aliased "i", as one select item.
    static QStringList LocalizacaoDoImovel();
    // The lines "and <location of i> >= <first> and <location of i> <= <last>".
    static QStringList Condicao();
    // Binds :distrito1 .. :unidade2.
    void Vincular(Tarvik::IQuery &query) const;
};
