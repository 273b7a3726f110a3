#pragma once
// The DIRF records in the layout of the declaration year 2023.

#include "UDirf.h"

using TDirfPj2023 = TDirfPj<2023>;
using TDirfResponsavel2023 = TDirfResponsavel<2023>;
using TDirfDeclarantePj2023 = TDirfDeclarantePj<2023>;
using TDirfCodigoReceita2023 = TDirfCodigoReceita<2023>;
using TDirfBeneficiarioPf2023 = TDirfBeneficiarioPf<2023>;
using TDirfBeneficiarioPj2023 = TDirfBeneficiarioPj<2023>;
