#pragma once
// Two CNAE 2.3 subclasses of security services.

#include "UMigrationSupport.h"

class TMigration_45 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(45); }
    void Up() override;
    void Down() override {}
};
