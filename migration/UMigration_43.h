#pragma once
// Pix columns of the DAM and of the bank agreement.

#include "UMigrationSupport.h"

class TMigration_43 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(43); }
    void Up() override;
    void Down() override {}
};
