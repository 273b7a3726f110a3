#pragma once
// Two DAM text lines of an IPTU batch.

#include "UMigrationSupport.h"

class TMigration_31 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(31); }
    void Up() override;
    void Down() override {}
};
