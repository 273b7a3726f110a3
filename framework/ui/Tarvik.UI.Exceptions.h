#pragma once
// Exceptions of the desktop's widgets.

#include "Tarvik.Exceptions.h"

namespace Tarvik {

// An editor's value that failed its validation; the exception handler shows its message as
// information.
TARVIK_EXCEPTION(EcxEditValidationError, Exception)

} // namespace Tarvik
