#pragma once
// The simplified deduction of the income-tax table.

#include "UMigrationSupport.h"

class TMigration_49 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(49); }
    void Up() override;
    void Down() override {}
};
