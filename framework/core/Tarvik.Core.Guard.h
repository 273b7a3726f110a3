#pragma once
// Where an exception goes that nobody caught: the application installs its handler (the desktop's
// exception handler); every worker body runs inside RunGuarded so that nothing escapes a thread.

#include <exception>
#include <functional>

namespace Tarvik {

using TExceptionHandler = std::function<void(std::exception_ptr)>;

// Installs the handler; answers the one it replaces.
TExceptionHandler SetExceptionHandler(TExceptionHandler AHandler);
// Hands the exception to the handler; without one it goes to standard error.
void HandleException(std::exception_ptr AException);
// Runs the body; whatever escapes it goes to HandleException.
void RunGuarded(const std::function<void()> &ABody);

} // namespace Tarvik
