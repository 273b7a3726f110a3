#pragma once
// Groups of a user kept in the user row, bank-return tables and the payment-off columns of the DAM.

#include "UMigrationSupport.h"

class TMigration_03 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(3); }
    void Up() override;
    void Down() override {};
};
