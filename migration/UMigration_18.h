#pragma once
// Agreement types and boleto fields, DAM rate bases and typeable lines.

#include "UMigrationSupport.h"

class TMigration_18 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(18); }
    void Up() override;
    void Down() override {}
};
