#pragma once
// Permission rows that migration 32's key renames left twice in a group: the oldest row of each
// group and key stays.

#include "UMigrationSupport.h"

class TMigration_54 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(54); }
    void Up() override;
    void Down() override {}
};
