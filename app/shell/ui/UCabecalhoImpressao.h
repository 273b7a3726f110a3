#pragma once
// The facts of the header of every listing print: the municipality's name, CNPJ and logo from
// its parameters, the logged user's login and the database server's clock.

#include "Tarvik.UI.GridPrint.h"

// The facts as they are now.
Tarvik::TPrintHeaderFacts FatosCabecalhoImpressao();
// Makes the listing prints read their header from FatosCabecalhoImpressao (after the login).
void InstalarCabecalhoImpressao();
