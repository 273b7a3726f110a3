#pragma once
// The DIRF records in the layout of the declaration year 2017.

#include "UDirf.h"

using TDirfPj2017 = TDirfPj<2017>;
using TDirfResponsavel2017 = TDirfResponsavel<2017>;
using TDirfDeclarantePj2017 = TDirfDeclarantePj<2017>;
using TDirfCodigoReceita2017 = TDirfCodigoReceita<2017>;
using TDirfBeneficiarioPf2017 = TDirfBeneficiarioPf<2017>;
using TDirfBeneficiarioPj2017 = TDirfBeneficiarioPj<2017>;
