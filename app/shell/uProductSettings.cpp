#include "uProductSettings.h"

#include <mutex>

namespace {
std::mutex settingsMutex;
TProductSettings &settingsInForce()
{
    static TProductSettings settings;
    return settings;
}
} // namespace

TProductSettings ProductSettings()
{
    std::lock_guard lock(settingsMutex);
    return settingsInForce();
}

void SetProductSettings(const TProductSettings &settings)
{
    std::lock_guard lock(settingsMutex);
    settingsInForce() = settings;
}
