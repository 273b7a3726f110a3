#pragma once
// The municipal service list brought up to the amended national list.

#include "UMigrationSupport.h"

class TMigration_44 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(44); }
    void Up() override;
    void Down() override {}
};
