#pragma once
// Certificate models in place of the parameters' single certificate text; permission rows keyed by ID.

#include "UMigrationSupport.h"

class TMigration_35 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(35); }
    void Up() override;
    void Down() override {}
};
