#pragma once
// Log columns, batch totals and the procedures of the latest permit, trimming and batch totals.

#include "UMigrationSupport.h"

class TMigration_26 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(26); }
    void Up() override;
    void Down() override {}
};
