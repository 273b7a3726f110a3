#pragma once
// The DIRF records in the layout of the declaration year 2025.

#include "UDirf.h"

using TDirfPj2025 = TDirfPj<2025>;
using TDirfResponsavel2025 = TDirfResponsavel<2025>;
using TDirfDeclarantePj2025 = TDirfDeclarantePj<2025>;
using TDirfCodigoReceita2025 = TDirfCodigoReceita<2025>;
using TDirfBeneficiarioPf2025 = TDirfBeneficiarioPf<2025>;
using TDirfBeneficiarioPj2025 = TDirfBeneficiarioPj<2025>;
