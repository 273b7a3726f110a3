#pragma once
// Bank account of a taxpayer and the display flag of the provider's bank.

#include "UMigrationSupport.h"

class TMigration_06 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(6); }
    void Up() override;
    void Down() override {};
};
