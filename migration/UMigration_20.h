#pragma once
// Wider municipal registration of a taxpayer.

#include "UMigrationSupport.h"

class TMigration_20 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(20); }
    void Up() override;
    void Down() override {}
};
