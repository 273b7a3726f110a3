/*
 * Keeps one process-wide TCoreSettings behind a mutex; it is read and replaced whole, so a copy
 * already taken keeps its values.
 */
#include "Tarvik.Core.Settings.h"

#include <mutex>

namespace Tarvik {

namespace {
std::mutex settingsMutex;
TCoreSettings &settingsInForce()
{
    static TCoreSettings settings;
    return settings;
}
} // namespace

TCoreSettings CoreSettings()
{
    std::lock_guard lock(settingsMutex);
    return settingsInForce();
}

void SetCoreSettings(const TCoreSettings &settings)
{
    std::lock_guard lock(settingsMutex);
    settingsInForce() = settings;
}

} // namespace Tarvik
