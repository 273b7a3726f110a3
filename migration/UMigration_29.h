#pragma once
// Keys of the due-date change and of the ITBI and occupancy-permit reports.

#include "UMigrationSupport.h"

class TMigration_29 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(29); }
    void Up() override;
    void Down() override {}
};
