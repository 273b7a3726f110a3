#pragma once
// Credit-information flag of the parameters; version and active flag of the classification rows, and CNAE 2.3.

#include "UMigrationSupport.h"

class TMigration_41 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(41); }
    void Up() override;
    void Down() override {}
};
