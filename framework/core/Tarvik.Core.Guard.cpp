/*
 * Routes uncaught exceptions to one process-wide handler, kept behind a mutex: RunGuarded catches,
 * HandleException delivers, and standard error is the fallback while no handler is installed.
 */
#include "Tarvik.Core.Guard.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace Tarvik {

namespace {

std::mutex handlerMutex;
TExceptionHandler &handler()
{
    static TExceptionHandler instance;
    return instance;
}

} // namespace

TExceptionHandler SetExceptionHandler(TExceptionHandler AHandler)
{
    std::lock_guard lock(handlerMutex);
    return std::exchange(handler(), std::move(AHandler));
}

void HandleException(std::exception_ptr AException)
{
    if (!AException)
        return;
    // The handler is copied under the lock and called after its release, so it may itself call
    // SetExceptionHandler without deadlocking on the non-recursive mutex.
    TExceptionHandler current;
    {
        std::lock_guard lock(handlerMutex);
        current = handler();
    }
    if (current) {
        current(AException);
        return;
    }
    try {
        std::rethrow_exception(AException);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "Exceção não tratada: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Exceção não tratada.\n");
    }
}

void RunGuarded(const std::function<void()> &ABody)
{
    try {
        ABody();
    } catch (...) {
        HandleException(std::current_exception());
    }
}

} // namespace Tarvik
