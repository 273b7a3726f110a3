#pragma once
// Occupancy permits: the permit table, its DAM type, parameters, texts and keys.

#include "UMigrationSupport.h"

class TMigration_10 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(10); }
    void Up() override;
    void Down() override {}
};
