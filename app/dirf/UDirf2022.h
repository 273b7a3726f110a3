#pragma once
// The DIRF records in the layout of the declaration year 2022.

#include "UDirf.h"

using TDirfPj2022 = TDirfPj<2022>;
using TDirfResponsavel2022 = TDirfResponsavel<2022>;
using TDirfDeclarantePj2022 = TDirfDeclarantePj<2022>;
using TDirfCodigoReceita2022 = TDirfCodigoReceita<2022>;
using TDirfBeneficiarioPf2022 = TDirfBeneficiarioPf<2022>;
using TDirfBeneficiarioPj2022 = TDirfBeneficiarioPj<2022>;
