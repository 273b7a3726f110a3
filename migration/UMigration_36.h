#pragma once
// A UUID text key for the parameters table.

#include "UMigrationSupport.h"

class TMigration_36 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(36); }
    void Up() override;
    void Down() override {}
};
