#pragma once
// Indexes of the property list: the versions by code (the latest version of each property, the
// IPTU DAMs' filter by property code) and the properties in the order of their inscription.

#include "UMigrationSupport.h"

class TMigration_55 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(55); }
    void Up() override;
    void Down() override {}
};
