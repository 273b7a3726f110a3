#pragma once
// Administrative groups, user state flags, new group and user hashes, one permission key.

#include "UMigrationSupport.h"

class TMigration_09 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(9); }
    void Up() override;
    void Down() override {};
};
