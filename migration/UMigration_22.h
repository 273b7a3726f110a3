#pragma once
// The payment-order stamp flag of service invoices.

#include "UMigrationSupport.h"

class TMigration_22 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(22); }
    void Up() override;
    void Down() override {}
};
