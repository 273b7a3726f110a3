#pragma once
// Registration status of taxpayers as the federal revenue keeps it: codes, reasons and history.

#include "UMigrationSupport.h"

class TMigration_46 : public TKlvMigration {
public:
    std::optional<MigrationVersion> VersionAttribute() const override { return MigrationVersion(46); }
    void Up() override;
    void Down() override {}
};
