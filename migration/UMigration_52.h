#pragma once
// The person-kind check of the service taker, optional address columns and a foreign address.

#include "UMigrationSupport.h"

class TMigration_52 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(52); }
    void Up() override;
    void Down() override {}
};
