#pragma once
// Two CNAE 2.3 subclasses of software development.

#include "UMigrationSupport.h"

class TMigration_51 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(51); }
    void Up() override;
    void Down() override {}
};
