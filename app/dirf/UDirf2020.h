#pragma once
// The DIRF records in the layout of the declaration year 2020.

#include "UDirf.h"

using TDirfPj2020 = TDirfPj<2020>;
using TDirfResponsavel2020 = TDirfResponsavel<2020>;
using TDirfDeclarantePj2020 = TDirfDeclarantePj<2020>;
using TDirfCodigoReceita2020 = TDirfCodigoReceita<2020>;
using TDirfBeneficiarioPf2020 = TDirfBeneficiarioPf<2020>;
using TDirfBeneficiarioPj2020 = TDirfBeneficiarioPj<2020>;
