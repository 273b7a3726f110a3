#pragma once
// The DIRF records in the layout of the declaration year 2024.

#include "UDirf.h"

using TDirfPj2024 = TDirfPj<2024>;
using TDirfResponsavel2024 = TDirfResponsavel<2024>;
using TDirfDeclarantePj2024 = TDirfDeclarantePj<2024>;
using TDirfCodigoReceita2024 = TDirfCodigoReceita<2024>;
using TDirfBeneficiarioPf2024 = TDirfBeneficiarioPf<2024>;
using TDirfBeneficiarioPj2024 = TDirfBeneficiarioPj<2024>;
