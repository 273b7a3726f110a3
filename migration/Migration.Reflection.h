#pragma once
// TReflection: the numbered migrations a run can choose from, keyed by version. It is filled by
// explicit registration: the program's registrar registers every migration class once at
// start-up, before the first run; tests fill registries of their own.

#include "Migration.Base.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using TMigrationFactory = std::function<std::unique_ptr<TMigration>()>;

class TReflection {
public:
    // The registry of the program.
    static TReflection &Global();

    // Registers a migration class under the version it declares. A class whose qualified name
    // lacks "TMigration", or one that declares no version, is not registered (false). A version
    // registered twice raises, and the first registration stays.
    bool RegisterMigration(const QString &_QualifiedName, const TMigrationFactory &_Factory);
    template <class T> bool RegisterMigration(const QString &_QualifiedName)
    {
        return RegisterMigration(_QualifiedName, [] { return std::make_unique<T>(); });
    }

    // The registered versions a run from current to target applies, in the order it applies
    // them: ascending up to target when current < target, else descending from current down to
    // (not including) target. Equal versions give none.
    std::vector<int32_t> getVersionList(int32_t _CurrentVersion, int32_t _TargetVersion) const;
    // A new instance of the migration registered for that version; none when there is none.
    std::unique_ptr<TMigration> getMigrationObject(int32_t _Version) const;
    // The version to record after the migration ran: its own going up; going down, the highest
    // registered version below it, or 0 (no migration applied) when there is none.
    int32_t getVersionNumber(const TMigration &_Migration, bool _IsUp) const;
    // The highest registered version; -1 when none is registered.
    int32_t getLastVersionAvailable() const;

private:
    struct TEntry {
        QString QualifiedName;
        TMigrationFactory Factory;
    };
    std::map<int32_t, TEntry> FMigrations;
};
