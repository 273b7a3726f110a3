#pragma once
// The service register row with id 0 replaced by a row with an id drawn from the sequence.

#include "UMigrationSupport.h"

class TMigration_34 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(34); }
    void Up() override;
    void Down() override {}
};
