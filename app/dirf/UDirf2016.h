#pragma once
// The DIRF records in the layout of the declaration year 2016.

#include "UDirf.h"

using TDirfPj2016 = TDirfPj<2016>;
using TDirfResponsavel2016 = TDirfResponsavel<2016>;
using TDirfDeclarantePj2016 = TDirfDeclarantePj<2016>;
using TDirfCodigoReceita2016 = TDirfCodigoReceita<2016>;
using TDirfBeneficiarioPf2016 = TDirfBeneficiarioPf<2016>;
using TDirfBeneficiarioPj2016 = TDirfBeneficiarioPj<2016>;
