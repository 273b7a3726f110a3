#pragma once
// Issue-date flag and signature lines of the payment order.

#include "UMigrationSupport.h"

class TMigration_30 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(30); }
    void Up() override;
    void Down() override {}
};
