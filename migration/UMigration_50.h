#pragma once
// Two CNAE 2.3 subclasses of pet services.

#include "UMigrationSupport.h"

class TMigration_50 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(50); }
    void Up() override;
    void Down() override {}
};
