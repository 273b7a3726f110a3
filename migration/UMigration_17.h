#pragma once
// Unpaid stand-alone property DAMs removed, the CPF/CNPJ procedure and one key.

#include "UMigrationSupport.h"

class TMigration_17 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(17); }
    void Up() override;
    void Down() override {}
};
