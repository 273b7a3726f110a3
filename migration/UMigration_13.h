#pragma once
// Print-after-payment flags of permits, ITBI and occupancy permits; the current-property view.

#include "UMigrationSupport.h"

class TMigration_13 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(13); }
    void Up() override;
    void Down() override {}
};
