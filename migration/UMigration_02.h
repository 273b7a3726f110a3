#pragma once
// Revenue ceilings: the flag POSSUI_TETO of the revenue codes (the one migration that goes down).

#include "UMigrationSupport.h"

class TMigration_02 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(2); }
    void Up() override;
    void Down() override;
};
