#pragma once
// The DIRF records in the layout of the declaration year 2021.

#include "UDirf.h"

using TDirfPj2021 = TDirfPj<2021>;
using TDirfResponsavel2021 = TDirfResponsavel<2021>;
using TDirfDeclarantePj2021 = TDirfDeclarantePj<2021>;
using TDirfCodigoReceita2021 = TDirfCodigoReceita<2021>;
using TDirfBeneficiarioPf2021 = TDirfBeneficiarioPf<2021>;
using TDirfBeneficiarioPj2021 = TDirfBeneficiarioPj<2021>;
