#pragma once
// Wider agency field of a collection agreement.

#include "UMigrationSupport.h"

class TMigration_08 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(8); }
    void Up() override;
    void Down() override {};
};
