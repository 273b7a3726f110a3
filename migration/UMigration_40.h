#pragma once
// Web site, e-mail and telephone of the municipality in the parameters.

#include "UMigrationSupport.h"

class TMigration_40 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(40); }
    void Up() override;
    void Down() override {}
};
