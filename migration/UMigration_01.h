#pragma once
// Property registry, ITBI and the signature lines of the parameters.

#include "UMigrationSupport.h"

class TMigration_01 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(1); }
    void Up() override;
    void Down() override {}

private:
    void AjustarPermissoes();
};
