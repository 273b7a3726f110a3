#pragma once
// The DIRF records in the layout of the declaration year 2015.

#include "UDirf.h"

using TDirfPj2015 = TDirfPj<2015>;
using TDirfResponsavel2015 = TDirfResponsavel<2015>;
using TDirfDeclarantePj2015 = TDirfDeclarantePj<2015>;
using TDirfCodigoReceita2015 = TDirfCodigoReceita<2015>;
using TDirfBeneficiarioPf2015 = TDirfBeneficiarioPf<2015>;
using TDirfBeneficiarioPj2015 = TDirfBeneficiarioPj<2015>;
