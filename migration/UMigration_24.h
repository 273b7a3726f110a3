#pragma once
// Economic-activity classification (CNAE) and the activities and representatives of a taxpayer.

#include "UMigrationSupport.h"

class TMigration_24 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(24); }
    void Up() override;
    void Down() override {}
};
