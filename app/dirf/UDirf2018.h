#pragma once
// The DIRF records in the layout of the declaration year 2018.

#include "UDirf.h"

using TDirfPj2018 = TDirfPj<2018>;
using TDirfResponsavel2018 = TDirfResponsavel<2018>;
using TDirfDeclarantePj2018 = TDirfDeclarantePj<2018>;
using TDirfCodigoReceita2018 = TDirfCodigoReceita<2018>;
using TDirfBeneficiarioPf2018 = TDirfBeneficiarioPf<2018>;
using TDirfBeneficiarioPj2018 = TDirfBeneficiarioPj<2018>;
