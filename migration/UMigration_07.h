#pragma once
// The owner's type, document and name copied into each property version; property of a DAM.

#include "UMigrationSupport.h"

class TMigration_07 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(7); }
    void Up() override;
    void Down() override {};
};
