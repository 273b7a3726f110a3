#pragma once
// Longer certificate-model titles and a title on each issued certificate.

#include "UMigrationSupport.h"

class TMigration_47 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(47); }
    void Up() override;
    void Down() override {}
};
