#pragma once
// Permission rows rebuilt from the permission tree: every group gets every key.

#include "UMigrationSupport.h"

class TMigration_04 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(4); }
    void Up() override;
    void Down() override {};
};
