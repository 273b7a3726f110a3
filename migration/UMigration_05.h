#pragma once
// Clearance certificates: parameters, table and permission keys.

#include "UMigrationSupport.h"

class TMigration_05 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(5); }
    void Up() override;
    void Down() override {};
};
