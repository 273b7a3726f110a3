#pragma once
// The list of IPTU DAMs as the property screens open it. The list lives with the collection
// area's screens, above this area: their form registration sets the opening.

#include <QString>

#include <cstdint>
#include <functional>

// Opens the list filtered by ATipo ("ID_LOTE", "ID_IMOVEL", "IMOVEL_CODIGO") and AId; nothing
// before the opening is set.
void AbrirDAMsIPTU(const QString &ATipo, int32_t AId);
void DefinirAberturaDAMsIPTU(std::function<void(const QString &ATipo, int32_t AId)> AAbrir);
