#pragma once
// The glebe flag of a property and the glebe factor table.

#include "UMigrationSupport.h"

class TMigration_48 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(48); }
    void Up() override;
    void Down() override {}
};
