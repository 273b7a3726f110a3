#pragma once
// Fills the first due date of the DAMs written since it was added.

#include "UMigrationSupport.h"

class TMigration_39 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(39); }
    void Up() override;
    void Down() override {}
};
