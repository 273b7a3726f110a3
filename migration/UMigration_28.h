#pragma once
// The procedure that proposes the next automatic invoice code.

#include "UMigrationSupport.h"

class TMigration_28 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(28); }
    void Up() override;
    void Down() override {}
};
