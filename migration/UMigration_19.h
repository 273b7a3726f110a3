#pragma once
// Street types in capitals and the receipt type of service invoices.

#include "UMigrationSupport.h"

class TMigration_19 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(19); }
    void Up() override;
    void Down() override {}
};
