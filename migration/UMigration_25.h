#pragma once
// Generic code table, user settings, taxpayer register columns, log columns, latest-permit view.

#include "UMigrationSupport.h"

class TMigration_25 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(25); }
    void Up() override;
    void Down() override {}
};
