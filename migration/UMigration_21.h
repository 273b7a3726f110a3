#pragma once
// The key of the IPTU calculation report.

#include "UMigrationSupport.h"

class TMigration_21 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(21); }
    void Up() override;
    void Down() override {}
};
