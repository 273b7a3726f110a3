#pragma once
// The DIRF records in the layout of the declaration year 2019.

#include "UDirf.h"

using TDirfPj2019 = TDirfPj<2019>;
using TDirfResponsavel2019 = TDirfResponsavel<2019>;
using TDirfDeclarantePj2019 = TDirfDeclarantePj<2019>;
using TDirfCodigoReceita2019 = TDirfCodigoReceita<2019>;
using TDirfBeneficiarioPf2019 = TDirfBeneficiarioPf<2019>;
using TDirfBeneficiarioPj2019 = TDirfBeneficiarioPj<2019>;
