#pragma once
// The fine actually applied to a DAM.

#include "UMigrationSupport.h"

class TMigration_38 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(38); }
    void Up() override;
    void Down() override {}
};
