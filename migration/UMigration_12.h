#pragma once
// Original IPTU value of a launch, fine display flag and the invoice print-after-payment text.

#include "UMigrationSupport.h"

class TMigration_12 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(12); }
    void Up() override;
    void Down() override {}
};
