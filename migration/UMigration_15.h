#pragma once
// Base reduction of an activity and the calculation details of a service invoice.

#include "UMigrationSupport.h"

class TMigration_15 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(15); }
    void Up() override;
    void Down() override {}
};
