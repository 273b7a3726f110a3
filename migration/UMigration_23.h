#pragma once
// Land-registry columns of a property; factor item 4 of PATRIMÔNIO named AFORADO.

#include "UMigrationSupport.h"

class TMigration_23 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(23); }
    void Up() override;
    void Down() override {}
};
