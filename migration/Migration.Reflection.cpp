/*
 * Keeps migration factories in a map sorted by version, and that order is what the range,
 * previous-version and last-version answers rest on. Registration fills the map; a run then asks
 * for the version list, builds each migration by its number and asks which version to record.
 */
#include "Migration.Reflection.h"

#include "Tarvik.Exceptions.h"

#include <algorithm>

TReflection &TReflection::Global()
{
    // Built on the first call, so it is ready even for code that runs during static
    // initialisation.
    static TReflection registry;
    return registry;
}

bool TReflection::RegisterMigration(const QString &_QualifiedName, const TMigrationFactory &_Factory)
{
    // The name test is case-sensitive. An empty factory is refused here because calling it on the
    // next step would throw.
    if (!_QualifiedName.contains(QStringLiteral("TMigration")) || !_Factory)
        return false;
    // Builds a throwaway instance just to read its version, so the migration's constructor already
    // runs at registration.
    const std::optional<MigrationVersion> attribute = _Factory()->VersionAttribute();
    if (!attribute)
        return false;
    const int32_t version = attribute->Version();
    const auto found = FMigrations.find(version);
    if (found != FMigrations.end())
        throw Tarvik::Exception(QStringLiteral("A versão de migração %1 já está registrada para \"%2\"; "
                                               "\"%3\" não pode ser registrada com ela.")
                                    .arg(version)
                                    .arg(found->second.QualifiedName, _QualifiedName));
    FMigrations.emplace(version, TEntry{_QualifiedName, _Factory});
    return true;
}

std::vector<int32_t> TReflection::getVersionList(int32_t _CurrentVersion, int32_t _TargetVersion) const
{
    std::vector<int32_t> versions;
    const bool up = _CurrentVersion < _TargetVersion;
    const int32_t low = up ? _CurrentVersion : _TargetVersion;
    const int32_t high = up ? _TargetVersion : _CurrentVersion;
    // upper_bound skips the low end and the test keeps the high end. With 1, 2 and 3 registered,
    // going 1 to 3 gives 2, 3, and going 3 to 1 gives 3, 2 once reversed.
    for (auto it = FMigrations.upper_bound(low); it != FMigrations.end() && it->first <= high; ++it)
        versions.push_back(it->first);
    if (!up)
        std::reverse(versions.begin(), versions.end());
    return versions;
}

std::unique_ptr<TMigration> TReflection::getMigrationObject(int32_t _Version) const
{
    const auto found = FMigrations.find(_Version);
    if (found == FMigrations.end())
        return nullptr;
    return found->second.Factory();
}

int32_t TReflection::getVersionNumber(const TMigration &_Migration, bool _IsUp) const
{
    const std::optional<MigrationVersion> attribute = _Migration.VersionAttribute();
    const int32_t version = attribute ? attribute->Version() : -1;
    if (_IsUp)
        return version;
    // Finds the first version not below this one, so the entry before it is the answer: with 1, 2
    // and 5, version 5 gives 2. Version 1 is at the start, where std::prev must not be used, and
    // gives 0.
    const auto below = FMigrations.lower_bound(version);
    return below == FMigrations.begin() ? 0 : std::prev(below)->first;
}

int32_t TReflection::getLastVersionAvailable() const
{
    return FMigrations.empty() ? -1 : FMigrations.rbegin()->first;
}
